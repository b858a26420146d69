// The fixed-function material helpers (white-box: their callers, the
// fixed-function passes, come with solid painting). The material calls go
// through a recorder defined here, which the driver's objects linked into
// this program call instead of GL's, and which forwards to GL.
#include "tests/textures/whitebox_fixture.h"

#include <cmath>
#include <cstring>
#include <dlfcn.h>

#include "drvOpenGL/glMaterial.h"

namespace {
// Calls the driver's material helpers directly and compares what GL and the driver's members then
// hold with worked values. Two recorders count the material calls on their way to GL, so a test
// can tell a skipped selection from one that was sent. The Material fixture lends the driver one
// material and one render spec. Because the driver remembers its last selection, tests clear
// mLastMaterial to force a resend and zero gMaterialCalls to count afresh. Wrapping runs the same
// fixture over a table of map kinds.
int gMaterialCalls = 0;
} // namespace

extern "C" {

void glMaterialfv(GLenum face, GLenum name, const GLfloat* value) {
    using Fn = void (*)(GLenum, GLenum, const GLfloat*);
    // RTLD_NEXT finds the next definition in library search order, which is GL's; calling
    // glMaterialfv by name would come straight back here. The static keeps the lookup to the first
    // call.
    static const auto real = reinterpret_cast<Fn>(dlsym(RTLD_NEXT, "glMaterialfv"));
    ++gMaterialCalls;
    real(face, name, value);
}

void glMaterialf(GLenum face, GLenum name, GLfloat value) {
    using Fn = void (*)(GLenum, GLenum, GLfloat);
    static const auto real = reinterpret_cast<Fn>(dlsym(RTLD_NEXT, "glMaterialf"));
    // Both entry points share one counter, so the expected totals hold whichever of them carries
    // the shininess.
    ++gMaterialCalls;
    real(face, name, value);
}

} // extern "C"

namespace {

struct Colour {
    float r, g, b, a;
};

Colour MaterialColour(GLenum face, GLenum name) {
    // A failed GL query leaves the array as it was, and -1 matches no colour expected in these
    // tests.
    GLfloat v[4] = {-1, -1, -1, -1};
    // GL keeps front and back values apart and rejects GL_FRONT_AND_BACK in a query, so callers
    // ask for one face at a time.
    glGetMaterialfv(face, name, v);
    return {v[0], v[1], v[2], v[3]};
}

::testing::AssertionResult Near(const Colour& seen, const Colour& expected) {
    // Absolute tolerance per component, much finer than a byte step of 1/255, about 0.0039: 0.5
    // stored as 128/255 = 0.50196 would not pass. A NaN fails too, since its comparison is false.
    const float e = 1e-6f;
    if (std::abs(seen.r - expected.r) < e && std::abs(seen.g - expected.g) < e &&
        std::abs(seen.b - expected.b) < e && std::abs(seen.a - expected.a) < e)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << "(" << seen.r << ", " << seen.g << ", " << seen.b << ", " << seen.a << "), expected ("
           << expected.r << ", " << expected.g << ", " << expected.b << ", " << expected.a << ")";
}

class Material : public textest::WhiteBoxTest {
protected:
    void SetUp() override {
        // Leaves this SetUp as well when the base one failed, so nothing below uses a driver that
        // was not created.
        ASSERT_NO_FATAL_FAILURE(textest::WhiteBoxTest::SetUp());
        material = host::Material::Create({0.2f, 0.4f, 0.6f});
        MATERIAL3D* m = material->Record();
        // Emission, specular, ambient and diffuse all differ, so a colour sent under the wrong
        // name shows up in the comparison.
        m->fixedEmission = {0.05f, 0.1f, 0.15f};
        m->fixedSpecular = {0.7f, 0.8f, 0.9f};
        m->ambient = {0.3f, 0.3f, 0.3f};
        m->shininess = 40.0f;
        spec = RENDER_SPEC{};
        spec.textureFlags = RENDER_SPEC::kTexturesOn;
        // The driver keeps a pointer to the fixture's spec, so a test that edits spec.textureFlags
        // later changes what the driver sees without setting it again.
        gl().mRenderSpec = &spec;
        gMaterialCalls = 0;
    }
    void TearDown() override {
        // gtest runs TearDown even after a fatal failure in SetUp, when there may be no driver to
        // reach through gl(). Otherwise the pointer to spec is dropped while the driver still
        // exists.
        if (inProcess != nullptr)
            gl().mRenderSpec = nullptr;
        textest::WhiteBoxTest::TearDown();
    }
    // useDiffuse matters when a diffuse map takes part: false lights the surface as white, true
    // keeps the material's diffuse colour under the texture.
    void Select(float alpha, bool useDiffuse = true) {
        gl().SelectMaterial(material->Record(), alpha, &spec, useDiffuse);
    }

