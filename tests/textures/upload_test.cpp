// Host pictures as 2-D textures through the host's path: legal sizes, the
// no-copy and copy paths, filters and mipmaps, channel and row order,
// direct loads, re-uploads and the texture names left behind.
#include "tests/textures/texture_fixture.h"

namespace {

using textest::PatternPicture;
using textest::ReadTexture;
using textest::TexImage;
using textest::TexParameter;

// Base of the upload tests: short ways to ask for a picture's texture name and a mipmap's width.
// The driver's context must be current for LevelWidth, as it calls GL directly.
class Upload : public textest::PluginTest {
protected:
    GLuint Name(host::Picture* picture, int kind = kMapDiffuse) {
        return driver->GetTextureData(picture->Record(), kind);
    }
    // GL reports width 0 for a level that was never specified, which is how the tests tell that no
    // mipmaps exist. The texture stays bound afterwards.
    int LevelWidth(GLuint name, int level) {
        glBindTexture(GL_TEXTURE_2D, name);
        GLint width = 0;
        glGetTexLevelParameteriv(GL_TEXTURE_2D, level, GL_TEXTURE_WIDTH, &width);
        return width;
    }
};

// Each texel (s, t) of an RGBA read-back against the picture's pixel: GL's
// row t is the picture's memory row t, its row height - 1 - t from the top.
::testing::AssertionResult TexelsMatchPicture(const TexImage& image, host::Picture& picture,
                                              bool withAlpha) {
    // Sizes are compared first: the loops below index both images with the same s and t, and a
    // scaled texture would otherwise be compared with the wrong pixels or read past the picture.
    if (image.width != picture.Width() || image.height != picture.Height())
        return ::testing::AssertionFailure()
               << "texture " << image.width << " x " << image.height << ", picture "
               << picture.Width() << " x " << picture.Height();
    for (int t = 0; t < image.height; ++t)
        for (int s = 0; s < image.width; ++s) {
            const host::Colour8 p = picture.Pixel(s, picture.Height() - 1 - t);
            const uint8_t* texel = image.Texel(s, t, 4);
            // A texture stored without alpha reads back as 255 in GL_RGBA, so that is expected
            // when the picture's fourth byte should have been dropped.
            const int alpha = withAlpha ? p.a : 255;
            if (texel[0] != p.r || texel[1] != p.g || texel[2] != p.b || texel[3] != alpha)
                return ::testing::AssertionFailure()
                       << "texel (" << s << ", " << t << "): rgba " << int(texel[0]) << " "
                       << int(texel[1]) << " " << int(texel[2]) << " " << int(texel[3])
                       << ", picture pixel (" << s << ", " << picture.Height() - 1 - t
                       << " from the top) " << int(p.r) << " " << int(p.g) << " " << int(p.b) << " "
                       << alpha;
        }
    return ::testing::AssertionSuccess();
}

// One picture size and the texture expected from it. 300 x 40 becomes 512 x 64, each side rounded
// up alone; 5 x 3 would give 8 x 4 but a side is at least 8; 1025 x 512 would give 2048 x 512 but
// a limit of 256 cuts both sides to 256.
struct SizeCase {
    const char* name;
    int width, height;
    uint32_t limit; // the scene's largest texture
    int textureWidth, textureHeight;
};

// gtest finds this overload by the argument's type and prints the name in failure messages instead
// of the struct's raw bytes.
void PrintTo(const SizeCase& c, std::ostream* os) { *os << c.name; }

class UploadSize : public Upload, public ::testing::WithParamInterface<SizeCase> {};

// Checks one size from end to end: the texture GL holds and the record's texWidth and texHeight
// must both show the expected numbers. The limit is set before the load, since the size is chosen
// then.
TEST_P(UploadSize, PicturesGetTheSmallestLegalPowerOfTwo) {
    const SizeCase& c = GetParam();
    scene.Settings().maxTextureSize = c.limit;
    // Picture::Filled does not go through MakePicture, so the picture is tracked by hand;
    // otherwise a failed assertion further down would leave its texture loaded.
    host::Ref<host::Picture> picture =
        textest::Track(host::Picture::Filled(c.width, c.height, 24, {9, 99, 199, 255}));
    ASSERT_TRUE(driver->LoadTexture(picture->Record(), true, kMapDiffuse, false));
    const GLuint name = Name(picture.get());
    ASSERT_NE(name, 0u);
    const TexImage image = ReadTexture(name, GL_TEXTURE_2D, GL_RGBA);
    EXPECT_EQ(image.width, c.textureWidth);
    EXPECT_EQ(image.height, c.textureHeight);
    EXPECT_EQ(picture->Record()->texWidth, c.textureWidth);
    EXPECT_EQ(picture->Record()->texHeight, c.textureHeight);
    // A single colour survives any resampling: red, green, blue in place.
    const uint8_t* corner = image.Texel(image.width - 1, image.height - 1, 4);
    EXPECT_EQ(int(corner[0]), 9);
    EXPECT_EQ(int(corner[1]), 99);
    EXPECT_EQ(int(corner[2]), 199);
    EXPECT_TRUE(driver->LoadTexture(picture->Record(), false, kMapDiffuse, false));
}

INSTANTIATE_TEST_SUITE_P(Sizes, UploadSize,
                         ::testing::Values(SizeCase{"tiny_to_floor_8", 5, 3, 4096, 8, 8},
                                           SizeCase{"one_past_1024", 1025, 512, 4096, 2048, 512},
                                           SizeCase{"scene_limit_256", 1025, 512, 256, 256, 256},
                                           SizeCase{"each_side_alone", 300, 40, 4096, 512, 64}),
                         [](const ::testing::TestParamInfo<SizeCase>& info) {
                             // The name becomes part of the test's name, so it may hold only
                             // letters, digits and underscores and must differ between cases.
                             return std::string(info.param.name);
                         });

// 64 x 64 is already a power of two on both sides and the picture has 24 bits, so neither a
// resized copy nor a conversion is needed. The zero counts mean something only because the spy is
// installed before the load.
TEST_F(Upload, LegalTwentyFourBitPictureIsUploadedFromItsOwnBits) {
    host::Ref<host::Picture> picture = PatternPicture(64, 64, 24);
    textest::CopySpy spy;
    spy.Watch(picture.get());
    ASSERT_TRUE(driver->LoadTexture(picture->Record(), true, kMapDiffuse, false));
    EXPECT_EQ(spy.resizedCopies, 0);
    EXPECT_EQ(spy.conversions, 0);
    EXPECT_TRUE(TexelsMatchPicture(ReadTexture(Name(picture.get()), GL_TEXTURE_2D, GL_RGBA),
                                   *picture, false));
    // Smoothing is on in the scene: trilinear with mipmaps.
    const GLuint name = Name(picture.get());
    EXPECT_EQ(TexParameter(name, GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER), GL_LINEAR_MIPMAP_LINEAR);
    EXPECT_EQ(TexParameter(name, GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER), GL_LINEAR);
    EXPECT_EQ(LevelWidth(name, 1), 32);
}

TEST_F(Upload, ThirtyTwoBitPictureWithoutAlphaIsCopiedToTwentyFourBits) {
    host::Ref<host::Picture> picture = PatternPicture(16, 8, 32);
    textest::CopySpy spy;
    spy.Watch(picture.get());
    ASSERT_TRUE(driver->LoadTexture(picture->Record(), true, kMapDiffuse, false));
    // The spy puts its table on the resized copy too; the conversion is asked of that copy, not of
    // the watched picture, and would go uncounted otherwise.
    EXPECT_EQ(spy.resizedCopies, 1);
    EXPECT_EQ(spy.copyModes, std::vector<int>{TPicture::kTrueColour});
    EXPECT_EQ(spy.conversions, 1) << "the 32-bit copy was not converted";
    // The copy has the picture's size, so every texel is the picture's; the
    // fourth byte was no alpha and is gone.
    EXPECT_TRUE(TexelsMatchPicture(ReadTexture(Name(picture.get()), GL_TEXTURE_2D, GL_RGBA),
                                   *picture, false));
}

TEST_F(Upload, ThirtyTwoBitPictureWithAlphaKeepsItsAlpha) {
    host::Ref<host::Picture> picture = PatternPicture(8, 16, 32);
    // Without this flag the fourth byte counts as no alpha and the picture takes the 24-bit copy
    // path of the test above, so it must be set before the load.
    picture->SetFlags(TPicture::kHasAlpha);
    textest::CopySpy spy;
    spy.Watch(picture.get());
    ASSERT_TRUE(driver->LoadTexture(picture->Record(), true, kMapDiffuse, false));
    EXPECT_EQ(spy.resizedCopies, 0);
    EXPECT_TRUE(TexelsMatchPicture(ReadTexture(Name(picture.get()), GL_TEXTURE_2D, GL_RGBA),
                                   *picture, true));
}

TEST_F(Upload, ScaledCopyKeepsChannelAndRowOrder) {
    // 12 x 8 becomes 16 x 8: columns are resampled, rows are not. Each row
    // of the picture has one colour, so every texel row shows its own.
    auto rowColour = [](int, int y) {
        // For y from 0 to 7 red runs from 0 to 210 and blue from 200 down to 60, so nothing wraps.
        // Reversed rows would show: the bottom row, y = 7, must read 210, 77, 60 and the top one
        // 0, 77, 200.
        return host::Colour8{uint8_t(30 * y), 77, uint8_t(200 - 20 * y), 255};
    };
    host::Ref<host::Picture> picture = textest::MakePicture(12, 8, 24, rowColour);
    ASSERT_TRUE(driver->LoadTexture(picture->Record(), true, kMapDiffuse, false));
    const TexImage image = ReadTexture(Name(picture.get()), GL_TEXTURE_2D, GL_RGBA);
    ASSERT_EQ(image.width, 16);
    ASSERT_EQ(image.height, 8);
    for (int t = 0; t < 8; ++t) {
        const host::Colour8 expected = rowColour(0, 7 - t); // t = 0 is the bottom row
        // Both edges and a column in the middle, where resampling 12 columns to 16 could differ;
        // the tolerance of 1 allows for rounding.
        for (int s : {0, 7, 15}) {
            const uint8_t* texel = image.Texel(s, t, 4);
            EXPECT_NEAR(texel[0], expected.r, 1) << "texel (" << s << ", " << t << ")";
            EXPECT_NEAR(texel[1], expected.g, 1) << "texel (" << s << ", " << t << ")";
            EXPECT_NEAR(texel[2], expected.b, 1) << "texel (" << s << ", " << t << ")";
        }
    }
}

TEST_F(Upload, SmoothingOffGivesNearestFiltersAndNoMipmaps) {
    scene.Settings().textureSmoothing = 0;
    host::Ref<host::Picture> picture = PatternPicture(20, 20, 24);
    ASSERT_TRUE(driver->LoadTexture(picture->Record(), true, kMapDiffuse, false));
    const GLuint name = Name(picture.get());
    EXPECT_EQ(TexParameter(name, GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER), GL_NEAREST);
    EXPECT_EQ(TexParameter(name, GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER), GL_NEAREST);
    EXPECT_EQ(LevelWidth(name, 0), 32);
    EXPECT_EQ(LevelWidth(name, 1), 0) << "mipmaps were built";
}

// A direct load expected to keep the picture's size. The 256 x 256 case gets mipmaps, with level 1
// at 128; 640 x 480 and 10 x 6 are not powers of two and get nearest filters and a single level.
struct DirectCase {
    const char* name;
    int width, height;
    GLint minFilter, magFilter;
    int level1Width; // 0: no mipmaps
};

void PrintTo(const DirectCase& c, std::ostream* os) { *os << c.name; }

class DirectUpload : public Upload, public ::testing::WithParamInterface<DirectCase> {};

TEST_P(DirectUpload, UsesThePictureAsItIs) {
    const DirectCase& c = GetParam();
    // Direct uploads do not look at the smoothing switch.
    scene.Settings().textureSmoothing = 0;
    host::Ref<host::Picture> picture = PatternPicture(c.width, c.height, 24);
    // Taken before the load to compare afterwards. The picture itself, not a copy, is the source
    // here, so a reference left over would show as a higher count.
    const int refs = picture->RefCount();
    textest::CopySpy spy;
    spy.Watch(picture.get());
    ASSERT_TRUE(driver->LoadTexture(picture->Record(), true, kMapDiffuse, true));
    EXPECT_EQ(spy.resizedCopies, 0);
    const GLuint name = Name(picture.get());
    ASSERT_NE(name, 0u);
    EXPECT_EQ(TexParameter(name, GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER), c.minFilter);
    EXPECT_EQ(TexParameter(name, GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER), c.magFilter);
    EXPECT_EQ(LevelWidth(name, 1), c.level1Width);
    EXPECT_TRUE(TexelsMatchPicture(ReadTexture(name, GL_TEXTURE_2D, GL_RGBA), *picture, false));
    EXPECT_EQ(picture->Record()->texWidth, c.width);
    EXPECT_EQ(picture->Record()->texHeight, c.height);
    EXPECT_EQ(picture->RefCount(), refs) << "the direct load kept a reference";
    EXPECT_TRUE(driver->LoadTexture(picture->Record(), false, kMapDiffuse, true));
    EXPECT_EQ(picture->Record()->textureData, nullptr);
}

INSTANTIATE_TEST_SUITE_P(
    Pictures, DirectUpload,
    ::testing::Values(DirectCase{"vga", 640, 480, GL_NEAREST, GL_NEAREST, 0},
                      DirectCase{"square", 256, 256, GL_LINEAR_MIPMAP_LINEAR, GL_LINEAR, 128},
                      // 30-byte rows padded to 32
                      DirectCase{"padded_rows", 10, 6, GL_NEAREST, GL_NEAREST, 0}),
    [](const ::testing::TestParamInfo<DirectCase>& info) { return std::string(info.param.name); });

TEST_F(Upload, DirectThirtyTwoBitPictureWithoutAlphaKeepsItsColours) {
    // Four-byte pixels whose fourth byte is no alpha: uploaded as blue,
    // green, red and an ignored byte, not as three-byte pixels.
    host::Ref<host::Picture> picture = PatternPicture(6, 4, 32);
    // The size check in TexelsMatchPicture also shows that the load was direct, as 6 x 4 would
    // otherwise become 8 x 8.
    ASSERT_TRUE(driver->LoadTexture(picture->Record(), true, kMapDiffuse, true));
    EXPECT_TRUE(TexelsMatchPicture(ReadTexture(Name(picture.get()), GL_TEXTURE_2D, GL_RGBA),
                                   *picture, false));
}

TEST_F(Upload, OpacityMapIsAnAlphaTextureOfTheGreyCopy) {
    host::Ref<host::Picture> picture = PatternPicture(8, 8, 24);
    textest::CopySpy spy;
    spy.Watch(picture.get());
    ASSERT_TRUE(driver->LoadTexture(picture->Record(), true, kMapOpacity, false));
    // Comparing the whole list checks two things: exactly one resized copy was made, and its mode
    // was grey.
    EXPECT_EQ(spy.copyModes, std::vector<int>{TPicture::kGrey});
    const GLuint name = Name(picture.get(), kMapOpacity);
    ASSERT_NE(name, 0u);
    EXPECT_NE(name, Name(picture.get(), kMapDiffuse));
    glBindTexture(GL_TEXTURE_2D, name);
    GLint internal = 0;
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_INTERNAL_FORMAT, &internal);
    EXPECT_EQ(internal, GL_ALPHA8);
    // Each texel's alpha is the grey of the picture's pixel.
    const TexImage image = ReadTexture(name, GL_TEXTURE_2D, GL_ALPHA);
    ASSERT_EQ(image.width, 8);
    // The rows are flipped as in TexelsMatchPicture: t = 0 is checked against y = 7. GL_ALPHA
    // reads one byte per texel, hence the size 1.
    for (int t = 0; t < 8; ++t)
        for (int s = 0; s < 8; ++s)
            EXPECT_EQ(int(image.Texel(s, t, 1)[0]),
                      int(host::Luminance(textest::Pattern(s, 7 - t))))
                << "texel (" << s << ", " << t << ")";
    EXPECT_TRUE(driver->LoadTexture(picture->Record(), false, kMapOpacity, false));
    EXPECT_EQ(glIsTexture(name), GL_FALSE);
}

