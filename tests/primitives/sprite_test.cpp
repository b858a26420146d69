// Sprites: blending by the picture's flags with the blend state given back,
// no depth test, the picture upright, and what a sprite binds when its
// picture has no texture or follows a background picture.
#include "tests/primitives/primitive_fixture.h"

#include <algorithm>
#include <vector>

#include "host/material.h"
#include "host/picture.h"
#include "host/sprite.h"

namespace prim {
namespace {

// Paints single sprites and reads back both the pixels and the GL state the paint leaves. The
// Sprites fixture makes pictures, loads them through the driver and holds them until TearDown; a
// test loads its picture before painting, except where a missing texture or material is the
// subject. SpritesOverABackground adds a blue background picture whose texture is bound when the
// sprite is painted, so a sprite that fails to bind its own shows up as blue pixels or as changed
// filters on the background's texture.
constexpr Probe kCentre{"sprite centre", 16, 16};
constexpr uint32_t kAlpha = TPicture::kHasAlpha;
// Blending needs both flags: with kAlpha alone the blend test expects the picture's colour
// unmixed, even at alpha 128.
constexpr uint32_t kBlended = TPicture::kHasAlpha | TPicture::kAlphaIsTransparency;

class Sprites : public PrimitiveTest {
protected:
    // The background is detached first, then the loaded pictures are unloaded while the driver
    // still exists, and only then does the base class tear down.
    void TearDown() override {
        if (driver != nullptr) {
            driver->SetBkImage(nullptr);
            for (const host::Ref<host::Picture>& p : loaded_)
                driver->LoadTexture(p->Record(), false, 0, false);
        }
        loaded_.clear();
        PrimitiveTest::TearDown();
    }
    // A single colour in all four pixels makes the result independent of texture coordinates and
    // filtering, so tests using it check blending and binding alone.
    host::Ref<host::Picture> Uniform(host::Colour8 colour, uint32_t flags) {
        host::Ref<host::Picture> p = host::Picture::Filled(2, 2, 32, colour);
        p->SetFlags(flags);
        return p;
    }
    // The picture is recorded only once its load has succeeded, so TearDown unloads nothing that
    // failed to load. Callers wrap this in ASSERT_NO_FATAL_FAILURE, since the assertion here
    // returns from the helper only.
    void Load(host::Picture& picture) {
        ASSERT_TRUE(driver->LoadTexture(picture.Record(), true, 0, false));
        loaded_.push_back(host::Ref<host::Picture>::Share(&picture));
    }
    // A 16 x 16 pixel sprite around kCentre, corners from the top left on,
    // showing `picture` (or none).
    std::unique_ptr<host::Sprite> SpriteOf(host::Picture* picture) {
        // Kept in a member because the sprite is handed just a raw pointer, and the material has
        // to outlive this function. The next call lets go of it again.
        material_ = host::Material::Create();
        if (picture != nullptr)
            material_->SetMap(kMapDiffuse, picture);
        return std::make_unique<host::Sprite>(
            material_.get(),
            std::array<POINT3D, 4>{AtPixel(8, 24), AtPixel(24, 24), AtPixel(24, 8), AtPixel(8, 8)});
    }