    host::Ref<host::Material> material;
    RENDER_SPEC spec;
};

TEST_F(Material, SelectingSendsTheFixedPipelineColours) {
    gl().mStateFlags &= ~Q5GL::kSpecularHighlights;
    Select(0.5f);
    // Four colours and the shininess. Both faces are checked below, so each call has to cover
    // front and back together. The selection's alpha becomes the fourth component of every colour.
    EXPECT_EQ(gMaterialCalls, 5);
    for (GLenum face : {GL_FRONT, GL_BACK}) {
        EXPECT_TRUE(Near(MaterialColour(face, GL_DIFFUSE), {0.2f, 0.4f, 0.6f, 0.5f}));
        // The material's ambient colour is not sent.
        EXPECT_TRUE(Near(MaterialColour(face, GL_AMBIENT), {0, 0, 0, 0.5f}));
        EXPECT_TRUE(Near(MaterialColour(face, GL_EMISSION), {0.05f, 0.1f, 0.15f, 0.5f}));
        // Highlights are off: black whatever the material says.
        EXPECT_TRUE(Near(MaterialColour(face, GL_SPECULAR), {0, 0, 0, 0.5f}));
        GLfloat shininess = 0;
        glGetMaterialfv(face, GL_SHININESS, &shininess);
        EXPECT_EQ(shininess, 40.0f);
    }
    // Plain copies of the material's floats, so they are compared exactly.
    EXPECT_EQ(gl().mDiffuseColor.x, 0.2f);
    EXPECT_EQ(gl().mDiffuseColor.y, 0.4f);
    EXPECT_EQ(gl().mDiffuseColor.z, 0.6f);
    EXPECT_EQ(gl().mLastMaterial, material->Record());
    EXPECT_EQ(gl().mLastAlpha, 0.5f);
}

TEST_F(Material, SpecularHighlightsSendTheFixedSpecular) {
    gl().mStateFlags |= Q5GL::kSpecularHighlights;
    Select(1.0f);
    EXPECT_TRUE(Near(MaterialColour(GL_FRONT, GL_SPECULAR), {0.7f, 0.8f, 0.9f, 1.0f}));
}

TEST_F(Material, SameSelectionTwiceSendsNothingTheSecondTime) {
    Select(0.5f);
    // Drops the first selection's calls from the count.
    gMaterialCalls = 0;
    Select(0.5f);
    EXPECT_EQ(gMaterialCalls, 0);
    // Another alpha sends every colour again, with that alpha.
    Select(0.25f);
    EXPECT_EQ(gMaterialCalls, 5);
    EXPECT_TRUE(Near(MaterialColour(GL_FRONT, GL_DIFFUSE), {0.2f, 0.4f, 0.6f, 0.25f}));
    EXPECT_TRUE(Near(MaterialColour(GL_FRONT, GL_EMISSION), {0.05f, 0.1f, 0.15f, 0.25f}));
}

TEST_F(Material, NullMaterialSendsNothingButForgetsTheLastOne) {
    Select(0.5f);
    gMaterialCalls = 0;
    // Same alpha as before, so only the missing material differs. The next selection repeats the
    // first one exactly and would be skipped if the null call had left mLastMaterial in place.
    gl().SelectMaterial(nullptr, 0.5f, &spec, true);
    EXPECT_EQ(gMaterialCalls, 0);
    EXPECT_EQ(gl().mLastMaterial, nullptr);
    Select(0.5f);
    EXPECT_EQ(gMaterialCalls, 5) << "the selection after a null one was skipped";
}

TEST_F(Material, ShininessIsClampedToTheGlRange) {
    const struct {
        // GL accepts 0 to 128 and answers anything else with an error, keeping the old value. So
        // -5 has to arrive as 0 and 300 as 128, while both limits and 64.5 pass unchanged.
        float given, sent;
    } cases[] = {{-5.0f, 0.0f}, {300.0f, 128.0f}, {128.0f, 128.0f}, {0.0f, 0.0f}, {64.5f, 64.5f}};
    for (const auto& c : cases) {
        material->Record()->shininess = c.given;
        // Material pointer and alpha are the same in each round; without this the selection could
        // be taken for a repeat.
        gl().mLastMaterial = nullptr;
        Select(1.0f);
        GLfloat shininess = -1;
        glGetMaterialfv(GL_FRONT, GL_SHININESS, &shininess);
        EXPECT_EQ(shininess, c.sent) << "shininess " << c.given;
    }
}

TEST_F(Material, DiffuseMapIsBoundAndModulatesAWhiteMaterial) {
    host::Ref<host::Picture> picture = textest::PatternPicture(8, 8, 24);
    // The picture has to be loaded first, because selecting binds the texture that this load
    // created.
    ASSERT_TRUE(gl().LoadTexture(picture->Record(), true, kMapDiffuse, false));
    material->SetMap(kMapDiffuse, picture.get());
    MAP3D& map = material->Map(kMapDiffuse);
    // Row 2 holds the translation: s' = 2s + 0.25 and t' = 3t + 0.5, so (0.5, 0.5) maps to (1.25,
    // 2). In GL's column-major matrix the scales land in elements 0 and 5, the translation in 12
    // and 13.
    const float matrix[3][3] = {{2, 0, 0}, {0, 3, 0}, {0.25f, 0.5f, 1}};
    std::memcpy(map.matrix, matrix, sizeof matrix);
    // Blending off, another matrix mode and no bound texture: whatever differs afterwards was set
    // by the selection.
    glDisable(GL_BLEND);
    glMatrixMode(GL_MODELVIEW);
    glBindTexture(GL_TEXTURE_2D, 0);

    Select(1.0f, false);
    // Lit as white: the texture gives the colour.
    EXPECT_TRUE(Near(MaterialColour(GL_FRONT, GL_DIFFUSE), {1, 1, 1, 1}));
    EXPECT_EQ(q5test::GetInteger(GL_TEXTURE_BINDING_2D),
              GLint(gl().GetTextureData(picture->Record(), kMapDiffuse)));
    GLint mode = 0;
    glGetTexEnviv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, &mode);
    EXPECT_EQ(mode, GL_MODULATE);
    // The selection leaves the texture matrix current. Code that follows has to choose its own
    // matrix mode, as this test does before it ends.
    EXPECT_EQ(q5test::GetInteger(GL_MATRIX_MODE), GL_TEXTURE);
    const std::array<GLdouble, 16> m = q5test::GetMatrix(GL_TEXTURE_MATRIX);
    EXPECT_EQ(m[0], 2.0);
    EXPECT_EQ(m[5], 3.0);
    EXPECT_EQ(m[12], 0.25);
    EXPECT_EQ(m[13], 0.5);
    EXPECT_EQ(q5test::GetInteger(GL_BLEND_SRC), GL_SRC_ALPHA);
    EXPECT_EQ(q5test::GetInteger(GL_BLEND_DST), GL_ONE_MINUS_SRC_ALPHA);
    EXPECT_FALSE(q5test::IsEnabled(GL_BLEND)) << "blending is the pass set-up's";

