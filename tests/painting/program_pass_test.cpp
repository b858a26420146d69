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
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(PaintTest::SetUp());
        ASSERT_TRUE(static_cast<Q5GL*>(driver)->mExtFlags & Q5GL::kExtFragmentProgram)
            << "no fragment programs on this GL";
    }
    host::Ref<host::Picture> Uniform(Colour8 c, int kind) {
        return Loaded(host::Picture::Filled(8, 8, 24, c), kind);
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
