// Shared pieces of the context tests: a loaded plug-in with GTK on the test's
// display, drivers released before their widgets go, zero-filled host records
// that lead from a viewport to a scene, and X-side probes.
#pragma once

// gtest first: X11's None and Bool macros would break its declarations.
#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "drvOpenGL/Q5GL.h"
#include "tests/support/gtk_view.h"
#include "tests/support/plugin_fixture.h"

namespace ctx {

// A viewport whose holder names a scene; the scene may carry settings.
struct SceneRecords {
    TSCENE3D scene{};
    SceneSettings settings{};
    q5_SCENEHOLDER holder{};
    q5_VIEWPORT viewport{};

    SceneRecords() {
        viewport.holder = &holder;
        holder.scene = &scene;
    }
    SceneRecords(const SceneRecords&) = delete;
    SceneRecords& operator=(const SceneRecords&) = delete;
    void UseSettings() { scene.settings = &settings; }
};

inline Q5GL* AsGL(DRIVER3D* driver) { return static_cast<Q5GL*>(driver); }

// ReAttach is declared by the driver's own class, which the host reaches only
// by its position (46) in the virtual table.
inline bool CallReAttach(DRIVER3D* driver, GtkWidget* widget) {
    void** table;
    std::memcpy(&table, static_cast<const void*>(driver), sizeof table);
    return reinterpret_cast<bool (*)(DRIVER3D*, GtkWidget*)>(table[46])(driver, widget);
}

// Owns one reference to a driver and releases it first thing at the end of a
// test (before the widgets, whose windows destruction still uses).
class Driver {
public:
    explicit Driver(DRIVER3D* driver) : driver_(driver) {}
    ~Driver() { Reset(); }
    Driver(const Driver&) = delete;
    Driver& operator=(const Driver&) = delete;
    void Reset() {
        if (driver_ != nullptr)
            driver_->Release();
        driver_ = nullptr;
    }
    DRIVER3D* get() const { return driver_; }
    Q5GL* gl() const { return AsGL(driver_); }
    DRIVER3D* operator->() const { return driver_; }

private:
    DRIVER3D* driver_;
};

// Plug-in and GTK on $DISPLAY. Members are destroyed in reverse order, so a
// test declares its windows first and its drivers after them.
class ContextTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(q5test::InitGtk()) << "no display"; }
    std::unique_ptr<Driver> NewDriver() { return std::make_unique<Driver>(plugin.NewDriver()); }

    q5test::LoadedPlugin plugin;
};

// Puts GTK on an X server of this process's own, started on first use with
// `args` and stopped at exit. Windows read back from the X server must not be
// covered by other programs' windows, which the shared test server cannot
// promise.
bool UsePrivateDisplay(const std::vector<std::string>& args = {});

// ContextTest on this process's own X server.
class PrivateDisplayTest : public ContextTest {
protected:
    void SetUp() override { ASSERT_TRUE(UsePrivateDisplay()) << "no private X server"; }
};

Display* XDisplayOf(GtkWidget* widget);
// True when `colormap` no longer names a colormap on the server.
bool ColormapFreed(Display* display, Colormap colormap);
// The server's pixel at (x, y) of a window, as the visual stores it
// (0xRRGGBB on the 24-bit TrueColor visuals used here). Read a presented
// frame without glXWaitGL first: on Mesa's software rasteriser that copies the
// never-drawn front buffer over the window.
uint32_t WindowPixel(Display* display, Window window, int x, int y);
// A row or column of pixels read back in one request.
std::vector<uint32_t> WindowPixels(Display* display, Window window, int x, int y, int width,
                                   int height);
// The X error handler in force (read without changing it for long).
XErrorHandler CurrentXErrorHandler();

// Standard output of `body`, as the driver prints its diagnostics there.
template <typename Body> std::string CapturedStdout(Body body) {
    ::testing::internal::CaptureStdout();
    body();
    return ::testing::internal::GetCapturedStdout();
}

// The two lines context creation prints with ZELODEBUG set.
inline std::string IgnoringLines(const std::string& reason) {
    return "OpenGL : " + reason + ".\n**** IGNORING OPENGL ****\n";
}

} // namespace ctx
