/*
 * Draws small test pictures as the frame's background and reads pixels and texture parameters back
 * to check each layout value. A test builds a picture from a colour function, sets the layout and
 * second colour, hands the picture to the driver and then clears; the pixels are read after Clear,
 * so everything else has to be in place before it. The low part of the layout picks stretching,
 * tiling or centring, and the 0x80 bit picks nearest filtering. Expected positions count rows from
 * the top, and the fixture turns them into GL rows.
 */
#include "tests/frame/frame_fixture.h"

// The background picture in its layouts, loaded directly by SetBkImage.
#include <GL/gl.h>
#include <functional>

#include "host/picture.h"

namespace frame {
namespace {

using host::Colour8;
using q5test::PixelNearRgb;

constexpr Colour8 kRed{255, 0, 0, 255}, kGreen{0, 255, 0, 255}, kBlue{0, 0, 255, 255},
    kWhite{255, 255, 255, 255}, kYellow{255, 255, 0, 255};
// Combined with the layout number, so 2 | 0x80 is a centred picture with nearest filtering.
// Unblended texels let the pixel checks use a tolerance of 0.
constexpr int32_t kNearest = 0x80;

host::Ref<host::Picture> PictureOf(int w, int h, std::function<Colour8(int, int)> colourAt,
                                   int bits = 24) {
    std::vector<Colour8> pixels;
    // Rows are the outer loop, so pixel (x, y) lands at index y * w + x, top row first: in a
    // picture 4 wide, (1, 1) is entry 5.
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            pixels.push_back(colourAt(x, y));
    return host::Picture::FromPixels(w, h, bits, pixels);
}

// Quadrants: top-left red, top-right green, bottom-left blue, bottom-right
// white.
host::Ref<host::Picture> Quadrants(int w, int h) {
    // The halves are integer divisions: 4 x 2 splits at x = 2 and y = 1, and an odd size gives its
    // extra column or row to the right or bottom quadrants.
    return PictureOf(w, h, [w, h](int x, int y) {
        if (y < h / 2)
            return x < w / 2 ? kRed : kGreen;
        return x < w / 2 ? kBlue : kWhite;
    });
}

// Alpha becomes 0 whatever c holds, so expectations written with alpha 0 and with 255 mean the
// same.
q5test::Rgba Rgb(Colour8 c) { return {c.r, c.g, c.b, 0}; }

class BackgroundPicture : public FrameTest {
protected:
    // The picture is detached while the driver still exists, since the base TearDown releases it.
    // The driver is null when SetUp stopped early.
    void TearDown() override {
        if (driver != nullptr)
            driver->SetBkImage(nullptr);
        FrameTest::TearDown();
    }
    // Pixel (x, y) with y from the top.
    ::testing::AssertionResult At(int x, int yFromTop, Colour8 expected, int tolerance = 0) {
        // With a height of 48, row 0 from the top is GL row 47. It reads the member height, so it
        // also holds for the 40-row view.
        return PixelNearRgb(x, height - 1 - yFromTop, Rgb(expected), tolerance);
    }
    void Show(host::Picture& picture, int32_t layout, unsigned long colour = 0x00404040) {
        viewport->SetBackgroundLayout(layout);
        // The same colour as the clear, so the area around a picture is plain and not a gradient.
        scene->Settings2().secondBackground = uint32_t(colour);
        ASSERT_EQ(driver->SetBkImage(picture.Record()), 1);
        driver->Clear(colour);
    }
    GLint BackgroundTextureParameter(host::Picture& picture, GLenum name) {
        // glGetTexParameteriv reads whichever texture is bound, so the picture's own texture is
        // bound first; it stays bound on return.
        glBindTexture(GL_TEXTURE_2D, driver->GetTextureData(picture.Record(), 0));
        GLint value = 0;
        glGetTexParameteriv(GL_TEXTURE_2D, name, &value);
        return value;
    }
};

TEST_F(BackgroundPicture, StretchedUprightOverTheView) {
    // Over a 64 x 48 view each texel covers 32 x 24 pixels, so the four probes lie well inside
    // their quadrants.
    auto picture = Quadrants(4, 2);
    Show(*picture, 0 | kNearest);
    EXPECT_TRUE(At(8, 6, kRed));
    EXPECT_TRUE(At(width - 8, 6, kGreen));
    EXPECT_TRUE(At(8, height - 6, kBlue));
    EXPECT_TRUE(At(width - 8, height - 6, kWhite));
    EXPECT_EQ(BackgroundTextureParameter(*picture, GL_TEXTURE_WRAP_S), GL_CLAMP);
    EXPECT_EQ(BackgroundTextureParameter(*picture, GL_TEXTURE_MAG_FILTER), GL_NEAREST);
    // What the frame left for the scene.
    EXPECT_FALSE(q5test::IsEnabled(GL_TEXTURE_2D));
    EXPECT_TRUE(q5test::IsEnabled(GL_DEPTH_TEST));
    EXPECT_TRUE(DriverErrors().empty());
}

// The height is set in the constructor because SetUp already sizes the window, camera and driver
// from it. 40 is two and a half tiles of 16.
class TiledBackground : public BackgroundPicture {
protected:
    // A view height that is not a multiple of the tile's.
    TiledBackground() { height = 40; }
};

// Tiles counted from the bottom edge would fail here: row 4 from the top is GL row 35, 3 rows
// above a tile's bottom, and would show blue instead of red.
TEST_F(TiledBackground, TilesRepeatFromTheTopEdge) {
    auto picture = Quadrants(16, 16);
    Show(*picture, 1 | kNearest);
    for (int tileY : {0, 16, 32})
        for (int tileX : {0, 16, 32, 48}) {
            EXPECT_TRUE(At(tileX + 4, tileY + 4, kRed)) << "tile " << tileX << ", " << tileY;
            EXPECT_TRUE(At(tileX + 12, tileY + 4, kGreen));
            // The third tile row starts at 32, so its lower half would be probed at row 44,
            // outside the 40 rows.
            if (tileY + 12 < height) {
                EXPECT_TRUE(At(tileX + 4, tileY + 12, kBlue));
            }
        }
    EXPECT_EQ(BackgroundTextureParameter(*picture, GL_TEXTURE_WRAP_S), GL_REPEAT);
    EXPECT_EQ(BackgroundTextureParameter(*picture, GL_TEXTURE_WRAP_T), GL_REPEAT);
}

TEST_F(BackgroundPicture, CentredSmallerShowsTheGradientAround) {
    auto picture = host::Picture::Filled(20, 10, 24, kYellow);
    viewport->SetBackgroundLayout(2 | kNearest);
    scene->Settings2().secondBackground = 0x000000FF; // red at the bottom
    driver->SetBkImage(picture->Record());
    driver->Clear(0x00FF0000); // blue at the top
    // dx = (64 - 20) / 2 = 22, dy = (48 - 10) / 2 = 19.
    EXPECT_TRUE(At(32, 24, kYellow));
    EXPECT_TRUE(At(22, 19, kYellow));
    // The picture's last pixel: 22 + 20 - 1 = 41 and 19 + 10 - 1 = 28. The next probe, x = 21, is
    // the first column outside it.
    EXPECT_TRUE(At(41, 28, kYellow));
    EXPECT_TRUE(At(21, 24, {0x80, 0, 0x7F, 0}, 3)) << "left of the picture: mid-gradient";
    EXPECT_TRUE(At(32, 0, {3, 0, 252, 0}, 3)) << "above the picture: the top colour";
    EXPECT_TRUE(At(32, height - 1, {252, 0, 3, 0}, 3)) << "below: the bottom colour";
}

TEST_F(BackgroundPicture, CentredLargerIsCutAtTheViewsEdges) {
    // Each pixel encodes its own position, and 2 * 127 = 254 still fits a byte. A shift by one
    // pixel changes a channel by 2, which the zero tolerance catches: view pixel (63, 47) must
    // show picture pixel (95, 71), colour (190, 142, 0).
    auto picture = PictureOf(128, 96, [](int x, int y) {
        return Colour8{uint8_t(2 * x), uint8_t(2 * y), 0, 255};
    });
    Show(*picture, 2 | kNearest);
    // dx = (64 - 128) / 2 = -32, dy = -24: view pixel (x, y) shows picture
    // pixel (x + 32, y + 24).
    for (auto [x, y] : {std::pair{0, 0}, {63, 0}, {0, 47}, {63, 47}, {20, 30}})
        EXPECT_TRUE(At(x, y, {uint8_t(2 * (x + 32)), uint8_t(2 * (y + 24)), 0, 255}))
            << "view pixel " << x << ", " << y;
}

TEST_F(BackgroundPicture, OtherLayoutsClearButDrawNoPicture) {
    auto picture = Quadrants(8, 8);
    viewport->SetBackgroundLayout(5);
    // Were it used, row 45 would be about 95 percent of the way to red, far from 0x56.
    scene->Settings2().secondBackground = 0x000000FF; // ignored: a plain clear
    driver->SetBkImage(picture->Record());
    driver->Clear(0x00123456);
    for (auto [x, y] : {std::pair{2, 2}, {60, 2}, {2, 45}, {32, 24}})
        EXPECT_TRUE(At(x, y, {0x56, 0x34, 0x12, 0})) << x << ", " << y;
}

TEST_F(BackgroundPicture, NegativeViewportLayoutTakesTheScenesLayout) {
    auto picture = host::Picture::Filled(20, 10, 24, kYellow);
    scene->Settings().backgroundLayout = 2 | kNearest; // centred
    // Black around yellow tells the layouts apart: a stretched or tiled picture would make (5, 5)
    // yellow.
    Show(*picture, -1, 0x00000000);
    EXPECT_TRUE(At(32, 24, kYellow));
    EXPECT_TRUE(At(5, 5, {0, 0, 0, 0})) << "a centred picture leaves the border";
}

TEST_F(BackgroundPicture, FilteringFollowsTheLayoutsNearestBit) {
    auto square = Quadrants(64, 64);
    Show(*square, 0); // without the bit: the direct load's own filters
    EXPECT_EQ(BackgroundTextureParameter(*square, GL_TEXTURE_MIN_FILTER), GL_LINEAR_MIPMAP_LINEAR);
    EXPECT_EQ(BackgroundTextureParameter(*square, GL_TEXTURE_MAG_FILTER), GL_LINEAR);
    driver->SetBkImage(nullptr);
    // A fresh picture, so the filters read below are not those set on the first one's texture.
    auto other = Quadrants(64, 64);
    Show(*other, 0 | kNearest);
    EXPECT_EQ(BackgroundTextureParameter(*other, GL_TEXTURE_MIN_FILTER), GL_NEAREST);
    EXPECT_EQ(BackgroundTextureParameter(*other, GL_TEXTURE_MAG_FILTER), GL_NEAREST);
}

TEST_F(BackgroundPicture, DecalShowsWhiteWhereThePictureIsTransparent) {
    // The transparent column is red as well, so white on the left can't come from the texel's
    // colour. GL's decal mode mixes fragment and texel by the texel's alpha: 0 leaves the white
    // fragment, 1 gives the red.
    auto picture = PictureOf(
        2, 2,
        [](int x, int) {
            return x == 0 ? Colour8{255, 0, 0, 0} : Colour8{255, 0, 0, 255};
        },
        32);
    picture->SetFlags(picture->Flags() | TPicture::kHasAlpha);
    Show(*picture, 0 | kNearest);
    EXPECT_TRUE(At(8, 24, kWhite)) << "alpha 0: the white colour";
    EXPECT_TRUE(At(width - 8, 24, kRed)) << "alpha 1: the picture";
}

} // namespace
} // namespace frame
