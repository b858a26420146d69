// The host's resized copy against the resampling worked out in floats:
// every byte within one, over shrinking, growing, mixed and unchanged sizes
// of every depth and both modes.
#include <gtest/gtest.h>

#include <cstdlib>
#include <random>

#include "host/picture.h"
#include "reference/picture_resize.h"

namespace {

using host::Picture;
using host::Ref;

// Independent random bytes: the hardest picture for a filter's rounding.
Ref<Picture> Noise(int32_t width, int32_t height, int bits, unsigned seed) {
    Ref<Picture> p = Picture::Create(width, height, bits);
    std::mt19937 engine(seed);
    std::uniform_int_distribution<int> byte(0, 255);
    for (int32_t row = 0; row < height; ++row) {
        uint8_t* bytes = p->MemoryRow(row);
        for (int32_t i = 0; i < Picture::StrideFor(width, bits); ++i)
            bytes[i] = uint8_t(byte(engine));
    }
    return p;
}

struct Resize {
    int32_t fromWidth, fromHeight, toWidth, toHeight;
};

const Resize kResizes[] = {
    {300, 40, 512, 64},    // the texture size of a 300 x 40 picture: grows
    {1000, 600, 512, 256}, // shrinks by non-integer factors
    {1024, 768, 256, 256}, // shrinks four and three times
    {37, 200, 64, 128},    // grows across, shrinks down
    {33, 17, 33, 17},      // same size
    {1, 1, 8, 8},          // one pixel grows
    {9, 7, 1, 1},          // everything into one pixel
    {5, 3, 1024, 2},       // far larger across
};

TEST(PictureResize, EveryByteIsWithinOneOfTheExactFilter) {
    unsigned seed = 1;
    for (const Resize& r : kResizes)
        for (int bits : {8, 24, 32})
            for (bool grey : {false, true}) {
                const Ref<Picture> source = Noise(r.fromWidth, r.fromHeight, bits, seed++);
                const Ref<Picture> copy = source->ResizedCopy(
                    r.toWidth, r.toHeight, grey ? TPicture::kGrey : TPicture::kTrueColour);
                const Ref<Picture> expected =
                    reference::Resized(*source, r.toWidth, r.toHeight, grey);
                ASSERT_TRUE(copy);
                ASSERT_EQ(copy->Bits(), expected->Bits());
                ASSERT_EQ(copy->Width(), r.toWidth);
                ASSERT_EQ(copy->Height(), r.toHeight);
                const int32_t rowBytes = r.toWidth * expected->Bits() / 8;
                int worst = 0;
                for (int32_t row = 0; row < r.toHeight; ++row)
                    for (int32_t i = 0; i < rowBytes; ++i)
                        worst = std::max(worst, std::abs(int(copy->MemoryRow(row)[i]) -
                                                         int(expected->MemoryRow(row)[i])));
                EXPECT_LE(worst, 1)
                    << r.fromWidth << "x" << r.fromHeight << " to " << r.toWidth << "x"
                    << r.toHeight << ", " << bits << " bits" << (grey ? ", grey" : "");
            }
}

} // namespace
