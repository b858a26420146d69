// Primitives draw from a plain texture unit 0: a reflection map the host
// loads in the middle of a frame tints none of them, and the host's active
// and client active texture units are its own again afterwards.
#include "tests/primitives/primitive_fixture.h"

#include <algorithm>
#include <functional>
#include <iterator>
#include <vector>

#include "host/material.h"
#include "host/picture.h"
#include "host/sprite.h"

namespace prim {
namespace {

// Calls the driver's paint entries one by one in a frame where a blue cube map has just been
// loaded, and reads back one pixel and the texture unit state after each. Everything painted is
// red, so a unit 0 still sampling the blue map would not leave the probe pure red. The fixture's
// members hold the textures, so that TearDown can unload them through the driver even when an
// assertion ends the test early.
constexpr unsigned long kRedColour = 0x000000FFul;

class PlainUnit : public PrimitiveTest {
protected:
    // The textures are given up through the driver, so this has to come before the base TearDown.
    void TearDown() override {
        if (driver != nullptr) {
            Unload(cube_, kMapReflection);
            Unload(red_, kMapDiffuse);
        }
        PrimitiveTest::TearDown();
    }

    // Skips an empty reference and a picture without texture data, so TearDown can call it for
    // members that a test never filled.
    void Unload(const host::Ref<host::Picture>& picture, int32_t kind) {
        if (picture && picture->Record()->textureData != nullptr)
            driver->LoadTexture(picture->Record(), false, kind, false);
    }

    // A blue reflection map, loaded as a host loads one between paints.
    void LoadBlueReflectionMap() {
        const host::Colour8 blue{0, 0, 255, 255};
        // Overwrites the reference to the previous cube map, so the caller unloads that one first.
        // The assertions below only leave this helper; the test stops because it wraps the call in
        // ASSERT_NO_FATAL_FAILURE.
        cube_ = host::Picture::CubeFaces(8, {blue, blue, blue, blue, blue, blue});
        ASSERT_TRUE(cube_);
        ASSERT_TRUE(driver->LoadTexture(cube_->Record(), true, kMapReflection, false));
    }

    host::Ref<host::Picture> cube_, red_;
};

TEST_F(PlainUnit, APrimitiveAfterACubeMapLoadShowsItsOwnColourAndGivesTheUnitsBack) {
    red_ = host::Picture::Filled(2, 2, 24, {255, 0, 0, 255});
    ASSERT_TRUE(driver->LoadTexture(red_->Record(), true, 0, false));
    host::Ref<host::Material> spriteMaterial = host::Material::Create();
    spriteMaterial->SetMap(kMapDiffuse, red_.get());
    host::Sprite sprite(spriteMaterial.get(),
                        {AtPixel(8, 24), AtPixel(24, 24), AtPixel(24, 8), AtPixel(8, 8)});

    host::Ref<host::Mesh> quads = TwoQuads::Builder().Build();
    ASSERT_TRUE(quads);
    host::Ref<host::Material> redMaterial = host::Material::Create({1, 0, 0});
    host::MeshBuilder lines;
    lines.AddVertices({AtPixel(8, 10), AtPixel(40, 10)});
    lines.AddLine({0, 1});
    lines.SetDefaultMaterial(redMaterial.get());
    host::Ref<host::Mesh> polyline = lines.Build();
    ASSERT_TRUE(polyline);
    host::MeshBuilder redQuads = TwoQuads::Builder();
    // One colour for each of the six vertices. The default material is red as well, so a point
    // paint shows red whichever of the two it takes.
    redQuads.SetVertexColours(std::vector<POINT3D>(6, POINT3D{1, 0, 0}));
    redQuads.SetDefaultMaterial(redMaterial.get());
    host::Ref<host::Mesh> redVertices = redQuads.Build();
    ASSERT_TRUE(redVertices);
    unsigned long redPoints[6];
    // Gives 0xFF0000FF: red in the low byte, as in kRedColour, with the top byte set. The array
    // has one entry per vertex, matching the count of 6 passed to PaintColorPoints.
    std::fill(std::begin(redPoints), std::end(redPoints), 0xFF000000ul | kRedColour);
    POINT3D face[4] = {AtPixel(8, 8), AtPixel(24, 8), AtPixel(24, 24), AtPixel(8, 24)};
    POINT3D segment[2] = {AtPixel(8, 30), AtPixel(40, 30)};

    struct Case {
        const char* what;
        std::function<int32_t()> paint;
        Probe probe;
    } cases[] = {
        {"wireframe", [&] { return driver->PaintWired(quads->Record(), kRedColour, 0); },
         TwoQuads::kLeftA},
        {"face",
         [&] { return driver->RenderFace(face, nullptr, 4, kRedColour, 0); },
         {"inside the face", 12, 20}},
        {"line",
         [&] { return driver->RenderLine(segment, 2, kRedColour); },
         {"on the line", 24, 30}},
        {"polyline",
         [&] { return driver->PaintLines(polyline->Record()); },
         {"on the polyline", 24, 10}},
        {"points",
         [&] { return driver->PaintVertexes(quads->Record(), kRedColour); },
         {"a vertex", 24, 24}},
        {"pointed",
         [&] { return driver->PaintPointed(quads->Record(), kRedColour); },
         {"a vertex", 24, 24}},
        {"pointed2",
         [&] { return driver->PaintPointed2(redVertices->Record()); },
         {"a vertex", 24, 24}},
        {"shaded points",
         [&] { return driver->PaintShadedPointed(redVertices->Record()); },
         {"a vertex", 24, 24}},
        {"colour points",
         [&] { return driver->PaintColorPoints(redVertices->Record(), nullptr, 6, redPoints); },
         {"a vertex", 24, 24}},
        {"sprite", [&] { return driver->PaintSprite(sprite.Record()); }, {"sprite centre", 16, 16}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        StartFrame();
        // Loaded after StartFrame, so the frame's own set-up cannot clear away what the load
        // leaves behind; the paint itself has to cope with it.
        ASSERT_NO_FATAL_FAILURE(LoadBlueReflectionMap());
        // The host works on units of its own choosing.
        glActiveTexture(GL_TEXTURE2);
        // The two units differ from each other and from 0, so the checks after the paint can tell
        // a restored unit from a reset one or from a mix-up of the two.
        glClientActiveTexture(GL_TEXTURE3);
        EXPECT_EQ(c.paint(), 1);
        EXPECT_TRUE(Lit(c.probe, kRed));
        EXPECT_EQ(q5test::GetInteger(GL_ACTIVE_TEXTURE), GL_TEXTURE2);
        EXPECT_EQ(q5test::GetInteger(GL_CLIENT_ACTIVE_TEXTURE), GL_TEXTURE3);
        // Enable flags of textures belong to the active unit, so unit 0 must be selected before it
        // is queried. The next row also starts from unit 0 this way.
        glActiveTexture(GL_TEXTURE0);
        glClientActiveTexture(GL_TEXTURE0);
        EXPECT_FALSE(q5test::IsEnabled(GL_TEXTURE_CUBE_MAP)) << "on unit 0";
        EXPECT_FALSE(q5test::IsEnabled(GL_TEXTURE_GEN_S)) << "on unit 0";
        // Must happen in each pass, because the next load replaces cube_ and this picture could
        // then no longer be reached for unloading.
        Unload(cube_, kMapReflection);
    }
}

} // namespace
} // namespace prim
