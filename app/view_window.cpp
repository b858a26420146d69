#include "app/view_window.h"

#include <chrono>
#include <cstdio>
#include <thread>
#include <unistd.h>

#include "app/scene_guides.h"
#include "app/viewer.h"
#include "plugin/q5_driver.h"
#include "plugin/q5_constants.h"

namespace q5view {
namespace {

// "  |  N triangles  |  solid, two-sided  |  T ms", after the model's name.
std::string Describe(const SceneContent& content, const FrameRequest& request,
                     const FrameResult& result) {
    char text[256];
    std::snprintf(text, sizeof text, "  |  %u triangles  |  %s%s%s%s  |  %.1f ms",
                  content.FaceCount(), ModeName(request.mode),
                  request.textures ? "" : ", no textures", request.bothSides ? ", two-sided" : "",
                  request.antiAliased ? ", anti-aliased" : "", result.milliseconds);
    return text;
}

// A failure "PATH: reason": the path may be cut, the reason stays.
StatusLine FailurePieces(const std::string& path, const std::string& message) {
    if (!path.empty() && message.rfind(path + ": ", 0) == 0)
        return {Name(path), Plain(message.substr(path.size()))};
    return MessagePieces(message);
}

StatusLine operator+(StatusLine line, const StatusLine& more) {
    line.insert(line.end(), more.begin(), more.end());
    return line;
}

std::vector<std::wstring> Wide(const std::vector<std::string>& lines) {
    std::vector<std::wstring> wide;
    for (const std::string& line : lines)
        wide.push_back(host::FromUtf8(line));
    return wide;
}

const GtkTargetEntry kDropTargets[] = {{const_cast<gchar*>("text/uri-list"), 0, 0}};

} // namespace

ViewerWindow::ViewerWindow(const Options& options, host::PluginModule& module,
                           host::Services& services, std::unique_ptr<SceneContent> first)
    : options_(options), module_(module), services_(services),
      content_(std::make_unique<SceneContent>()), started_(std::move(first)),
      files_(options.modelPaths), mode_(options.mode), textures_(options.textures),
      axesShown_(options.axes), gridShown_(options.grid),
      antiAliased_(options.antiAliasing == AntiAliasing::kOn) {}

ViewerWindow::~ViewerWindow() {
    // A paint or reload queued for the loop would run on a window that is
    // gone.
    if (idleSource_ != 0)
        g_source_remove(idleSource_);
    if (watchSource_ != 0)
        g_source_remove(watchSource_);
    WatchFile("");
    if (tickSource_ != 0)
        g_source_remove(tickSource_);
    // Textures and material caches go with the scene, before the drivers;
    // the sharing driver goes before the one it shares with.
    if (!views_.empty() && views_[0]->driver != nullptr)
        content_->UnloadTextures(views_[0]->driver);
    for (auto& view : views_)
        if (view->driver != nullptr)
            view->driver->Notify(DNOTIFY_SCENE_DONE, 0);
    for (auto it = views_.rbegin(); it != views_.rend(); ++it)
        if ((*it)->driver != nullptr)
            (*it)->driver->Release();
    if (warningsDialog_ != nullptr)
        gtk_widget_destroy(warningsDialog_);
    if (window_ != nullptr)
        gtk_widget_destroy(window_);
}

bool ViewerWindow::Open(int* status) {
    // The window and its drivers come first, on an empty scene: the load
    // reports its progress in the window and Esc cancels it.
    Options blank = options_;
    blank.empty = true;
    std::string error;
    content_->Load(blank, "", &error);

    progress_ = host::Context::Create();
    progress_->SetContinue([this] { return ProgressCheck(); });

    window_ = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_title(GTK_WINDOW(window_), "q5view");
    GtkWidget* column = gtk_vbox_new(FALSE, 0);
    GtkWidget* row = gtk_hbox_new(TRUE, 2);
    gtk_box_pack_start(GTK_BOX(column), row, TRUE, TRUE, 0);
    GtkWidget* bottom = gtk_hbox_new(FALSE, 4);
    statusBar_ = gtk_statusbar_new();
    progressBar_ = gtk_progress_bar_new();
    gtk_widget_set_size_request(progressBar_, 120, -1);
    gtk_box_pack_start(GTK_BOX(bottom), statusBar_, TRUE, TRUE, 0);
    g_signal_connect_after(statusBar_, "size-allocate", G_CALLBACK(OnStatusAllocate), this);
    gtk_box_pack_end(GTK_BOX(bottom), progressBar_, FALSE, FALSE, 0);
    gtk_box_pack_start(GTK_BOX(column), bottom, FALSE, FALSE, 0);
    gtk_container_add(GTK_CONTAINER(window_), column);
    for (int i = 0; i < options_.views; ++i)
        gtk_box_pack_start(GTK_BOX(row), AddView(i)->area, TRUE, TRUE, 0);
    g_signal_connect(window_, "key-press-event", G_CALLBACK(OnKey), this);
    g_signal_connect(window_, "delete-event", G_CALLBACK(OnDelete), this);
    gtk_drag_dest_set(window_, GTK_DEST_DEFAULT_ALL, kDropTargets, 1, GDK_ACTION_COPY);
    g_signal_connect(window_, "drag-data-received", G_CALLBACK(OnDrop), this);
    gtk_widget_show_all(window_);
    for (auto& view : views_)
        gtk_widget_realize(view->area);
    PumpEvents();
    if (!AttachDrivers(status))
        return false;
    for (const std::string& folder : files_.EmptyFolders())
        std::fprintf(stderr, "q5view: %s: no model file in this folder\n", folder.c_str());
    if (!options_.modelPaths.empty() && files_.Paths().empty()) {
        *status = kExitBadInput;
        return false;
    }
    if (!OpenFile(files_.Current())) {
        std::fprintf(stderr, "q5view: %s\n", status_.c_str());
        *status = kExitBadInput;
        return false;
    }
    return true;
}

bool ViewerWindow::AttachDrivers(int* status) {
    for (auto& view : views_) {
        view->driver = ChooseOpenGLDriver(module_, services_);
        if (view->driver == nullptr) {
            *status = kExitNoDriver;
            return false;
        }
        DRIVER3D* share = view->index > 0 ? views_[0]->driver : nullptr;
        // The samples are asked for unless --no-anti-aliasing, so that the key
        // can switch them on; off, the driver draws as without them.
        const int samples = options_.antiAliasing != AntiAliasing::kOff ? kAntiAliasingSamples : 0;
        if (!AttachDriver(view->driver, view->area, view->camera->Viewport(), share,
                          options_.meshCache, samples)) {
            *status = kExitNoDriver;
            return false;
        }
        view->driver->hostContext = progress_->Record();
    }
    return true;
}

bool ViewerWindow::OpenFile(const std::string& path) { return LoadFile(path, false); }

bool ViewerWindow::Reload() {
    if (files_.Paths().empty())
        return false;
    ++reloads_;
    return LoadFile(files_.Current(), true);
}

bool ViewerWindow::LoadFile(const std::string& path, bool keepView) {
    if (painting_ || loading_) {
        // After what runs now; a paint is cut short for it.
        pendingFile_ = path;
        pendingKeepsView_ = keepView;
        filePending_ = true;
        if (painting_)
            progress_->SetCancel(true);
        return true;
    }
    std::unique_ptr<SceneContent> next = std::move(started_);
    std::string error;
    loading_ = true;
    loadCancelled_ = false;
    const auto progress = [this](float share) { return LoadProgress(share); };
    // The first model's import ran while the window opened.
    const bool loaded =
        next != nullptr && next->Path() == path
            ? next->FinishLoad(options_, &error, progress)
            : (next = std::make_unique<SceneContent>())->Load(options_, path, &error, progress);
    loading_ = false;
    gtk_progress_bar_set_fraction(GTK_PROGRESS_BAR(progressBar_), 0.0);
    if (loaded) {
        ReportLoad(*next, path, options_);
        ShowContent(std::move(next), keepView);
    } else {
        SetStatus(FailurePieces(path, error));
    }
    if (quit_)
        Quit();
    else if (filePending_ && !painting_)
        OpenPendingFile(); // dropped while this one loaded
    return loaded;
}

void ViewerWindow::OpenPendingFile() {
    filePending_ = false;
    LoadFile(pendingFile_, pendingKeepsView_);
}

bool ViewerWindow::LoadProgress(float share) {
    gtk_progress_bar_set_fraction(GTK_PROGRESS_BAR(progressBar_), share);
    char text[64];
    std::snprintf(text, sizeof text, "loading  %d%%  (Esc cancels)", int(share * 100.0f));
    SetStatus(text);
    if (hook_)
        hook_();
    PumpEvents();
    return !loadCancelled_ && !quit_;
}

void ViewerWindow::ShowContent(std::unique_ptr<SceneContent> next, bool keepView) {
    DRIVER3D* first = views_[0]->driver;
    // The old scene's textures and caches leave the drivers before it goes.
    content_->UnloadTextures(first);
    for (auto& view : views_)
        view->driver->Notify(DNOTIFY_SCENE_DONE, 0);
    std::unique_ptr<SceneContent> old = std::move(content_);
    content_ = std::move(next);
    // Attaching again to the same widget with the viewport showing the new
    // scene is how a driver learns of it; the old scene must outlive that.
    for (auto& view : views_) {
        if (keepView)
            view->camera->Keep(*content_);
        else
            view->camera->Show(*content_);
        DRIVER3D* share = view->index > 0 ? first : nullptr;
        view->driver->Attach(view->area, view->camera->Viewport(), share, 0);
    }
    old.reset();

    turn_.Reset();
    // A new file starts paused at the time the options give.
    playing_ = false;
    playFrom_ = options_.animationTime;
    axes_ = MakeAxes(content_->Model());
    grid_ = MakeGrid(content_->Model());
    bothSides_ = ShowsBothSides(options_.sides, *content_);
    warnings_ = content_->Problems();
    // The second view's driver uses the textures the first one keeps.
    for (const std::string& refused : content_->LoadTextures(first)) {
        std::fprintf(stderr, "q5view: %s: %s\n", content_->Path().c_str(), refused.c_str());
        warnings_.push_back(refused);
    }
    modelShown_ = true;
    freshModel_ = options_.meshCache;
    gtk_window_set_title(GTK_WINDOW(window_), ("q5view - " + content_->Name()).c_str());
    if (options_.watch)
        WatchFile(content_->Path());
    SetStatus(StatusLine{Name(content_->Name()), Plain(" loaded")} + WarningStatus());
    RequestPaint();
}

StatusLine ViewerWindow::WarningStatus() const {
    if (warnings_.empty())
        return {};
    StatusLine line = StatusLine{Plain("  |  warning: ")} + MessagePieces(warnings_[0], "texture ");
    if (warnings_.size() > 1)
        line.push_back(
            Plain(" (and " + std::to_string(warnings_.size() - 1) + " more: W lists them)"));
    return line;
}

ViewerWindow::View* ViewerWindow::AddView(int index) {
    auto view = std::make_unique<View>();
    view->owner = this;
    view->index = index;
    Options cameraOptions = options_;
    if (index > 0) {
        // The second view looks from a quarter turn round.
        const POINT3D d = options_.viewDirection;
        cameraOptions.viewDirection = {-d.y, d.x, d.z};
    }
    const int width = options_.views > 1 ? options_.width / 2 : options_.width;
    view->camera = std::make_unique<ViewCamera>(*content_, cameraOptions, width, options_.height);
    view->area = gtk_drawing_area_new();
    gtk_widget_set_size_request(view->area, width, options_.height);
    gtk_widget_add_events(view->area, GDK_BUTTON_PRESS_MASK | GDK_BUTTON_RELEASE_MASK |
                                          GDK_POINTER_MOTION_MASK | GDK_SCROLL_MASK |
                                          GDK_EXPOSURE_MASK | GDK_STRUCTURE_MASK);
    View* raw = view.get();
    g_signal_connect(view->area, "expose-event", G_CALLBACK(OnExpose), raw);
    g_signal_connect(view->area, "configure-event", G_CALLBACK(OnConfigure), raw);
    g_signal_connect(view->area, "button-press-event", G_CALLBACK(OnButtonPress), raw);
    g_signal_connect(view->area, "button-release-event", G_CALLBACK(OnButtonRelease), raw);
    g_signal_connect(view->area, "motion-notify-event", G_CALLBACK(OnMotion), raw);
    g_signal_connect(view->area, "scroll-event", G_CALLBACK(OnScroll), raw);
    views_.push_back(std::move(view));
    return raw;
}

void ViewerWindow::Run() {
    if (quit_) // asked for while the window opened (--frames painted them all)
        return;
    running_ = true;
    gtk_main();
    running_ = false;
}

// During a paint this only cancels and leaves a mark; PaintView calls it again once painting_ is
// false, and that second call ends the main loop.
void ViewerWindow::Quit() {
    if (painting_) {
        // Leave after the paint has stopped.
        quit_ = true;
        progress_->SetCancel(true);
        return;
    }
    if (running_)
        gtk_main_quit();
    quit_ = true;
}

void ViewerWindow::SetStatus(const std::string& text) { SetStatus(StatusLine{Plain(text)}); }

void ViewerWindow::SetStatus(const StatusLine& line) {
    status_ = Joined(line);
    statusLine_ = line;
    ShowStatus();
}

namespace {
// The label the status bar shows its messages in.
GtkWidget* StatusLabel(GtkWidget* statusBar) {
    GtkWidget* area = gtk_statusbar_get_message_area(GTK_STATUSBAR(statusBar));
    GList* children = gtk_container_get_children(GTK_CONTAINER(area));
    GtkWidget* label = nullptr;
    for (GList* c = children; c != nullptr && label == nullptr; c = c->next)
        if (GTK_IS_LABEL(c->data))
            label = GTK_WIDGET(c->data);
    g_list_free(children);
    return label;
}
} // namespace

// The line cut to the label's width, its names in the middle.
void ViewerWindow::ShowStatus() {
    shownStatus_ = status_;
    if (statusBar_ == nullptr)
        return;
    GtkWidget* label = StatusLabel(statusBar_);
    const int width = label != nullptr ? label->allocation.width : 0;
    statusWidth_ = width;
    if (width > 1) {
        shownStatus_ = FittedStatus(statusLine_, [label, width](const std::string& text) {
            PangoLayout* layout = gtk_widget_create_pango_layout(label, text.c_str());
            int w = 0, h = 0;
            pango_layout_get_pixel_size(layout, &w, &h);
            g_object_unref(layout);
            return w <= width;
        });
    }
    const guint context = gtk_statusbar_get_context_id(GTK_STATUSBAR(statusBar_), "frame");
    gtk_statusbar_pop(GTK_STATUSBAR(statusBar_), context);
    gtk_statusbar_push(GTK_STATUSBAR(statusBar_), context, shownStatus_.c_str());
}

void ViewerWindow::OnStatusAllocate(GtkWidget*, GtkAllocation*, gpointer self) {
    auto* w = static_cast<ViewerWindow*>(self);
    GtkWidget* label = StatusLabel(w->statusBar_);
    if (label != nullptr && label->allocation.width != w->statusWidth_)
        w->ShowStatus();
}

// Called through the progress context and from PaintFrame's share callback, so it runs in the
// middle of a frame. PumpEvents here is how Esc can cancel a long one.
bool ViewerWindow::ProgressCheck() {
    if (options_.paintDelayMs > 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(options_.paintDelayMs));
    if (hook_)
        hook_();
    // Keys, mouse and exposes go on being handled; anything that needs a
    // new frame only marks it pending while this one is painted.
    PumpEvents();
    return true; // the driver also reads the cancel word, which Esc sets
}

// Any number of requests before the idle call runs end in one paint. During a paint only the flag
// is set, and PaintView queues the next idle call when it is done.
void ViewerWindow::RequestPaint() {
    paintPending_ = true;
    if (idleSource_ == 0 && !painting_)
        idleSource_ = g_idle_add(&ViewerWindow::OnIdlePaint, this);
}

gboolean ViewerWindow::OnIdlePaint(gpointer self) {
    auto* w = static_cast<ViewerWindow*>(self);
    // Returning FALSE removes the source, so its number is dropped first; otherwise a request made
    // during the paint would see it as still queued, and the destructor would remove a source that
    // is gone.
    w->idleSource_ = 0;
    // The idle call may come from events handled inside a paint. Then the request stays pending,
    // and the running PaintView queues it again at its end.
    if (w->paintPending_ && !w->painting_)
        w->PaintAll();
    return FALSE;
}

int32_t ViewerWindow::PaintAll() {
    // Cleared here, not per view: what comes in while the first view is
    // painted must not be forgotten when the second one starts.
    paintPending_ = false;
    PoseForFrame();
    int32_t status = 1;
    for (auto& view : views_) {
        status = PaintView(*view, nullptr);
        // Esc or q stops the frame, not only the view it came in.
        if (status == -1 || quit_)
            break;
    }
    if (status == 1 && modelShown_)
        freshModel_ = false;
    if (status == 1 && modelShown_ && options_.frames > 0)
        CountModelFrame();
    return status;
}

bool ViewerWindow::SwitchOn(Action action) const {
    switch (action) {
    case Action::kTextures:
        return textures_;
    case Action::kBackground:
        return background_;
    case Action::kSides:
        return bothSides_;
    case Action::kAxes:
        return axesShown_;
    case Action::kGrid:
        return gridShown_;
    case Action::kAntiAliasing:
        return antiAliased_;
    default:
        return false;
    }
}

FrameRequest ViewerWindow::MakeRequest(View& view, host::Picture* readBack) {
    FrameRequest request;
    request.mode = mode_;
    request.textures = textures_;
    request.bothSides = bothSides_;
    request.antiAliased = antiAliased_;
    request.background = background_;
    request.colour = options_.colour;
    request.gradient = options_.gradient;
    request.readBack = readBack;
    request.modelMatrix = &turn_.Matrix();
    if (!options_.text.empty())
        request.text = host::FromUtf8(options_.text);
    if (helpShown_)
        request.overlay = Wide(HelpLines([this](Action action) { return SwitchOn(action); }));
    if (axesShown_ && axes_)
        request.guides.push_back(axes_.get());
    if (gridShown_ && grid_)
        request.guides.push_back(grid_.get());
    request.buildGlyphs = !view.glyphsBuilt;
    view.glyphsBuilt = view.glyphsBuilt || !request.text.empty() || !request.overlay.empty();
    return request;
}

int32_t ViewerWindow::PaintView(View& view, host::Picture* readBack) {
    if (painting_ || view.driver == nullptr)
        return 0;
    painting_ = true;
    progress_->SetCancel(false);
    const FrameRequest request = MakeRequest(view, readBack);
    gtk_progress_bar_set_fraction(GTK_PROGRESS_BAR(progressBar_), 0.0);
    // A model's first frame shows at once, painted as it is sent; the mesh
    // cache builds its buffers (twice the paint at 4M triangles) from the
    // next frame on.
    const bool sentAsItIs = freshModel_;
    if (sentAsItIs)
        view.driver->SetParam(Q5_PARAM_MESH_CACHE, Q5_MESH_CACHE_OFF, Q5_VALUE_UNSIGNED);
    const FrameResult result =
        PaintFrame(view.driver, *content_, *view.camera, request, [this](double share) {
            gtk_progress_bar_set_fraction(GTK_PROGRESS_BAR(progressBar_), share);
            ProgressCheck();
        });
    if (sentAsItIs)
        view.driver->SetParam(Q5_PARAM_MESH_CACHE, Q5_MESH_CACHE_STATIC, Q5_VALUE_UNSIGNED);
    // The frame cleared the XOR lines with it.
    bandDrawn_ = false;
    ++frames_;
    painting_ = false;
    progress_->SetCancel(false);
    gtk_progress_bar_set_fraction(GTK_PROGRESS_BAR(progressBar_), 0.0);
    if (result.status == -1)
        SetStatus({Name(content_->Name()), Plain("  |  frame cancelled (Esc)")});
    else if (result.status == 1)
        SetStatus(StatusLine{Name(content_->Name()), Detail(Describe(*content_, request, result))} +
                  AnimationStatus() + WarningStatus());
    else
        SetStatus(FailureText(result, mode_));
    AfterPaint();
    return result.status;
}

void ViewerWindow::CountModelFrame() {
    if (++modelFrames_ >= options_.frames) {
        Quit();
        return;
    }
    for (auto& view : views_)
        view->camera->Orbit(2.0, 0.0);
    RequestPaint();
}

// What came in during the paint and waits for its end.
void ViewerWindow::AfterPaint() {
    if (quit_) {
        Quit();
        return;
    }
    if (filePending_)
        OpenPendingFile();
    if (savePending_) {
        savePending_ = false;
        SaveFrame();
    }
    if (paintPending_)
        RequestPaint();
}

host::Ref<host::Picture> ViewerWindow::Grab(int index) {
    View& view = *views_[std::size_t(index)];
    auto frame = host::Picture::Create(view.camera->Width(), view.camera->Height(), 24);
    PoseForFrame();
    if (PaintView(view, frame.get()) == 0)
        return nullptr;
    return frame;
}

void ViewerWindow::SaveFrame() {
    host::Ref<host::Picture> frame = Grab(0);
    if (!frame)
        return;
    // The next free number: a picture saved in an earlier session stays.
    std::string path;
    do
        path = "q5view-" + std::to_string(++saved_) + ".png";
    while (access(path.c_str(), F_OK) == 0);
    std::string error;
    if (frame->Save(path, &error))
        SetStatus("saved " + path);
    else
        SetStatus({Name(path), Plain(": " + error)});
    std::printf("%s\n", status_.c_str());
}

int RunWindow(const Options& options, host::PluginModule& module, host::Services& services,
              std::unique_ptr<SceneContent> first) {
    ViewerWindow window(options, module, services, std::move(first));
    int status = kExitDone;
    if (!window.Open(&status))
        return status;
    window.Run();
    return status;
}

} // namespace q5view
