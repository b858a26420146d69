// Pass set-up and tear-down, white-box: the GL state InitPass gives one
// pass and DonePass takes back, for passes the planning makes only with
// programs or lights (added passes, bump passes) or on GLs without some
// entry points.
#include "tests/textures/whitebox_fixture.h"

#include "drvOpenGL/glMaterialData.h"
#include "drvOpenGL/glPass.h"
#include "host/light.h"
#include "host/mesh.h"
#include "host/render_spec.h"
#include "host/shapes.h"

namespace painting {
namespace {

using q5test::GetInteger;
using q5test::IsEnabled;

// Fixture for driving InitPass, Pass and DonePass by hand. SetUp starts a frame, makes a scene
// with a light, a material and a plane, and fills the SHADEINFO that these methods take; each test
// then supplies its own GLPASS and reads the resulting state back from GL.
class Setup : public textest::WhiteBoxTest {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(WhiteBoxTest::SetUp());
        // The light's colour differs from the material's in each component, so a read-back of GL's
        // diffuse colour tells which of the two was sent last. The bump test refers to this light
        // by index 0.
        scene.scene->AddLight(host::DirectionalLight({0, 0, -1}, {0.1f, 0.2f, 0.3f}));
        gl().RenderPhase(RPHASE_BEGIN);
        gl().SetSize(64, 64);
        gl().Clear(0);
        material = host::Material::Create({0.7f, 0.6f, 0.5f});
        scene.scene->AddMaterial(material.get());
        mesh = host::shapes::Plane(2, 2).SetDefaultMaterial(material.get()).Build();
        ASSERT_TRUE(mesh);
        spec = host::MakeRenderSpec(0, mesh->FaceCount());
        // The tests call the pass methods without going through PaintSolid, so the driver's render
        // spec is set here. It points into this fixture, and TearDown has to clear it again.
        gl().mRenderSpec = &spec;
        si.obj = mesh->Record();
        si.mtl = material->Record();
        si.rs = &spec;
        si.scratchPass = &scratch;
    }
    void TearDown() override {
        // GoogleTest runs TearDown even after a fatal failure in SetUp, so the driver is touched
        // only if inProcess is set.
        if (inProcess != nullptr) {
            // spec dies with the fixture, so the driver must drop its pointer before the scene is
            // reported done and the base class tears down.
            gl().mRenderSpec = nullptr;
            gl().Notify(DNOTIFY_SCENE_DONE, 0);
        }
        WhiteBoxTest::TearDown();
    }
    // Reads the colour GL itself holds, not what the driver believes it has selected. The cache
    // tests depend on that difference.
    std::array<GLfloat, 4> Diffuse() {
        std::array<GLfloat, 4> v{};
        glGetMaterialfv(GL_FRONT, GL_DIFFUSE, v.data());
        return v;
    }
    // A texture binding belongs to a unit, so the unit must be made active before the query. Unit
    // 0 is active afterwards, whichever was active before.
    GLint Binding(int unit) {
        glActiveTexture(GLenum(GL_TEXTURE0 + unit));
        const GLint name = GetInteger(GL_TEXTURE_BINDING_2D);
        glActiveTexture(GL_TEXTURE0);
        return name;
    }

