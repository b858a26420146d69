// The window's input: keys through the key table, the mouse, dropped files,
// and with --watch the model file's changes.
#include "app/view_window.h"

#include "app/viewer.h"
#include "host/vec_math.h"
#include "plugin/q5_constants.h"
#include "plugin/q5_driver.h"

namespace q5view {
namespace {

// One wheel step up passes 1.15 to the camera and one down its reciprocal, about 0.87, so that a
// step each way multiplies to 1.
constexpr double kWheelZoom = 1.15;
// A save often comes as several events (written, closed, renamed over): one
// load after the last of them.
constexpr guint kWatchSettleMs = 150;
// Where the driver leaves the GDK window of the GL window it embeds in the
// widget.
constexpr char kEmbeddedGdkWindow[] = "embedded_gdk_window";

// The driver makes its GL window the widget's size when it attaches and
// never again: when the widget grows, GL would still draw only in the old
// corner. Keeping that window the widget's size is the host's part.
void FitEmbeddedWindow(GtkWidget* area, int width, int height) {
    // Null when nothing has been stored on the widget under that name; there is then no window to
    // resize.
    auto* embedded = static_cast<GdkWindow*>(g_object_get_data(G_OBJECT(area), kEmbeddedGdkWindow));
    if (embedded != nullptr)
        gdk_window_resize(embedded, width, height);
}

} // namespace

void ViewerWindow::SetMode(PaintMode mode) {
    mode_ = mode;
    RequestPaint();
}

// A key without an entry in the table does nothing. WayOf turns the key into the direction that Do
// passes on to the file and animation steps.
void ViewerWindow::Key(guint keyval, guint state) {
    if (const KeyBinding* binding = FindBinding(keyval))
        Do(binding->action, WayOf(*binding, keyval));
}

// `way` matters only to stepping the file, choosing an animation and stepping it; the other
// actions ignore it. Settings are only stored here and shown by the paint asked for afterwards.
void ViewerWindow::Do(Action action, int way) {
    switch (action) {
    case Action::kHelp:
        helpShown_ = !helpShown_;
        RequestPaint();
        break;
    // A load comes before a paint when both are under way. Either is only asked to stop, through a
    // flag or the progress object, and with neither running the key does nothing.
    case Action::kCancel:
        if (loading_)
            loadCancelled_ = true;
        else if (painting_)
            progress_->SetCancel(true);
        break;
    case Action::kSolid:
        SetMode(PaintMode::kSolid);
        break;
    case Action::kWire:
        SetMode(PaintMode::kWire);
        break;
    case Action::kHidden:
        SetMode(PaintMode::kHidden);
        break;
    case Action::kPoints:
        SetMode(PaintMode::kPoints);
        break;
    case Action::kLines:
        SetMode(PaintMode::kLines);
        break;
    case Action::kTextures:
        textures_ = !textures_;
        RequestPaint();
        break;
    case Action::kBackground:
        background_ = !background_;
        RequestPaint();
        break;
    case Action::kSides:
        bothSides_ = !bothSides_;
        RequestPaint();
        break;
    case Action::kAxes:
        axesShown_ = !axesShown_;
        RequestPaint();
        break;
    case Action::kGrid:
        gridShown_ = !gridShown_;
        RequestPaint();
        break;
    case Action::kAntiAliasing:
        SwitchAntiAliasing();
        break;
    case Action::kFrame:
        for (auto& view : views_)
            view->camera->Frame();
        RequestPaint();
        break;
    case Action::kReload:
        Reload();
        break;
    case Action::kNextCamera:
        StepCamera();
        break;
    case Action::kTurnModel:
        TurnModel();
        break;
    case Action::kStepFile:
        StepFile(way);
        break;
    case Action::kWarnings:
        ShowWarnings();
        break;
    case Action::kPlay:
        PlayOrPause();
        break;
    case Action::kChooseAnimation:
        ChooseAnimation(way);
        break;
    case Action::kStepAnimation:
        StepAnimation(way);
        break;
    case Action::kSave:
        // One flag holds the request, so pressing the key several times during a paint still
        // leaves a single save pending.
        if (painting_)
            savePending_ = true; // saved frames are whole frames: after this one
        else
            SaveFrame();
        break;
    case Action::kQuit:
        Quit();
        break;
    }
}

// The samples come with the visual the drivers were attached with: without
// them (--no-anti-aliasing, or a display that has none) the key says so.
void ViewerWindow::SwitchAntiAliasing() {
    if (views_[0]->driver->GetParam(Q5_PARAM_MULTISAMPLE_VISUAL, 0, Q5_VALUE_UNSIGNED) < 2) {
        SetStatus("anti-aliasing is not offered: the view has no multisample visual");
        return;
    }
    // Only the flag changes: the visual stays as it was attached, so no driver has to be attached
    // again.
    antiAliased_ = !antiAliased_;
    RequestPaint();
}

// Only the first view goes through the file's cameras; the others return to framing the model.
void ViewerWindow::StepCamera() {
    const int camera = views_[0]->camera->NextFileCamera();
    for (std::size_t i = 1; i < views_.size(); ++i)
        views_[i]->camera->Frame();
    const std::vector<host::ImportedCamera>& cameras = content_->Model().cameras;
    // A negative index stands for the default view and must be caught before the index is
    // converted to unsigned below. Indices count from 0 and the status from 1: index 0 of three
    // cameras reads "camera 1 of 3".
    if (camera < 0)
        SetStatus("default view");
    else
        SetStatus({Plain("camera " + std::to_string(camera + 1) + " of " +
                         std::to_string(cameras.size()) + ": "),
                   Name(cameras[std::size_t(camera)].name)});
    RequestPaint();
}

// The axis is the first view's forward direction reversed, so it points from the model towards the
// viewer: looking along (0, 0, -1) gives (0, 0, 1). The turn is about the model's centre, and
// QuarterTurn returns the axis as text for the status line.
void ViewerWindow::TurnModel() {
    const ViewCamera& camera = *views_[0]->camera;
    const std::string axis =
        turn_.QuarterTurn(host::Scale(camera.Forward(), -1.0f), content_->Model().centre);
    SetStatus("model turned a quarter about " + axis);
    RequestPaint();
}

// A step asked for during a load is dropped, not queued, and an empty list is never stepped
// through.
void ViewerWindow::StepFile(int step) {
    if (loading_ || files_.Paths().empty())
        return;
    OpenFile(files_.Step(step));
}

// GIO watches the file's folder for its name, so an editor that saves by
// writing a new file and renaming it over the old one is seen too.
void ViewerWindow::WatchFile(const std::string& path) {
    // Opening the same path again keeps the monitor already running. An empty path ends the old
    // watch and starts none.
    if (path == watched_)
        return;
    if (monitor_ != nullptr) {
        g_file_monitor_cancel(monitor_);
        g_object_unref(monitor_);
        monitor_ = nullptr;
    }
    watched_ = path;
    if (path.empty())
        return;
    GFile* file = g_file_new_for_path(path.c_str());
    // With WATCH_MOVES GIO reports renames as RENAMED and MOVED_IN events, which OnFileChanged
    // looks for.
    monitor_ = g_file_monitor_file(file, G_FILE_MONITOR_WATCH_MOVES, nullptr, nullptr);
    g_object_unref(file);
    // Without a monitor the file is simply not watched; the view works as before.
    if (monitor_ != nullptr)
        g_signal_connect(monitor_, "changed", G_CALLBACK(OnFileChanged), this);
}

void ViewerWindow::OnFileChanged(GFileMonitor*, GFile*, GFile*, GFileMonitorEvent event,
                                 gpointer self) {
    // Written and closed, made anew, or renamed or moved onto the name; a
    // write still going on (CHANGED) is not loaded half done.
    if (event != G_FILE_MONITOR_EVENT_CHANGES_DONE_HINT && event != G_FILE_MONITOR_EVENT_CREATED &&
        event != G_FILE_MONITOR_EVENT_RENAMED && event != G_FILE_MONITOR_EVENT_MOVED_IN)
        return;
    auto* w = static_cast<ViewerWindow*>(self);
    // Each event restarts the wait: events at 0, 40 and 90 ms give one reload, at about 240 ms.
    if (w->watchSource_ != 0)
        g_source_remove(w->watchSource_);
    w->watchSource_ = g_timeout_add(kWatchSettleMs, &ViewerWindow::OnWatchTimeout, w);
}

gboolean ViewerWindow::OnWatchTimeout(gpointer self) {
    auto* w = static_cast<ViewerWindow*>(self);
    // Cleared before the reload: should a file event be handled during it, OnFileChanged then
    // starts a new timer instead of removing this one, and the new id is not overwritten
    // afterwards.
    w->watchSource_ = 0;
    w->Reload();
    return FALSE;
}

// Opens the first entry that converts to a local file name and ignores the rest: of a web address
// followed by two local files, the first of the two is taken.
bool ViewerWindow::OpenDroppedUris(const std::string& uriList) {
    gchar** uris = g_uri_list_extract_uris(uriList.c_str());
    std::string path;
    for (gchar** uri = uris; uri != nullptr && *uri != nullptr && path.empty(); ++uri) {
        gchar* file = g_filename_from_uri(*uri, nullptr, nullptr);
        if (file != nullptr)
            path = file;
        g_free(file);
    }
    g_strfreev(uris);
    if (path.empty()) {
        SetStatus("the drop held no local file");
        return false;
    }
    // StepFile takes its paths from files_, so the list learns of the dropped file as well.
    files_.Open(path);
    return OpenFile(path);
}

void ViewerWindow::OnDrop(GtkWidget*, GdkDragContext* context, gint, gint, GtkSelectionData* data,
                          guint, guint time, gpointer self) {
    const guchar* text = gtk_selection_data_get_data(data);
    // GTK gives a negative length when the data could not be fetched, hence the test for more than
    // 0 before it becomes a size.
    const gint length = gtk_selection_data_get_length(data);
    const bool taken = text != nullptr && length > 0;
    // The drag is finished before the file is opened, so the source does not wait for the load.
    // Success means only that data arrived, and FALSE tells the source not to delete its own.
    gtk_drag_finish(context, taken, FALSE, time);
    if (taken)
        static_cast<ViewerWindow*>(self)->OpenDroppedUris(
            std::string(reinterpret_cast<const char*>(text), std::size_t(length)));
}

// A list of the load's warnings, in a window of its own that stays open
// beside the view until closed.
void ViewerWindow::ShowWarnings() {
    // At most one list is open: destroying the old one also sets warningsDialog_ to null, through
    // the "destroy" handler connected below.
    if (warningsDialog_ != nullptr)
        gtk_widget_destroy(warningsDialog_);
    std::string text;
    for (const std::string& warning : warnings_)
        text += warning + "\n";
    // The texts go through "%s" because a percent sign in a file name or warning would otherwise
    // be read as a format.
    warningsDialog_ = gtk_message_dialog_new(
        GTK_WINDOW(window_), GTK_DIALOG_DESTROY_WITH_PARENT,
        warnings_.empty() ? GTK_MESSAGE_INFO : GTK_MESSAGE_WARNING, GTK_BUTTONS_CLOSE, "%s",
        warnings_.empty() ? "No warnings" : (content_->Name() + ": warnings").c_str());
    if (!text.empty())
        gtk_message_dialog_format_secondary_text(GTK_MESSAGE_DIALOG(warningsDialog_), "%s",
                                                 text.c_str());
    g_signal_connect(warningsDialog_, "response", G_CALLBACK(gtk_widget_destroy), nullptr);
    // Resets the pointer however the dialog goes, by its button or with the parent window, so the
    // next call does not destroy a dead widget.
    g_signal_connect(warningsDialog_, "destroy", G_CALLBACK(gtk_widget_destroyed),
                     &warningsDialog_);
    gtk_widget_show_all(warningsDialog_);
}

// Draws the four sides as a closed loop, the modulo joining corner 3 to corner 0. The same call
// shows and removes the band, and the two corners may lie in either order.
void ViewerWindow::DrawBand(View& view) {
    const float x0 = float(bandX0_), y0 = float(bandY0_), x1 = float(bandX1_), y1 = float(bandY1_);
    POINT3D corners[4] = {{x0, y0, 0}, {x1, y0, 0}, {x1, y1, 0}, {x0, y1, 0}};
    for (int i = 0; i < 4; ++i)
        view.driver->DrawLine(view.area, &corners[i], &corners[(i + 1) % 4]);
    // Sends the lines to the display now instead of leaving them in the output buffer while the
    // mouse moves.
    gdk_flush();
}

gboolean ViewerWindow::OnExpose(GtkWidget*, GdkEventExpose*, gpointer data) {
    // Handlers of a drawing area get its View and reach the window through `owner`; those for
    // keys, closing, drops and file changes get the window itself.
    static_cast<View*>(data)->owner->RequestPaint();
    return TRUE;
}

gboolean ViewerWindow::OnConfigure(GtkWidget*, GdkEventConfigure* event, gpointer data) {
    auto* view = static_cast<View*>(data);
    // Configure events also come without a change of size; only a new size touches the GL window
    // and the camera, both before the next frame is asked for.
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
    // GDK reports a double click as an extra event of another type, which is skipped, and a second
    // button pressed during a drag does not change that drag.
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
        // Nothing is on screen yet: with XOR, removing a band that was never drawn would draw one.
        w->bandDrawn_ = false;
    }
    return TRUE;
}

