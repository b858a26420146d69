/*
 * Starts GTK at most once, and builds, shows and tears down a test window, running the pending
 * events after each change. InitGtk must succeed before a TestWindow is made.
 */
#include "tests/support/gtk_view.h"

#include <cstdlib>

namespace q5test {

bool InitGtk() {
    static int state = -1;
    // -1 means not tried yet; a failure is stored as 0 and not tried again.
    if (state < 0) {
        int argc = 0;
        char** argv = nullptr;
        state = std::getenv("DISPLAY") != nullptr && gtk_init_check(&argc, &argv) ? 1 : 0;
    }
    return state == 1;
}

TestWindow::TestWindow(int width, int height, bool rgbaColormap) {
    window_ = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    // The colormap must be set before the window is realised.
    if (rgbaColormap) {
        GdkColormap* rgba = gdk_screen_get_rgba_colormap(gtk_widget_get_screen(window_));
        if (rgba != nullptr)
            gtk_widget_set_colormap(window_, rgba);
    }
    area_ = gtk_drawing_area_new();
    gtk_widget_set_size_request(area_, width, height);
    gtk_container_add(GTK_CONTAINER(window_), area_);
    gtk_widget_show_all(window_);
    gtk_widget_realize(area_);
    Pump();
}

TestWindow::~TestWindow() {
    if (window_ != nullptr)
        gtk_widget_destroy(window_);
    Pump();
}

void TestWindow::Pump() {
    gdk_flush();
    while (gtk_events_pending())
        gtk_main_iteration_do(FALSE);
}

} // namespace q5test
