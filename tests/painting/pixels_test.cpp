// What the fixed-function passes put on the screen, worked out from GL's
// lighting equation: colour = emission + diffuse x light x max(N.L, 0) +
// specular x light x (N.H)^shininess (the global and light ambient terms are
// black in a frame), times the texel where a diffuse texture modulates.
#include "tests/painting/paint_fixture.h"

namespace painting {
namespace {

using host::Colour8;

class Pixels : public PaintTest {};

// A 2 x 2 checker of 4 x 4 texel blocks, one colour per quadrant (y from the
// top of the picture).
host::Ref<host::Picture> Quadrants(Colour8 topLeft, Colour8 topRight, Colour8 bottomLeft,
                                   Colour8 bottomRight) {
    host::Ref<host::Picture> picture = host::Picture::Create(8, 8, 24);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
            picture->SetPixel(
                x, y, y < 4 ? (x < 4 ? topLeft : topRight) : (x < 4 ? bottomLeft : bottomRight));
    return picture;
}

POINT3D FromByte(Colour8 c) { return {c.r / 255.0f, c.g / 255.0f, c.b / 255.0f}; }

struct ShadingCase {
    const char* name;
    bool sceneSmooth;
    bool vertexNormals; // else no normals at all
    float expectedNdotL;
};

// Test names and failure messages show the case's name.
void PrintTo(const ShadingCase& c, std::ostream* out) { *out << c.name; }

class LitQuad : public PaintTest, public ::testing::WithParamInterface<ShadingCase> {};

// The vertex normals lean outwards with N.L = 0.6 at every corner; the face
// normal looks straight at the light (N.L = 1).
TEST_P(LitQuad, SmoothNeedsBothTheNormalsAndTheSceneSetting) {
    const ShadingCase& c = GetParam();
    const POINT3D diffuse{0.8f, 0.4f, 0.2f};
    host::Ref<host::Material> material = NewMaterial(diffuse);
    host::MeshBuilder b = Quad(4);
    if (c.vertexNormals)
        b.SetVertexNormals({{-0.48f, -0.64f, 0.6f},
                            {0.48f, -0.64f, 0.6f},
                            {0.48f, 0.64f, 0.6f},
                            {-0.48f, 0.64f, 0.6f}});
    else
        b.NoNormals();
    b.SetDefaultMaterial(material.get());
    host::Ref<host::Mesh> mesh = b.Build();
    ASSERT_NE(mesh.get(), nullptr) << b.Error();
    if (c.sceneSmooth)
        scene->Settings().flags |= SceneSettings::kSmoothShading;
    else
        scene->Settings().flags &= ~SceneSettings::kSmoothShading;
    AddFrontLight();
    StartFrame();

    EXPECT_EQ(PaintAll(*mesh), 1);
    const Rgba expected = ToRgba(Scaled(diffuse, c.expectedNdotL));
    for (POINT3D p : {POINT3D{0, 0, 0}, POINT3D{-1.5f, -1.5f, 0}, POINT3D{1.5f, 1.2f, 0}})
        EXPECT_TRUE(ColourAt(p, expected)) << c.name;
    EXPECT_TRUE(ColourAt({3, 3, 0}, {0, 0, 0, 255})) << "outside the quad";
    EXPECT_EQ(DriverErrors(), std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(Cases, LitQuad,
                         ::testing::Values(
                             // smooth: the vertex normals
                             ShadingCase{"Smooth", true, true, 0.6f},
                             // scene setting off: the face normal
                             ShadingCase{"FlatBySetting", false, true, 1.0f},
                             // no normals: the face normal whatever the setting
                             ShadingCase{"FlatWithoutNormals", true, false, 1.0f}),
                         [](const ::testing::TestParamInfo<ShadingCase>& info) {
                             return std::string(info.param.name);
                         });

struct DiffuseMapCase {
    const char* name;
    uint32_t flags;
};

// Test names and failure messages show the case's name.
void PrintTo(const DiffuseMapCase& c, std::ostream* out) { *out << c.name; }

class DiffuseMap : public PaintTest, public ::testing::WithParamInterface<DiffuseMapCase> {};

// A full-strength checker, drawn by the program pass whether or not the map
// also tints the highlight (0x10): texel x light, and texel x diffuse x
// light when the map keeps the material colour (0x08). No highlight here
// (the material has no specular colour). The picture's top row is v = 1,
// world +y.
TEST_P(DiffuseMap, TextureModulatesTheLitColour) {
    const DiffuseMapCase& c = GetParam();
    const Colour8 red{250, 20, 20, 255}, green{20, 250, 20, 255}, blue{20, 20, 250, 255},
        grey{128, 128, 128, 255};
    const POINT3D diffuse{0.5f, 0.8f, 1.0f}, light{0.5f, 1.0f, 1.0f};
    host::Ref<host::Material> material = NewMaterial(diffuse);
    material->SetMap(kMapDiffuse, Loaded(Quadrants(red, green, blue, grey), kMapDiffuse).get(),
                     1.0f, c.flags);
    host::Ref<host::Mesh> mesh = Quad(8).SetDefaultMaterial(material.get()).Build();
    ASSERT_NE(mesh.get(), nullptr);
    AddFrontLight(light);
    StartFrame();

    EXPECT_EQ(PaintAll(*mesh), 1);
    const POINT3D under = (c.flags & MAP3D::kMultiplyColour) ? Times(diffuse, light) : light;
    EXPECT_TRUE(ColourAt({-2, 2, 0}, ToRgba(Times(FromByte(red), under)))) << c.name;
    EXPECT_TRUE(ColourAt({2, 2, 0}, ToRgba(Times(FromByte(green), under)))) << c.name;
    EXPECT_TRUE(ColourAt({-2, -2, 0}, ToRgba(Times(FromByte(blue), under)))) << c.name;
    EXPECT_TRUE(ColourAt({2, -2, 0}, ToRgba(Times(FromByte(grey), under)))) << c.name;
    EXPECT_EQ(DriverErrors(), std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(Cases, DiffuseMap,
                         ::testing::Values(
                             // tinting the highlight, white under the texture
                             DiffuseMapCase{"TintingHighlight", MAP3D::kDiffuseModulatesSpecular},
                             // the same keeping the diffuse colour
                             DiffuseMapCase{"TintingHighlightWithColour",
                                            MAP3D::kDiffuseModulatesSpecular |
                                                MAP3D::kMultiplyColour},
                             // plain
                             DiffuseMapCase{"Plain", 0},
                             // multiplying by the diffuse colour
                             DiffuseMapCase{"PlainWithColour", MAP3D::kMultiplyColour}),
                         [](const ::testing::TestParamInfo<DiffuseMapCase>& info) {
                             return std::string(info.param.name);
                         });

TEST_F(Pixels, TrianglesWithoutCornerOrderOrCoordinatesStillDraw) {
    // Triangle polygons need no corner-order table (corners 0, 1, 2), and
    // without UVs the textured pass falls back to positions and normals: a
    // uniform picture shows the same texel whatever the coordinate.
    const Colour8 texel{60, 180, 240, 255};
    host::Ref<host::Material> material = NewMaterial({1, 1, 1});
    material->SetMap(kMapDiffuse, Loaded(host::Picture::Filled(4, 4, 24, texel), kMapDiffuse).get(),
                     1.0f, MAP3D::kDiffuseModulatesSpecular);
    host::MeshBuilder b;
    b.AddVertices({{-4, -4, 0}, {4, -4, 0}, {4, 4, 0}, {-4, 4, 0}});
    b.AddTriangles({0, 1, 2, 0, 2, 3});
    host::Ref<host::Mesh> mesh = b.SetDefaultMaterial(material.get()).Build();
    ASSERT_TRUE(mesh) << b.Error();
    ASSERT_EQ(mesh->Record()->cornerOrder, nullptr);
    uint32_t** indices = nullptr;
    float* coords = nullptr;
    mesh->TexCoordChannel(0, &indices, &coords);
    ASSERT_EQ(coords, nullptr);
    AddFrontLight();
    StartFrame();
    EXPECT_EQ(PaintAll(*mesh), 1);
    for (POINT3D p : {POINT3D{2, -2, 0}, POINT3D{-2, 2, 0}})
        EXPECT_TRUE(ColourAt(p, ToRgba(FromByte(texel))));
    EXPECT_EQ(DriverErrors(), std::vector<std::string>{});
}

class TintedHighlight : public PaintTest, public ::testing::WithParamInterface<float> {};

// Flag 0x10: the texel tints the highlight too. Under a white light facing
// the quad the lit colour is 1 (white diffuse) and the highlight 0.5
// (shininess 0), and the program gives texel x (a lit + 0.5) + (1 - a) lit
// for amount a, unclamped before the texel: 192 for grey 128 at full
// strength as just below it. GL_SINGLE_COLOR would clamp lit + highlight to
// 1 first and give 128 at full strength.
TEST_P(TintedHighlight, IsTheSameOnBothSidesOfFullStrength) {
    const float amount = GetParam();
    const Colour8 grey{128, 128, 128, 255};
    host::Ref<host::Material> material = NewMaterial({1, 1, 1});
    material->SetSpecular({0.5f, 0.5f, 0.5f}).SetShininess(0); // (N.H)^0 = 1
    material->SetMap(kMapDiffuse, Loaded(host::Picture::Filled(4, 4, 24, grey), kMapDiffuse).get(),
                     amount, MAP3D::kDiffuseModulatesSpecular);
    host::Ref<host::Mesh> mesh = Quad(8).SetDefaultMaterial(material.get()).Build();
    AddFrontLight();
    StartFrame();
    EXPECT_EQ(PaintAll(*mesh), 1);
    const POINT3D texel = FromByte(grey);
    const POINT3D lit{1, 1, 1}, highlight{0.5f, 0.5f, 0.5f};
    const POINT3D expected =
        Plus(Times(texel, Plus(Scaled(lit, amount), highlight)), Scaled(lit, 1 - amount));
    EXPECT_TRUE(ColourAt({0, 0, 0}, ToRgba(expected))) << "amount " << amount;
    EXPECT_EQ(DriverErrors(), std::vector<std::string>{});
}

// Full strength, and just below the 0.999 that once sent it to the fixed pass.
INSTANTIATE_TEST_SUITE_P(Amounts, TintedHighlight, ::testing::Values(1.0f, 0.998f));

TEST_F(Pixels, UntexturedHighlightIsAddedAfterTheDiffuseTerm) {
    // Kind 1 keeps the separate specular colour: diffuse + specular.
    const POINT3D diffuse{0.4f, 0.2f, 0.0f}, specular{0.25f, 0.25f, 0.5f};
    host::Ref<host::Material> material = NewMaterial(diffuse);
    material->SetSpecular(specular).SetShininess(0);
    host::Ref<host::Mesh> mesh = Quad(8).SetDefaultMaterial(material.get()).Build();
    AddFrontLight();
    StartFrame();
    EXPECT_EQ(PaintAll(*mesh), 1);
    EXPECT_TRUE(ColourAt({0, 0, 0}, ToRgba(Plus(diffuse, specular))));
}

} // namespace
} // namespace painting
