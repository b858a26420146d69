// The viewer's camera moves, checked with the host's own frame matrices: the
// projection and model-view the driver sets up for the camera.
#include <gtest/gtest.h>

#include <cmath>

#include "app/view_scene.h"
#include "host/gl_matrix.h"

namespace {

constexpr int kWidth = 160, kHeight = 120;

// Window position (x, y from the top, depth 0..1) of world point p.
POINT3D Project(host::Camera& camera, POINT3D p) {
    const host::GlMatrix m = host::GlMultiply(camera.FrameProjection(), camera.FrameModelView());
    const auto c = host::GlTransform(m, {p.x, p.y, p.z, 1.0});
    const double x = c[0] / c[3], y = c[1] / c[3], z = c[2] / c[3];
    return {float((x + 1) * 0.5 * kWidth), float((1 - (y + 1) * 0.5) * kHeight),
            float((z + 1) * 0.5)};
}

class CameraMoves : public ::testing::TestWithParam<bool> {
protected:
    void SetUp() override {
        options.orthographic = GetParam();
        std::string error;
        ASSERT_TRUE(content.Load(options, "", &error)) << error; // the demo scene
        camera = std::make_unique<q5view::ViewCamera>(content, options, kWidth, kHeight);
    }
    // The world point under window pixel (x, y) at the depth of the model's
    // centre.
    POINT3D Under(float x, float y) {
        POINT3D p{x, y, Project(*camera->GetCamera(), content.Model().centre).z};
        camera->GetCamera()->ScreenToRaster(&p);
        return p;
    }

    q5view::Options options;
    q5view::SceneContent content;
    std::unique_ptr<q5view::ViewCamera> camera;
};

TEST_P(CameraMoves, FramingPutsTheModelCentreInTheMiddle) {
    const POINT3D c = Project(*camera->GetCamera(), content.Model().centre);
    EXPECT_NEAR(c.x, kWidth / 2.0, 0.01);
    EXPECT_NEAR(c.y, kHeight / 2.0, 0.01);
    EXPECT_GT(c.z, 0.0f);
    EXPECT_LT(c.z, 1.0f);
}

TEST_P(CameraMoves, ZoomRectangleFillsTheView) {
    const POINT3D centre = Under(110, 40), right = Under(130, 40);
    camera->ZoomToRect(90, 25, 130, 55); // 40 x 30: four times closer
    const POINT3D c = Project(*camera->GetCamera(), centre);
    const POINT3D r = Project(*camera->GetCamera(), right);
    EXPECT_NEAR(c.x, 80.0, 0.05);
    EXPECT_NEAR(c.y, 60.0, 0.05);
    EXPECT_NEAR(r.x, 80.0 + 20 * 4, 0.1);
}

TEST_P(CameraMoves, PanningMovesThePointUnderTheMouseWithIt) {
    const POINT3D p = Under(50, 70);
    camera->Pan(15, -10);
    const POINT3D q = Project(*camera->GetCamera(), p);
    EXPECT_NEAR(q.x, 65.0, 0.05);
    EXPECT_NEAR(q.y, 60.0, 0.05);
}

TEST_P(CameraMoves, OrbitKeepsTheCentreAndFrameGoesBack) {
    const POINT3D eye = camera->GetCamera()->Position();
    camera->Orbit(40, 25);
    const POINT3D c = Project(*camera->GetCamera(), content.Model().centre);
    EXPECT_NEAR(c.x, kWidth / 2.0, 0.01);
    EXPECT_NEAR(c.y, kHeight / 2.0, 0.01);
    EXPECT_GT(std::fabs(camera->GetCamera()->Position().x - eye.x), 0.1f);
    camera->Frame();
    const POINT3D back = camera->GetCamera()->Position();
    EXPECT_NEAR(back.x, eye.x, 1e-4);
    EXPECT_NEAR(back.y, eye.y, 1e-4);
    EXPECT_NEAR(back.z, eye.z, 1e-4);
}

INSTANTIATE_TEST_SUITE_P(Projections, CameraMoves, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "ortho" : "perspective"; });

} // namespace
