// The depth shift factor of overlay wires, from the camera's near and far
// distances (a member no host operation answers).
#include <gtest/gtest.h>

#include <cmath>

#include "host/camera.h"
#include "host/scene.h"
#include "host/viewport.h"
#include "tests/textures/in_process_driver.h"

namespace {

// Calls GetShift directly on an in-process driver, with no frame opened, giving it only a viewport
// whose camera has the row's distances. The expected values fit (1 - cos(pi * r)) / 2 with r =
// near / (far - near) held to 0 .. 1: near 10 and far 50 give r = 0.25 and about 0.146. Equal
// distances leave r undefined and expect 0.01.
TEST(GetShift, RisesFromTheEyeToAFullViewDepth) {
    struct Case {
        const char* what;
        double nearDistance, farDistance;
        float shift;
    } cases[] = {
        {"near = far", 10, 10, 0.01f},
        {"near = far - near", 10, 20, 1.0f},
        {"near beyond far - near", 10, 15, 1.0f},
        {"near = half of far - near", 10, 30, 0.5f},
        {"near = a quarter of far - near", 10, 50, float((1.0 - std::sqrt(0.5)) / 2.0)},
        {"negative near counts as 0", -5, 100, 0.0f},
        {"near 0", 0, 100, 0.0f},
    };
    q5test::InProcessDriver driver;
    host::Ref<host::Scene> scene = host::Scene::Create();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        host::Ref<host::Camera> camera = host::Camera::Perspective(
            {0, 0, 10}, {0, 0, 0}, {0, 1, 0}, 0.4, c.nearDistance, c.farDistance);
        host::Viewport viewport(scene.get(), camera.get());
        driver.gl().viewport = viewport.Record();
        EXPECT_NEAR(driver.gl().GetShift(), c.shift, 1e-6f);
        // The viewport lives for one pass of the loop only, so the driver must let go of its
        // record before it is destroyed.
        driver.gl().viewport = nullptr;
    }
}

} // namespace
