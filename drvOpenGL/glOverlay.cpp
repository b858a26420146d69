// The interactive XOR overlay drawn with GDK on the host widget.
#include "drvOpenGL/glOverlay.h"

#include "drvOpenGL/Q5GL.h"
#include "drvOpenGL/glWindow.h"

namespace {

TrackRecord* gTrackList = nullptr;

TrackRecord* FindTrackRecord(GtkWidget* widget) {
    for (TrackRecord* record = gTrackList; record != nullptr; record = record->next) {
        if (record->widget == widget)
            return record;
    }
    return nullptr;
}

// A record goes with its widget: a later widget at the same address must not
// find lines on screen that were never drawn on it.
void ForgetWidget(gpointer data, GObject* /*gone*/) {
    auto* gone = static_cast<TrackRecord*>(data);
    for (TrackRecord** link = &gTrackList; *link != nullptr; link = &(*link)->next) {
        if (*link == gone) {
            *link = gone->next;
            delete gone;
            return;
        }
    }
}

// When the library is unloaded the widgets stay, but the list and the
// callback go: drop both references so that no widget calls into the
// unloaded code.
struct TrackListRelease {
    ~TrackListRelease() {
        while (TrackRecord* record = gTrackList) {
            gTrackList = record->next;
            g_object_weak_unref(G_OBJECT(record->widget), ForgetWidget, record);
            delete record;
        }
    }
} gTrackListRelease;

} // namespace

void track_erase(GtkWidget* widget) {
    if (TrackRecord* record = FindTrackRecord(widget))
        record->valid = false;
}

void DrawXorSolidLine(RVert* from, RVert* to, GtkWidget* widget) {
    GdkWindow* window = get_GdkWindow_From_GtkWidget(widget, true);
    GdkGC* gc = gdk_gc_new(window);
    gdk_gc_set_function(gc, GDK_XOR);
    GdkColor white;
    gdk_color_parse("white", &white);
    gdk_gc_set_rgb_fg_color(gc, &white);
    // The GL frame is in a child window that covers the widget's window; the
    // line has to go over it rather than be clipped away by it.
    gdk_gc_set_subwindow(gc, GDK_INCLUDE_INFERIORS);
    gdk_draw_line(window, gc, from->x, from->y, to->x, to->y);
    g_object_unref(gc);
}

int32_t Q5GL::SetDynamicsUp(GtkWidget* w) {
    TrackRecord* record = FindTrackRecord(w);
    if (record == nullptr) {
        record = new TrackRecord{w, false, gTrackList};
        gTrackList = record;
        g_object_weak_ref(G_OBJECT(w), ForgetWidget, record);
    }
    record->valid = true;
    return 1;
}

bool Q5GL::DynamicsValid(GtkWidget* w) {
    const TrackRecord* record = FindTrackRecord(w);
    return record != nullptr && record->valid;
}

int32_t Q5GL::DrawLine(GtkWidget* w, POINT3D* from, POINT3D* to) {
    // Window pixels, truncated towards zero; z plays no part.
    RVert a = {int32_t(from->x), int32_t(from->y)};
    RVert b = {int32_t(to->x), int32_t(to->y)};
    DrawXorSolidLine(&a, &b, w);
    return 1;
}
