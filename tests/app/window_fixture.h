// The viewer's window on an X server of its own, with the plug-in loaded
// as a host does, and XTest to press buttons and move the pointer.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <utility>
#include <vector>

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <gdk/gdkx.h>

#include "app/view_window.h"
#include "app/viewer.h"
#include "tests/support/gtk_view.h"
#include "tests/support/plugin_fixture.h"
#include "tests/support/xserver.h"

namespace q5test {

class WindowFixture : public ::testing::Test {
protected:
    void SetUp() override {
        // A server of its own: the pointer and the keyboard focus are the
        // server's, and other tests' windows must not come under them.
        static std::unique_ptr<q5test::PrivateXServer> server = q5test::PrivateXServer::Start();
        ASSERT_TRUE(server) << "no Xvfb could be started";
        setenv("DISPLAY", server->Display().c_str(), 1);
        ASSERT_TRUE(q5test::InitGtk()) << "no display";
        display_ = GDK_DISPLAY_XDISPLAY(gdk_display_get_default());
        int event = 0, error = 0, major = 0, minor = 0;
        ASSERT_TRUE(XTestQueryExtension(display_, &event, &error, &major, &minor))
            << "the X server has no XTest";
        plugin_.services().GetMessages().SetEcho(false);
        options_.width = 160;
        options_.height = 120;
    }
    void TearDown() override {
        window_.reset();
        q5view::PumpEvents();
    }

    void Open() {
        window_ =
            std::make_unique<q5view::ViewerWindow>(options_, plugin_.module(), plugin_.services());
        int status = 0;
        ASSERT_TRUE(window_->Open(&status)) << status;
        Settle();
    }

    // Lets the window handle what is queued, paints included.
    void Settle() {
        XSync(display_, False);
        for (int i = 0; i < 5; ++i) {
            q5view::PumpEvents();
            XSync(display_, False);
        }
    }

    // The area's top left corner on the screen.
    std::pair<int, int> Origin(int view = 0) {
        gint x = 0, y = 0;
        gdk_window_get_origin(window_->Area(view)->window, &x, &y);
        return {x, y};
    }
    void MoveTo(int x, int y) {
        const auto [ox, oy] = Origin();
        XTestFakeMotionEvent(display_, DefaultScreen(display_), ox + x, oy + y, CurrentTime);
        XSync(display_, False);
    }
    void Button(unsigned button, bool press) {
        XTestFakeButtonEvent(display_, button, press, CurrentTime);
        XSync(display_, False);
    }
    void Drag(unsigned button, int x0, int y0, int x1, int y1) {
        MoveTo(x0, y0);
        Button(button, true);
        for (int i = 1; i <= 4; ++i) {
            MoveTo(x0 + (x1 - x0) * i / 4, y0 + (y1 - y0) * i / 4);
            Settle();
        }
        Button(button, false);
        Settle();
    }
    // The screen's pixels of the area (what the X server shows, XOR lines too).
    std::vector<unsigned long> Screen() {
        const auto [ox, oy] = Origin();
        XImage* image =
            XGetImage(display_, DefaultRootWindow(display_), ox, oy, unsigned(options_.width),
                      unsigned(options_.height), AllPlanes, ZPixmap);
        std::vector<unsigned long> pixels;
        if (image == nullptr)
            return pixels;
        for (int y = 0; y < options_.height; ++y)
            for (int x = 0; x < options_.width; ++x)
                pixels.push_back(XGetPixel(image, x, y) & 0xFFFFFF);
        XDestroyImage(image);
        return pixels;
    }
    int Differences(const host::Picture& a, const host::Picture& b) {
        int n = 0;
        for (int y = 0; y < a.Height(); ++y)
            for (int x = 0; x < a.Width(); ++x)
                n += !(a.Pixel(x, y) == b.Pixel(x, y));
        return n;
    }

    Display* display_ = nullptr;
    q5test::LoadedPlugin plugin_;
    q5view::Options options_;
    std::unique_ptr<q5view::ViewerWindow> window_;
};

} // namespace q5test
