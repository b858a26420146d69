// Reflection maps as cube maps through the host's path: six named faces on
// their GL targets, names in any case, pictures of other names ignored,
// spherical pictures projected by the host, filters, edge clamping, and a
// unit left plain.
#include "tests/textures/texture_fixture.h"

#include <array>

namespace {

using textest::ReadTexture;
using textest::TexImage;
using textest::TexParameter;

// One row serves both sides of a test: FaceChain paints and names a picture from it, and
// ExpectFaces looks for the same colour on the target. The six colours all differ, so two
// exchanged faces fail. A plain colour can't show how a face is turned; the test with padded rows
// covers that.
struct Face {
    const wchar_t* name;
    host::Colour8 colour;
    GLenum target; // where the driver must put it
};

// The face named for direction (x, y, z) is GL's (x, -z, y).
const std::array<Face, 6> kFaces = {{
    {L"posx", {250, 10, 10, 255}, GL_TEXTURE_CUBE_MAP_POSITIVE_X},
    {L"NEGX", {10, 250, 10, 255}, GL_TEXTURE_CUBE_MAP_NEGATIVE_X},
    {L"PosY", {10, 10, 250, 255}, GL_TEXTURE_CUBE_MAP_POSITIVE_Z},
    {L"negy", {250, 250, 10, 255}, GL_TEXTURE_CUBE_MAP_NEGATIVE_Z},
    {L"posZ", {10, 250, 250, 255}, GL_TEXTURE_CUBE_MAP_NEGATIVE_Y},
    {L"negz", {250, 10, 250, 255}, GL_TEXTURE_CUBE_MAP_POSITIVE_Y},
}};

// A chain of the six faces of `edge` pixels, then `extra` pictures named
// otherwise; the first picture holds the chain.
host::Ref<host::Picture> FaceChain(int edge, int extra = 0) {
    // The vector keeps a reference to each picture until the links are made; afterwards the caller
    // holds only the first one.
    std::vector<host::Ref<host::Picture>> pictures;
    for (const Face& face : kFaces) {
        pictures.push_back(host::Picture::Filled(edge, edge, 24, face.colour));
        pictures.back()->SetName(face.name);
    }
    // The name starts with a real face name, so a match on the first four letters alone would take
    // this picture for posx. Its colour belongs to no face, so it would show up in ExpectFaces.
    for (int i = 0; i < extra; ++i) {
        pictures.push_back(host::Picture::Filled(edge, edge, 24, {1, 2, 3, 255}));
        pictures.back()->SetName(L"posx2");
    }
    // The impostor sits in the middle of the chain.
    if (extra > 0)
        std::swap(pictures[3], pictures.back());
    // Linking comes after the swap, because the chain takes its order from the vector. With one
    // extra picture the order is posx, NEGX, PosY, posx2, posZ, negz, negy, joined by six links
    // from i = 6 down to 1. Stopping at i > 0 keeps the unsigned i - 1 from wrapping.
    for (std::size_t i = pictures.size() - 1; i > 0; --i)
        pictures[i - 1]->SetNext(pictures[i]);
    return textest::Track(pictures.front());
}

class CubeMap : public textest::PluginTest {
protected:
    // The second argument of LoadTexture asks for a load when true and an unload when false; the
    // last one is true only in the direct load test. Each Load adds a use that needs an unload of
    // its own before the texture goes. A failed load doesn't stop here, so the tests check the
    // name for 0 themselves.
    GLuint Load(host::Picture* picture) {
        EXPECT_TRUE(driver->LoadTexture(picture->Record(), true, kMapReflection, false));
        return driver->GetTextureData(picture->Record(), kMapReflection);
    }
    // The size assertions come before the texel reads, which would otherwise index outside a
    // smaller image. A fatal failure leaves only this helper; the calling test goes on.
    void ExpectFaces(GLuint name, int edge) {
        for (const Face& face : kFaces) {
            const TexImage image = ReadTexture(name, face.target, GL_RGBA);
            ASSERT_EQ(image.width, edge) << host::ToUtf8(face.name);
            ASSERT_EQ(image.height, edge) << host::ToUtf8(face.name);
            // Four corner texels per face are enough for a plain fill: with edge 16 these are (0,
            // 0), (15, 0), (0, 15) and (15, 15), the ends of the first and last rows.
            for (int t : {0, edge - 1})
                for (int s : {0, edge - 1}) {
                    const uint8_t* texel = image.Texel(s, t, 4);
                    // Alpha is not compared, as the 24-bit pictures carry none.
                    EXPECT_TRUE(texel[0] == face.colour.r && texel[1] == face.colour.g &&
                                texel[2] == face.colour.b)
                        << "face " << host::ToUtf8(face.name) << " texel (" << s << ", " << t
                        << "): " << int(texel[0]) << " " << int(texel[1]) << " " << int(texel[2]);
                }
        }
    }
};

TEST_F(CubeMap, NamedFacesLandOnTheirTargets) {
    host::Ref<host::Picture> chain = FaceChain(16);
    const GLuint name = Load(chain.get());
    ASSERT_NE(name, 0u);
    ExpectFaces(name, 16);
    EXPECT_TRUE(DriverErrors().empty());
}

TEST_F(CubeMap, APictureOfAnotherNameIsIgnored) {
    host::Ref<host::Picture> chain = FaceChain(8, 1);
    int32_t count = 0;
    // The host must still find all six faces among the seven pictures, so that a later failure
    // points at the driver and not at the chain.
    ASSERT_EQ(chain->Record()->Faces(&count), TPicture::kAllCubeFaces);
    const GLuint name = Load(chain.get());
    ASSERT_NE(name, 0u);
    ExpectFaces(name, 8);
}

TEST_F(CubeMap, FacesWithPaddedRowsKeepTheirPixels) {
    // Edge 2 (GLU would rescale an edge that is no power of two): 6-byte
    // rows padded to 8. Four colours show any shift of the rows.
    host::Ref<host::Picture> chain = FaceChain(2);
    // The twelve colour values are all different, so a single byte out of place changes at least
    // one comparison.
    const host::Colour8 corners[4] = {
        {1, 2, 3, 255}, {4, 5, 6, 255}, {7, 8, 9, 255}, {10, 11, 12, 255}};
    // All six faces get the same four pixels, which is why reading back one target is enough.
    for (host::Picture* face = chain.get(); face != nullptr; face = face->Next())
        for (int i = 0; i < 4; ++i)
            face->SetPixel(i % 2, i / 2, corners[i]);
    const GLuint name = Load(chain.get());
    const TexImage image = ReadTexture(name, GL_TEXTURE_CUBE_MAP_POSITIVE_X, GL_RGBA);
    ASSERT_EQ(image.width, 2);
    ASSERT_EQ(image.height, 2);
    // For i = 2 the pixel is (0, 1), bottom left in the picture, and the texel is (0, 0), because
    // GL counts rows from the bottom.
    for (int i = 0; i < 4; ++i) {
        // Pixel (x, y from the top) is texel (x, 1 - y).
        const uint8_t* texel = image.Texel(i % 2, 1 - i / 2, 4);
        EXPECT_EQ((std::array<int, 3>{texel[0], texel[1], texel[2]}),
                  (std::array<int, 3>{corners[i].r, corners[i].g, corners[i].b}))
            << "pixel " << i % 2 << ", " << i / 2;
    }
}

TEST_F(CubeMap, SphericalPictureBecomesFacesOf128) {
    // A plain picture of one colour: every face of the projection shows it.
    host::Ref<host::Picture> panorama =
        textest::Track(host::Picture::Filled(64, 32, 24, {30, 60, 90, 255}));
    // Counted after the panorama exists, so the panorama is in both counts and only pictures made
    // by the load and kept could raise the second one.
    const int picturesBefore = host::Picture::LiveCount();
    const GLuint name = Load(panorama.get());
    ASSERT_NE(name, 0u);
    for (const Face& face : kFaces) {
        const TexImage image = ReadTexture(name, face.target, GL_RGBA);
        EXPECT_EQ(image.width, 128);
        EXPECT_EQ(image.height, 128);
        // The middle texel of a 128-pixel face. The tolerance of 1 leaves room for rounding in the
        // projection.
        const uint8_t* texel = image.Texel(64, 64, 4);
        EXPECT_NEAR(texel[0], 30, 1);
        EXPECT_NEAR(texel[1], 60, 1);
        EXPECT_NEAR(texel[2], 90, 1);
    }
    EXPECT_EQ(host::Picture::LiveCount(), picturesBefore) << "the projected faces were kept";
}

TEST_F(CubeMap, AFinishedCubeMapIsBoundButLeavesTheUnitPlain) {
    host::Ref<host::Picture> chain = FaceChain(8);
    const GLuint name = Load(chain.get());
    // Bound on the active unit, but neither the map nor the reflection
    // coordinates are switched on: the reflection pass does that itself.
    EXPECT_EQ(q5test::GetInteger(GL_TEXTURE_BINDING_CUBE_MAP), GLint(name));
    EXPECT_FALSE(q5test::IsEnabled(GL_TEXTURE_CUBE_MAP));
    EXPECT_FALSE(q5test::IsEnabled(GL_TEXTURE_GEN_S));
    EXPECT_FALSE(q5test::IsEnabled(GL_TEXTURE_GEN_T));
    EXPECT_FALSE(q5test::IsEnabled(GL_TEXTURE_GEN_R));
    EXPECT_EQ(TexParameter(name, GL_TEXTURE_CUBE_MAP, GL_TEXTURE_WRAP_S), GL_CLAMP_TO_EDGE);
    EXPECT_EQ(TexParameter(name, GL_TEXTURE_CUBE_MAP, GL_TEXTURE_WRAP_T), GL_CLAMP_TO_EDGE);
    EXPECT_EQ(TexParameter(name, GL_TEXTURE_CUBE_MAP, GL_TEXTURE_WRAP_R), GL_REPEAT);
    EXPECT_EQ(TexParameter(name, GL_TEXTURE_CUBE_MAP, GL_TEXTURE_MIN_FILTER),
              GL_LINEAR_MIPMAP_LINEAR);
    EXPECT_EQ(TexParameter(name, GL_TEXTURE_CUBE_MAP, GL_TEXTURE_MAG_FILTER), GL_LINEAR);
    GLint level1 = 0;
    glGetTexLevelParameteriv(GL_TEXTURE_CUBE_MAP_POSITIVE_X, 1, GL_TEXTURE_WIDTH, &level1);
    EXPECT_EQ(level1, 4);
}

TEST_F(CubeMap, SmoothingOffGivesNearestEvenWithMipmaps) {
    // Changed before the load, which is when the filters are expected to be chosen.
    scene.Settings().textureSmoothing = 0;
    host::Ref<host::Picture> chain = FaceChain(8);
    const GLuint name = Load(chain.get());
    EXPECT_EQ(TexParameter(name, GL_TEXTURE_CUBE_MAP, GL_TEXTURE_MIN_FILTER), GL_NEAREST);
    EXPECT_EQ(TexParameter(name, GL_TEXTURE_CUBE_MAP, GL_TEXTURE_MAG_FILTER), GL_NEAREST);
    GLint level1 = 0;
    glGetTexLevelParameteriv(GL_TEXTURE_CUBE_MAP_POSITIVE_X, 1, GL_TEXTURE_WIDTH, &level1);
    EXPECT_EQ(level1, 4) << "the levels are built whatever the filter";
}

TEST_F(CubeMap, TwoLoadsShareAndTwoUnloadsDelete) {
    host::Ref<host::Picture> chain = FaceChain(8);
    const GLuint name = Load(chain.get());
    // The second load returns the same name and counts as a second use. The first unload leaves
    // one use and the texture alive; the second leaves none, so the texture is deleted and the
    // record's textureData becomes null.
    EXPECT_EQ(Load(chain.get()), name);
    EXPECT_TRUE(driver->LoadTexture(chain->Record(), false, kMapReflection, false));
    EXPECT_EQ(glIsTexture(name), GL_TRUE);
    EXPECT_TRUE(driver->LoadTexture(chain->Record(), false, kMapReflection, false));
    EXPECT_EQ(glIsTexture(name), GL_FALSE);
    EXPECT_EQ(chain->Record()->textureData, nullptr);
}

TEST_F(CubeMap, DirectLoadRebuildsTheCubeMapWithoutLeakingTheOldOne) {
    host::Ref<host::Picture> chain = FaceChain(8);
    const GLuint first = Load(chain.get());
    // The direct load replaces the texture but still counts as a use, so the two unloads at the
    // end are both needed.
    ASSERT_TRUE(driver->LoadTexture(chain->Record(), true, kMapReflection, true));
    const GLuint second = driver->GetTextureData(chain->Record(), kMapReflection);
    ASSERT_NE(second, 0u);
    ExpectFaces(second, 8);
    // GL may give the freed name to the new texture, so equal names are fine. Only when they
    // differ can the old name be checked for deletion.
    if (second != first) {
        EXPECT_EQ(glIsTexture(first), GL_FALSE) << "the old cube map leaked";
    }
    EXPECT_TRUE(driver->LoadTexture(chain->Record(), false, kMapReflection, false));
    EXPECT_TRUE(driver->LoadTexture(chain->Record(), false, kMapReflection, false));
    EXPECT_EQ(glIsTexture(second), GL_FALSE);
    EXPECT_EQ(chain->Record()->textureData, nullptr);
}

} // namespace
