// Single faces and line segments handed over as point lists.
#include "tests/primitives/primitive_fixture.h"

#include <optional>

namespace prim {
namespace {

constexpr Probe kCentre{"face centre", 16, 16};
// The same value as each byte of the 0x404040 background, 0x40 being 64; Over gives wrong
// expectations if one changes without the other.
constexpr int kGrey = 64;

// A channel of `source` (0..1) blended over the grey background with alpha a.
int Over(double source, double a) { return q5test::ToByte(source * a + kGrey / 255.0 * (1.0 - a)); }

class Immediate : public PrimitiveTest {
protected:
    void SetUp() override {
        // An ASSERT leaves just the function it stands in, so this wrapper is what stops the
        // set-up here when the base part has failed.
        ASSERT_NO_FATAL_FAILURE(PrimitiveTest::SetUp());
        StartFrame(0x404040);
    }
};

TEST_F(Immediate, FacesOpaqueAndTransparentWithAndWithoutVertexColours) {
    // The top byte counts transparency, so alpha is (255 - 128) / 255. A full channel over the
    // grey then comes to about 127 + 64 * 128 / 255 = 159, an empty one to about 32.
    const double half = 127.0 / 255.0; // transparency byte 0x80
    struct Case {
        const char* what;
        unsigned long colour;
        std::optional<POINT3D> vertexColour;
        bool blendBefore;
        Rgba expected;
        bool blendAfter;
    } cases[] = {
        {"opaque, blending left on", 0x000080FF, {}, true, {255, 128, 0, 0}, true},
        {"opaque, blending left off", 0x000080FF, {}, false, {255, 128, 0, 0}, false},
        {"transparency 0x80",
         0x80FF0000,
         {},
         false,
         {Over(0, half), Over(0, half), Over(1, half), 0},
         false},
        // 0xFF would be invisible; it is drawn half transparent.
        {"transparency 0xFF",
         0xFF0000FF,
         {},
         true,
         {Over(1, 0.5), Over(0, 0.5), Over(0, 0.5), 0},
         false},
        // Bytes truncated: 127.5 and 63.75 give 127 and 63.
        {"opaque vertex colours",
         0x00000000,
         POINT3D{0.5f, 0.25f, 1.0f},
         false,
         {127, 63, 255, 0},
         false},
        {"opaque vertex colours out of range",
         0x00FFFFFF,
         POINT3D{1.004f, -0.25f, 0.5f},
         false,
         {255, 0, 127, 0},
         false},
        {"transparent vertex colours",
         0x80FFFFFF,
         POINT3D{0.5f, 0.25f, 1.0f},
         false,
         {Over(0.5, half), Over(0.25, half), Over(1.0, half), 0},
         false},
    };
    // The colour's low byte is red: 0x000080FF is expected as red 255, green 128. In the
    // out-of-range case 1.004 * 255 is 256.02, which must be held at 255 and not wrap to 0, while
    // -0.25 must give 0.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Clears the previous face away; a transparent one would otherwise be blended over it and
        // not over the grey.
        StartFrame(0x404040);
        // Blending that replaces, so an opaque face shows as it is.
        glBlendFunc(GL_ONE, GL_ZERO);
        // Opaque faces are expected to leave this switch as they found it, transparent ones to end
        // with blending off even where it was on.
        if (c.blendBefore)
            glEnable(GL_BLEND);
        else
            glDisable(GL_BLEND);
        POINT3D points[4] = {AtPixel(8, 8), AtPixel(24, 8), AtPixel(24, 24), AtPixel(8, 24)};
        POINT3D colours[4];
        for (POINT3D& v : colours)
            v = c.vertexColour.value_or(POINT3D{0, 0, 0});
        EXPECT_EQ(driver->RenderFace(points, c.vertexColour ? colours : nullptr, 4, c.colour, 0),
                  1);
        EXPECT_TRUE(Lit(kCentre, c.expected, 2));
        EXPECT_EQ(q5test::IsEnabled(GL_BLEND), c.blendAfter);
        EXPECT_FALSE(q5test::IsEnabled(GL_TEXTURE_2D));
    }
}

TEST_F(Immediate, LinesJoinPointsInPairsAndDropAnOddLastPoint) {
    // A connected strip would also run from point 1 to 2 through (16, 15) and from 3 to 4 through
    // (16, 25), which are the two dark probes.
    POINT3D points[5] = {AtPixel(8, 10), AtPixel(24, 10), AtPixel(8, 20), AtPixel(24, 20),
                         AtPixel(8, 30)};
    EXPECT_EQ(driver->RenderLine(points, 5, 0x0000FF00), 1);
    EXPECT_TRUE(Lit({"segment 0-1", 16, 10}, kGreen));
    EXPECT_TRUE(Lit({"segment 2-3", 16, 20}, kGreen));
    EXPECT_TRUE(Dark({"no segment 1-2", 16, 15}));
    EXPECT_TRUE(Dark({"no segment 3-4", 16, 25}));
}

} // namespace
} // namespace prim