// Loads are counted per slot and in total, and the texture lives until the count returns to zero.
// The record goes with it, so textureData is null again after the second unload.
TEST_F(Upload, TwoLoadsUploadOnceAndTwoUnloadsDeleteTheTexture) {
    host::Ref<host::Picture> picture = PatternPicture(8, 8, 24);
    TPicture* record = picture->Record();
    ASSERT_TRUE(driver->LoadTexture(record, true, kMapDiffuse, false));
    const GLuint name = Name(picture.get());
    // Change the pixels: a second upload would show them.
    picture->Fill({1, 2, 3, 255});
    ASSERT_TRUE(driver->LoadTexture(record, true, kMapDiffuse, false));
    EXPECT_EQ(Name(picture.get()), name);
    ASSERT_NE(record->textureData, nullptr);
    EXPECT_EQ(record->textureData->texture[kSlotColour].refs, 2);
    EXPECT_EQ(record->textureData->totalRefs, 2);
    const TexImage image = ReadTexture(name, GL_TEXTURE_2D, GL_RGBA);
    // Texel (0, 0) is pixel (0, 7), whose pattern red is 10; the fill would have made it 1.
    EXPECT_NE(int(image.Texel(0, 0, 4)[0]), 1) << "the second load uploaded again";

    EXPECT_TRUE(driver->LoadTexture(record, false, kMapDiffuse, false));
    EXPECT_EQ(glIsTexture(name), GL_TRUE);
    EXPECT_NE(record->textureData, nullptr);
    EXPECT_TRUE(driver->LoadTexture(record, false, kMapDiffuse, false));
    EXPECT_EQ(glIsTexture(name), GL_FALSE);
    EXPECT_EQ(record->textureData, nullptr);
    EXPECT_FALSE(driver->LoadTexture(record, false, kMapDiffuse, false));
    EXPECT_TRUE(DriverErrors().empty());
    EXPECT_TRUE(HostMessages().empty());
}

