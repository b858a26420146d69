// Window-system helpers and the crash guards of context creation.
#include "drvOpenGL/glWindow.h"

#include <csignal>
#include <gdk/gdkx.h>

namespace {

// Finds the X window behind a GTK widget, passes expose events on to a host widget, and guards
// risky GL context creation. The guards turn X errors into a flag that x_error_pending reads, and
// a segmentation fault into a jump to the buffer given to set_segv_return. All guard state is
// global to the process.
int gXErrorSeen = 0;
int gGuardsOn = 0;
XErrorHandler gOldXErrorHandler = nullptr;
struct sigaction gOldSegvAction;
struct sigaction gSegvAction;
sigjmp_buf* volatile gSegvReturn = nullptr;

} // namespace

GdkWindow* get_GdkWindow_From_GtkWidget(GtkWidget* widget, bool useBinWindow) {
    // An unrealized widget has no GdkWindow yet, so it is realized first.
    if (!gtk_widget_get_realized(widget))
        gtk_widget_realize(widget);
    if (useBinWindow && GTK_IS_LAYOUT(widget))
        return gtk_layout_get_bin_window(GTK_LAYOUT(widget));
    return gtk_widget_get_window(widget);
}

GLXDrawable get_GLXDrawable_From_GtkWidget(GtkWidget* widget) {
    return get_GLXDrawable_From_GdkWindow(get_GdkWindow_From_GtkWidget(widget, false));
}

GLXDrawable get_GLXDrawable_From_GdkWindow(GdkDrawable* drawable) {
    return drawable != nullptr ? gdk_x11_drawable_get_xid(drawable) : 0;
}

bool IsCompatibleVisual(XVisualInfo* a, XVisualInfo* b) {
    // Class and depth decide; the visual IDs may differ.
    return a->c_class == b->c_class && a->depth == b->depth;
}

GdkFilterReturn filterFunc(GdkXEvent* xevent, GdkEvent*, gpointer data) {
    const XEvent* event = static_cast<const XEvent*>(xevent);
    if (event->type == Expose && data != nullptr) {
        GdkWindow* window = get_GdkWindow_From_GtkWidget(static_cast<GtkWidget*>(data), false);
        if (window != nullptr) {
            // A fixed corner, not the window's size: enough to make GTK send
            // the host widget an expose event.
            GdkRectangle corner = {0, 0, 100, 100};
            gdk_window_invalidate_rect(window, &corner, FALSE);
        }
    }
    return GDK_FILTER_CONTINUE;
}

void install_crash_guards(int on) {
    if (on) {
        // A flag, not a counter: repeated switching on saves the old handlers once, and a single
        // switching off restores them.
        if (gGuardsOn == 0) {
            gSegvAction.sa_handler = segv_handler;
            sigemptyset(&gSegvAction.sa_mask);
            gSegvAction.sa_flags = 0;
            sigaction(SIGSEGV, &gSegvAction, &gOldSegvAction);
            gOldXErrorHandler = XSetErrorHandler(x_error_handler);
            gGuardsOn = 1;
        }
    } else if (gGuardsOn == 1) {
        XSetErrorHandler(gOldXErrorHandler);
        struct sigaction scratch;
        sigaction(SIGSEGV, &gOldSegvAction, &scratch);
        gGuardsOn = 0;
    }
}

int x_error_handler(Display*, XErrorEvent*) {
    gXErrorSeen = 1;
    return 0;
}

void segv_handler(int) {
    sigjmp_buf* target = gSegvReturn;
    if (target != nullptr) {
        // Disarmed before the jump, so a buffer serves one fault. It must come from a sigsetjmp
        // whose function has not returned, with the signal mask saved, or SIGSEGV stays blocked
        // afterwards.
        gSegvReturn = nullptr;
        siglongjmp(*target, 1);
    }
    // No creation to abandon: let the fault take its usual course.
    sigaction(SIGSEGV, &gOldSegvAction, nullptr);
}

bool x_error_pending(Display* display) {
    // X errors arrive asynchronously; the round trip makes those of earlier requests reach the
    // handler before the flag is read. Reading a set flag also clears it.
    XSync(display, False);
    if (gXErrorSeen) {
        gXErrorSeen = 0;
        return true;
    }
    return false;
}

void set_segv_return(sigjmp_buf* buffer) { gSegvReturn = buffer; }

void clear_x_error_seen() { gXErrorSeen = 0; }
