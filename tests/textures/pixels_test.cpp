// Red-blue exchange of pixel blocks for old GL and GLU libraries: the copy
// of tight blocks and the in-place pass over rows padded to 4 bytes.
// gtest before the X11 headers, whose macros clash with its names.
#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "tests/textures/in_process_driver.h"

namespace {

struct CopyCase {
    const char* name;
    GLenum format;
    int components;
    GLenum type;
    bool exchanged;
    GLenum formatAfter;
};

void PrintTo(const CopyCase& c, std::ostream* os) { *os << c.name; }

class InvertPixelsCopy : public ::testing::TestWithParam<CopyCase> {
protected:
    q5test::InProcessDriver driver;
};

TEST_P(InvertPixelsCopy, ExchangesOnlyByteOrdersItKnows) {
    const CopyCase& c = GetParam();
    const int width = 2, height = 3;
    std::vector<uint8_t> pixels(std::size_t(width * height * c.components));
    for (std::size_t i = 0; i < pixels.size(); ++i)
        pixels[i] = uint8_t(i * 7 + 1);
    GLenum format = c.format;
    auto* out = static_cast<uint8_t*>(
        driver.gl().InvertPixels(&format, pixels.data(), c.components, width, height, c.type));
    ASSERT_NE(out, nullptr);
    EXPECT_EQ(format, c.formatAfter);
    for (std::size_t p = 0; p < pixels.size(); p += std::size_t(c.components)) {
        const bool swap = c.exchanged;
        EXPECT_EQ(out[p], pixels[swap ? p + 2 : p]) << "pixel " << p / c.components;
        EXPECT_EQ(out[p + 1], pixels[p + 1]);
        EXPECT_EQ(out[p + 2], pixels[swap ? p : p + 2]);
        if (c.components == 4) {
            EXPECT_EQ(out[p + 3], pixels[p + 3]);
        }
    }
    std::free(out);
}

INSTANTIATE_TEST_SUITE_P(
    Formats, InvertPixelsCopy,
    ::testing::Values(CopyCase{"bgr", GL_BGR, 3, GL_UNSIGNED_BYTE, true, GL_RGB},
                      CopyCase{"rgb", GL_RGB, 3, GL_UNSIGNED_BYTE, true, GL_BGR},
                      CopyCase{"bgra", GL_BGRA, 4, GL_UNSIGNED_BYTE, true, GL_RGBA},
                      // RGBA read back from an old GL becomes BGRA
                      CopyCase{"rgba", GL_RGBA, 4, GL_UNSIGNED_BYTE, true, GL_BGRA},
                      CopyCase{"bgr4", GL_BGR, 4, GL_UNSIGNED_BYTE, false, GL_BGR},
                      CopyCase{"short", GL_BGR, 3, GL_UNSIGNED_SHORT, false, GL_BGR}),
    [](const ::testing::TestParamInfo<CopyCase>& info) { return std::string(info.param.name); });

TEST(InvertPixelsWithPadding, ExchangesEveryPixelOfPaddedRowsInPlace) {
    q5test::InProcessDriver driver;
    // Five pixels of three bytes: 15 bytes and one of padding per row. The
    // row length follows the driver's view width.
    driver.gl().width = 5;
    const int stride = 16, height = 3;
    std::vector<uint8_t> rows(std::size_t(stride * height));
    for (std::size_t i = 0; i < rows.size(); ++i)
        rows[i] = uint8_t(i);
    const std::vector<uint8_t> before = rows;
    GLenum format = GL_BGR;
    driver.gl().InvertPixelsWithPadding(&format, rows.data(), 3, 5, height, GL_UNSIGNED_BYTE);
    EXPECT_EQ(format, GLenum(GL_RGB));
    for (int y = 0; y < height; ++y) {
        const std::size_t row = std::size_t(y * stride);
        for (std::size_t p = 0; p < 15; p += 3) {
            EXPECT_EQ(rows[row + p], before[row + p + 2]) << "row " << y << " pixel " << p / 3;
            EXPECT_EQ(rows[row + p + 1], before[row + p + 1]);
            EXPECT_EQ(rows[row + p + 2], before[row + p]);
        }
        EXPECT_EQ(rows[row + 15], before[row + 15]) << "row " << y << " padding";
    }
}

TEST(InvertPixelsWithPadding, LeavesOtherFormatsAlone) {
    q5test::InProcessDriver driver;
    driver.gl().width = 2;
    std::vector<uint8_t> rows = {1, 2, 3, 4, 5, 6, 7, 8};
    GLenum format = GL_BGR; // four-byte pixels are no BGR rows
    driver.gl().InvertPixelsWithPadding(&format, rows.data(), 4, 2, 1, GL_UNSIGNED_BYTE);
    EXPECT_EQ(format, GLenum(GL_BGR));
    EXPECT_EQ(rows, (std::vector<uint8_t>{1, 2, 3, 4, 5, 6, 7, 8}));
}

} // namespace
