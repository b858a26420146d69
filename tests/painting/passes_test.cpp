// The passes beyond the plain lit one: the reflection pass over a cube map,
// colours sent by the universal pass, wireframe materials, and culling with
// two-sided lighting from range to range. Expected colours follow GL's
// lighting equation (see pixels_test.cpp) and the blending of each pass.
#include "tests/painting/paint_fixture.h"

#include <array>

namespace painting {
namespace {

using host::Colour8;

POINT3D FromByte(Colour8 c) { return {c.r / 255.0f, c.g / 255.0f, c.b / 255.0f}; }

// Six faces of distinct colours, each named for the host direction it shows.
struct CubeFace {
    const wchar_t* name;
    Colour8 colour;
};
const std::array<CubeFace, 6> kCube = {{
    {L"posx", {200, 0, 0, 255}},
    {L"negx", {0, 200, 0, 255}},
    {L"posy", {0, 0, 200, 255}},
    {L"negy", {200, 200, 0, 255}},
    {L"posz", {0, 120, 240, 255}},
    {L"negz", {200, 0, 200, 255}},
}};

host::Ref<host::Picture> CubeChain() {
    std::array<Colour8, 6> colours;
    for (std::size_t i = 0; i < colours.size(); ++i)
        colours[i] = kCube[i].colour;
    return host::Picture::CubeFaces(8, colours);
}

class Passes : public PaintTest {};

TEST_F(Passes, ReflectionAddsTheCubeFaceSeenInTheMirrorTimesTheAmount) {
    // A mirror facing the camera reflects the view straight back: the face
    // for host direction +z. The reflection pass adds texel x amount onto
    // the lit pass.
    const POINT3D diffuse{0.2f, 0.2f, 0.2f};
    host::Ref<host::Material> material = NewMaterial(diffuse);
    material->SetMap(kMapReflection, Loaded(CubeChain(), kMapReflection).get(), 0.5f);
    host::Ref<host::Mesh> mesh = Quad(4).SetDefaultMaterial(material.get()).Build();
    AddFrontLight();
    StartFrame();

    EXPECT_EQ(PaintAll(*mesh), 1);
    const POINT3D mirror = FromByte(kCube[4].colour);
    EXPECT_TRUE(ColourAt({0, 0, 0}, ToRgba(Plus(diffuse, Scaled(mirror, 0.5f)))));
    EXPECT_EQ(DriverErrors(), std::vector<std::string>{});
}

TEST_F(Passes, ReflectionWithoutTexturesFollowsTheSceneOption) {
    const POINT3D diffuse{0.2f, 0.2f, 0.2f};
    host::Ref<host::Material> material = NewMaterial(diffuse);
    material->SetMap(kMapReflection, Loaded(CubeChain(), kMapReflection).get(), 1.0f);
    host::Ref<host::Mesh> mesh = Quad(4).SetDefaultMaterial(material.get()).Build();
    AddFrontLight();
    const POINT3D mirror = FromByte(kCube[4].colour);
    for (bool option : {false, true}) {
        if (option)
            scene->Settings().flags |= SceneSettings::kReflectionWithoutTextures;
        else
            scene->Settings().flags &= ~SceneSettings::kReflectionWithoutTextures;
        StartFrame();
        EXPECT_EQ(PaintAll(*mesh, 0), 1);
        EXPECT_TRUE(ColourAt({0, 0, 0}, ToRgba(option ? Plus(diffuse, mirror) : diffuse)))
            << "scene option " << option;
    }
}

struct ColourCase {
    const char* name;
    bool polygonColour;
    uint32_t displayFlags;
};

// Test names and failure messages show the case's name.
void PrintTo(const ColourCase& c, std::ostream* out) { *out << c.name; }

class CornerColours : public PaintTest, public ::testing::WithParamInterface<ColourCase> {};

// Two quads of one colour each at their corners. Corner colours switch
// lighting off and are multiplied by the material's diffuse colour, and by
// the polygon colour where there is one; a highlighted object shows the
// diffuse colour itself.
TEST_P(CornerColours, UniversalPassSendsThem) {
    const ColourCase& c = GetParam();
    const POINT3D diffuse{0.5f, 1.0f, 0.8f};
    const POINT3D left{1.0f, 0.5f, 0.25f}, right{0.2f, 0.6f, 1.0f};
    const POINT3D polygon[2] = {{0.5f, 0.5f, 1.0f}, {1.0f, 0.25f, 0.5f}};
    host::Ref<host::Material> material = NewMaterial(diffuse);
    host::MeshBuilder b;
    b.AddVertices({{-4, -2, 0}, {-1, -2, 0}, {-1, 2, 0}, {-4, 2, 0}});
    b.AddVertices({{1, -2, 0}, {4, -2, 0}, {4, 2, 0}, {1, 2, 0}});
    b.AddPolygon({0, 1, 2, 3});
    b.AddPolygon({4, 5, 6, 7});
    b.SetVertexColours({left, left, left, left, right, right, right, right});
    if (c.polygonColour) {
        b.SetPolygonColour(0, polygon[0]);
        b.SetPolygonColour(1, polygon[1]);
    }
    b.SetDisplayFlags(c.displayFlags).SetDefaultMaterial(material.get());
    host::Ref<host::Mesh> mesh = b.Build();
    ASSERT_TRUE(mesh) << b.Error();
    AddFrontLight({0.5f, 0.5f, 0.5f}); // would darken a lit pass
    StartFrame();

    EXPECT_EQ(PaintAll(*mesh), 1);
    auto expected = [&](POINT3D corner, int p) {
        if (c.displayFlags & TOBJ3D::kHighlighted)
            return diffuse;
        POINT3D colour = Times(corner, diffuse);
        return c.polygonColour ? Times(colour, polygon[p]) : colour;
    };
    EXPECT_TRUE(ColourAt({-2.5f, 0, 0}, ToRgba(expected(left, 0)))) << c.name;
    EXPECT_TRUE(ColourAt({2.5f, 0, 0}, ToRgba(expected(right, 1)))) << c.name;
    EXPECT_FALSE(q5test::IsEnabled(GL_LIGHTING));
    GLfloat current[4];
    glGetFloatv(GL_CURRENT_COLOR, current);
    EXPECT_EQ(current[0] + current[1] + current[2], 3.0f) << "white after the pass";
}

INSTANTIATE_TEST_SUITE_P(Cases, CornerColours,
                         ::testing::Values(
                             // corner colour x diffuse
                             ColourCase{"Corner", false, 0},
                             // corner x polygon x diffuse
                             ColourCase{"CornerAndPolygon", true, 0},
                             // highlighted: the diffuse colour
                             ColourCase{"Highlighted", false, TOBJ3D::kHighlighted}),
                         [](const ::testing::TestParamInfo<ColourCase>& info) {
                             return std::string(info.param.name);
                         });

TEST_F(Passes, PolygonWithoutCornerColourListShowsWhiteCorners) {
    // A colour index table with a hole: that polygon's corners count as
    // white, so it shows the diffuse colour; the other keeps its colours.
    const POINT3D diffuse{0.5f, 1.0f, 0.8f}, corner{1.0f, 0.5f, 0.25f};
    host::Ref<host::Material> material = NewMaterial(diffuse);
    host::MeshBuilder b;
    b.AddVertices({{-4, -2, 0}, {-1, -2, 0}, {-1, 2, 0}, {-4, 2, 0}});
    b.AddVertices({{1, -2, 0}, {4, -2, 0}, {4, 2, 0}, {1, 2, 0}});
    b.AddPolygon({0, 1, 2, 3});
    b.AddPolygon({4, 5, 6, 7});
    b.SetVertexColours(std::vector<POINT3D>(8, corner)).SetDefaultMaterial(material.get());
    host::Ref<host::Mesh> mesh = b.Build();
    ASSERT_TRUE(mesh) << b.Error();
    mesh->Record()->colourIndices[1] = nullptr;
    AddFrontLight();
    StartFrame();
    EXPECT_EQ(PaintAll(*mesh), 1);
    EXPECT_TRUE(ColourAt({-2.5f, 0, 0}, ToRgba(Times(corner, diffuse))));
    EXPECT_TRUE(ColourAt({2.5f, 0, 0}, ToRgba(diffuse)));
}

TEST_F(Passes, PolygonColoursKeepTheMaterialsOpacity) {
    // A transparent paint of a half-opaque material: the polygon colour
    // becomes GL's diffuse colour with the material's alpha, 0.5 x 1.0, so
    // the lit colour (N.L = 1) covers half of the background.
    const POINT3D diffuse{0.8f, 0.8f, 0.6f}, polygon{1.0f, 0.5f, 0.25f};
    const POINT3D background{0.0f, 0.0f, 1.0f};
    host::Ref<host::Material> material = NewMaterial(diffuse);
    material->SetOpacity(0.5f);
    host::Ref<host::Mesh> mesh =
        Quad(4).SetPolygonColour(0, polygon).SetDefaultMaterial(material.get()).Build();
    AddFrontLight();
    StartFrame(0xFF0000);
    EXPECT_EQ(PaintAll(*mesh, RENDER_SPEC::kTexturesOn | RENDER_SPEC::kTransparent), 1);
    const POINT3D lit = Times(polygon, diffuse);
    EXPECT_TRUE(ColourAt({0, 0, 0}, ToRgba(Plus(Scaled(lit, 0.5f), Scaled(background, 0.5f)))));
}

TEST_F(Passes, PolygonColoursShowOnLitPasses) {
    // Lit: polygon colour x diffuse is the GL diffuse colour, x light x N.L.
    const POINT3D diffuse{0.8f, 0.8f, 0.6f}, light{1.0f, 0.5f, 1.0f};
    const POINT3D polygon[2] = {{1.0f, 0.5f, 0.25f}, {0.25f, 1.0f, 1.0f}};
    host::Ref<host::Material> material = NewMaterial(diffuse);
    host::MeshBuilder b;
    b.AddVertices({{-4, -2, 0}, {-1, -2, 0}, {-1, 2, 0}, {-4, 2, 0}});
    b.AddVertices({{1, -2, 0}, {4, -2, 0}, {4, 2, 0}, {1, 2, 0}});
    b.AddPolygon({0, 1, 2, 3});
    b.AddPolygon({4, 5, 6, 7});
    b.SetPolygonColour(0, polygon[0]).SetPolygonColour(1, polygon[1]);
    b.FlatNormals().SetDefaultMaterial(material.get());
    host::Ref<host::Mesh> mesh = b.Build();
    AddFrontLight(light);
    StartFrame();

    EXPECT_EQ(PaintAll(*mesh), 1);
    EXPECT_TRUE(ColourAt({-2.5f, 0, 0}, ToRgba(Times(Times(polygon[0], diffuse), light))));
    EXPECT_TRUE(ColourAt({2.5f, 0, 0}, ToRgba(Times(Times(polygon[1], diffuse), light))));
}

TEST_F(Passes, WireframeMaterialDrawsLinesAndFillsAgainAfterwards) {
    const POINT3D diffuse{0.9f, 0.6f, 0.3f};
    host::Ref<host::Material> material = NewMaterial(diffuse);
    material->SetWireframe(true);
    host::Ref<host::Mesh> mesh = Quad(8).SetDefaultMaterial(material.get()).Build();
    AddFrontLight();
    StartFrame();

    EXPECT_EQ(PaintAll(*mesh), 1);
    // Inside a triangle, away from every edge: the background.
    EXPECT_TRUE(ColourAt({-2, 1, 0}, {0, 0, 0, 255}));
    EXPECT_TRUE(ColourAt({2, -1, 0}, {0, 0, 0, 255}));
    // Along the row y = 1 the lines are lit like the face: the left side,
    // the diagonal at x = 1 and the right side.
    const auto [x0, y] = PixelOf({-4.5f, 1, 0});
    const auto [x1, unused] = PixelOf({4.5f, 1, 0});
    const q5test::Rgba lit = ToRgba(diffuse);
    int litPixels = 0;
    for (int x = std::min(x0, x1); x <= std::max(x0, x1); ++x)
        if (q5test::PixelMatches(x, y, lit))
            ++litPixels;
    EXPECT_EQ(litPixels, 3);
    GLint mode[2];
    glGetIntegerv(GL_POLYGON_MODE, mode);
    EXPECT_EQ(mode[0], GL_FILL);
    EXPECT_EQ(mode[1], GL_FILL);
}

struct CullCase {
    const char* name;
    bool noCullingInSpec;
    bool sceneTwoSided;
};

// Test names and failure messages show the case's name.
void PrintTo(const CullCase& c, std::ostream* out) { *out << c.name; }

class Culling : public PaintTest, public ::testing::WithParamInterface<CullCase> {};

// Three back-facing quads (clockwise seen from the camera): one-sided, two-
// sided, one-sided again, each a range of its own. One-sided ranges are
// culled unless the RENDER_SPEC says not to; the two-sided one
// is drawn, lit from the front only with two-sided lighting (otherwise its
// normal faces away from the light and only black remains).
TEST_P(Culling, IsDecidedPerRangeWithTwoSidedLighting) {
    const CullCase& c = GetParam();
    const POINT3D oneSided{0.9f, 0.3f, 0.3f}, twoSided{0.3f, 0.9f, 0.3f};
    host::Ref<host::Material> a = NewMaterial(oneSided);
    host::Ref<host::Material> b = NewMaterial(twoSided);
    b->SetTwoSided(true);
    host::MeshBuilder builder;
    for (float cx : {-4.0f, 0.0f, 4.0f}) {
        const uint32_t v = builder.AddVertex({cx - 1, -1, 0});
        builder.AddVertices({{cx - 1, 1, 0}, {cx + 1, 1, 0}, {cx + 1, -1, 0}});
        builder.AddPolygon({v, v + 1, v + 2, v + 3});
    }
    builder.FlatNormals().SetDefaultMaterial(a.get()).SetPolygonMaterial(1, b.get());
    host::Ref<host::Mesh> mesh = builder.Build();
    ASSERT_TRUE(mesh) << builder.Error();
    if (c.sceneTwoSided)
        scene->Settings().options |= 1;
    else
        scene->Settings().options &= uint8_t(~1);
    NextFrame(); // the option is read when the frame begins
    AddFrontLight();
    StartFrame();

    const uint8_t flags =
        RENDER_SPEC::kTexturesOn | (c.noCullingInSpec ? RENDER_SPEC::kNoBackFaceCulling : 0);
    EXPECT_EQ(PaintAll(*mesh, flags), 1);
    const q5test::Rgba black{0, 0, 0, 255};
    // A drawn back face without two-sided lighting: N.L < 0, black as the
    // background; so the one-sided quads are told apart by their own colour.
    const q5test::Rgba backLit = c.sceneTwoSided ? ToRgba(oneSided) : black;
    for (float cx : {-4.0f, 4.0f})
        EXPECT_TRUE(ColourAt({cx, 0, 0}, c.noCullingInSpec ? backLit : black)) << c.name;
    EXPECT_TRUE(ColourAt({0, 0, 0}, c.sceneTwoSided ? ToRgba(twoSided) : black)) << c.name;
    EXPECT_FALSE(q5test::IsEnabled(GL_CULL_FACE));
    EXPECT_EQ(q5test::GetInteger(GL_LIGHT_MODEL_TWO_SIDE), 0);
}

INSTANTIATE_TEST_SUITE_P(Cases, Culling,
                         ::testing::Values(
                             // one-sided culled, two-sided lit from behind
                             CullCase{"CullTwoSidedLit", false, true},
                             // two-sided drawn but unlit without the scene option
                             CullCase{"CullOneSidedLighting", false, false},
                             // the RENDER_SPEC switches culling off for every range
                             CullCase{"NoCullingTwoSidedLit", true, true}),
                         [](const ::testing::TestParamInfo<CullCase>& info) {
                             return std::string(info.param.name);
                         });

} // namespace
} // namespace painting
