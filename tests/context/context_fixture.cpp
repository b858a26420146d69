/*
 * Gives the context tests a view from the X server's side: it can point GTK at a private server
 * and then asks Xlib directly about colormaps, window pixels and the error handler.
 */
#include "tests/context/context_fixture.h"

#include <X11/Xutil.h>
#include <cstdlib>
#include <gdk/gdkx.h>

#include "tests/support/xserver.h"

namespace ctx {

bool UsePrivateDisplay(const std::vector<std::string>& args) {
    // The static runs Start once per process, so later calls ignore their `args` and a failed
    // start stays failed.
    static std::unique_ptr<q5test::PrivateXServer> server = q5test::PrivateXServer::Start(args);
    if (server == nullptr)
        return false;
    setenv("DISPLAY", server->Display().c_str(), 1);
    return q5test::InitGtk();
}

Display* XDisplayOf(GtkWidget* widget) {
    return GDK_DISPLAY_XDISPLAY(gtk_widget_get_display(widget));
}

bool ColormapFreed(Display* display, Colormap colormap) {
    // Without the trap, the expected BadColor would reach GDK's own error handler and end the
    // program.
    gdk_error_trap_push();
    XColor colour = {};
    colour.pixel = 0;
    XQueryColor(display, colormap, &colour);
    XSync(display, False);
    return gdk_error_trap_pop() == BadColor;
}

std::vector<uint32_t> WindowPixels(Display* display, Window window, int x, int y, int width,
                                   int height) {
    std::vector<uint32_t> pixels;
    XImage* image =
        XGetImage(display, window, x, y, unsigned(width), unsigned(height), AllPlanes, ZPixmap);
    if (image == nullptr)
        return pixels;
    for (int j = 0; j < height; ++j)
        for (int i = 0; i < width; ++i)
            pixels.push_back(uint32_t(XGetPixel(image, i, j)) & 0xFFFFFFu);
    XDestroyImage(image);
    return pixels;
}

uint32_t WindowPixel(Display* display, Window window, int x, int y) {
    const std::vector<uint32_t> p = WindowPixels(display, window, x, y, 1, 1);
    // Real pixels are masked to 24 bits, so this marker cannot equal one.
    return p.empty() ? 0xDEADBEEFu : p[0];
}

XErrorHandler CurrentXErrorHandler() {
    // Xlib reveals the handler only by replacing it, hence the immediate second call.
    XErrorHandler current = XSetErrorHandler(nullptr);
    XSetErrorHandler(current);
    return current;
}

} // namespace ctx
