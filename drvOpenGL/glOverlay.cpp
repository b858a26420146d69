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

void UnlinkTrackRecord(TrackRecord* gone) {
    for (TrackRecord** link = &gTrackList; *link != nullptr; link = &(*link)->next) {
        if (*link == gone) {
            *link = gone->next;
            return;
        }
    }
}

// A widget's record goes with the widget: a later widget at the same address
// must not inherit its flag.
void ForgetWidgetsTrackRecord(gpointer data, GObject*) {
    TrackRecord* record = static_cast<TrackRecord*>(data);
    UnlinkTrackRecord(record);
    delete record;
}

// The records of widgets that outlive the module go with the module; their
// weak references must not call into unloaded code.
struct TrackListOwner {
    ~TrackListOwner() {
        while (TrackRecord* record = gTrackList) {
            gTrackList = record->next;
            if (record->widget != nullptr)
                g_object_weak_unref(G_OBJECT(record->widget), ForgetWidgetsTrackRecord, record);
            delete record;
        }
    }
};
TrackListOwner gTrackListOwner;

// Where a line given in the widget's window pixels shows above everything,
// the embedded GL window included, and by how much it moves to get there. A
// GtkLayout draws into its bin window, but the GL window is a sibling stacked
// above the bin window: only their common parent, drawing over its inferiors,
// reaches over both.
GdkWindow* OverlayWindow(GtkWidget* widget, int* dx, int* dy) {
    *dx = 0;
    *dy = 0;
    GdkWindow* bin = get_GdkWindow_From_GtkWidget(widget, true);
    GdkWindow* outer = get_GdkWindow_From_GtkWidget(widget, false);
    if (bin == outer || bin == nullptr || outer == nullptr)
        return bin;
    int x = 0, y = 0;
    for (GdkWindow* window = bin; window != outer; window = gdk_window_get_parent(window)) {
        if (window == nullptr)
            return bin; // not inside the widget's window after all
        int wx = 0, wy = 0;
        gdk_window_get_position(window, &wx, &wy);
        x += wx;
        y += wy;
    }
    *dx = x;
    *dy = y;
    return outer;
}

} // namespace

void track_erase(GtkWidget* widget) {
    if (TrackRecord* record = FindTrackRecord(widget))
        record->valid = false;
}

void DrawXorSolidLine(RVert* from, RVert* to, GtkWidget* widget) {
    int dx = 0, dy = 0;
    GdkWindow* window = OverlayWindow(widget, &dx, &dy);
    GdkGC* gc = gdk_gc_new(window);
    gdk_gc_set_function(gc, GDK_XOR);
    GdkColor white;
    gdk_color_parse("white", &white);
    gdk_gc_set_rgb_fg_color(gc, &white);
    // The GL frame is in a child window that covers the widget's window; the
    // line has to go over it rather than be clipped away by it.
    gdk_gc_set_subwindow(gc, GDK_INCLUDE_INFERIORS);
    gdk_draw_line(window, gc, from->x + dx, from->y + dy, to->x + dx, to->y + dy);
    g_object_unref(gc);
}

int32_t Q5GL::SetDynamicsUp(GtkWidget* w) {
    TrackRecord* record = FindTrackRecord(w);
    if (record == nullptr) {
        record = new TrackRecord{w, false, gTrackList};
        gTrackList = record;
        if (w != nullptr)
            g_object_weak_ref(G_OBJECT(w), ForgetWidgetsTrackRecord, record);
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
