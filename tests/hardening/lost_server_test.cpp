// The X server goes away under a live driver. The host process must report
// the lost connection and exit, not hang and not crash: run in a child
// process on a private server that the child kills itself.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <unistd.h>

#include "host/camera.h"
#include "host/scene.h"
#include "host/viewport.h"
#include "plugin/q5_driver.h"
#include "tests/support/gtk_view.h"
#include "tests/support/plugin_fixture.h"
#include "tests/support/xserver.h"

// The child leaves by the X library's exit in the middle of a frame, with
// everything still allocated: a leak report there would say nothing.
extern "C" __attribute__((used)) int __lsan_is_turned_off() { return 1; }

namespace {

constexpr int kSize = 32;
// Longer than any orderly exit takes; a hang ends the child with SIGALRM,
// which fails the test instead of stalling the suite.
constexpr unsigned kHangSeconds = 30;

// Runs in the child: a driver draws frames on its own server, which is then
// stopped; the next frames find the connection gone.
void DrawAfterTheServerGoes() {
    alarm(kHangSeconds);
    std::unique_ptr<q5test::PrivateXServer> server = q5test::PrivateXServer::Start();
    if (!server)
        std::_Exit(3);
    setenv("DISPLAY", server->Display().c_str(), 1);
    if (!q5test::InitGtk())
        std::_Exit(4);
    q5test::LoadedPlugin plugin;
    q5test::TestWindow window(kSize, kSize);
    host::Ref<host::Scene> scene = host::Scene::Create();
    host::Ref<host::Camera> camera =
        host::Camera::Perspective({0, 0, 10}, {0, 0, 0}, {0, 1, 0}, 0.5, 1.0, 100.0);
    host::Viewport viewport(scene.get(), camera.get());
    DRIVER3D* driver = plugin.NewDriver();
    if (driver == nullptr || driver->Attach(window.area(), viewport.Record(), nullptr, 0) != 1)
        std::_Exit(5);
    auto frame = [&] {
        driver->RenderPhase(RPHASE_BEGIN);
        driver->SetSize(kSize, kSize);
        driver->Clear(0x00336699);
        driver->RenderPhase(RPHASE_END);
        driver->Present(nullptr, nullptr);
        q5test::TestWindow::Pump();
    };
    frame();
    server.reset(); // stops the server under the driver
    for (int i = 0; i < 100; ++i)
        frame();
    // Still here: nothing noticed the lost server.
    std::_Exit(6);
}

TEST(LostServer, TheProcessReportsTheLostConnectionAndExits) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(DrawAfterTheServerGoes(), ::testing::ExitedWithCode(1),
                "lost its connection to the display|Fatal IO error");
}

} // namespace