    // Keeping the diffuse colour under the texture; a premultiplied picture
    // blends with source factor one.
    picture->SetFlags(TPicture::kPremultiplied);
    // Material and alpha have not changed, so the last selection is forgotten to have everything
    // sent again.
    gl().mLastMaterial = nullptr;
    Select(1.0f, true);
    EXPECT_TRUE(Near(MaterialColour(GL_FRONT, GL_DIFFUSE), {0.2f, 0.4f, 0.6f, 1}));
    // Premultiplied colours already contain their alpha. A component of 0.8 at alpha 0.5 is stored
    // as 0.4; a source factor of GL_SRC_ALPHA would scale it again, to 0.2.
    EXPECT_EQ(q5test::GetInteger(GL_BLEND_SRC), GL_ONE);
    glMatrixMode(GL_MODELVIEW);
    gl().LoadTexture(picture->Record(), false, kMapDiffuse, false);
}

TEST_F(Material, DiffuseMapOutsideThisPaintIsNotUsed) {
    host::Ref<host::Picture> picture = textest::PatternPicture(8, 8, 24);
    // The picture is deliberately not loaded: trying to bind it would leave a host message, so an
    // empty list shows that no bind was tried. The diffuse colour stays although useDiffuse is
    // false, since white is only for a map that takes part.
    material->SetMap(kMapDiffuse, picture.get());
    spec.textureFlags = 0; // textures off in this paint
    Select(1.0f, false);
    EXPECT_TRUE(Near(MaterialColour(GL_FRONT, GL_DIFFUSE), {0.2f, 0.4f, 0.6f, 1}));
    EXPECT_TRUE(HostMessages().empty()) << "a map without texture was bound";
}