gboolean ViewerWindow::OnMotion(GtkWidget*, GdkEventMotion* event, gpointer data) {
    auto* view = static_cast<View*>(data);
    ViewerWindow* w = view->owner;
    // Only the view where the button went down follows the drag.
    if (w->drag_ == Drag::kNone || w->dragView_ != view)
        return TRUE;
    // The camera gets the movement since the last event, not since the press: from x = 100 to 112
    // is 12, and the next event counts from 112.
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
        // The corner moves only after the old band is gone, since DrawBand reads these fields and
        // would otherwise draw over the wrong rectangle.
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
        // The second corner is that of the last motion. After a click without motion both corners
        // are equal, so ZoomToRect has to cope with an empty rectangle.
        view->camera->ZoomToRect(w->bandX0_, w->bandY0_, w->bandX1_, w->bandY1_);
        w->RequestPaint();
    }
    w->drag_ = Drag::kNone;
    w->dragView_ = nullptr;
    return TRUE;
}

gboolean ViewerWindow::OnScroll(GtkWidget*, GdkEventScroll* event, gpointer data) {
    auto* view = static_cast<View*>(data);
    // Other scroll directions leave the zoom as it is.
    if (event->direction == GDK_SCROLL_UP)
        view->camera->Zoom(kWheelZoom);
    else if (event->direction == GDK_SCROLL_DOWN)
        view->camera->Zoom(1.0 / kWheelZoom);
    view->owner->RequestPaint();
    return TRUE;
}

gboolean ViewerWindow::OnKey(GtkWidget*, GdkEventKey* event, gpointer self) {
    static_cast<ViewerWindow*>(self)->Key(event->keyval, event->state);
    // TRUE even for a key without a binding, so GTK does not handle it further.
    return TRUE;
}

gboolean ViewerWindow::OnDelete(GtkWidget*, GdkEvent*, gpointer self) {
    static_cast<ViewerWindow*>(self)->Quit();
    return TRUE; // the window goes with the viewer, after its drivers
}

} // namespace q5view
