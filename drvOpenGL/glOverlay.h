// The interactive XOR overlay: rubber-band lines drawn with GDK straight onto
// the widget's window, and a per-widget flag saying whether any are on screen.
#pragma once

#include <cstdint>
#include <gtk/gtk.h>

// A window point of the widget, in pixels.
struct RVert {
    int32_t x;
    int32_t y;
};

// One per widget that had an overlay, in one process-wide list (newest
// first). A record goes when its widget is disposed or when the module is
// unloaded, whichever comes first.
struct TrackRecord {
    GtkWidget* widget;
    bool valid; // XOR lines are on screen
    TrackRecord* next;
};

// Marks the widget's overlay as erased (a new frame was cleared).
void track_erase(GtkWidget* widget);
// Draws a white XOR line; drawing it again restores the pixels.
void DrawXorSolidLine(RVert* from, RVert* to, GtkWidget* widget);