TEST_F(Upload, ColourKindsShareSlotZeroAndUndrawnKindsDoNothing) {
    host::Ref<host::Picture> picture = PatternPicture(8, 8, 24);
    TPicture* record = picture->Record();
    // Kind 4 is accepted with true although nothing is loaded, so the return value alone does not
    // show that a texture exists.
    EXPECT_TRUE(driver->LoadTexture(record, true, 4, false));
    EXPECT_EQ(record->textureData, nullptr) << "kind 4 made a record";
    ASSERT_TRUE(driver->LoadTexture(record, true, kMapDiffuse, false));
    ASSERT_TRUE(driver->LoadTexture(record, true, kMapSpecular, false));
    const GLuint name = Name(picture.get(), kMapDiffuse);
    EXPECT_NE(name, 0u);
    for (int kind : {kMapSpecular, kMapAmbient, kMapEmission, kMapOcclusion})
        EXPECT_EQ(Name(picture.get(), kind), name) << "kind " << kind;
    EXPECT_EQ(record->textureData->texture[kSlotColour].refs, 2);
    EXPECT_TRUE(driver->LoadTexture(record, false, kMapSpecular, false));
    EXPECT_TRUE(driver->LoadTexture(record, false, kMapDiffuse, false));
    EXPECT_EQ(glIsTexture(name), GL_FALSE);
    EXPECT_EQ(record->textureData, nullptr);
}

