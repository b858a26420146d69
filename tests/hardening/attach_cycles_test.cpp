// A thousand attach/detach cycles of a driver on one GTK widget: each driver
// makes its context and embedded window, draws a frame and goes. Nothing may
// stay behind: no child window on the widget's window, no current context of
// the driver's, no growth of the resident set beyond noise.
#include <gtest/gtest.h>

#include <GL/glx.h>
#include <X11/Xlib.h>
#include <gdk/gdkx.h>

#include <memory>
#include <string>

#include "host/camera.h"
#include "host/scene.h"
#include "host/viewport.h"
#include "plugin/q5_driver.h"
#include "tests/hardening/resident_set.h"
#include "tests/support/gl_probe.h"
#include "tests/support/gtk_view.h"
#include "tests/support/plugin_fixture.h"

namespace {

constexpr int kCycles = 1000;
constexpr int kWarmUp = 50;
constexpr int kSize = 32;

int ChildWindows(GtkWidget* widget) {
    Display* display = GDK_WINDOW_XDISPLAY(widget->window);
    Window root = 0, parent = 0, *children = nullptr;
    unsigned count = 0;
    if (!XQueryTree(display, GDK_WINDOW_XID(widget->window), &root, &parent, &children, &count))
        return -1;
    if (children != nullptr)
        XFree(children);
    return int(count);
}

class AttachCycles : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(q5test::InitGtk()) << "no display";
        window = std::make_unique<q5test::TestWindow>(kSize, kSize);
        scene = host::Scene::Create();
        camera = host::Camera::Perspective({0, 0, 10}, {0, 0, 0}, {0, 1, 0}, 0.5, 1.0, 100.0);
        camera->SetWindowSize(kSize, kSize);
        viewport = std::make_unique<host::Viewport>(scene.get(), camera.get());
    }

    // One driver's whole life: attach, one frame of a plain colour, release.
    // The pixel is read while the driver's context is current.
    q5test::Rgba Cycle(unsigned long colour) {
        DRIVER3D* driver = plugin.NewDriver();
        if (driver == nullptr)
            return {-1, -1, -1, -1};
        q5test::Rgba seen{-1, -1, -1, -1};
        if (driver->Attach(window->area(), viewport->Record(), nullptr, 0) == 1) {
            driver->RenderPhase(RPHASE_BEGIN);
            driver->SetSize(kSize, kSize);
            scene->Settings2().secondBackground = uint32_t(colour);
            driver->Clear(colour);
            seen = q5test::ReadPixel(kSize / 2, kSize / 2);
            driver->RenderPhase(RPHASE_END);
        }
        driver->Release();
        return seen;
    }

    q5test::LoadedPlugin plugin;
    std::unique_ptr<q5test::TestWindow> window;
    host::Ref<host::Scene> scene;
    host::Ref<host::Camera> camera;
    std::unique_ptr<host::Viewport> viewport;
};

TEST_F(AttachCycles, AThousandDriversLeaveNoWindowContextOrMemory) {
    const int childrenBefore = ChildWindows(window->area());
    ASSERT_GE(childrenBefore, 0);
    long warm = 0;
    for (int i = 0; i < kCycles; ++i) {
        // The colour changes every cycle, so a frame that was not drawn shows.
        const int g = i % 251;
        const q5test::Rgba seen = Cycle(0x00400000ul | unsigned(g) << 8 | 0x20u);
        ASSERT_EQ(seen.r, 0x20) << "cycle " << i;
        ASSERT_EQ(seen.g, g) << "cycle " << i;
        ASSERT_EQ(seen.b, 0x40) << "cycle " << i;
        if (i == kWarmUp)
            warm = hardening::ResidentBytes();
        if (i % 100 == 0)
            q5test::TestWindow::Pump();
    }
    q5test::TestWindow::Pump();
    const long grown = hardening::ResidentBytes() - warm;
    RecordProperty("resident_growth_bytes", std::to_string(grown));
    EXPECT_EQ(ChildWindows(window->area()), childrenBefore) << "embedded windows left behind";
    EXPECT_EQ(glXGetCurrentContext(), nullptr) << "a released driver's context is still current";
    if (hardening::kResidentSetMeaningful) {
        EXPECT_LT(grown, hardening::kResidentNoise)
            << "resident set grew by " << grown << " bytes over " << kCycles - kWarmUp << " cycles";
    }
}

// The GDK wrapper of the embedded window goes with the driver: GDK hears of
// no end of a foreign window on its own, and the wrapper would stay in its
// table with the reference it was made with.
TEST_F(AttachCycles, TheEmbeddedWindowsGdkWrapperIsFinalizedWithItsDriver) {
    DRIVER3D* driver = plugin.NewDriver();
    ASSERT_NE(driver, nullptr);
    ASSERT_EQ(driver->Attach(window->area(), viewport->Record(), nullptr, 0), 1);
    auto* wrapper =
        static_cast<GObject*>(g_object_get_data(G_OBJECT(window->area()), "embedded_gdk_window"));
    ASSERT_NE(wrapper, nullptr);
    bool finalized = false;
    g_object_weak_ref(
        wrapper, [](gpointer flag, GObject*) { *static_cast<bool*>(flag) = true; }, &finalized);
    driver->Release();
    q5test::TestWindow::Pump();
    EXPECT_TRUE(finalized) << "the embedded window's GdkWindow outlived its driver";
}

} // namespace
