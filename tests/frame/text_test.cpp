// Text through the host's glyph display lists, placed by the camera's
// screen-to-raster conversion.
#include "tests/frame/frame_fixture.h"

#include <GL/gl.h>
#include <array>

#include "host/glyph_lists.h"

namespace frame {
namespace {

// Draws short strings with RenderText and checks both where GL's raster position ends up and which
// pixels were lit. Setup builds the glyph lists in the driver's context, reads the cell size from
// the host and clears the view to black, so that a non-black pixel can be taken for part of a
// glyph. Window positions count y from the top while GL counts from the bottom, so the checks
// convert between the two.
std::array<float, 4> RasterPosition() {
    std::array<float, 4> p{};
    glGetFloatv(GL_CURRENT_RASTER_POSITION, p.data());
    return p;
}

class Text : public FrameTest {
protected:
    void SetUp() override {
        // The base setup has to succeed first, since it provides the context in which the lists
        // are built; after a fatal failure there the rest is skipped.
        ASSERT_NO_FATAL_FAILURE(FrameTest::SetUp());
        // The lists live in the driver's context, current inside the frame.
        ASSERT_TRUE(host::BuildGlyphLists());
        ASSERT_EQ(q5test::DrainGlErrors(), 0) << "building the glyph lists left GL errors";
        advance = host::GlyphAdvance();
        ascent = host::GlyphAscent();
        // A zero advance would let the position checks pass without any movement.
        ASSERT_GT(advance, 0);
        // Both background colours must be black, or the background itself would count as lit.
        scene->Settings2().secondBackground = 0;
        driver->Clear(0);
    }

    // Lit pixels inside and outside a window rectangle (y from the top).
    std::pair<int, int> LitInsideOutside(int x0, int x1, int y0, int y1) {
        std::vector<uint8_t> rgb(std::size_t(width) * std::size_t(height) * 3);
        // The buffer has no room for row padding. With GL's default alignment of 4, a row whose
        // width x 3 is not a multiple of 4 would be padded and the read would run past the end.
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadPixels(0, 0, width, height, GL_RGB, GL_UNSIGNED_BYTE, rgb.data());
        int inside = 0, outside = 0;
        for (int gy = 0; gy < height; ++gy)
            for (int x = 0; x < width; ++x) {
                const uint8_t* p =
                    &rgb[(std::size_t(gy) * std::size_t(width) + std::size_t(x)) * 3];
                if (p[0] == 0 && p[1] == 0 && p[2] == 0)
                    continue;
                // Row 0 of the read is the bottom of the window: with a height of 48, gy = 0
                // becomes y = 47.
                const int y = height - 1 - gy;
                (x >= x0 && x <= x1 && y >= y0 && y <= y1 ? inside : outside) += 1;
            }
        return {inside, outside};
    }

    // Cell width in pixels, and below it the glyph height above the baseline; both are filled in
    // by SetUp.
    int advance = 0;
    int ascent = 0;
};

TEST_F(Text, AnEmptyStringSetsTheRasterPositionAndDrawsNothing) {
    tagRECT rect{10, 20, 0, 0};
    driver->RenderText(rect, L"", 0x00FFFFFF);
    const auto p = RasterPosition();
    // (left + 1.5, top + 10.5) in window pixels, y from the top.
    EXPECT_NEAR(p[0], 11.5f, 0.01f);
    // The offset of 10.5 below top = 20 gives 30.5 from the top, which GL sees as height - 30.5.
    EXPECT_NEAR(p[1], float(height) - 30.5f, 0.01f);
    // The rectangle covers the whole window, so the first count holds each lit pixel.
    EXPECT_EQ(LitInsideOutside(0, width, 0, height).first, 0);
    // The list base is set even when there is no glyph to call.
    EXPECT_EQ(q5test::GetInteger(GL_LIST_BASE), 968);
}

TEST_F(Text, GlyphsAppearAtTheConvertedPositionInTheTextColour) {
    tagRECT rect{10, 20, 0, 0};
    driver->RenderText(rect, L"HH", 0x00336699);
    GLfloat colour[4];
    glGetFloatv(GL_CURRENT_COLOR, colour);
    // The colour has red in its lowest byte: 0x00336699 gives red 0x99, green 0x66 and blue 0x33.
    EXPECT_NEAR(colour[0], 0x99 / 255.0, 1e-6);
    EXPECT_NEAR(colour[1], 0x66 / 255.0, 1e-6);
    EXPECT_NEAR(colour[2], 0x33 / 255.0, 1e-6);
    // Each glyph advances the raster position by one cell.
    EXPECT_NEAR(RasterPosition()[0], 11.5f + 2.0f * float(advance), 0.01f);
    // The glyphs stand on the baseline at y = 30 from the top.
    const auto [inside, outside] = LitInsideOutside(11, 11 + 2 * advance, 30 - ascent, 32);
    EXPECT_GT(inside, 10) << "no glyph pixels where the text was placed";
    EXPECT_EQ(outside, 0) << "glyph pixels outside the text's cells";
    // Finds the first lit pixel of the first cell, going down from the ascent line. If none is lit
    // it returns black, which fails the comparisons below.
    const q5test::Rgba lit = [&] {
        for (int y = 30 - ascent; y <= 30; ++y)
            for (int x = 11; x < 11 + advance; ++x) {
                const q5test::Rgba c = q5test::ReadPixel(x, height - 1 - y);
                if (c.r || c.g || c.b)
                    return c;
            }
        return q5test::Rgba{0, 0, 0, 0};
    }();
    EXPECT_EQ(lit.r, 0x99);
    EXPECT_EQ(lit.g, 0x66);
    EXPECT_EQ(lit.b, 0x33);
}

TEST_F(Text, TheSpaceAdvancesOneCellAndDrawsNothing) {
    tagRECT rect{10, 20, 0, 0};
    driver->RenderText(rect, L"  ", 0x00FFFFFF);
    // The raster position must move two cells although no pixel is drawn, so a space needs a list
    // that advances.
    EXPECT_NEAR(RasterPosition()[0], 11.5f + 2.0f * float(advance), 0.01f);
    EXPECT_EQ(LitInsideOutside(0, width, 0, height).first, 0);
    EXPECT_TRUE(DriverErrors().empty());
}

} // namespace
} // namespace frame