// A zero answer covers several cases: no picture, no record, a slot not loaded, and kinds without
// a name to give, here 4 and 11. The bump load succeeds, yet its query gives 0, so a caller cannot
// use GetTextureData to see whether that map is loaded.
TEST_F(Upload, GetTextureDataAnswers) {
    host::Ref<host::Picture> picture = PatternPicture(8, 8, 24);
    TPicture* record = picture->Record();
    EXPECT_EQ(driver->GetTextureData(nullptr, kMapDiffuse), 0u);
    EXPECT_EQ(driver->GetTextureData(record, kMapDiffuse), 0u) << "no record yet";
    ASSERT_TRUE(driver->LoadTexture(record, true, kMapDiffuse, false));
    ASSERT_TRUE(driver->LoadTexture(record, true, kMapBump, false));
    EXPECT_NE(driver->GetTextureData(record, kMapDiffuse), 0u);
    // Normal maps belong to materials.
    EXPECT_EQ(driver->GetTextureData(record, kMapBump), 0u);
    EXPECT_EQ(driver->GetTextureData(record, kMapOpacity), 0u) << "never loaded";
    EXPECT_EQ(driver->GetTextureData(record, 11), 0u);
    EXPECT_EQ(driver->GetTextureData(record, 4), 0u);
    driver->LoadTexture(record, false, kMapBump, false);
    driver->LoadTexture(record, false, kMapDiffuse, false);
}

