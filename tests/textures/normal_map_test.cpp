// Height fields to normal-map texels: the bytes of the formula for flat
// fields, steps and ramps, the wrapped last column and row, and the re-use
// of equal neighbours, which must not change a byte.
#include <cmath>
#include <cstdlib>
#include <gtest/gtest.h>
#include <random>
#include <vector>

#include "drvOpenGL/glTxt.h"
#include "reference/normal_map.h"

namespace {

// scale of amount 1 at the default steepness 50: (e^1.5 - 1) x 2.5.
const float kScale = (float(std::exp(1.5)) - 1.0f) * 2.5f;

struct Texel {
    int b, g, r, a;
};

std::vector<Texel> Convert(const std::vector<float>& heights, int width, int height, int wrapWidth,
                           int wrapHeight, float scale = kScale) {
    auto* bytes = static_cast<uint8_t*>(
        convertHeightFieldToNormalMap(heights.data(), width, height, wrapWidth, wrapHeight, scale));
    std::vector<Texel> texels;
    if (bytes == nullptr)
        return texels;
    for (int i = 0; i < width * height; ++i)
        texels.push_back({bytes[4 * i], bytes[4 * i + 1], bytes[4 * i + 2], bytes[4 * i + 3]});
    std::free(bytes);
    return texels;
}

void ExpectTexel(const Texel& seen, Texel expected, const char* what, int index) {
    EXPECT_TRUE(seen.b == expected.b && seen.g == expected.g && seen.r == expected.r &&
                seen.a == expected.a)
        << what << " texel " << index << ": expected (b " << expected.b << ", g " << expected.g
        << ", r " << expected.r << ", a " << expected.a << "), observed (b " << seen.b << ", g "
        << seen.g << ", r " << seen.r << ", a " << seen.a << ")";
}

TEST(NormalMap, ScaleOfTheDefaultSteepness) { EXPECT_NEAR(kScale, 8.7042, 1e-4); }

TEST(NormalMap, FlatFieldPointsStraightUp) {
    // nx' = ny' = 0, nz = 1: red 128, green 128, blue 128 + 127.
    const std::vector<Texel> texels = Convert(std::vector<float>(4 * 3, 77.0f), 4, 3, 4, 3);
    ASSERT_EQ(texels.size(), 12u);
    for (int i = 0; i < 12; ++i)
        ExpectTexel(texels[i], {255, 128, 128, 255}, "flat", i);
}

// Hand-worked texels, with s = 8.70422:
//   dx = -1: sx = -s, 1/len = 0.114136; blue 128 + round(14.495) = 142,
//            green 128 + round(126.170) = 254.
//   dx = -0.2 (a rise of 51): 1/len = 0.498102; blue 128 + 63, green 128 + 110.
//   dx = 0.8: 1/len = 0.142150; blue 128 + 18, green 128 - 126.
struct RowCase {
    const char* name;
    std::vector<float> row;
    std::vector<Texel> expected;
};

void PrintTo(const RowCase& c, std::ostream* os) { *os << c.name; }

class NormalMapRow : public ::testing::TestWithParam<RowCase> {};

TEST_P(NormalMapRow, GivesTheTexelsOfTheFormula) {
    const RowCase& c = GetParam();
    const int width = int(c.row.size());
    // Two equal rows: no slope along y.
    std::vector<float> field = c.row;
    field.insert(field.end(), c.row.begin(), c.row.end());
    const std::vector<Texel> texels = Convert(field, width, 2, width, 2);
    ASSERT_EQ(texels.size(), std::size_t(2 * width));
    for (int i = 0; i < 2 * width; ++i)
        ExpectTexel(texels[i], c.expected[i % width], c.name, i);
}

INSTANTIATE_TEST_SUITE_P(
    Rows, NormalMapRow,
    ::testing::Values(
        // the right neighbour 255 higher; the last column's neighbour is
        // column 0, 255 lower
        RowCase{"step", {0.0f, 255.0f}, {{142, 254, 128, 255}, {142, 2, 128, 255}}},
        // an even ramp (texels 0 to 3 re-use the first) wrapping down to 0
        RowCase{"ramp",
                {0.0f, 51.0f, 102.0f, 153.0f, 204.0f},
                {{191, 238, 128, 255},
                 {191, 238, 128, 255},
                 {191, 238, 128, 255},
                 {191, 238, 128, 255},
                 {146, 2, 128, 255}}}),
    [](const ::testing::TestParamInfo<RowCase>& info) { return std::string(info.param.name); });

TEST(NormalMap, LastRowTakesTheFirstRowAsItsUpperNeighbour) {
    // One column, rows 0 and 255: row 0 rises (dy = -1, red 128 - 126), the
    // last row's upper neighbour is row 0 (dy = +1, red 128 + 126).
    const std::vector<Texel> texels = Convert({0.0f, 255.0f}, 1, 2, 1, 2);
    ASSERT_EQ(texels.size(), 2u);
    ExpectTexel(texels[0], {142, 128, 2, 255}, "column", 0);
    ExpectTexel(texels[1], {142, 128, 254, 255}, "column", 1);
}

TEST(NormalMap, RowsLieWrapWidthApartAndWrapThere) {
    // Two texels of rows three floats long: the second texel's right
    // neighbour is the third float of its row, not the first.
    const std::vector<float> field = {0.0f, 0.0f, 255.0f, 0.0f, 0.0f, 255.0f};
    const std::vector<Texel> texels = Convert(field, 2, 2, 3, 2);
    ASSERT_EQ(texels.size(), 4u);
    for (int i : {0, 2})
        ExpectTexel(texels[i], {255, 128, 128, 255}, "wrap width", i);
    for (int i : {1, 3})
        ExpectTexel(texels[i], {142, 254, 128, 255}, "wrap width", i);
}

TEST(NormalMap, ReusingEqualNeighboursChangesNoByte) {
    // Random fields with flat patches and runs: every texel equals the one
    // computed on its own.
    std::mt19937 random(7);
    std::uniform_int_distribution<int> level(0, 3), any(0, 255);
    for (int pattern = 0; pattern < 3; ++pattern) {
        const int width = 37, height = 23;
        std::vector<float> field(std::size_t(width * height));
        for (float& h : field)
            h = float(pattern == 0 ? any(random) : pattern == 1 ? level(random) * 85 : 100);
        if (pattern == 2)
            for (int x = 0; x < width; ++x)
                field[std::size_t(5 * width + x)] = float(3 * x);
        auto* bytes = static_cast<uint8_t*>(
            convertHeightFieldToNormalMap(field.data(), width, height, width, height, 2.5f));
        ASSERT_NE(bytes, nullptr);
        const std::vector<uint8_t> plain = reference::NormalMap(field.data(), width, height, 2.5f);
        for (std::size_t i = 0; i < plain.size(); ++i)
            ASSERT_EQ(int(bytes[i]), int(plain[i]))
                << "pattern " << pattern << " texel " << i / 4 << " byte " << i % 4;
        std::free(bytes);
    }
}

TEST(NormalMap, NoBufferForAnEmptyOrUnwrappableField) {
    const float h[1] = {0.0f};
    EXPECT_EQ(convertHeightFieldToNormalMap(h, 0, 1, 1, 1, 1.0f), nullptr);
    EXPECT_EQ(convertHeightFieldToNormalMap(h, 1, 0, 1, 1, 1.0f), nullptr);
    EXPECT_EQ(convertHeightFieldToNormalMap(h, 1, 1, 0, 1, 1.0f), nullptr);
    EXPECT_EQ(convertHeightFieldToNormalMap(h, 1, 1, 1, 0, 1.0f), nullptr);
}

} // namespace