    host::Ref<host::Material> material_;
    // Held until TearDown unloads them: a case's picture goes with its
    // material when the next case makes its own.
    std::vector<host::Ref<host::Picture>> loaded_;
};

TEST_F(Sprites, BlendByThePictureFlagsOverNearerFacesAndGiveTheBlendStateBack) {
    // With a at about 0.502, the green of 200 behind the sprite drops to about 99.6 in both
    // blended cases. Red stays 100 when premultiplied, and falls to about 50.2 when the source
    // alpha scales it.
    const double a = 128.0 / 255.0;
    const int under = 200; // the green face the sprite is drawn over
    struct Case {
        const char* what;
        uint32_t flags;
        Rgba expected;
    } cases[] = {
        {"premultiplied: (GL_ONE, GL_ONE_MINUS_SRC_ALPHA)",
         kBlended | TPicture::kPremultiplied,
         {100, q5test::ToByte(under / 255.0 * (1 - a)), 0, 0}},
        {"(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA)",
         kBlended,
         {q5test::ToByte(100 / 255.0 * a), q5test::ToByte(under / 255.0 * (1 - a)), 0, 0}},
        {"alpha not used as transparency", kAlpha, {100, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        host::Ref<host::Picture> picture = Uniform({100, 0, 0, 128}, c.flags);
        ASSERT_NO_FATAL_FAILURE(Load(*picture));
        std::unique_ptr<host::Sprite> sprite = SpriteOf(picture.get());
        StartFrame();
        // A face nearer to the eye than the sprite, writing depth.
        POINT3D near[4] = {AtPixel(4, 4), AtPixel(28, 4), AtPixel(28, 28), AtPixel(4, 28)};
        // The eye is on the positive z side, so this face lies in front of the sprite at z = 0.
        // Under an active depth test the sprite would be hidden, and the expected colours could
        // not appear.
        for (POINT3D& p : near)
            p.z = 1.0f;
        // 0xC8 in the green byte is 200, the same value as `under`, from which the expected
        // colours are computed; change the two together.
        driver->RenderFace(near, nullptr, 4, 0x0000C800ul, 0);
        // The source factor, depth function and matrix mode set here differ from GL's defaults, so
        // the checks below cannot pass on a paint that merely resets them. They are set after
        // RenderFace, directly before the paint under test.
        glBlendFunc(GL_DST_COLOR, GL_ZERO);
        glDepthFunc(GL_LEQUAL);
        glMatrixMode(GL_TEXTURE);
        // Leaves a texture matrix other than identity for the paint to meet. Unlike the matrix
        // mode, it is not expected back: the last check wants identity.
        glScalef(4.0f, 4.0f, 1.0f);

        EXPECT_EQ(driver->PaintSprite(sprite->Record()), 1);
        EXPECT_TRUE(Lit(kCentre, c.expected, 2));
        EXPECT_FALSE(q5test::IsEnabled(GL_BLEND));
        EXPECT_EQ(q5test::GetInteger(GL_BLEND_SRC), GL_DST_COLOR);
        EXPECT_EQ(q5test::GetInteger(GL_BLEND_DST), GL_ZERO);
        EXPECT_EQ(q5test::GetInteger(GL_DEPTH_FUNC), GL_LEQUAL);
        EXPECT_TRUE(q5test::IsEnabled(GL_DEPTH_TEST));
        EXPECT_FALSE(q5test::IsEnabled(GL_TEXTURE_2D));
        EXPECT_EQ(q5test::GetInteger(GL_TEXTURE_BINDING_2D), 0);
        EXPECT_EQ(q5test::GetInteger(GL_MATRIX_MODE), GL_TEXTURE);
        EXPECT_TRUE(frame::MatrixNear(frame::Identity(), q5test::GetMatrix(GL_TEXTURE_MATRIX)));
    }
}

TEST_F(Sprites, TheDepthTestStaysAsTheHostSetIt) {
    constexpr Probe kBeside{"beside the sprite", 40, 16};
    // A nearer green face, then a farther blue one over the same pixels.
    POINT3D nearer[4] = {AtPixel(32, 8), AtPixel(48, 8), AtPixel(48, 24), AtPixel(32, 24)};
    POINT3D farther[4];
    // In the orthographic view z does not move a point on the screen, so both faces cover the same
    // pixels, and only draw order and depth test decide which one shows.
    for (int i = 0; i < 4; ++i) {
        nearer[i].z = 1.0f;
        farther[i] = nearer[i];
        farther[i].z = -1.0f;
    }
    struct Case {
        const char* what;
        uint32_t depthTest; // SetParam(1001)
        Rgba shown;
    } cases[] = {
        // Without the test the face drawn last covers the nearer one.
        {"depth test off", 0, kBlue},
        {"depth test on", 1, kGreen},
    };
    host::Ref<host::Picture> picture = Uniform({100, 0, 0, 255}, kAlpha);
    ASSERT_NO_FATAL_FAILURE(Load(*picture));
    std::unique_ptr<host::Sprite> sprite = SpriteOf(picture.get());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        StartFrame();
        // Set after StartFrame, which sets the frame's state, and before the paint, which must
        // leave it alone.
        ASSERT_EQ(driver->SetParam(1001, c.depthTest, Q5_VALUE_UNSIGNED), 1);
        EXPECT_EQ(driver->PaintSprite(sprite->Record()), 1);
        EXPECT_EQ(driver->GetParam(1001, 0, Q5_VALUE_UNSIGNED), int32_t(c.depthTest));
        // The parameter read back above shows only what the driver answers; drawing the two faces
        // shows which depth test GL really applies after the sprite.
        driver->RenderFace(nearer, nullptr, 4, 0x0000FF00ul, 0);
        driver->RenderFace(farther, nullptr, 4, 0x00FF0000ul, 0);
        EXPECT_TRUE(Lit(kBeside, c.shown));
    }
}

TEST_F(Sprites, ThePictureShowsUpright) {
    // Top half red, bottom half green.
    std::vector<host::Colour8> pixels(64, {0, 255, 0, 255});
    // The first 32 of the 64 pixels are the four top rows. The sprite spans pixel rows 8 to 24,
    // counted from the bottom, so its halves meet at 16; the probes at 20 and 12 stay clear of any
    // filtering across that seam.
    std::fill(pixels.begin(), pixels.begin() + 32, host::Colour8{255, 0, 0, 255});
    host::Ref<host::Picture> picture = host::Picture::FromPixels(8, 8, 24, pixels);
    ASSERT_NO_FATAL_FAILURE(Load(*picture));
    std::unique_ptr<host::Sprite> sprite = SpriteOf(picture.get());
    EXPECT_EQ(driver->PaintSprite(sprite->Record()), 1);
    EXPECT_TRUE(Lit({"upper half", 16, 20}, kRed));
    EXPECT_TRUE(Lit({"lower half", 16, 12}, kGreen));
}

// Records the background texture's name and filters once a frame has been started, as the baseline
// for ExpectBackgroundFiltersKept. Texture parameters go to whatever texture is bound, so a sprite
// that set its filters without binding its own texture would alter the background's.
class SpritesOverABackground : public Sprites {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(Sprites::SetUp());
        background = host::Picture::Filled(4, 4, 24, {0, 0, 255, 255});
        driver->SetBkImage(background->Record());
        StartFrame(); // leaves the background's texture bound
        ASSERT_NE(background->Record()->textureData, nullptr);
        backgroundTexture = driver->GetTextureData(background->Record(), 0);
        ASSERT_EQ(q5test::GetInteger(GL_TEXTURE_BINDING_2D), GLint(backgroundTexture));
        glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, &minFilter);
        glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, &magFilter);
    }
    void ExpectBackgroundFiltersKept() {
        // Binds the texture itself, since the filters can only be read from the bound one, and
        // leaves none bound afterwards. A row that needs the background bound again has to call
        // StartFrame.
        glBindTexture(GL_TEXTURE_2D, backgroundTexture);
        GLint min = 0, mag = 0;
        glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, &min);
        glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, &mag);
        glBindTexture(GL_TEXTURE_2D, 0);
        EXPECT_EQ(min, minFilter);
        EXPECT_EQ(mag, magFilter);
    }

    host::Ref<host::Picture> background;
    GLuint backgroundTexture = 0;
    GLint minFilter = 0, magFilter = 0;
};