TEST_F(Upload, UpdateSubTextureOfAnAlwaysDirectPictureReusesItsName) {
    host::Ref<host::Picture> picture = PatternPicture(12, 10, 24);
    // Set before the first load, so that load and the later update both take the direct path.
    // Compare the last test, where the flag comes after a plain load and the update then adds a
    // reference.
    picture->SetFlags(TPicture::kAlwaysDirect);
    TPicture* record = picture->Record();
    const int refs = picture->RefCount();
    // Loaded without asking for it, the picture still goes direct.
    ASSERT_TRUE(driver->LoadTexture(record, true, kMapDiffuse, false));
    const GLuint name = Name(picture.get());
    ASSERT_NE(name, 0u);
    EXPECT_EQ(TexParameter(name, GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER), GL_NEAREST);

    picture->Fill({40, 50, 60, 255});
    // Pixel (11, 0) lies outside the 1 x 1 rectangle given below, so it reaches the texture only
    // if the whole picture is sent.
    picture->SetPixel(11, 0, {1, 2, 3, 255});
    // Any rectangle: the whole picture goes up again.
    ASSERT_TRUE(driver->UpdateSubTexture(record, kMapDiffuse, 0, 0, 1, 1, false));
    EXPECT_EQ(Name(picture.get()), name);
    EXPECT_EQ(record->textureData->texture[kSlotColour].refs, 1);
    EXPECT_TRUE(TexelsMatchPicture(ReadTexture(name, GL_TEXTURE_2D, GL_RGBA), *picture, false));
    EXPECT_EQ(picture->RefCount(), refs);

    // One unload balances the one load.
    EXPECT_TRUE(driver->LoadTexture(record, false, kMapDiffuse, false));
    EXPECT_EQ(glIsTexture(name), GL_FALSE);
    EXPECT_EQ(record->textureData, nullptr);
}

