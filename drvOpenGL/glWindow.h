// Window-system helpers of the driver: the host widget's windows and
// drawables, the event filter of the embedded GL window, the widget data keys
// through which the host finds that window, and the crash guards that are
// active while a GLX context is being created.
#pragma once

#include <GL/glx.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <csetjmp>
#include <gtk/gtk.h>

#include "common/q5_export.h"

namespace q5gl {
// Widget data keys set on the host widget once the embedded window exists.
constexpr const char kKeyEmbeddedWindowDepth[] = "embedded_window_depth";
constexpr const char kKeyEmbeddedGdkWindow[] = "embedded_gdk_window";
constexpr const char kKeyFilterFunc[] = "filterFunc";
constexpr const char kKeyEmbeddedWindow[] = "embedded_window";
} // namespace q5gl

// The widget's GDK window (its bin window for a GtkLayout when asked);
// realises the widget first when needed.
GdkWindow* get_GdkWindow_From_GtkWidget(GtkWidget* widget, bool useBinWindow);
Q5_EXPORT GLXDrawable get_GLXDrawable_From_GtkWidget(GtkWidget* widget);
// 0 for a null drawable.
Q5_EXPORT GLXDrawable get_GLXDrawable_From_GdkWindow(GdkDrawable* drawable);
// Same visual class and depth.
Q5_EXPORT bool IsCompatibleVisual(XVisualInfo* a, XVisualInfo* b);

// Filter on the embedded window: an expose there asks GTK to expose the host
// widget (`data`) as well.
GdkFilterReturn filterFunc(GdkXEvent* xevent, GdkEvent* event, gpointer data);

// Crash guards: a process-wide X error handler that only records the error,
// and a SIGSEGV handler that jumps back to the point recorded with
// set_segv_return (when none is recorded it restores the previous action and
// lets the fault happen again).
void install_crash_guards(int on);
int x_error_handler(Display* display, XErrorEvent* event);
void segv_handler(int signal);
// Flushes the display's requests; true (once) when an X error was seen.
bool x_error_pending(Display* display);
// Forgets an X error seen before (context creation starts from a synced,
// clean display).
void clear_x_error_seen();
// Where segv_handler continues, or null; the buffer is filled by
// sigsetjmp(buffer, 1) so the jump also restores the signal mask.
void set_segv_return(sigjmp_buf* buffer);