TEST_F(SpritesOverABackground, TransparentPartsShowWhatIsBehind) {
    host::Ref<host::Picture> picture = Uniform({255, 0, 0, 64}, kBlended);
    ASSERT_NO_FATAL_FAILURE(Load(*picture));
    std::unique_ptr<host::Sprite> sprite = SpriteOf(picture.get());
    // Makes sure that the background is what lies behind the sprite, as the mix expected below
    // starts from pure blue.
    ASSERT_TRUE(Lit(kCentre, kBlue));
    EXPECT_EQ(driver->PaintSprite(sprite->Record()), 1);
    // About 0.251, so a red of 64 over a blue of 191 is expected.
    const double a = 64.0 / 255.0;
    EXPECT_TRUE(Lit(kCentre, {q5test::ToByte(a), 0, q5test::ToByte(1 - a), 0}, 2));
    ExpectBackgroundFiltersKept();
}

TEST_F(SpritesOverABackground, APictureWithoutATextureBindsNone) {
    host::Ref<host::Picture> neverLoaded = Uniform({255, 0, 0, 255}, kAlpha);
    struct Case {
        const char* what;
        host::Picture* picture;
    } cases[] = {{"a picture never loaded", neverLoaded.get()},
                 {"a material without a picture", nullptr}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Binds the background's texture again for each row, so a paint that left the binding
        // alone would show blue at the centre instead of white.
        StartFrame();
        std::unique_ptr<host::Sprite> sprite = SpriteOf(c.picture);
        EXPECT_EQ(driver->PaintSprite(sprite->Record()), 1);
        // The quad's own white, not the background picture.
        EXPECT_TRUE(Lit(kCentre, kWhite));
        EXPECT_TRUE(Lit({"beside the sprite", 40, 16}, kBlue));
        ExpectBackgroundFiltersKept();
    }
    // Painting must not load the picture on its own account; that stays with LoadTexture.
    EXPECT_EQ(neverLoaded->Record()->textureData, nullptr);
}

TEST_F(Sprites, WithoutAMaterialNothingIsDrawn) {
    host::Sprite sprite(nullptr, {AtPixel(8, 24), AtPixel(24, 24), AtPixel(24, 8), AtPixel(8, 8)});
    // Here 0 reports that nothing was painted, where the other sprite tests expect 1. The depth
    // test must still be on, so this way out may not leave the state half changed.
    EXPECT_EQ(driver->PaintSprite(sprite.Record()), 0);
    EXPECT_TRUE(Dark(kCentre));
    EXPECT_TRUE(q5test::IsEnabled(GL_DEPTH_TEST));
}

} // namespace
} // namespace prim