TEST_F(Upload, UpdateSubTextureOfALoadedMapUploadsItAgainWithoutANewReference) {
    host::Ref<host::Picture> picture = PatternPicture(8, 8, 24);
    TPicture* record = picture->Record();
    ASSERT_TRUE(driver->LoadTexture(record, true, kMapDiffuse, false));
    const GLuint name = Name(picture.get());
    ASSERT_NE(name, 0u);

    picture->Fill({70, 80, 90, 255});
    picture->SetPixel(7, 0, {1, 2, 3, 255});
    ASSERT_TRUE(driver->UpdateSubTexture(record, kMapDiffuse, 2, 2, 1, 1, false));
    EXPECT_EQ(Name(picture.get()), name);
    EXPECT_EQ(record->textureData->texture[kSlotColour].refs, 1);
    EXPECT_EQ(record->textureData->totalRefs, 1);
    EXPECT_TRUE(TexelsMatchPicture(ReadTexture(name, GL_TEXTURE_2D, GL_RGBA), *picture, false));

    // One unload balances the one load.
    EXPECT_TRUE(driver->LoadTexture(record, false, kMapDiffuse, false));
    EXPECT_EQ(glIsTexture(name), GL_FALSE);
    EXPECT_EQ(record->textureData, nullptr);

    // Before any load an update is a load.
    ASSERT_TRUE(driver->UpdateSubTexture(record, kMapDiffuse, 0, 0, 8, 8, false));
    ASSERT_NE(record->textureData, nullptr);
    EXPECT_EQ(record->textureData->texture[kSlotColour].refs, 1);
    EXPECT_TRUE(driver->LoadTexture(record, false, kMapDiffuse, false));
    EXPECT_EQ(record->textureData, nullptr);
}

// SetBkImage takes the place of load and unload here: the texture lives until the background is
// set to null. The comparison demands a 40 x 30 texture, so the picture must not be rounded to a
// power of two.
TEST_F(Upload, BackgroundPictureLoadsDirectlyAndGoesWithIt) {
    host::Ref<host::Picture> picture = PatternPicture(40, 30, 24);
    ASSERT_EQ(driver->SetBkImage(picture->Record()), 1);
    const GLuint name = Name(picture.get());
    ASSERT_NE(name, 0u);
    EXPECT_TRUE(TexelsMatchPicture(ReadTexture(name, GL_TEXTURE_2D, GL_RGBA), *picture, false));
    // A change shown again re-uploads into the same texture.
    picture->Fill({200, 100, 50, 255});
    // The whole 40 x 30 area is marked as changed after the fill, and setting the same picture
    // again then refreshes it under its old name.
    picture->SetChanged({0, 0, 40, 30});
    ASSERT_EQ(driver->SetBkImage(picture->Record()), 1);
    EXPECT_EQ(Name(picture.get()), name);
    EXPECT_TRUE(TexelsMatchPicture(ReadTexture(name, GL_TEXTURE_2D, GL_RGBA), *picture, false));
    ASSERT_EQ(driver->SetBkImage(nullptr), 1);
    EXPECT_EQ(glIsTexture(name), GL_FALSE);
    EXPECT_EQ(picture->Record()->textureData, nullptr);
}

TEST_F(Upload, PictureLoadedForAMapAndAsBackgroundKeepsOneTexture) {
    host::Ref<host::Picture> picture = PatternPicture(16, 16, 24);
    TPicture* record = picture->Record();
    ASSERT_TRUE(driver->LoadTexture(record, true, kMapDiffuse, false));
    const GLuint name = Name(picture.get());
    // The direct load goes into the texture the slot already has.
    ASSERT_TRUE(driver->LoadTexture(record, true, kMapDiffuse, true));
    EXPECT_EQ(Name(picture.get()), name);
    // Two loads now count on one slot, so the first unload, though it is the direct one, must
    // leave the texture alive for the other.
    EXPECT_TRUE(driver->LoadTexture(record, false, kMapDiffuse, true));
    EXPECT_EQ(glIsTexture(name), GL_TRUE);
    EXPECT_TRUE(driver->LoadTexture(record, false, kMapDiffuse, false));
    EXPECT_EQ(glIsTexture(name), GL_FALSE);
    EXPECT_EQ(record->textureData, nullptr);
}

