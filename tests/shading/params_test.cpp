// The values of the programs' environment parameters for a material and a
// scene with distinct colours, and matrix uploads read back from GL.
#include "tests/shading/shading_fixture.h"

#include <cmath>
#include <cstring>
#include <functional>

#include "host/light.h"

#include <GL/glx.h>

namespace shadetest {
namespace {

// Four components of a parameter, worked out by hand.
struct Value {
    float x, y, z, w;
};

::testing::AssertionResult Near(const GLfloat got[4], const Value& e) {
    const float want[4] = {e.x, e.y, e.z, e.w};
    // The tolerance is 1e-6 for values up to 1 and grows in proportion above that, so 14 may be
    // off by 1.4e-5.
    for (int i = 0; i < 4; ++i) {
        // Hand-worked decimals against single-precision products.
        if (std::fabs(got[i] - want[i]) > 1e-6f * std::fmax(1.0f, std::fabs(want[i])))
            return ::testing::AssertionFailure()
                   << "got (" << got[0] << ", " << got[1] << ", " << got[2] << ", " << got[3]
                   << "), expected (" << want[0] << ", " << want[1] << ", " << want[2] << ", "
                   << want[3] << ")";
    }
    // Returning a result object instead of asserting here lets the caller add the case's name to
    // the message.
    return ::testing::AssertionSuccess();
}

// The using-declarations serve the case tables, whose lambdas get the test as a Params reference.
class Params : public ShadingTest {
public:
    using ShadingTest::MapPicture;
    using ShadingTest::spec;

protected:
    void SetUp() override {
        // A fatal failure in the base only returns from the base, so it has to be checked here to
        // stop this function as well.
        ASSERT_NO_FATAL_FAILURE(ShadingTest::SetUp());
        scene.scene->SetBaseColour({0.01f, 0.02f, 0.03f});
        scene.scene->SetAmbientLight({0.5f, 0.5f, 0.25f});
        scene.scene->AddLight(host::PointLight({0, 0, 5}, {0.2f, 0.2f, 0.2f}));
        scene.scene->AddLight(host::PointLight({5, 6, 7}, {0.9f, 0.7f, 0.5f}));
        material = NewMaterial();
        material->SetAmbient({0.2f, 0.3f, 0.4f})
            .SetDiffuse({0.5f, 0.6f, 0.7f})
            .SetSpecular({0.8f, 0.4f, 0.2f})
            .SetEmissive({0.05f, 0.1f, 0.15f})
            .SetSpecularLevel(2.0f)
            .SetOpacity(0.5f);
        // A colour different from the specular one above, which tells the codes apart: FP_SPECULAR
        // reads this one, FP_SPECULAR_MAP the other.
        material->Record()->fixedSpecular = {0.1f, 0.2f, 0.3f};
        spec.alphaFactor = 0.8f;
        // The second light, whose colour differs from the first one's, so a wrong index shows in
        // the values.
        pass.light = 1;
        gl().mStateFlags |= Q5GL::kSpecularHighlights; // the scene's setting
    }
    host::Ref<host::Material> material;
    MTLPASS pass{};
};

TEST_F(Params, FragmentCodesOfAMaterialWithMaps) {
    // The amounts include one above 1, for the clamped a' = min(amount, 1) that the expected
    // values use.
    material->SetMap(kMapDiffuse, MapPicture().get(), 0.25f)
        .SetMap(kMapSpecular, MapPicture().get(), 0.25f)
        .SetMap(kMapAmbient, MapPicture().get(), 0.5f)
        .SetMap(kMapEmission, MapPicture().get(), 0.6f, MAP3D::kMultiplyColour)
        .SetMap(kMapOcclusion, MapPicture().get(), 1.5f)
        .SetMap(kMapReflection, MapPicture().get(), 0.4f);
    // Worked examples for codes without a note: the diffuse blend is 0.5 x (1 - 0.25) = 0.375 in x
    // with the amount 0.25 in w, and the diffuse mix is the plain amount, without the scene's
    // ambient light.
    struct Case {
        FPPARAM code;
        Value value;
    } cases[] = {
        {FP_LIGHT_COLOR, {0.9f, 0.7f, 0.5f, 1.0f}}, // light 1 of the list
        // base + (ambient x scene ambient) x (1 - 0.5); the emission map
        // multiplies (0x8) and adds nothing here.
        {FP_AMBIENT_EMISSIVE, {0.06f, 0.095f, 0.08f, 1.0f}},
        // the host's mix without 0x8 is (a', a', a'), times the scene ambient
        {FP_AMBIENT_MAP, {0.25f, 0.25f, 0.125f, 1.0f}},
        // with 0x8 the host's mix is the emissive colour x a'
        {FP_EMISSION_MAP, {0.03f, 0.06f, 0.09f, 1.0f}},
        // specular x (1 - 0.25) x level 2, w = 0.25 x 2
        {FP_SPECULAR_MAP, {1.2f, 0.6f, 0.3f, 0.5f}},
        {FP_DIFFUSE, {0.5f, 0.6f, 0.7f, 1.0f}},
        {FP_SPECULAR, {0.1f, 0.2f, 0.3f, 1.0f}},
        {FP_DIFFUSE_BLEND, {0.375f, 0.45f, 0.525f, 0.25f}},
        {FP_DIFFUSE_MIX, {0.25f, 0.25f, 0.25f, 1.0f}},
        {FP_OPACITY, {0.4f, 0.4f, 0.4f, 0.4f}},   // opacity 0.5 x alpha factor 0.8
        {FP_OCCLUSION, {0.0f, 0.0f, 0.0f, 1.5f}}, // amount 1.5: a' = 1, w unclamped
        {FP_REFLECTION, {0.4f, 0.4f, 0.4f, 0.4f}},
    };
    for (const Case& c : cases) {
        // No expected component is -9, so one that is left unwritten fails the comparison.
        GLfloat v[4] = {-9, -9, -9, -9};
        gl().FPParamValue(c.code, material->Record(), pass, v);
        EXPECT_TRUE(Near(v, c.value)) << "code " << int(c.code);
    }
}

TEST_F(Params, WithoutHighlightsTheSpecularCodesAreZero) {
    // As SelectMaterial sends the fixed passes a black specular colour; the
    // other codes stay.
    material->SetMap(kMapSpecular, MapPicture().get(), 0.25f);
    // The w of the specular map code must go to 0 too; with highlights it would be 0.25 x 2 = 0.5.
    gl().mStateFlags &= ~Q5GL::kSpecularHighlights;
    const struct {
        FPPARAM code;
        Value value;
    } cases[] = {
        {FP_SPECULAR_MAP, {0, 0, 0, 0}},
        {FP_SPECULAR, {0, 0, 0, 0}},
        {FP_DIFFUSE, {0.5f, 0.6f, 0.7f, 1.0f}},
    };
    for (const auto& c : cases) {
        GLfloat v[4] = {-9, -9, -9, -9};
        gl().FPParamValue(c.code, material->Record(), pass, v);
        EXPECT_TRUE(Near(v, c.value)) << "code " << int(c.code);
    }
}

// Ambient and emissive are each scaled by what their map leaves over, 1 - a', and a multiplying
// map leaves nothing. For the first case x is 0.01 + 0.2 x 0.5 + 0.05 = 0.16.
TEST_F(Params, TheConstantTermKeepsWhatTheMapsDoNotAdd) {
    struct Case {
        const char* what;
        std::function<void(host::Material&, Params&)> maps;
        Value value;
    } cases[] = {
        // base + ambient x scene ambient + emissive
        {"no ambient or emission map",
         [](host::Material&, Params&) {},
         {0.16f, 0.27f, 0.28f, 1.0f}},
        // ambient map with 0x8: no ambient; emission at 0.6: emissive x 0.4
        {"ambient multiplies, emission blends",
         [](host::Material& m, Params& t) {
             m.SetMap(kMapAmbient, t.MapPicture().get(), 1.0f, MAP3D::kMultiplyColour);
             m.SetMap(kMapEmission, t.MapPicture().get(), 0.6f);
         },
         {0.03f, 0.06f, 0.09f, 1.0f}},
        // full amounts leave only the base colour
        {"both maps at amount 2",
         [](host::Material& m, Params& t) {
             // The amount must be held at 1 before it is subtracted. Otherwise 1 - 2 = -1 would
             // take the colours away from the base: 0.01 - 0.1 - 0.05 = -0.14.
             m.SetMap(kMapAmbient, t.MapPicture().get(), 2.0f);
             m.SetMap(kMapEmission, t.MapPicture().get(), 2.0f);
         },
         {0.01f, 0.02f, 0.03f, 1.0f}},
        // with textures off the maps have no picture in this paint
        {"textures off",
         [](host::Material& m, Params& t) {
             m.SetMap(kMapAmbient, t.MapPicture().get(), 1.0f);
             t.spec.textureFlags = 0;
         },
         {0.16f, 0.27f, 0.28f, 1.0f}},
    };
    for (const Case& c : cases) {
        // All cases share the fixture's material and spec, so the maps and the texture switch of
        // the last case are undone first.
        material->SetMap(kMapAmbient, nullptr).SetMap(kMapEmission, nullptr);
        spec.textureFlags = RENDER_SPEC::kTexturesOn;
        c.maps(*material, *this);
        GLfloat v[4];
        gl().FPParamValue(FP_AMBIENT_EMISSIVE, material->Record(), pass, v);
        EXPECT_TRUE(Near(v, c.value)) << c.what;
    }
}

// A host whose colour mix writes into the second colour it is given, as the
// host may: every mix must still get a zeroed one.
std::vector<POINT3D> gSecondColours;
void ScribblingMix(const void*, int32_t, POINT3D* a, POINT3D* b, POINT3D* result) {
    // Recorded before the scribbling below, so the list holds what the caller passed in.
    gSecondColours.push_back(*b);
    *result = *a;
    *b = {7.0f, 8.0f, 9.0f};
}

TEST_F(Params, EveryHostMixGetsAZeroedSecondColour) {
    MATERIAL3D* m = material->Record();
    // A copy of the host's table up to the colour mix entry, and no further. While it is in place,
    // nothing may call an entry beyond that one.
    const void* table[MATERIAL3D::kColourMix + 1];
    for (int i = 0; i <= MATERIAL3D::kColourMix; ++i)
        table[i] = m->vtable[i];
    table[MATERIAL3D::kColourMix] = reinterpret_cast<const void*>(&ScribblingMix);
    const void* const* hostTable = m->vtable;
    m->vtable = table;
    // The ambient map comes a second time at the end, so a zero colour kept between calls would
    // show the values scribbled into it earlier.
    for (FPPARAM code : {FP_AMBIENT_MAP, FP_EMISSION_MAP, FP_DIFFUSE_MIX, FP_AMBIENT_MAP}) {
        GLfloat v[4];
        gl().FPParamValue(code, m, pass, v);
    }
    // Put back before the checks, because a failing ASSERT leaves the function and the material
    // would keep a pointer to the local table.
    m->vtable = hostTable;
    ASSERT_EQ(gSecondColours.size(), 4u);
    for (const POINT3D& b : gSecondColours) {
        EXPECT_EQ(b.x, 0.0f);
        EXPECT_EQ(b.y, 0.0f);
        EXPECT_EQ(b.z, 0.0f);
    }
}

// Positions go through the inverse with the move, directions without it. For the light at (5, 6,
// 7): -2y + 1 = 5 gives y = -2, 2x + 2 = 6 gives x = 2, and 2z + 3 = 7 gives z = 2.
TEST_F(Params, VertexCodesInObjectSpace) {
    // Object to world: p' = (-2y + 1, 2x + 2, 2z + 3) (a quarter turn about
    // z, scale 2, then a move).
    MATRIX3D object;
    object.IdentityMatrix();
    object.m[0][0] = 0;
    object.m[0][1] = 2;
    object.m[1][0] = -2;
    object.m[1][1] = 0;
    object.m[2][2] = 2;
    object.m[3][0] = 1;
    object.m[3][1] = 2;
    object.m[3][2] = 3;
    // Copies raw bytes, so the driver's matrix must have the same layout as MATRIX3D.
    std::memcpy(static_cast<void*>(&gl().objectMatrix), &object, sizeof object);
    auto* light = static_cast<LIGHT3D*>(gl().mLightList->Item(1));
    light->programDirection = {1, 0, 0};
    struct Case {
        VPPARAM code;
        Value value;
    } cases[] = {
        {VP_LIGHT_POS, {2.0f, -2.0f, 2.0f, 0.0f}},  // (5, 6, 7) taken back
        {VP_LIGHT_DIR, {0.0f, -1.0f, 0.0f, 0.0f}},  // (0, -0.5, 0), normalised
        {VP_CAMERA_POS, {0.0f, 0.0f, 10.0f, 0.0f}}, // the camera's eye
    };
    for (const Case& c : cases) {
        GLfloat v[4] = {-9, -9, -9, -9};
        gl().VPParamValue(c.code, pass, v);
        EXPECT_TRUE(Near(v, c.value)) << "code " << int(c.code);
    }
}

// The cones are full angles, so the cosines are taken of their halves. For 0.5 and 1.0 the ramp is
// 1 / (cos 0.25 - cos 0.5) = 1 / 0.0913, about 10.95. Equal cones would divide by zero and a wider
// inner cone would turn the ramp negative; both get 1.0e10 instead.
TEST_F(Params, SpotConesGiveACosineRampOrAHardEdge) {
    auto* light = static_cast<LIGHT3D*>(gl().mLightList->Item(1));
    struct Case {
        const char* what;
        float inner, outer;
        bool hard;
    } cases[] = {
        {"inner narrower than outer", 0.5f, 1.0f, false},
        {"equal cones", 1.0f, 1.0f, true},
        {"inner wider than outer", 1.2f, 1.0f, true},
    };
    for (const Case& c : cases) {
        light->innerCone = c.inner;
        light->outerCone = c.outer;
        GLfloat v[4];
        gl().VPParamValue(VP_SPOT, pass, v);
        // Computed in double and then narrowed, because the checks below want the exact same
        // float.
        const auto x = float(std::cos(double(c.inner) / 2));
        const auto y = float(std::cos(double(c.outer) / 2));
        EXPECT_EQ(v[0], x) << c.what;
        EXPECT_EQ(v[1], y) << c.what;
        EXPECT_EQ(v[3], 1.0f) << c.what;
        if (c.hard) {
            EXPECT_EQ(v[2], 1.0e10f) << c.what;
        } else {
            EXPECT_FLOAT_EQ(v[2], 1.0f / (x - y)) << c.what;
            EXPECT_GT(v[2], 0.0f) << c.what;
        }
    }
}

TEST_F(Params, APassWithoutItsLightReadsZeros) {
    // The scene has two lights, so index 5 is past the end of the list.
    pass.light = 5;
    GLfloat v[4];
    gl().FPParamValue(FP_LIGHT_COLOR, material->Record(), pass, v);
    EXPECT_TRUE(Near(v, {0, 0, 0, 1}));
    gl().mLightList = nullptr;
    gl().VPParamValue(VP_LIGHT_POS, pass, v);
    // A missing light gives w = 0 for a position but w = 1 for a colour, as the check above shows.
    EXPECT_TRUE(Near(v, {0, 0, 0, 0}));
}

TEST_F(Params, MatrixColumnsBecomeVertexParameters) {
    // The entry point belongs to an extension, so it is looked up at run time.
    auto getEnv = reinterpret_cast<PFNGLGETPROGRAMENVPARAMETERFVARBPROC>(
        glXGetProcAddressARB(reinterpret_cast<const GLubyte*>("glGetProgramEnvParameterfvARB")));
    ASSERT_NE(getEnv, nullptr);
    MATRIX3D identity;
    identity.IdentityMatrix();
    MATRIX3D counting; // element (r, c) = 4r + c + 1
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            counting.m[r][c] = 4 * r + c + 1;
    // Each matrix fills four parameters, 80 to 83 and 90 to 93, so the second upload leaves the
    // first one readable.
    struct Case {
        const char* what;
        const MATRIX3D* matrix;
        int first;
    } cases[] = {{"identity", &identity, 80}, {"counting", &counting, 90}};
    for (const Case& c : cases) {
        EXPECT_EQ(gl().LoadProgEnvMatrix(*c.matrix, c.first), 1);
        for (int j = 0; j < 4; ++j) {
            GLfloat v[4];
            getEnv(GL_VERTEX_PROGRAM_ARB, GLuint(c.first + j), v);
            // Points are row vectors, with the move in row 3, so component j of a transformed
            // point is the dot product with column j. One parameter holds one such column.
            const Value column{float(c.matrix->m[0][j]), float(c.matrix->m[1][j]),
                               float(c.matrix->m[2][j]), float(c.matrix->m[3][j])};
            EXPECT_TRUE(Near(v, column)) << c.what << ", parameter " << c.first + j;
        }
    }
    // The identity's columns, spelled out.
    GLfloat v[4];
    getEnv(GL_VERTEX_PROGRAM_ARB, 81, v);
    EXPECT_TRUE(Near(v, {0, 1, 0, 0}));
    getEnv(GL_VERTEX_PROGRAM_ARB, 91, v);
    // Column 1 of the counting matrix is 4r + 2 for r = 0 to 3. A row upload would give (5, 6, 7,
    // 8) here, a difference the identity cannot show.
    EXPECT_TRUE(Near(v, {2, 6, 10, 14}));
    EXPECT_EQ(q5test::DrainGlErrors(), 0);
}

} // namespace
} // namespace shadetest
