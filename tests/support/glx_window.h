// A GLX context on a window of its own, for tests that check host values
// against real GL state (no driver involved).
#pragma once

#include <GL/glx.h>
#include <X11/Xlib.h>

namespace q5test {

class GlxWindow {
public:
    // A mapped width x height RGBA window with depth buffer on $DISPLAY and
    // a current context; Ok() is false when any step fails.
    GlxWindow(int width, int height);
    ~GlxWindow();
    GlxWindow(const GlxWindow&) = delete;
    GlxWindow& operator=(const GlxWindow&) = delete;

    bool Ok() const { return context_ != nullptr; }
    // Makes this window's context current again.
    bool MakeCurrent() { return Ok() && glXMakeCurrent(display_, window_, context_); }

private:
    Display* display_ = nullptr;
    XVisualInfo* visual_ = nullptr;
    Colormap colormap_ = 0;
    Window window_ = 0;
    GLXContext context_ = nullptr;
};

} // namespace q5test