TEST_F(Upload, DirectPictureLoadedForAnotherSlotCountsThatLoad) {
    host::Ref<host::Picture> picture = PatternPicture(16, 16, 24);
    TPicture* record = picture->Record();
    ASSERT_EQ(driver->SetBkImage(record), 1); // direct, slot 0
    // The same picture as an opacity map: a load of its own, with a name
    // and a reference, although the picture is its record's source.
    ASSERT_TRUE(driver->LoadTexture(record, true, kMapOpacity, false));
    const GLuint opacity = Name(picture.get(), kMapOpacity);
    EXPECT_NE(opacity, 0u);
    EXPECT_NE(opacity, Name(picture.get()));
    EXPECT_EQ(record->textureData->texture[kSlotOpacity].refs, 1);
    // One reference is for the background in the colour slot and one for the opacity map; each
    // slot has its own texture under a shared record.
    EXPECT_EQ(record->textureData->totalRefs, 2);
    // The background is still a direct picture: its update counts nothing.
    picture->SetChanged({0, 0, 16, 16});
    ASSERT_EQ(driver->SetBkImage(record), 1);
    EXPECT_EQ(record->textureData->texture[kSlotColour].refs, 1);
    EXPECT_EQ(record->textureData->totalRefs, 2);
    EXPECT_TRUE(driver->LoadTexture(record, false, kMapOpacity, false));
    EXPECT_EQ(glIsTexture(opacity), GL_FALSE);
    ASSERT_EQ(driver->SetBkImage(nullptr), 1);
    EXPECT_EQ(record->textureData, nullptr);
    EXPECT_TRUE(HostMessages().empty());
}

TEST_F(Upload, BalancedLoadsAndUnloadsLeaveNoTextureAlive) {
    const int picturesBefore = host::Picture::LiveCount();
    std::vector<host::Ref<host::Picture>> pictures = {
        PatternPicture(8, 8, 24), PatternPicture(5, 3, 32), PatternPicture(33, 17, 24),
        PatternPicture(16, 16, 8)};
    pictures[1]->SetFlags(TPicture::kHasAlpha);
    std::vector<int> refs;
    // Counted only after the vector is built, when the temporary references of its initialiser
    // list are gone.
    for (auto& p : pictures)
        refs.push_back(p->RefCount());
    struct Load {
        int picture, kind;
        bool direct;
    };
    // Some pictures are loaded twice for the same slot and some for several slots. The bump load
    // yields no name, so nine loads give eight entries in names, and shared slots appear twice.
    const std::vector<Load> loads = {
        {0, kMapDiffuse, false}, {0, kMapOpacity, false}, {0, kMapBump, false},
        {1, kMapDiffuse, false}, {1, kMapAmbient, false}, {2, kMapDiffuse, true},
        {2, kMapOpacity, false}, {3, kMapDiffuse, false}, {3, kMapEmission, false}};
    std::vector<GLuint> names;
    for (const Load& l : loads) {
        TPicture* record = pictures[std::size_t(l.picture)]->Record();
        ASSERT_TRUE(driver->LoadTexture(record, true, l.kind, l.direct));
        if (GLuint name = driver->GetTextureData(record, l.kind))
            names.push_back(name);
    }
    for (GLuint name : names)
        EXPECT_EQ(glIsTexture(name), GL_TRUE);
    // The unloads run backwards with the same kind and direct flag as their loads, so every
    // reference is given back the way it was taken.
    for (auto l = loads.rbegin(); l != loads.rend(); ++l)
        ASSERT_TRUE(driver->LoadTexture(pictures[std::size_t(l->picture)]->Record(), false, l->kind,
                                        l->direct));
    for (GLuint name : names)
        EXPECT_EQ(glIsTexture(name), GL_FALSE) << "texture " << name << " left alive";
    for (std::size_t i = 0; i < pictures.size(); ++i) {
        EXPECT_EQ(pictures[i]->Record()->textureData, nullptr);
        EXPECT_EQ(pictures[i]->RefCount(), refs[i]);
    }
    // The four pictures are still held by the vector, so exactly four more than before must be
    // alive; a fifth would be a leftover copy.
    EXPECT_EQ(host::Picture::LiveCount(), picturesBefore + int(pictures.size()))
        << "a copy was kept";
    EXPECT_TRUE(DriverErrors().empty());
    EXPECT_TRUE(HostMessages().empty());
}

