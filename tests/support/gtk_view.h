// A realised GTK window with a drawing area, for tests that attach a driver.
#pragma once

#include <gtk/gtk.h>

namespace q5test {

// Initialises GTK once on $DISPLAY; false when no display can be opened.
bool InitGtk();

class TestWindow {
public:
    // A top-level window holding a drawing area of the given size, shown and
    // realised. With `rgbaColormap` the window uses the screen's RGBA
    // colormap (a visual that differs from the usual GL visual).
    TestWindow(int width, int height, bool rgbaColormap = false);
    ~TestWindow();
    TestWindow(const TestWindow&) = delete;
    TestWindow& operator=(const TestWindow&) = delete;

    GtkWidget* window() const { return window_; }
    GtkWidget* area() const { return area_; }
    // Runs the GTK main loop until no event is pending.
    static void Pump();

private:
    GtkWidget* window_ = nullptr;
    GtkWidget* area_ = nullptr;
};

} // namespace q5test
