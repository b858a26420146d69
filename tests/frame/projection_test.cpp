// Viewport, projection and model-view state that a frame leaves: the
// matrices read back from GL equal the ones worked out from the camera.
#include "tests/frame/frame_fixture.h"

#include "tests/support/frame_rules.h"

#include <GL/gl.h>
#include <cmath>
#include <cstring>

namespace frame {
namespace {

using q5test::GetInteger;
using q5test::GetMatrix;
using q5test::IsEnabled;

struct SubView {
    bool on = false;
    float shiftX = 0, shiftY = 0, zoomX = 1, zoomY = 1;
};

// The six figures of a glFrustum call.
struct Planes {
    double left, right, bottom, top, nearPlane, farPlane;
};

class Projection : public FrameTest {
protected:
    void ApplySubView(const SubView& s) {
        driver->subView = s.on ? 1 : 0;
        driver->viewShiftX = s.shiftX;
        driver->viewShiftY = s.shiftY;
        driver->viewZoomX = s.zoomX;
        driver->viewZoomY = s.zoomY;
    }
};

// The figures worked by hand for the fixture's 64 x 48 view and a half
// field of view of 0.4 (tan 0.4 = 0.42279322). Near 10, far 1000: margin
// 990 / 200 = 4.95, so d = near plane = 5.05, far plane 1004.95, and the half
// extents t = 5.05 tan 0.4 = 2.13510575 across and u = 0.75 t = 1.60132932
// up. Near 1: 999 / 200 = 4.995 is more than 1, so the margin is 0.33, d =
// 0.67, far 1000.33, t = 0.28327146, u = 0.21245359. Near 0: the margin is
// 0 x 0.33 = 0, so d = 0 and the near plane falls back to 0.001, where the
// angle still spans the width: t = 0.001 tan 0.4 = 0.00042279322.
TEST_F(Projection, PerspectiveFromTheCameraWithTheFrameMargin) {
    const double t = 2.13510575, u = 1.60132932;
    const double t1 = 0.28327146, u1 = 0.21245359;
    const double t0 = 0.00042279322, u0 = 0.75 * t0;
    struct Case {
        const char* what;
        double nearDistance, farDistance;
        SubView subView;
        Planes planes;
    } cases[] = {
        {"margin |near - far| / 200", 10, 1000, {}, {-t, t, -u, u, 5.05, 1004.95}},
        {"margin larger than near: near x 0.33", 1, 1000, {}, {-t1, t1, -u1, u1, 0.67, 1000.33}},
        {"near 0: the near plane falls back to 0.001",
         0,
         1000,
         {},
         {-t0, t0, -u0, u0, 0.001, 1000}},
        // (-t - 0.5 t) / 2, (t - 0.5 t) / 2, -u / 2, u / 2
        {"sub-view shifted and zoomed",
         10,
         1000,
         {true, 0.5f, 0.0f, 2.0f, 2.0f},
         {-0.75 * t, 0.25 * t, -u / 2, u / 2, 5.05, 1004.95}},
        // -u + 0.25 u, u + 0.25 u
        {"sub-view shifted up",
         10,
         1000,
         {true, 0.0f, 0.25f, 1.0f, 1.0f},
         {-t, t, -0.75 * u, 1.25 * u, 5.05, 1004.95}},
        // (-t + 0.5 t) / 0.5, (t + 0.5 t) / 0.5, (-u - 0.5 u) / 2, (u - 0.5 u) / 2
        {"sub-view shifted back, zoomed out across",
         10,
         1000,
         {true, -0.5f, -0.5f, 0.5f, 2.0f},
         {-t, 3 * t, -0.75 * u, 0.25 * u, 5.05, 1004.95}},
        // Shifted by half each way and not divided by the zoom y of 4.
        {"sub-view with zoom x 0: no division",
         10,
         1000,
         {true, 0.5f, 0.5f, 0.0f, 4.0f},
         {-1.5 * t, 0.5 * t, -0.5 * u, 1.5 * u, 5.05, 1004.95}},
    };
    for (const Case& c : cases) {
        CameraSpec spec;
        spec.nearDistance = c.nearDistance;
        spec.farDistance = c.farDistance;
        UseCamera(spec);
        ApplySubView(c.subView);
        driver->Clear(0);
        const Planes& f = c.planes;
        EXPECT_TRUE(MatrixNear(Frustum(f.left, f.right, f.bottom, f.top, f.nearPlane, f.farPlane),
                               GetMatrix(GL_PROJECTION_MATRIX)))
            << c.what;
    }
}

TEST_F(Projection, SubViewShiftAndZoomGiveTheQuarterExtents) {
    // Shift (0.5, 0) and zoom (2, 2): left -0.75 t, right 0.25 t, bottom
    // -u / 2, top u / 2.
    CameraSpec spec;
    UseCamera(spec);
    ApplySubView({true, 0.5f, 0.0f, 2.0f, 2.0f});
    driver->Clear(0);
    // Near 10, far 1000: planes 5.05 and 1004.95, t = 2.13510575 and
    // u = 1.60132932 (see above).
    const double t = 2.13510575, u = 1.60132932;
    EXPECT_TRUE(MatrixNear(Frustum(-0.75 * t, 0.25 * t, -u / 2.0, u / 2.0, 5.05, 1004.95),
                           GetMatrix(GL_PROJECTION_MATRIX), 1e-5));
}

TEST_F(Projection, OrthographicBoxAndExplicitSubViewRectangle) {
    CameraSpec spec;
    spec.orthographic = true;
    spec.nearDistance = 2;
    spec.farDistance = 402;
    UseCamera(spec);
    driver->Clear(0);
    // Margin 400 / 200 = 2: depth from 0 to 404; half width 8, half height 6.
    EXPECT_TRUE(MatrixNear(Ortho(-8, 8, -6, 6, 0, 404), GetMatrix(GL_PROJECTION_MATRIX)));

    camera->SetOrthoRect(-1.0f, 3.0f, -2.0f, 5.0f);
    driver->subView = 1;
    driver->Clear(0);
    EXPECT_TRUE(MatrixNear(Ortho(-1.0, 3.0, -5.0, 2.0, 0, 404), GetMatrix(GL_PROJECTION_MATRIX)));
}

TEST_F(Projection, ModelViewIsTheCameraTurnedHalfAboutY) {
    CameraSpec spec;
    spec.eye = {3, 4, 12};
    spec.target = {1, 0, -2};
    spec.up = {3, 5, 12};
    UseCamera(spec);
    driver->Clear(0);
    const Matrix expected = q5test::ExpectedFrameModelView(*camera->Record());
    EXPECT_EQ(GetInteger(GL_MATRIX_MODE), GL_MODELVIEW);
    EXPECT_TRUE(MatrixNear(expected, GetMatrix(GL_MODELVIEW_MATRIX)));
    // The camera looks at its target: the target lies on GL's -z axis.
    const double* m = expected.data();
    const double x = m[0] * spec.target.x + m[4] * spec.target.y + m[8] * spec.target.z + m[12];
    const double y = m[1] * spec.target.x + m[5] * spec.target.y + m[9] * spec.target.z + m[13];
    const double z = m[2] * spec.target.x + m[6] * spec.target.y + m[10] * spec.target.z + m[14];
    EXPECT_NEAR(x, 0.0, 1e-5);
    EXPECT_NEAR(y, 0.0, 1e-5);
    EXPECT_LT(z, 0.0);
}

TEST_F(Projection, ObjectMatricesNestOnABalancedStack) {
    driver->Clear(0);
    const Matrix view = GetMatrix(GL_MODELVIEW_MATRIX);
    const GLint depth = GetInteger(GL_MODELVIEW_STACK_DEPTH);
    MATRIX3D a, b;
    a.IdentityMatrix();
    a.m[0][0] = 2.0;
    a.m[3][0] = 1.0, a.m[3][1] = 2.0, a.m[3][2] = 3.0;
    b.IdentityMatrix();
    b.m[1][1] = -1.0;
    b.m[3][2] = 7.0;

    EXPECT_EQ(driver->SetMatrix(&a), 1);
    EXPECT_TRUE(MatrixNear(Multiply(view, FromMatrix3D(a)), GetMatrix(GL_MODELVIEW_MATRIX)));
    EXPECT_TRUE(std::memcmp(&driver->objectMatrix, &a, sizeof a) == 0);
    EXPECT_EQ(GetInteger(GL_MODELVIEW_STACK_DEPTH), depth + 1);
    // A nested object starts from the view again, not from the outer object.
    driver->SetMatrix(&b);
    EXPECT_TRUE(MatrixNear(Multiply(view, FromMatrix3D(b)), GetMatrix(GL_MODELVIEW_MATRIX)));
    EXPECT_EQ(GetInteger(GL_MODELVIEW_STACK_DEPTH), depth + 2);
    driver->SetMatrix(nullptr);
    driver->SetMatrix(nullptr);
    EXPECT_EQ(GetInteger(GL_MODELVIEW_STACK_DEPTH), depth);
    EXPECT_TRUE(MatrixNear(view, GetMatrix(GL_MODELVIEW_MATRIX)));
    EXPECT_TRUE(MatrixNear(Identity(), FromMatrix3D(driver->objectMatrix)));
    EXPECT_TRUE(DriverErrors().empty());
}

TEST_F(Projection, OffsetZAccumulatesAndSwitchesOffAtZero) {
    const GLenum modes[] = {GL_POLYGON_OFFSET_FILL, GL_POLYGON_OFFSET_LINE,
                            GL_POLYGON_OFFSET_POINT};
    struct Step {
        int delta;
        float units;
        bool on;
    } steps[] = {{2, 2.0f, true}, {-1, 1.0f, true}, {-1, 0.0f, false}};
    for (const Step& s : steps) {
        driver->OffsetZ(s.delta);
        EXPECT_EQ(q5test::GetFloat(GL_POLYGON_OFFSET_UNITS), s.units) << "after " << s.delta;
        EXPECT_EQ(q5test::GetFloat(GL_POLYGON_OFFSET_FACTOR), s.on ? 1.0f : 0.0f);
        for (GLenum mode : modes)
            EXPECT_EQ(IsEnabled(mode), s.on) << std::hex << mode;
    }
    // A new frame starts from no offset without touching GL.
    driver->OffsetZ(3);
    NextFrame();
    driver->OffsetZ(1);
    EXPECT_EQ(q5test::GetFloat(GL_POLYGON_OFFSET_UNITS), 1.0f);
}

TEST_F(Projection, SetSizeSkipsARepeatedSizeAndGuardsAZeroSize) {
    GLint box[4];
    glGetIntegerv(GL_VIEWPORT, box);
    EXPECT_EQ(box[2], width);
    EXPECT_EQ(box[3], height);
    // A repeated size makes no viewport call: a viewport set behind the
    // driver's back stays.
    glViewport(0, 0, 5, 5);
    driver->SetSize(width, height);
    glGetIntegerv(GL_VIEWPORT, box);
    EXPECT_EQ(box[2], 5);

    driver->SetSize(0, 480);
    glGetIntegerv(GL_VIEWPORT, box);
    EXPECT_EQ(box[2], 1);
    EXPECT_EQ(box[3], 1);
    EXPECT_EQ(driver->GetDriverData(100, 0), uintptr_t(width)) << "zero size changed the size";
    EXPECT_EQ(driver->GetDriverData(101, 0), uintptr_t(height));

    driver->SetSize(32, 16);
    glGetIntegerv(GL_VIEWPORT, box);
    EXPECT_EQ(box[2], 32);
    EXPECT_EQ(box[3], 16);
    EXPECT_EQ(driver->width, 32);
    EXPECT_EQ(driver->height, 16);
}

} // namespace
} // namespace frame