// A second view in a window of its own.
class TwoViews : public Upload {
protected:
    // A failed assertion inside Upload::SetUp only returns from that function, so this wrapper is
    // needed to stop here too. The second driver is not attached yet: each test chooses whether it
    // shares with the first.
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(Upload::SetUp());
        otherWindow = std::make_unique<q5test::TestWindow>(32, 32);
        other = plugin.NewDriver();
        ASSERT_NE(other, nullptr);
    }
    // Also runs after a failed SetUp, hence the null check. The second driver goes first, while
    // the driver it may share with still exists.
    void TearDown() override {
        if (other != nullptr)
            other->Release();
        other = nullptr;
        Upload::TearDown();
    }
    GLXContext ContextOf(DRIVER3D* d) {
        return reinterpret_cast<GLXContext>(d->GetDriverData(1, 0));
    }

    std::unique_ptr<q5test::TestWindow> otherWindow;
    DRIVER3D* other = nullptr;
};

TEST_F(TwoViews, LoadWhileAnotherViewIsCurrentWorksInItsOwnContext) {
    // The null third argument means no sharing, so the two contexts have separate texture names.
    ASSERT_EQ(other->Attach(otherWindow->area(), scene.viewport->Record(), nullptr, 0), 1);
    // The other view is painting: its context is current.
    other->RenderPhase(RPHASE_BEGIN);
    ASSERT_EQ(glXGetCurrentContext(), ContextOf(other));
    host::Ref<host::Picture> picture = PatternPicture(8, 8, 24);
    ASSERT_TRUE(driver->LoadTexture(picture->Record(), true, kMapDiffuse, false));
    EXPECT_EQ(glXGetCurrentContext(), ContextOf(other)) << "the caller's context was not restored";
    const GLuint name = Name(picture.get());
    ASSERT_NE(name, 0u);
    // The name is valid only in the first driver's context. The other context has made no texture,
    // so false here shows the upload went elsewhere.
    EXPECT_EQ(glIsTexture(name), GL_FALSE) << "uploaded into the other view's context";
    driver->RenderPhase(RPHASE_BEGIN);
    EXPECT_EQ(glIsTexture(name), GL_TRUE);
    // Makes the other view current again so that the unload, like the load, has to switch contexts
    // and switch back.
    other->RenderPhase(RPHASE_BEGIN);
    EXPECT_TRUE(driver->LoadTexture(picture->Record(), false, kMapDiffuse, false));
    EXPECT_EQ(glXGetCurrentContext(), ContextOf(other));
    // The check needs the first driver's context: in the other one glIsTexture gave false even
    // while the texture lived.
    driver->RenderPhase(RPHASE_BEGIN);
    EXPECT_EQ(glIsTexture(name), GL_FALSE);
}

TEST_F(TwoViews, SharingDriverKeepsTheTextures) {
    // Passing the first driver makes the contexts share their objects, so a texture loaded through
    // the second driver is found through the first under the same name.
    ASSERT_EQ(other->Attach(otherWindow->area(), scene.viewport->Record(), driver, 0), 1);
    host::Ref<host::Picture> picture = PatternPicture(8, 8, 24);
    other->RenderPhase(RPHASE_BEGIN);
    ASSERT_TRUE(other->LoadTexture(picture->Record(), true, kMapDiffuse, false));
    const GLuint name = driver->GetTextureData(picture->Record(), kMapDiffuse);
    ASSERT_NE(name, 0u);
    EXPECT_EQ(other->GetTextureData(picture->Record(), kMapDiffuse), name)
        << "the sharing view made a texture of its own";
    // The contexts share their objects: the sharing view draws with it.
    EXPECT_EQ(glIsTexture(name), GL_TRUE) << "the sharing view's context does not see it";
    driver->RenderPhase(RPHASE_BEGIN);
    EXPECT_EQ(glIsTexture(name), GL_TRUE);
    // An update goes the same way; after a plain load it counts as a load.
    picture->SetFlags(TPicture::kAlwaysDirect);
    // The flag was set after a plain load, so this direct update takes a second reference instead
    // of replacing the first. The two unloads below balance it.
    EXPECT_TRUE(other->UpdateSubTexture(picture->Record(), kMapDiffuse, 0, 0, 8, 8, false));
    EXPECT_TRUE(other->LoadTexture(picture->Record(), false, kMapDiffuse, false));
    EXPECT_TRUE(other->LoadTexture(picture->Record(), false, kMapDiffuse, false));
    EXPECT_EQ(glIsTexture(name), GL_FALSE);
    EXPECT_EQ(picture->Record()->textureData, nullptr);
}

} // namespace
