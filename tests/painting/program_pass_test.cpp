// The unbumped program pass (kind 7) on the screen. The pass is lit by the
// fixed pipeline with white as the GL diffuse (and specular) colour where a
// map carries it, so the program sees primary = light x N.L (the quads face
// the light: N.L = 1) and secondary = specular light; with shininess 0 the
// highlight is the full light colour. The program then combines the texels
// with its parameters; the scene's base colour, ambient light and the
// materials' emission are black here, so its constant term is 0.
#include "tests/painting/paint_fixture.h"

#include "drvOpenGL/Q5GL.h"

namespace painting {
namespace {

using host::Colour8;

POINT3D FromByte(Colour8 c) { return {c.r / 255.0f, c.g / 255.0f, c.b / 255.0f}; }

class ProgramPass : public PaintTest {
public:
    // A uniform picture loaded as map `kind`.
    host::Ref<host::Picture> Uniform(Colour8 c, int kind) {
        return Loaded(host::Picture::Filled(8, 8, 24, c), kind);
    }

protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(PaintTest::SetUp());
        ASSERT_TRUE(static_cast<Q5GL*>(driver)->mExtFlags & Q5GL::kExtFragmentProgram)
            << "no fragment programs on this GL";
    }
};

TEST_F(ProgramPass, HalfDiffuseMapBlendsTexelAndColour) {
    // light x (0.5 diffuse + 0.5 texel).
    const POINT3D diffuse{0.8f, 0.2f, 0.4f}, light{1.0f, 1.0f, 0.5f};
    const Colour8 texel{40, 240, 120, 255};
    host::Ref<host::Material> material = NewMaterial(diffuse);
    material->SetMap(kMapDiffuse, Uniform(texel, kMapDiffuse).get(), 0.5f);
    host::Ref<host::Mesh> mesh = Quad(8).SetDefaultMaterial(material.get()).Build();
    AddFrontLight(light);
    StartFrame();
    EXPECT_EQ(PaintAll(*mesh), 1);
    const POINT3D mix = Plus(Scaled(diffuse, 0.5f), Scaled(FromByte(texel), 0.5f));
    EXPECT_TRUE(ColourAt({0, 0, 0}, ToRgba(Times(mix, light))));
    EXPECT_EQ(DriverErrors(), std::vector<std::string>{});
}

TEST_F(ProgramPass, SpecularMapScalesTheHighlight) {
    // diffuse x light + specular texel x light.
    const POINT3D diffuse{0.2f, 0.3f, 0.1f};
    const Colour8 texel{100, 50, 200, 255};
    host::Ref<host::Material> material = NewMaterial(diffuse);
    material->SetShininess(0);
    material->SetMap(kMapSpecular, Uniform(texel, kMapSpecular).get(), 1.0f);
    host::Ref<host::Mesh> mesh = Quad(8).SetDefaultMaterial(material.get()).Build();
    AddFrontLight();
    StartFrame();
    EXPECT_EQ(PaintAll(*mesh), 1);
    EXPECT_TRUE(ColourAt({0, 0, 0}, ToRgba(Plus(diffuse, FromByte(texel)))));
}

struct HighlightsOffCase {
    const char* name;
    void (*maps)(ProgramPass&, host::Material&);
};

void PrintTo(const HighlightsOffCase& c, std::ostream* out) { *out << c.name; }

class HighlightsOff : public ProgramPass,
                      public ::testing::WithParamInterface<HighlightsOffCase> {};

// With the scene's highlights off every pass leaves the specular term out,
// the program passes as the fixed one: a white highlight (specular 1,
// shininess 0) would saturate each case. What is left is the diffuse term,
// 0.2 of the white light (a half-strength map of the same grey keeps it).
TEST_P(HighlightsOff, NoPassAddsAHighlight) {
    const POINT3D diffuse{0.2f, 0.2f, 0.2f};
    host::Ref<host::Material> material = NewMaterial(diffuse);
    material->SetSpecular({1, 1, 1}).SetShininess(0);
    GetParam().maps(*this, *material);
    host::Ref<host::Mesh> mesh = Quad(8).SetDefaultMaterial(material.get()).Build();
    scene->Settings().flags &= ~SceneSettings::kSpecularHighlights;
    NextFrame(); // the frame's activation reads the setting
    AddFrontLight();
    StartFrame();
    EXPECT_EQ(PaintAll(*mesh), 1);
    EXPECT_TRUE(ColourAt({0, 0, 0}, ToRgba(diffuse)));
    EXPECT_EQ(DriverErrors(), std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(
    Passes, HighlightsOff,
    ::testing::Values(
        // the fixed pass (kind 1)
        HighlightsOffCase{"Plain", [](ProgramPass&, host::Material&) {}},
        // the program pass, the highlight in its secondary colour
        HighlightsOffCase{
            "HalfDiffuseMap",
            [](ProgramPass& t, host::Material& m) {
                m.SetMap(kMapDiffuse, t.Uniform({51, 51, 51, 255}, kMapDiffuse).get(), 0.5f);
            }},
        // the program pass with a specular map
        HighlightsOffCase{
            "SpecularMap",
            [](ProgramPass& t, host::Material& m) {
                m.SetMap(kMapSpecular, t.Uniform({255, 255, 255, 255}, kMapSpecular).get(), 1.0f);
            }}),
    [](const ::testing::TestParamInfo<HighlightsOffCase>& info) {
        return std::string(info.param.name);
    });

TEST_F(ProgramPass, OpacityMapBlendsOverTheBackground) {
    // The grey of the opacity picture is the alpha: c a + background (1 - a).
    const POINT3D diffuse{0.0f, 0.8f, 0.4f};
    const POINT3D background{1.0f, 0.0f, 0.0f};
    host::Ref<host::Material> material = NewMaterial(diffuse);
    material->SetMap(kMapOpacity, Uniform({128, 128, 128, 255}, kMapOpacity).get(), 1.0f);
    host::Ref<host::Mesh> mesh = Quad(8).SetDefaultMaterial(material.get()).Build();
    AddFrontLight();
    StartFrame(0x0000FF);
    EXPECT_EQ(PaintAll(*mesh), 1);
    const float a = 128 / 255.0f;
    EXPECT_TRUE(ColourAt({0, 0, 0}, ToRgba(Plus(Scaled(diffuse, a), Scaled(background, 1 - a)))));
    EXPECT_TRUE(ColourAt({6, 5, 0}, ToRgba(background))) << "outside";
    EXPECT_FALSE(q5test::IsEnabled(GL_BLEND)) << "blending ends with the paint";
}

TEST_F(ProgramPass, OpaqueRangeAfterATransparentOneIsNotBlended) {
    // Left quad: the opacity-mapped program pass blends over the background.
    // Right quad, the next range: an opaque pass whose material alpha is
    // 0.5; without blending its lit colour replaces the background.
    const POINT3D seeThrough{0.0f, 0.8f, 0.4f}, solid{0.2f, 0.4f, 0.9f};
    const POINT3D background{1.0f, 0.0f, 0.0f};
    host::Ref<host::Material> transparent = NewMaterial(seeThrough);
    transparent->SetMap(kMapOpacity, Uniform({128, 128, 128, 255}, kMapOpacity).get(), 1.0f);
    host::Ref<host::Material> opaque = NewMaterial(solid);
    opaque->SetOpacity(0.5f);
    host::MeshBuilder b;
    b.AddVertices({{-4, -2, 0}, {-1, -2, 0}, {-1, 2, 0}, {-4, 2, 0}});
    b.AddVertices({{1, -2, 0}, {4, -2, 0}, {4, 2, 0}, {1, 2, 0}});
    b.AddPolygon({0, 1, 2, 3});
    b.AddPolygon({4, 5, 6, 7});
    b.SetVertexUvs(0, {{0, 0}, {1, 0}, {1, 1}, {0, 1}, {0, 0}, {1, 0}, {1, 1}, {0, 1}});
    b.SetDefaultMaterial(transparent.get()).SetPolygonMaterial(1, opaque.get());
    host::Ref<host::Mesh> mesh = b.Build();
    ASSERT_TRUE(mesh) << b.Error();
    AddFrontLight();
    StartFrame(0x0000FF);
    EXPECT_EQ(PaintAll(*mesh), 1);
    const float a = 128 / 255.0f;
    EXPECT_TRUE(
        ColourAt({-2.5f, 0, 0}, ToRgba(Plus(Scaled(seeThrough, a), Scaled(background, 1 - a)))));
    EXPECT_TRUE(ColourAt({2.5f, 0, 0}, ToRgba(solid)));
}

TEST_F(ProgramPass, EachCoordinateSetHasItsChannelAndPlacement) {
    // Diffuse and ambient occlusion share coordinate set 0 (channel 0, no
    // placement); the specular map reads set 1 from channel 1 (u mirrored)
    // through its own placement (u + 0.5, repeating). Set 1's matrix must
    // be the specular map's, though the map on unit 1 is the occlusion.
    // The full white occlusion map replaces the primary light by white;
    // then colour = diffuse texel + specular texel x light.
    const Colour8 diffuseTexel{51, 51, 51, 255};
    const Colour8 left{200, 0, 0, 255}, right{0, 0, 200, 255};
    host::Ref<host::Material> material = NewMaterial({0.5f, 0.5f, 0.5f});
    material->SetShininess(0);
    material->SetMap(kMapDiffuse, Uniform(diffuseTexel, kMapDiffuse).get(), 1.0f);
    material->SetMap(kMapOcclusion, Uniform({255, 255, 255, 255}, kMapOcclusion).get(), 1.0f);
    host::Ref<host::Picture> halves = host::Picture::Create(8, 8, 24);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
            halves->SetPixel(x, y, x < 4 ? left : right);
    material->SetMap(kMapSpecular, Loaded(halves, kMapSpecular).get(), 1.0f);
    material->SetChannel(kMapSpecular, 1);
    host::Placement shifted;
    shifted.uoffset = 0.5f;
    material->SetPlacement(kMapSpecular, shifted);
    host::MeshBuilder b = Quad(8);
    b.SetVertexUvs(1, {{1, 0}, {0, 0}, {0, 1}, {1, 1}});
    host::Ref<host::Mesh> mesh = b.SetDefaultMaterial(material.get()).Build();
    ASSERT_TRUE(mesh) << b.Error();
    AddFrontLight();
    StartFrame();
    EXPECT_EQ(PaintAll(*mesh), 1);

    // u = 0.25: channel 1 gives 0.75, placed 1.25, the left half; u = 0.75
    // the other way round.
    const POINT3D base = FromByte(diffuseTexel);
    EXPECT_TRUE(ColourAt({-2, 0, 0}, ToRgba(Plus(base, FromByte(left)))));
    EXPECT_TRUE(ColourAt({2, 0, 0}, ToRgba(Plus(base, FromByte(right)))));
    EXPECT_EQ(DriverErrors(), std::vector<std::string>{});
}

} // namespace
} // namespace painting