    host::Ref<host::Material> material;
    host::Ref<host::Mesh> mesh;
    RENDER_SPEC spec{};
    // Holds plain pointers: into the records of mesh and material, which the two references above
    // keep alive, and to spec and scratch beside it.
    SHADEINFO si{};
    MTLPASS scratch{};
};

// An added pass draws the same faces again. GL_EQUAL keeps it to the fragments the first pass left
// visible, and depth is not written a second time. The alpha test drops fragments of alpha 0, and
// the blend adds the rest: source 0.5 with alpha 0.4 over 0.3 gives 0.5 x 0.4 + 0.3 = 0.5.
TEST_F(Setup, AddedPassDrawsOnlyOnTheFirstPassAndAddsToIt) {
    GLPASS pass{};
    pass.kind = GLPASS::kReflection;
    pass.flags = GLPASS::kAdded;
    gl().InitPass(si, &pass);
    EXPECT_FALSE(IsEnabled(GL_LIGHTING));
    EXPECT_EQ(GetInteger(GL_DEPTH_FUNC), GL_EQUAL);
    EXPECT_EQ(GetInteger(GL_DEPTH_WRITEMASK), GL_FALSE);
    EXPECT_TRUE(IsEnabled(GL_ALPHA_TEST));
    EXPECT_EQ(GetInteger(GL_ALPHA_TEST_FUNC), GL_GREATER);
    EXPECT_EQ(q5test::GetFloat(GL_ALPHA_TEST_REF), 0.0f);
    EXPECT_TRUE(IsEnabled(GL_BLEND));
    EXPECT_EQ(GetInteger(GL_BLEND_SRC), GL_SRC_ALPHA);
    EXPECT_EQ(GetInteger(GL_BLEND_DST), GL_ONE);

    gl().DonePass(si, &pass);
    // GL_LEQUAL is the depth function after an added pass is taken back, while the transparent
    // first pass below, with no added pass before it, is expected to run with GL_LESS.
    EXPECT_EQ(GetInteger(GL_DEPTH_FUNC), GL_LEQUAL);
    EXPECT_EQ(GetInteger(GL_DEPTH_WRITEMASK), GL_TRUE);
    EXPECT_FALSE(IsEnabled(GL_ALPHA_TEST));
    EXPECT_FALSE(IsEnabled(GL_BLEND));
    EXPECT_EQ(DriverErrors(), std::vector<std::string>{});
}

// One row of the blending test: whether the material gets a diffuse picture, the flags that
// picture carries and the source factor expected from them. The destination factor is the same for
// each row, so it stands in the test body.
struct BlendCase {
    const char* name;
    bool picture;
    uint32_t pictureFlags;
    GLenum source;
};

// Test names and failure messages show the case's name.
void PrintTo(const BlendCase& c, std::ostream* out) { *out << c.name; }

// Adds only the parameter to Setup, so each case runs in a freshly built scene and frame.
class TransparentFirstPass : public Setup, public ::testing::WithParamInterface<BlendCase> {};

TEST_P(TransparentFirstPass, BlendsOverWhatIsThere) {
    const BlendCase& c = GetParam();
    host::Ref<host::Picture> picture = host::Picture::Filled(4, 4, 32, {1, 2, 3, 128});
    picture->SetFlags(c.pictureFlags);
    // The picture is made and flagged in each case, but without this step the material has no
    // diffuse map and the flags cannot matter.
    if (c.picture)
        material->SetMap(kMapDiffuse, picture.get());
    spec.textureFlags = RENDER_SPEC::kTransparent; // textures off: no texture binds
    GLPASS pass{};
    pass.kind = GLPASS::kFixed;
    // kTransparent is not among the flags given. InitPass has to add it from the render spec, so
    // the GLPASS is both input and output of the call.
    pass.flags = GLPASS::kLit | GLPASS::kSelectMaterial;
    gl().InitPass(si, &pass);
    EXPECT_TRUE(pass.flags & GLPASS::kTransparent) << c.name;
    EXPECT_TRUE(IsEnabled(GL_BLEND)) << c.name;
    // The source factor decides whether the colour is scaled by alpha. With alpha 0.5, a
    // premultiplied 0.25 over 0.8 must give 0.25 + 0.8 x 0.5 = 0.65; GL_SRC_ALPHA would scale it a
    // second time and give 0.525.
    EXPECT_EQ(GetInteger(GL_BLEND_SRC), GLint(c.source)) << c.name;
    EXPECT_EQ(GetInteger(GL_BLEND_DST), GL_ONE_MINUS_SRC_ALPHA) << c.name;
    EXPECT_EQ(GetInteger(GL_DEPTH_FUNC), GL_LESS) << "a first pass keeps the depth test";
    gl().DonePass(si, &pass);
    EXPECT_FALSE(IsEnabled(GL_ALPHA_TEST)) << c.name;
}

// GL_ONE needs both picture flags together; the third row has one of them and falls back to
// GL_SRC_ALPHA. The case names become part of the test names, so they must be unique and free of
// blanks.
INSTANTIATE_TEST_SUITE_P(
    Cases, TransparentFirstPass,
    ::testing::Values(
        // no diffuse picture: alpha blending
        BlendCase{"NoPicture", false, 0, GL_SRC_ALPHA},
        // premultiplied transparency: the colour is already scaled
        BlendCase{"Premultiplied", true, TPicture::kAlphaIsTransparency | TPicture::kPremultiplied,
                  GL_ONE},
        // premultiplied alone is not transparency
        BlendCase{"PremultipliedOnly", true, TPicture::kPremultiplied, GL_SRC_ALPHA}),
    [](const ::testing::TestParamInfo<BlendCase>& info) { return std::string(info.param.name); });

TEST_F(Setup, BumpPassDoesNotLeaveTheSelectionCacheStale) {
    // Ranges A, bump B, A: the bump pass sets the light colour as GL's
    // diffuse colour; the second A must select its material again.
    GLPASS lit{};
    lit.kind = GLPASS::kFixed;
    lit.flags = GLPASS::kLit | GLPASS::kSelectMaterial;
    gl().InitPass(si, &lit);
    gl().DonePass(si, &lit);
    // Confirms that the first pass really sent the material, so the cache now holds it as
    // selected.
    EXPECT_EQ(Diffuse(), (std::array<GLfloat, 4>{0.7f, 0.6f, 0.5f, 1.0f}));

    MTLPASS bumpRecord{};
    // Index of the scene's light whose colour the bump pass sends; 0 is the one SetUp added.
    bumpRecord.light = 0;
    GLPASS bump{};
    bump.kind = GLPASS::kBump;
    bump.flags = GLPASS::kTangents;
    bump.mtlpass = &bumpRecord;
    gl().InitPass(si, &bump);
    EXPECT_EQ(Diffuse(), (std::array<GLfloat, 4>{0.1f, 0.2f, 0.3f, 1.0f})) << "the light's colour";
    gl().DonePass(si, &bump);

    // Same material as in the first pass. If the cache still took it for selected, nothing would
    // be sent and the light's 0.1, 0.2, 0.3 would remain.
    gl().InitPass(si, &lit);
    EXPECT_EQ(Diffuse(), (std::array<GLfloat, 4>{0.7f, 0.6f, 0.5f, 1.0f}));
    gl().DonePass(si, &lit);
}

// The record, not the kind of map, decides the unit: unit i takes the map named by unitMap[i],
// here opacity on 0, diffuse on 1 and specular on 2. Each kind gets a picture of its own, so
// swapped units would show as wrong texture names.
TEST_F(Setup, MapUnitsAreBoundAndUnboundEndingOnUnitZero) {
    const int kinds[3] = {kMapOpacity, kMapDiffuse, kMapSpecular};
    MTLPASS record{};
    record.textures = 3;
    for (int i = 0; i < 3; ++i) {
        material->SetMap(kinds[i], textest::PatternPicture(4, 4, 24).get());
        // The textures are loaded before the pass so that GetTextureData has a name to compare the
        // bindings with.
        ASSERT_TRUE(gl().LoadTexture(material->Map(kinds[i]).picture, true, kinds[i], false));
        record.unitMap[i] = uint8_t(kinds[i]);
    }
    GLPASS pass{};
    pass.kind = GLPASS::kUnbumped;
    pass.mtlpass = &record;
    gl().InitPass(si, &pass);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(GLuint(Binding(i)),
                  gl().GetTextureData(material->Map(kinds[i]).picture, gl().MAP(kinds[i])))
            << "unit " << i;
    // Name 0 is GL's default texture, so a binding of 0 on each of the three units shows that
    // DonePass let go of them all.
    gl().DonePass(si, &pass);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(Binding(i), 0) << "unit " << i;
    EXPECT_EQ(GetInteger(GL_ACTIVE_TEXTURE), GL_TEXTURE0);
    EXPECT_EQ(DriverErrors(), std::vector<std::string>{});
}

TEST_F(Setup, WithoutActiveTextureEveryMapLandsOnTheCurrentUnit) {
    MTLPASS record{};
    record.textures = 2;
    const int kinds[2] = {kMapDiffuse, kMapSpecular};
    for (int i = 0; i < 2; ++i) {
        material->SetMap(kinds[i], textest::PatternPicture(4, 4, 24).get());
        ASSERT_TRUE(gl().LoadTexture(material->Map(kinds[i]).picture, true, kinds[i], false));
        record.unitMap[i] = uint8_t(kinds[i]);
    }
    // The test selects unit 0 through GL directly, because the driver cannot select a unit once
    // its entry point is taken away below.
    glActiveTexture(GL_TEXTURE0);
    const auto saved = gl().glActiveTexture;
    gl().glActiveTexture = nullptr;
    GLPASS pass{};
    pass.kind = GLPASS::kUnbumped;
    pass.mtlpass = &record;
    // Both maps are bound to unit 0 in turn, diffuse first and specular second, so the specular
    // texture is the one left there.
    gl().InitPass(si, &pass);
    // Must be read before DonePass, which takes the pass's bindings back.
    const GLint last = GetInteger(GL_TEXTURE_BINDING_2D);
    gl().DonePass(si, &pass);
    // Nothing between clearing the pointer and this line can leave the test early, so the driver
    // gets its entry point back before TearDown uses it.
    gl().glActiveTexture = saved;
    EXPECT_EQ(GLuint(last), gl().GetTextureData(material->Map(kMapSpecular).picture, 0));
    EXPECT_EQ(Binding(1), 0) << "unit 1 untouched";
}

TEST_F(Setup, TangentPassAsksTheObjectForTangentsAndSendsThem) {
    // The host's tangents on a plane: A along +x (u grows), B along +y (v
    // grows); the pass sends B as attribute 6 and -A as attribute 7.
    ASSERT_EQ(mesh->Record()->tangents, nullptr);
    ASSERT_NE(gl().glVertexAttrib3fvARB, nullptr);
    auto getAttrib = reinterpret_cast<PFNGLGETVERTEXATTRIBFVARBPROC>(
        glXGetProcAddress(reinterpret_cast<const GLubyte*>("glGetVertexAttribfvARB")));
    ASSERT_NE(getAttrib, nullptr);
    MTLPASS record{};
    // The mesh starts without tangents. The pass has to ask the object for them before it can send
    // any, which is why the record's pointer is set afterwards.
    gl().Pass_UNI(si, 0, int(mesh->FaceCount()), 1, &record);
    EXPECT_NE(mesh->Record()->tangents, nullptr);
    std::array<GLfloat, 4> six{}, seven{};
    // GL keeps the last value sent for an attribute, so it can be read after the drawing. On a
    // flat plane the tangents are the same at each vertex, and so the last one stands for all. The
    // three-component call fills the fourth with 1: B = (0, 1, 0) reads back as 0, 1, 0, 1.
    getAttrib(6, GL_CURRENT_VERTEX_ATTRIB_ARB, six.data());
    getAttrib(7, GL_CURRENT_VERTEX_ATTRIB_ARB, seven.data());
    EXPECT_EQ(six, (std::array<GLfloat, 4>{0, 1, 0, 1}));
    EXPECT_EQ(seven, (std::array<GLfloat, 4>{-1, 0, 0, 1}));
    EXPECT_EQ(DriverErrors(), std::vector<std::string>{});
}

TEST_F(Setup, LitPolygonColoursMakeTheSelectionCacheForget) {
    // The universal pass sends polygon colours as GL's diffuse colour; the
    // next selection of the material must send its own again.
    host::Ref<host::Mesh> coloured = host::shapes::Plane(2, 2)
                                         .SetPolygonColour(0, {0.2f, 0.4f, 0.6f})
                                         .SetDefaultMaterial(material.get())
                                         .Build();
    // Only the object is exchanged; the material and the render spec stay those of SetUp.
    si.obj = coloured->Record();
    GLPASS lit{};
    lit.kind = GLPASS::kFixed;
    lit.flags = GLPASS::kLit | GLPASS::kSelectMaterial;
    gl().InitPass(si, &lit);
    // InitPass chooses the universal path itself. Without it the polygon colours would not be sent
    // and the checks below would prove nothing.
    ASSERT_TRUE(lit.flags & GLPASS::kUniversal);
    gl().Pass(0, int(coloured->FaceCount()), si, &lit);
    gl().DonePass(si, &lit);
    const std::array<GLfloat, 4> sent = Diffuse();
    // The polygon colour is multiplied by the material's diffuse colour: red 0.2 x 0.7 = 0.14,
    // blue 0.6 x 0.5 = 0.3.
    EXPECT_NEAR(sent[0], 0.2f * 0.7f, 1e-6f);
    EXPECT_NEAR(sent[2], 0.6f * 0.5f, 1e-6f);
    gl().SelectMaterial(material->Record(), 1.0f, &spec, false);
    EXPECT_EQ(Diffuse(), (std::array<GLfloat, 4>{0.7f, 0.6f, 0.5f, 1.0f}));
}

TEST_F(Setup, ErrorsBeforeAPaintAreReportedAsItsOwnAndEarlierOnesCleared) {
    // GL holds an error until someone asks for it, so this one is still pending when InitPass
    // starts.
    glEnable(GL_TEXTURE_2D + 0x7777); // GL_INVALID_ENUM
    GLPASS pass{};
    pass.kind = GLPASS::kFixed;
    pass.flags = GLPASS::kLit | GLPASS::kSelectMaterial;
    gl().InitPass(si, &pass); // clears it silently
    gl().DonePass(si, &pass);
    EXPECT_EQ(DriverErrors(), std::vector<std::string>{});

    glEnable(GL_TEXTURE_2D + 0x7777);
    // Undoes the setting made by SetUp; PaintSolid receives the spec as an argument.
    gl().mRenderSpec = nullptr;
    // The pending error does not make the paint fail: it still answers 1, and the error appears
    // only in the report. 0x500 is GL_INVALID_ENUM, and the text is compared whole, including its
    // location.
    EXPECT_EQ(gl().PaintSolid(mesh->Record(), &spec), 1);
    EXPECT_EQ(DriverErrors(), (std::vector<std::string>{"OpenGL error code: 0x500 (PaintSolid at "
                                                        "line 15) drvOpenGL/glRenderSolid"}));
}

} // namespace
} // namespace painting
