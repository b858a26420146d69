/*
 * Builds and takes down the window, scene, camera and driver that the frame tests share, and
 * compares matrices. SetUp makes the window and scene and leaves the rest to UseCamera, whose
 * first call also creates the viewport, attaches the driver and opens the frame. Later calls only
 * swap the camera in the same viewport and keep the attached driver. NextFrame relies on the frame
 * that UseCamera left open.
 */
#include "tests/frame/frame_fixture.h"

#include <cstring>
#include <sstream>

namespace frame {

// Copied without transposing, so MATRIX3D has to hold sixteen consecutive doubles in GL's order.
Matrix FromMatrix3D(const MATRIX3D& m) {
    Matrix out;
    std::memcpy(out.data(), &m, sizeof(double) * 16);
    return out;
}

::testing::AssertionResult MatrixNear(const Matrix& expected, const Matrix& seen,
                                      double tolerance) {
    for (int i = 0; i < 16; ++i) {
        // Relative for large elements, absolute for small ones: at 1e-6, an expected 1000 may be
        // off by 0.001, an expected 0.01 by 1e-6.
        const double scale = std::max(1.0, std::fabs(expected[i]));
        if (std::fabs(expected[i] - seen[i]) > tolerance * scale) {
            std::ostringstream out;
            out << "element " << i << " (column " << i / 4 << ", row " << i % 4 << "): expected "
                << expected[i] << ", observed " << seen[i] << "\nexpected:";
            for (double e : expected)
                out << ' ' << e;
            out << "\nobserved:";
            for (double e : seen)
                out << ' ' << e;
            return ::testing::AssertionFailure() << out.str();
        }
    }
    return ::testing::AssertionSuccess();
}

void FrameTest::SetUp() {
    ASSERT_TRUE(q5test::InitGtk()) << "no display";
    window = std::make_unique<q5test::TestWindow>(width, height);
    scene = host::Scene::Create();
    // An ASSERT inside UseCamera only leaves UseCamera; this wrapper makes SetUp stop too, and
    // gtest then skips the test body but still runs TearDown.
    ASSERT_NO_FATAL_FAILURE(UseCamera(CameraSpec{}));
}

void FrameTest::UseCamera(const CameraSpec& spec) {
    camera = spec.orthographic
                 ? host::Camera::Orthographic(spec.eye, spec.target, spec.up, spec.halfWidth,
                                              spec.halfHeight, spec.nearDistance, spec.farDistance)
                 : host::Camera::Perspective(spec.eye, spec.target, spec.up, spec.halfFieldOfView,
                                             spec.nearDistance, spec.farDistance);
    // Needed on each call, as the camera is a new object every time.
    camera->SetWindowSize(width, height);
    if (viewport == nullptr)
        viewport = std::make_unique<host::Viewport>(scene.get(), camera.get());
    else
        viewport->SetCamera(camera.get());
    if (driver == nullptr) {
        driver = plugin.NewDriver();
        ASSERT_NE(driver, nullptr);
        ASSERT_EQ(driver->Attach(window->area(), viewport->Record(), nullptr, 0), 1);
        driver->RenderPhase(RPHASE_BEGIN);
        driver->SetSize(width, height);
    }
}

void FrameTest::NextFrame() {
    driver->RenderPhase(RPHASE_END);
    driver->RenderPhase(RPHASE_BEGIN);
}

void FrameTest::TearDown() {
    // The driver goes before the widget whose window its destruction uses.
    if (driver != nullptr)
        driver->Release();
    driver = nullptr;
    viewport.reset();
    camera.Reset();
    scene.Reset();
    window.reset();
}

} // namespace frame
