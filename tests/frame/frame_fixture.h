// A driver attached to a realised GTK window, showing a reference-host scene
// through a camera, inside an open frame (RenderPhase(0) and SetSize done).
#pragma once

// gtest first: X11's None and Bool macros would break its declarations.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <memory>

#include "host/camera.h"
#include "host/gl_matrix.h"
#include "host/scene.h"
#include "host/viewport.h"
#include "plugin/q5_driver.h"
#include "tests/support/gl_probe.h"
#include "tests/support/gtk_view.h"
#include "tests/support/plugin_fixture.h"

namespace frame {

// Column-major, as GL returns it.
using Matrix = host::GlMatrix;

inline Matrix Identity() { return host::GlIdentity(); }
// a x b in GL's convention.
inline Matrix Multiply(const Matrix& a, const Matrix& b) { return host::GlMultiply(a, b); }
inline Matrix Frustum(double l, double r, double b, double t, double n, double f) {
    return host::GlFrustum(l, r, b, t, n, f);
}
inline Matrix Ortho(double l, double r, double b, double t, double n, double f) {
    return host::GlOrtho(l, r, b, t, n, f);
}
Matrix FromMatrix3D(const MATRIX3D& m); // the same sixteen values
// Passes when every element is within `tolerance` (relative to max(1, |e|)).
::testing::AssertionResult MatrixNear(const Matrix& expected, const Matrix& seen,
                                      double tolerance = 1e-6);

struct CameraSpec {
    bool orthographic = false;
    POINT3D eye{0, 0, 10};
    POINT3D target{0, 0, 0};
    POINT3D up{0, 1, 10};
    double halfFieldOfView = 0.4;
    double nearDistance = 10.0;
    double farDistance = 1000.0;
    float halfWidth = 8.0f, halfHeight = 6.0f;
};

class FrameTest : public ::testing::Test {
protected:
    static constexpr int kWidth = 64;
    static constexpr int kHeight = 48;

    void SetUp() override;
    void TearDown() override;

    // Replaces the camera and re-attaches to the same widget.
    void UseCamera(const CameraSpec& spec);
    // Ends the frame (RenderPhase(1)) and opens a new one (RenderPhase(0)).
    void NextFrame();
    // Messages the driver sent to the host's message service, level 0.
    std::vector<std::string> DriverErrors() { return plugin.services().GetMessages().Texts(0); }

    int width = kWidth;
    int height = kHeight;
    q5test::LoadedPlugin plugin;
    std::unique_ptr<q5test::TestWindow> window;
    host::Ref<host::Scene> scene;
    host::Ref<host::Camera> camera;
    std::unique_ptr<host::Viewport> viewport;
    DRIVER3D* driver = nullptr;
};

} // namespace frame
