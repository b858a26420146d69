// The fixed-function state and lights a frame starts from.
#include "tests/frame/frame_fixture.h"

#include <GL/gl.h>
#include <cmath>

#include "drvOpenGL/Q5GL.h"
#include "host/light.h"

namespace frame {
namespace {

using q5test::GetInteger;
using q5test::IsEnabled;

constexpr double kPi = 3.141592653589793;

std::array<float, 4> LightVector(GLenum light, GLenum name) {
    // Zeroed because GL_SPOT_DIRECTION writes only three values; the fourth then compares equal to
    // 0.
    std::array<float, 4> v{};
    glGetLightfv(light, name, v.data());
    return v;
}

float LightScalar(GLenum light, GLenum name) {
    // Room for one value only, so name must be a single-valued parameter such as GL_SPOT_CUTOFF.
    float v = 0;
    glGetLightfv(light, name, &v);
    return v;
}

// GL keeps positions in eye coordinates: the model-view matrix applied when
// they were given.
std::array<float, 4> ToEye(const Matrix& m, float x, float y, float z, float w) {
    // The matrix is column-major, so m[12 + r] is the translation. A w of 1 adds it, for
    // positions; a w of 0 leaves it out, for directions.
    std::array<float, 4> out{};
    for (int r = 0; r < 4; ++r)
        out[r] = float(m[r] * x + m[4 + r] * y + m[8 + r] * z + m[12 + r] * w);
    return out;
}

::testing::AssertionResult VectorNear(const std::array<float, 4>& expected,
                                      const std::array<float, 4>& seen, float tolerance = 1e-5f) {
    // The tolerance is absolute per component, unlike MatrixNear's, so callers pass 1e-4 for eye
    // positions, whose values are larger.
    for (int i = 0; i < 4; ++i)
        if (std::fabs(expected[i] - seen[i]) > tolerance)
            return ::testing::AssertionFailure()
                   << "component " << i << ": expected (" << expected[0] << ", " << expected[1]
                   << ", " << expected[2] << ", " << expected[3] << "), observed (" << seen[0]
                   << ", " << seen[1] << ", " << seen[2] << ", " << seen[3] << ")";
    return ::testing::AssertionSuccess();
}

class Lights : public FrameTest {};

// Lights take GL slots in the order they were added: point 0, spot 1, directional 2, unknown 3.
// The checks below rely on that order.
TEST_F(Lights, EachLightTypeReachesItsGLLight) {
    const POINT3D pointColour{0.5f, 0.25f, 1.0f};
    LIGHT3D* point = scene->AddLight(host::PointLight({1, 2, 3}, pointColour));
    LIGHT3D* spot = scene->AddLight(
        host::SpotLight({0, 5, 0}, {0, -1, 0}, float(kPi / 2), float(kPi / 4), {1, 1, 1}));
    LIGHT3D* directional = scene->AddLight(host::DirectionalLight({0, 0, -1}, {0.2f, 0.4f, 0.6f}));
    LIGHT3D other = host::PointLight({9, 9, 9}, {1, 0, 0});
    // An otherwise valid red point light, so the type alone decides that it ends up switched off.
    other.type = 4;
    LIGHT3D* unknown = scene->AddLight(other);

    driver->Clear(0);
    // Read after Clear, which sets up the view and gives GL the lights; the expected eye positions
    // are computed with this matrix.
    const Matrix view = q5test::GetMatrix(GL_MODELVIEW_MATRIX);

    // Colours: diffuse and specular the light's, alpha 1; no ambient.
    EXPECT_TRUE(VectorNear({0.5f, 0.25f, 1.0f, 1.0f}, LightVector(GL_LIGHT0, GL_DIFFUSE)));
    EXPECT_TRUE(VectorNear({0.5f, 0.25f, 1.0f, 1.0f}, LightVector(GL_LIGHT0, GL_SPECULAR)));
    EXPECT_TRUE(VectorNear({0, 0, 0, 0}, LightVector(GL_LIGHT0, GL_AMBIENT)));
    EXPECT_TRUE(VectorNear({0.2f, 0.4f, 0.6f, 1.0f}, LightVector(GL_LIGHT2, GL_DIFFUSE)));

    // Point: a world position, w = 1, and no cone.
    EXPECT_TRUE(IsEnabled(GL_LIGHT0));
    EXPECT_TRUE(VectorNear(ToEye(view, 1, 2, 3, 1), LightVector(GL_LIGHT0, GL_POSITION), 1e-4f));
    // 180 is GL's special value for a light that shines in all directions.
    EXPECT_EQ(LightScalar(GL_LIGHT0, GL_SPOT_CUTOFF), 180.0f);
    EXPECT_EQ(point->glLight, GL_LIGHT0);

    // Spot: half the full cone in degrees, the spot direction as a vector.
    EXPECT_TRUE(IsEnabled(GL_LIGHT1));
    EXPECT_TRUE(VectorNear(ToEye(view, 0, 5, 0, 1), LightVector(GL_LIGHT1, GL_POSITION), 1e-4f));
    EXPECT_NEAR(LightScalar(GL_LIGHT1, GL_SPOT_CUTOFF), 45.0f, 1e-4f);
    // Transformed with w = 0, so the camera's position doesn't shift the direction.
    const auto spotEye = ToEye(view, 0, -1, 0, 0);
    const auto spotSeen = LightVector(GL_LIGHT1, GL_SPOT_DIRECTION);
    EXPECT_TRUE(VectorNear({spotEye[0], spotEye[1], spotEye[2], 0},
                           {spotSeen[0], spotSeen[1], spotSeen[2], 0}));
    EXPECT_EQ(spot->glLight, GL_LIGHT1);

    // Directional: GL's position points towards the light, w = 0.
    EXPECT_TRUE(IsEnabled(GL_LIGHT2));
    // The light shines along (0, 0, -1), so the expected position is the opposite vector, (0, 0,
    // 1).
    EXPECT_TRUE(VectorNear(ToEye(view, 0, 0, 1, 0), LightVector(GL_LIGHT2, GL_POSITION)));
    EXPECT_EQ(directional->glLight, GL_LIGHT2);

    // Unknown type: given its GL light, then switched off.
    EXPECT_FALSE(IsEnabled(GL_LIGHT3));
    EXPECT_EQ(unknown->glLight, GL_LIGHT3);
    // The colour is written even though the light is off.
    EXPECT_TRUE(VectorNear({1, 0, 0, 1}, LightVector(GL_LIGHT3, GL_DIFFUSE)));

    // GL numbers its lights consecutively from GL_LIGHT0, so the loop covers the remaining slots
    // up to the limit this GL reports.
    for (GLenum light = GL_LIGHT4; light < GL_LIGHT0 + GLenum(GetInteger(GL_MAX_LIGHTS)); ++light)
        EXPECT_FALSE(IsEnabled(light)) << "light " << light - GL_LIGHT0;
    EXPECT_TRUE(DriverErrors().empty());
}

// With a limit of 8, ten lights are added: records 0 to 7 get GL_LIGHT0 to GL_LIGHT7, and records
// 8 and 9 keep their marker.
TEST_F(Lights, OnlyTheGLLimitIsUsedAndLaterLightsAreLeftAlone) {
    const int limit = GetInteger(GL_MAX_LIGHTS);
    std::vector<LIGHT3D*> records;
    for (int i = 0; i < limit + 2; ++i) {
        LIGHT3D light = host::PointLight({float(i), 0, 0}, {1, 1, 1});
        // A marker that no GL light equals, so a record the driver skipped can be told from one it
        // filled.
        light.glLight = -1;
        records.push_back(scene->AddLight(light));
    }
    driver->Clear(0);
    for (int i = 0; i < limit; ++i) {
        EXPECT_TRUE(IsEnabled(GLenum(GL_LIGHT0 + i))) << i;
        EXPECT_EQ(records[std::size_t(i)]->glLight, GL_LIGHT0 + i);
    }
    EXPECT_EQ(records[std::size_t(limit)]->glLight, -1);
    EXPECT_EQ(records[std::size_t(limit + 1)]->glLight, -1);
    // The count is of the lights in use, not of those in the scene.
    EXPECT_EQ(static_cast<Q5GL*>(driver)->mLightCount, limit);
}

TEST_F(Lights, NoMoreThan128SlotsWhateverTheLimit) {
    // A GL with more lights than 128 is simulated by raising the driver's
    // limit; lights beyond GL's own 8 raise GL errors, which are reported,
    // but only the first 128 records are touched.
    static_cast<Q5GL*>(driver)->mMaxLights = 200;
    std::vector<LIGHT3D*> records;
    for (int i = 0; i < 200; ++i) {
        LIGHT3D light = host::PointLight({0, 0, 0}, {1, 1, 1});
        light.glLight = -1;
        records.push_back(scene->AddLight(light));
    }
    driver->Clear(0);
    // Index 127 is the last of the 128 slots; 128 is the first record that must keep its marker.
    EXPECT_EQ(records[127]->glLight, GL_LIGHT0 + 127);
    EXPECT_EQ(records[128]->glLight, -1);
    EXPECT_EQ(static_cast<Q5GL*>(driver)->mLightCount, 128);
}

TEST_F(Lights, NegativeLightingModeLeavesNoLightsUnlessForced) {
    scene->AddLight(host::PointLight({1, 1, 1}, {1, 1, 1}));
    scene->AddLight(host::PointLight({2, 2, 2}, {1, 1, 1}));
    scene->Settings().lightingMode = -1;
    // Cleared explicitly, so the first half doesn't depend on the scene's default flags.
    scene->Settings().flags &= ~SceneSettings::kSceneLightsForced;
    driver->Clear(0);
    EXPECT_FALSE(IsEnabled(GL_LIGHT0));
    EXPECT_FALSE(IsEnabled(GL_LIGHT1));
    EXPECT_EQ(static_cast<Q5GL*>(driver)->mLightList, nullptr);
    EXPECT_EQ(static_cast<Q5GL*>(driver)->mLightCount, 0);

    // Only the flag changes; the mode is still -1, so the flag alone brings both lights back.
    scene->Settings().flags |= SceneSettings::kSceneLightsForced;
    driver->Clear(0);
    EXPECT_TRUE(IsEnabled(GL_LIGHT0));
    EXPECT_TRUE(IsEnabled(GL_LIGHT1));
}

TEST_F(Lights, TheFrameStartsFromTheFixedState) {
    scene->Settings().nicestPerspective = 1;
    // These three calls put GL in the opposite of the state expected below, so the checks pass
    // only if Clear resets it.
    glEnable(GL_CULL_FACE);
    glCullFace(GL_FRONT);
    glLightModeli(GL_LIGHT_MODEL_TWO_SIDE, 1);
    driver->Clear(0);
    EXPECT_FALSE(IsEnabled(GL_CULL_FACE));
    EXPECT_EQ(GetInteger(GL_CULL_FACE_MODE), GL_BACK);
    EXPECT_EQ(GetInteger(GL_LIGHT_MODEL_TWO_SIDE), 0);
    EXPECT_EQ(GetInteger(GL_LIGHT_MODEL_LOCAL_VIEWER), 0) << "perspective camera";
    EXPECT_TRUE(IsEnabled(GL_NORMALIZE));
    EXPECT_TRUE(IsEnabled(GL_DEPTH_TEST));
    EXPECT_EQ(GetInteger(GL_PERSPECTIVE_CORRECTION_HINT), GL_NICEST);
    // Filled with ones, so the zeros compared below must have come from GL.
    GLfloat ambient[4] = {1, 1, 1, 1};
    glGetFloatv(GL_LIGHT_MODEL_AMBIENT, ambient);
    EXPECT_TRUE(VectorNear({0, 0, 0, 0}, {ambient[0], ambient[1], ambient[2], ambient[3]}));
    GLboolean mask[4];
    glGetBooleanv(GL_COLOR_WRITEMASK, mask);
    EXPECT_TRUE(mask[0] && mask[1] && mask[2]);
    // Anything drawn after Clear therefore leaves the alpha channel as it is, unless the mask is
    // changed again.
    EXPECT_FALSE(mask[3]) << "alpha is written after Clear";

    scene->Settings().nicestPerspective = 0;
    CameraSpec ortho;
    ortho.orthographic = true;
    // The driver stays attached and the frame stays open; the new camera's effect on the fixed
    // state shows after the next Clear.
    UseCamera(ortho);
    driver->Clear(0);
    EXPECT_EQ(GetInteger(GL_PERSPECTIVE_CORRECTION_HINT), GL_FASTEST);
    // The local viewer setting follows the camera type: 0 for the perspective camera above, 1
    // here.
    EXPECT_EQ(GetInteger(GL_LIGHT_MODEL_LOCAL_VIEWER), 1) << "orthographic camera";
}

} // namespace
} // namespace frame