TEST_F(Material, ErrorsBeforeASelectionAreReportedWithItsLabel) {
    // Not a GL capability, so GL records GL_INVALID_ENUM (0x500) and keeps it until the next
    // glGetError.
    glEnable(0x7FFF);
    Select(1.0f);
    EXPECT_EQ(DriverErrors(), std::vector<std::string>{"OpenGL error code: 0x500 "
                                                       "(Q5GL::SelectMaterial 000 at line 1550) "
                                                       "drvOpenGL/gl"});
}

TEST_F(Material, IsPictureFollowsTheRenderSpecAndTheScene) {
    host::Ref<host::Picture> diffuse = textest::PatternPicture(8, 8, 24);
    host::Ref<host::Picture> reflection = textest::PatternPicture(8, 8, 24);
    material->SetMap(kMapDiffuse, diffuse.get());
    material->SetMap(kMapReflection, reflection.get());
    MATERIAL3D* m = material->Record();
    EXPECT_EQ(gl().IsPicture(m, kMapDiffuse), diffuse->Record());
    EXPECT_EQ(gl().IsPicture(m, kMapReflection), reflection->Record());
    EXPECT_EQ(gl().IsPicture(m, kMapBump), nullptr) << "no picture";
    // Kinds the map mask leaves out never take part.
    gl().mMapMask &= ~(1u << kMapDiffuse);
    EXPECT_EQ(gl().IsPicture(m, kMapDiffuse), nullptr);
    gl().mMapMask |= 1u << kMapDiffuse;
    EXPECT_EQ(gl().IsPicture(m, 20), nullptr) << "kind 20 is outside the mask";

    // Textures off: only the reflection, and only when the scene says so.
    spec.textureFlags = 0;
    EXPECT_EQ(gl().IsPicture(m, kMapDiffuse), nullptr);
    EXPECT_EQ(gl().IsPicture(m, kMapReflection), nullptr);
    // The flag lets the reflection through and nothing else; the diffuse map stays off.
    scene.Settings().flags |= SceneSettings::kReflectionWithoutTextures;
    EXPECT_EQ(gl().IsPicture(m, kMapReflection), reflection->Record());
    EXPECT_EQ(gl().IsPicture(m, kMapDiffuse), nullptr);
    EXPECT_TRUE(services().Assertions().empty());
}

