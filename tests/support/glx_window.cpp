/*
 * Opens a display, picks a visual, creates a window and makes a GL context current, each step
 * needing the ones before. The first failure ends the constructor with the later members still
 * null or zero, which is how the destructor knows what to release.
 */
#include "tests/support/glx_window.h"

namespace q5test {

GlxWindow::GlxWindow(int width, int height) {
    display_ = XOpenDisplay(nullptr);
    if (display_ == nullptr)
        return;
    int attributes[] = {GLX_RGBA, GLX_RED_SIZE,   8,  GLX_GREEN_SIZE,   8,   GLX_BLUE_SIZE,
                        8,        GLX_DEPTH_SIZE, 16, GLX_DOUBLEBUFFER, None};
    visual_ = glXChooseVisual(display_, DefaultScreen(display_), attributes);
    if (visual_ == nullptr)
        return;
    const Window root = RootWindow(display_, visual_->screen);
    colormap_ = XCreateColormap(display_, root, visual_->visual, AllocNone);
    // The chosen visual may differ from the root window's, and X then rejects a window that has no
    // colormap for its own visual.
    XSetWindowAttributes wa{};
    wa.colormap = colormap_;
    window_ = XCreateWindow(display_, root, 0, 0, unsigned(width), unsigned(height), 0,
                            visual_->depth, InputOutput, visual_->visual, CWColormap, &wa);
    XMapWindow(display_, window_);
    XSync(display_, False);
    GLXContext context = glXCreateContext(display_, visual_, nullptr, True);
    if (context != nullptr && glXMakeCurrent(display_, window_, context))
        context_ = context;
    else if (context != nullptr)
        glXDestroyContext(display_, context);
}

GlxWindow::~GlxWindow() {
    if (display_ == nullptr)
        return;
    if (context_ != nullptr) {
        // A context that is still current is not destroyed until it is released.
        glXMakeCurrent(display_, None, nullptr);
        glXDestroyContext(display_, context_);
    }
    if (window_ != 0)
        XDestroyWindow(display_, window_);
    if (colormap_ != 0)
        XFreeColormap(display_, colormap_);
    if (visual_ != nullptr)
        XFree(visual_);
    XCloseDisplay(display_);
}

} // namespace q5test
