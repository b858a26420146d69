#include "app/view_window.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <gdk/gdkkeysyms.h>
#include <thread>
#include <unistd.h>

#include "app/viewer.h"
#include "plugin/q5_driver.h"

namespace q5view {
namespace {

constexpr double kWheelZoom = 1.15;
// Where the driver leaves the GDK window of the GL window it embeds in the
// widget.
constexpr char kEmbeddedGdkWindow[] = "embedded_gdk_window";

// The driver makes its GL window the widget's size when it attaches and
// never again: when the widget grows, GL would still draw only in the old
// corner. Keeping that window the widget's size is the host's part.
void FitEmbeddedWindow(GtkWidget* area, int width, int height) {
    auto* embedded = static_cast<GdkWindow*>(g_object_get_data(G_OBJECT(area), kEmbeddedGdkWindow));
    if (embedded != nullptr)
        gdk_window_resize(embedded, width, height);
}

std::string Describe(const SceneContent& content, PaintMode mode, bool textures,
                     const FrameResult& result) {
    char text[256];
    const host::Mesh* mesh = content.GetMesh();
    std::snprintf(text, sizeof text, "%s  |  %u triangles  |  %s%s  |  %.1f ms",
                  content.Name().c_str(), mesh != nullptr ? mesh->FaceCount() : 0u, ModeName(mode),
                  textures ? "" : ", no textures", result.milliseconds);
    return text;
}

} // namespace

ViewerWindow::ViewerWindow(const Options& options, host::PluginModule& module,
                           host::Services& services)
    : options_(options), module_(module), services_(services), mode_(options.mode),
      textures_(options.textures) {}

ViewerWindow::~ViewerWindow() {
    // A paint queued for the idle loop would run on a window that is gone.
    if (idleSource_ != 0)
        g_source_remove(idleSource_);
    // Textures and material caches go with the scene, before the drivers;
    // the sharing driver goes before the one it shares with.
    if (!views_.empty() && views_[0]->driver != nullptr)
        content_.UnloadTextures(views_[0]->driver);
    for (auto& view : views_)
        if (view->driver != nullptr)
            view->driver->Notify(DNOTIFY_SCENE_DONE, 0);
    for (auto it = views_.rbegin(); it != views_.rend(); ++it)
        if ((*it)->driver != nullptr)
            (*it)->driver->Release();
    if (window_ != nullptr)
        gtk_widget_destroy(window_);
}

bool ViewerWindow::Open(int* status) {
    std::string error;
    if (!content_.Load(options_, &error)) {
        std::fprintf(stderr, "q5view: %s\n", error.c_str());
        *status = kExitBadInput;
        return false;
    }
    ReportLoad(content_, options_.modelPath, options_.verbosity);

    progress_ = host::Context::Create();
    progress_->SetContinue([this] { return ProgressCheck(); });

    window_ = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_title(GTK_WINDOW(window_), ("q5view - " + content_.Name()).c_str());
    GtkWidget* column = gtk_vbox_new(FALSE, 0);
    GtkWidget* row = gtk_hbox_new(TRUE, 2);
    gtk_box_pack_start(GTK_BOX(column), row, TRUE, TRUE, 0);
    GtkWidget* bottom = gtk_hbox_new(FALSE, 4);
    statusBar_ = gtk_statusbar_new();
    progressBar_ = gtk_progress_bar_new();
    gtk_widget_set_size_request(progressBar_, 120, -1);
    gtk_box_pack_start(GTK_BOX(bottom), statusBar_, TRUE, TRUE, 0);
    gtk_box_pack_end(GTK_BOX(bottom), progressBar_, FALSE, FALSE, 0);
    gtk_box_pack_start(GTK_BOX(column), bottom, FALSE, FALSE, 0);
    gtk_container_add(GTK_CONTAINER(window_), column);
    for (int i = 0; i < options_.views; ++i)
        gtk_box_pack_start(GTK_BOX(row), AddView(i)->area, TRUE, TRUE, 0);
    g_signal_connect(window_, "key-press-event", G_CALLBACK(OnKey), this);
    g_signal_connect(window_, "delete-event", G_CALLBACK(OnDelete), this);
    gtk_widget_show_all(window_);
    for (auto& view : views_)
        gtk_widget_realize(view->area);
    PumpEvents();

    for (auto& view : views_) {
        view->driver = ChooseOpenGLDriver(module_, services_);
        if (view->driver == nullptr) {
            *status = kExitNoDriver;
            return false;
        }
        DRIVER3D* share = view->index > 0 ? views_[0]->driver : nullptr;
        if (!AttachDriver(view->driver, view->area, view->camera->Viewport(), share,
                          options_.meshCache)) {
            *status = kExitNoDriver;
            return false;
        }
        view->driver->hostContext = progress_->Record();
    }
    // The second view's driver uses the textures the first one keeps.
    for (const std::string& refused : content_.LoadTextures(views_[0]->driver))
        std::fprintf(stderr, "q5view: %s: %s\n", options_.modelPath.c_str(), refused.c_str());
    SetStatus(content_.Name() + " loaded");
    RequestPaint();
    return true;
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
    view->camera = std::make_unique<ViewCamera>(content_, cameraOptions, width, options_.height);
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
    running_ = true;
    gtk_main();
    running_ = false;
}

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

void ViewerWindow::SetStatus(const std::string& text) {
    status_ = text;
    if (statusBar_ == nullptr)
        return;
    const guint context = gtk_statusbar_get_context_id(GTK_STATUSBAR(statusBar_), "frame");
    gtk_statusbar_pop(GTK_STATUSBAR(statusBar_), context);
    gtk_statusbar_push(GTK_STATUSBAR(statusBar_), context, text.c_str());
}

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

void ViewerWindow::RequestPaint() {
    paintPending_ = true;
    if (idleSource_ == 0 && !painting_)
        idleSource_ = g_idle_add(&ViewerWindow::OnIdlePaint, this);
}

gboolean ViewerWindow::OnIdlePaint(gpointer self) {
    auto* w = static_cast<ViewerWindow*>(self);
    w->idleSource_ = 0;
    if (w->paintPending_ && !w->painting_)
        w->PaintAll();
    return FALSE;
}

int32_t ViewerWindow::PaintAll() {
    // Cleared here, not per view: what comes in while the first view is
    // painted must not be forgotten when the second one starts.
    paintPending_ = false;
    int32_t status = 1;
    for (auto& view : views_) {
        status = PaintView(*view, nullptr);
        // Esc or q stops the frame, not only the view it came in.
        if (status == -1 || quit_)
            break;
    }
    return status;
}

int32_t ViewerWindow::PaintView(View& view, host::Picture* readBack) {
    if (painting_ || view.driver == nullptr)
        return 0;
    painting_ = true;
    progress_->SetCancel(false);
    FrameRequest request;
    request.mode = mode_;
    request.textures = textures_;
    request.background = background_;
    request.colour = options_.colour;
    request.gradient = options_.gradient;
    request.readBack = readBack;
    if (!options_.text.empty())
        request.text = host::FromUtf8(options_.text);
    request.buildGlyphs = !view.glyphsBuilt;
    view.glyphsBuilt = view.glyphsBuilt || !request.text.empty();
    gtk_progress_bar_set_fraction(GTK_PROGRESS_BAR(progressBar_), 0.0);
    const FrameResult result =
        PaintFrame(view.driver, content_, *view.camera, request, [this](double share) {
            gtk_progress_bar_set_fraction(GTK_PROGRESS_BAR(progressBar_), share);
            ProgressCheck();
        });
    // The frame cleared the XOR lines with it.
    bandDrawn_ = false;
    ++frames_;
    painting_ = false;
    progress_->SetCancel(false);
    gtk_progress_bar_set_fraction(GTK_PROGRESS_BAR(progressBar_), 0.0);
    if (result.status == -1)
        SetStatus(content_.Name() + "  |  frame cancelled (Esc)");
    else if (result.status == 1)
        SetStatus(Describe(content_, mode_, textures_, result));
    else
        SetStatus(FailureText(result, mode_));
    if (quit_) {
        Quit();
        return result.status;
    }
    if (savePending_) {
        savePending_ = false;
        SaveFrame();
    }
    if (paintPending_)
        RequestPaint();
    return result.status;
}

host::Ref<host::Picture> ViewerWindow::Grab(int index) {
    View& view = *views_[std::size_t(index)];
    auto frame = host::Picture::Create(view.camera->Width(), view.camera->Height(), 24);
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
        SetStatus(path + ": " + error);
    std::printf("%s\n", status_.c_str());
}

void ViewerWindow::SetMode(PaintMode mode) {
    mode_ = mode;
    RequestPaint();
}

void ViewerWindow::Key(guint keyval, guint state) {
    switch (keyval) {
    case GDK_Escape:
        if (painting_)
            progress_->SetCancel(true);
        break;
    case GDK_1:
        SetMode(PaintMode::kSolid);
        break;
    case GDK_2:
    case GDK_w:
        SetMode(PaintMode::kWire);
        break;
    case GDK_h:
        SetMode(PaintMode::kHidden);
        break;
    case GDK_3:
    case GDK_p:
        SetMode(PaintMode::kPoints);
        break;
    case GDK_4:
    case GDK_l:
        SetMode(PaintMode::kLines);
        break;
    case GDK_t:
        textures_ = !textures_;
        RequestPaint();
        break;
    case GDK_b:
        background_ = !background_;
        RequestPaint();
        break;
    case GDK_f:
        for (auto& view : views_)
            view->camera->Frame();
        RequestPaint();
        break;
    case GDK_s:
        if (painting_)
            savePending_ = true; // saved frames are whole frames: after this one
        else
            SaveFrame();
        break;
    case GDK_q:
        Quit();
        break;
    default:
        break;
    }
}

void ViewerWindow::DrawBand(View& view) {
    const float x0 = float(bandX0_), y0 = float(bandY0_), x1 = float(bandX1_), y1 = float(bandY1_);
    POINT3D corners[4] = {{x0, y0, 0}, {x1, y0, 0}, {x1, y1, 0}, {x0, y1, 0}};
    for (int i = 0; i < 4; ++i)
        view.driver->DrawLine(view.area, &corners[i], &corners[(i + 1) % 4]);
    gdk_flush();
}

gboolean ViewerWindow::OnExpose(GtkWidget*, GdkEventExpose*, gpointer data) {
    static_cast<View*>(data)->owner->RequestPaint();
    return TRUE;
}

gboolean ViewerWindow::OnConfigure(GtkWidget*, GdkEventConfigure* event, gpointer data) {
    auto* view = static_cast<View*>(data);
    if (event->width != view->camera->Width() || event->height != view->camera->Height()) {
        FitEmbeddedWindow(view->area, event->width, event->height);
        view->camera->SetSize(event->width, event->height);
        view->owner->RequestPaint();
    }
    return FALSE;
}

gboolean ViewerWindow::OnButtonPress(GtkWidget*, GdkEventButton* event, gpointer data) {
    auto* view = static_cast<View*>(data);
    ViewerWindow* w = view->owner;
    if (event->type != GDK_BUTTON_PRESS || w->drag_ != Drag::kNone)
        return TRUE;
    w->dragView_ = view;
    w->lastX_ = event->x;
    w->lastY_ = event->y;
    if (event->button == 1)
        w->drag_ = (event->state & GDK_SHIFT_MASK) ? Drag::kPan : Drag::kOrbit;
    else if (event->button == 2)
        w->drag_ = Drag::kPan;
    else if (event->button == 3) {
        w->drag_ = Drag::kBand;
        w->bandX0_ = w->bandX1_ = int(event->x);
        w->bandY0_ = w->bandY1_ = int(event->y);
        w->bandDrawn_ = false;
    }
    return TRUE;
}

gboolean ViewerWindow::OnMotion(GtkWidget*, GdkEventMotion* event, gpointer data) {
    auto* view = static_cast<View*>(data);
    ViewerWindow* w = view->owner;
    if (w->drag_ == Drag::kNone || w->dragView_ != view)
        return TRUE;
    const double dx = event->x - w->lastX_, dy = event->y - w->lastY_;
    w->lastX_ = event->x;
    w->lastY_ = event->y;
    switch (w->drag_) {
    case Drag::kOrbit:
        view->camera->Orbit(dx, dy);
        w->RequestPaint();
        break;
    case Drag::kPan:
        view->camera->Pan(dx, dy);
        w->RequestPaint();
        break;
    case Drag::kBand:
        // XOR: drawing the old rectangle again takes it away. A frame painted
        // since has wiped it already.
        if (w->bandDrawn_ && view->driver->DynamicsValid(view->area))
            w->DrawBand(*view);
        w->bandX1_ = int(event->x);
        w->bandY1_ = int(event->y);
        view->driver->SetDynamicsUp(view->area);
        w->DrawBand(*view);
        w->bandDrawn_ = true;
        break;
    case Drag::kNone:
        break;
    }
    return TRUE;
}

gboolean ViewerWindow::OnButtonRelease(GtkWidget*, GdkEventButton*, gpointer data) {
    auto* view = static_cast<View*>(data);
    ViewerWindow* w = view->owner;
    if (w->dragView_ != view)
        return TRUE;
    if (w->drag_ == Drag::kBand) {
        if (w->bandDrawn_ && view->driver->DynamicsValid(view->area))
            w->DrawBand(*view);
        w->bandDrawn_ = false;
        view->camera->ZoomToRect(w->bandX0_, w->bandY0_, w->bandX1_, w->bandY1_);
        w->RequestPaint();
    }
    w->drag_ = Drag::kNone;
    w->dragView_ = nullptr;
    return TRUE;
}

gboolean ViewerWindow::OnScroll(GtkWidget*, GdkEventScroll* event, gpointer data) {
    auto* view = static_cast<View*>(data);
    if (event->direction == GDK_SCROLL_UP)
        view->camera->Zoom(kWheelZoom);
    else if (event->direction == GDK_SCROLL_DOWN)
        view->camera->Zoom(1.0 / kWheelZoom);
    view->owner->RequestPaint();
    return TRUE;
}

gboolean ViewerWindow::OnKey(GtkWidget*, GdkEventKey* event, gpointer self) {
    static_cast<ViewerWindow*>(self)->Key(event->keyval, event->state);
    return TRUE;
}

gboolean ViewerWindow::OnDelete(GtkWidget*, GdkEvent*, gpointer self) {
    static_cast<ViewerWindow*>(self)->Quit();
    return TRUE; // the window goes with the viewer, after its drivers
}

int RunWindow(const Options& options, host::PluginModule& module, host::Services& services) {
    ViewerWindow window(options, module, services);
    int status = kExitDone;
    if (!window.Open(&status))
        return status;
    window.Run();
    return status;
}

} // namespace q5view