TEST_F(Material, IsPictureOutsideAPaintAssertsAndAnswersNull) {
    host::Ref<host::Picture> diffuse = textest::PatternPicture(8, 8, 24);
    material->SetMap(kMapDiffuse, diffuse.get());
    // A null render spec is how the driver sees that no paint is running.
    gl().mRenderSpec = nullptr;
    EXPECT_EQ(gl().IsPicture(material->Record(), kMapDiffuse), nullptr);
    ASSERT_EQ(services().Assertions().size(), 1u);
    EXPECT_EQ(services().Assertions()[0].file, "drvOpenGL/gl");
    EXPECT_EQ(services().Assertions()[0].line, 1417);
    EXPECT_FALSE(services().Assertions()[0].hasComment);
}

TEST_F(Material, MapKindsToSlots) {
    // Indexed by kind, with -1 for a kind that has no slot. Kinds 0, 5, 6, 7 and 10 share slot 0,
    // while 1, 2 and 3 have their own.
    const int slots[26] = {0,  1,  2,  3,  -1, 0,  0,  0,  -1, -1, 0,  -1, -1,
                           -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1};
    for (int kind = 0; kind < 26; ++kind)
        EXPECT_EQ(gl().MAP(kind), slots[kind]) << "kind " << kind;
    // Kinds outside the table have to give -1 too, not an index past its ends.
    EXPECT_EQ(gl().MAP(-1), -1);
    EXPECT_EQ(gl().MAP(99), -1);
    // The mask after construction enables kinds 0 to 15.
    EXPECT_TRUE(gl()._MAP(0));
    EXPECT_TRUE(gl()._MAP(15));
    EXPECT_FALSE(gl()._MAP(16));
    // Only bit 7 remains, so kind 0, enabled a moment ago, is now refused: the mask is read at
    // each call.
    gl().mMapMask = 1u << 7;
    EXPECT_TRUE(gl()._MAP(7));
    EXPECT_FALSE(gl()._MAP(0));
}

TEST(BlendFactor, TransparencyByteToAlpha) {
    const struct {
        unsigned long colour;
        float alpha;
    } cases[] = {{0xFF000000ul, 0.5f},
                 {0x00FFFFFFul, 1.0f},
                 {0xFE123456ul, 1.0f / 255.0f},
                 {0x80000000ul, 127.0f / 255.0f},
                 {0x01ABCDEFul, 254.0f / 255.0f}};
    for (const auto& c : cases)
        EXPECT_EQ(BlendFactor(c.colour), c.alpha) << std::hex << c.colour;
}

// --- wrapping -----------------------------------------------------------

struct WrapCase {
    // Becomes part of the gtest name, so it must be unique and hold only letters, digits and
    // underscores.
    const char* name;
    int kind;
    // Bit 0 clamps s and bit 1 clamps t; a clear bit repeats. So 1 clamps s alone, 2 clamps t
    // alone and 3 both.
    uint32_t flags;
    bool borderClamp; // the extension is there
    GLint wrapS, wrapT;
    // Turns the border's alpha from 1 to 0 for the diffuse map; the ambient case shows another
    // kind keeping its 1.
    bool selected; // the scene's selection names the material
    Colour border; // {-1...}: left as it was
};

// gtest finds this by argument lookup and prints the case's name in place of its raw bytes.
void PrintTo(const WrapCase& c, std::ostream* os) { *os << c.name; }

const Colour kUntouched = {-1, -1, -1, -1};

class Wrapping : public Material, public ::testing::WithParamInterface<WrapCase> {};

TEST_P(Wrapping, SetsWrapModesAndBorderColour) {
    const WrapCase& c = GetParam();
    MATERIAL3D* m = material->Record();
    m->opacity = 0.3f;
    // The emission case expects this colour at the border, not fixedEmission, which is what
    // SelectMaterial sends.
    m->emissive = {0.11f, 0.22f, 0.33f};
    material->Map(c.kind).flags = c.flags;
    if (c.selected)
        scene.scene->SetSelectedMaterial(material.get());
    // Set or cleared explicitly, so a case does not depend on what the driver detected on this
    // machine. Without the extension, clamping falls back to GL_CLAMP and the border colour is not
    // written.
    if (c.borderClamp)
        gl().mExtFlags |= Q5GL::kExtBorderClamp;
    else
        gl().mExtFlags &= ~Q5GL::kExtBorderClamp;
    // A new texture starts with GL_REPEAT on both axes, which is why the reflection case still
    // reads GL_REPEAT although its flags ask for clamping.
    GLuint name = 0;
    glGenTextures(1, &name);
    glBindTexture(GL_TEXTURE_2D, name);
    // No case expects this grey as its own border, so finding it afterwards means the colour was
    // not touched.
    const GLfloat marker[4] = {0.9f, 0.9f, 0.9f, 0.9f};
    glTexParameterfv(GL_TEXTURE_2D, GL_TEXTURE_BORDER_COLOR, marker);

    gl().SetMapWrapping(m, c.kind);
    EXPECT_EQ(textest::TexParameter(name, GL_TEXTURE_2D, GL_TEXTURE_WRAP_S), c.wrapS);
    EXPECT_EQ(textest::TexParameter(name, GL_TEXTURE_2D, GL_TEXTURE_WRAP_T), c.wrapT);
    GLfloat border[4];
    glGetTexParameterfv(GL_TEXTURE_2D, GL_TEXTURE_BORDER_COLOR, border);
    // A negative red marks kUntouched; the marker is then the expected colour.
    const Colour expected = c.border.r < 0 ? Colour{0.9f, 0.9f, 0.9f, 0.9f} : c.border;
    EXPECT_TRUE(Near({border[0], border[1], border[2], border[3]}, expected));
    glDeleteTextures(1, &name);
}

// The border continues each map with a neutral or material value: (0.5, 0.5, 1) is the normal (0,
// 0, 1) packed as n / 2 + 0.5, opacity gives a grey of the material's opacity, and occlusion gives
// black.
INSTANTIATE_TEST_SUITE_P(
    Maps, Wrapping,
    ::testing::Values(
        WrapCase{"repeat", 0, 0, true, GL_REPEAT, GL_REPEAT, false, kUntouched},
        WrapCase{"clamp_without_border_extension", 0, 3, false, GL_CLAMP, GL_CLAMP, false,
                 kUntouched},
        WrapCase{
            "diffuse", 0, 1, true, GL_CLAMP_TO_BORDER, GL_REPEAT, false, {0.2f, 0.4f, 0.6f, 1}},
        WrapCase{"diffuse_selected",
                 0,
                 2,
                 true,
                 GL_REPEAT,
                 GL_CLAMP_TO_BORDER,
                 true,
                 {0.2f, 0.4f, 0.6f, 0}},
        WrapCase{"bump_flat_normal",
                 1,
                 3,
                 true,
                 GL_CLAMP_TO_BORDER,
                 GL_CLAMP_TO_BORDER,
                 false,
                 {0.5f, 0.5f, 1, 1}},
        WrapCase{"opacity",
                 2,
                 3,
                 true,
                 GL_CLAMP_TO_BORDER,
                 GL_CLAMP_TO_BORDER,
                 false,
                 {0.3f, 0.3f, 0.3f, 1}},
        // bound as a cube map: the 2D texture on the unit is not its to set
        WrapCase{"reflection", 3, 3, true, GL_REPEAT, GL_REPEAT, false, kUntouched},
        WrapCase{"specular",
                 5,
                 3,
                 true,
                 GL_CLAMP_TO_BORDER,
                 GL_CLAMP_TO_BORDER,
                 false,
                 {0.7f, 0.8f, 0.9f, 1}},
        WrapCase{"ambient",
                 6,
                 3,
                 true,
                 GL_CLAMP_TO_BORDER,
                 GL_CLAMP_TO_BORDER,
                 false,
                 {0.3f, 0.3f, 0.3f, 1}},
        WrapCase{"emission",
                 7,
                 3,
                 true,
                 GL_CLAMP_TO_BORDER,
                 GL_CLAMP_TO_BORDER,
                 false,
                 {0.11f, 0.22f, 0.33f, 1}},
        WrapCase{
            "occlusion", 10, 3, true, GL_CLAMP_TO_BORDER, GL_CLAMP_TO_BORDER, false, {0, 0, 0, 1}},
        WrapCase{"selected_other_kind",
                 6,
                 1,
                 true,
                 GL_CLAMP_TO_BORDER,
                 GL_REPEAT,
                 true,
                 {0.3f, 0.3f, 0.3f, 1}}),
    [](const ::testing::TestParamInfo<WrapCase>& info) { return std::string(info.param.name); });

TEST_F(Material, MapMatrixBecomesTheTextureMatrix) {
    // The third column holds 7, 8 and 9, which must not turn up in the result. The other values
    // are exact in binary, so the matrices can be compared with plain equality. The point (1, 1)
    // maps to s' = 0.5 - 0.75 + 0.125 = -0.125 and t' = 0.25 + 1.5 - 2 = -0.25.
    const float matrix[3][3] = {{0.5f, 0.25f, 7}, {-0.75f, 1.5f, 8}, {0.125f, -2, 9}};
    std::memcpy(material->Map(kMapOpacity).matrix, matrix, sizeof matrix);
    glMatrixMode(GL_TEXTURE);
    glLoadIdentity();
    gl().LoadMapMatrix(material->Record(), kMapOpacity);
    // s' = M00 s + M10 t + M20, t' = M01 s + M11 t + M21; column 2 unused.
    const std::array<GLdouble, 16> expected = {0.5, 0.25, 0, 0, -0.75, 1.5, 0, 0,
                                               0,   0,    1, 0, 0.125, -2,  0, 1};
    EXPECT_EQ(q5test::GetMatrix(GL_TEXTURE_MATRIX), expected);
    glMatrixMode(GL_MODELVIEW);
}

TEST_F(Material, BlendContextGivesBackWhatItSaved) {
    // Each of these differs from GL's initial state, so saved defaults would not pass.
    glEnable(GL_BLEND);
    glBlendFunc(GL_ONE, GL_DST_COLOR);
    glDepthMask(GL_FALSE);
    glDepthFunc(GL_GEQUAL);
    BLENDCONTEXT saved{};
    gl().PushBlendContext(saved);
    EXPECT_EQ(saved.blend, GL_TRUE);
    EXPECT_EQ(saved.blendSrc, GL_ONE);
    EXPECT_EQ(saved.blendDst, GL_DST_COLOR);
    EXPECT_EQ(saved.depthMask, GL_FALSE);
    EXPECT_EQ(saved.depthFunc, GL_GEQUAL);

    // Every saved state is changed, so each one has to be put back by the pop.
    glDisable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glDepthMask(GL_TRUE);
    glDepthFunc(GL_LESS);
    gl().PopBlendContext(saved);
    EXPECT_TRUE(q5test::IsEnabled(GL_BLEND));
    EXPECT_EQ(q5test::GetInteger(GL_BLEND_SRC), GL_ONE);
    EXPECT_EQ(q5test::GetInteger(GL_BLEND_DST), GL_DST_COLOR);
    EXPECT_EQ(q5test::GetInteger(GL_DEPTH_WRITEMASK), GL_FALSE);
    EXPECT_EQ(q5test::GetInteger(GL_DEPTH_FUNC), GL_GEQUAL);

    // And the other way round: disabled blending and a writable depth
    // buffer come back too.
    glDisable(GL_BLEND);
    glDepthMask(GL_TRUE);
    // The saved state lives in the caller's structure, so this round is independent of the first.
    // A pop that could only enable blending or only close the depth mask would pass the first
    // round and fail here.
    BLENDCONTEXT open{};
    gl().PushBlendContext(open);
    glEnable(GL_BLEND);
    glDepthMask(GL_FALSE);
    gl().PopBlendContext(open);
    EXPECT_FALSE(q5test::IsEnabled(GL_BLEND));
    EXPECT_EQ(q5test::GetInteger(GL_DEPTH_WRITEMASK), GL_TRUE);
}

} // namespace
