/*
 * Judges a picture by the mean colour and the share of grey among texels sampled on an even grid.
 */
#include "host/import/normal_map_guess.h"

#include <algorithm>
#include <cstdlib>

namespace host {
namespace {

constexpr int kSamples = 64;
constexpr int kGreyTolerance = 8;

// All three pairs are needed: 100, 108, 116 has neighbours within 8 but ends 16 apart.
bool Grey(Colour8 c) {
    return std::abs(c.r - c.g) <= kGreyTolerance && std::abs(c.g - c.b) <= kGreyTolerance &&
           std::abs(c.r - c.b) <= kGreyTolerance;
}

} // namespace

bool LooksLikeNormalMap(const Picture& picture) {
    if (picture.Width() <= 0 || picture.Height() <= 0 || picture.Bits() == 8)
        return false;
    const int columns = std::min(kSamples, int(picture.Width()));
    const int rows = std::min(kSamples, int(picture.Height()));
    double r = 0, g = 0, b = 0;
    int grey = 0;
    for (int j = 0; j < rows; ++j)
        for (int i = 0; i < columns; ++i) {
            // Spreads the samples over the full size: at width 256, column 63 reads texel 252. The
            // product is 64-bit so that it cannot overflow.
            const Colour8 c = picture.Pixel(int32_t(int64_t(i) * picture.Width() / columns),
                                            int32_t(int64_t(j) * picture.Height() / rows));
            r += c.r;
            g += c.g;
            b += c.b;
            grey += Grey(c) ? 1 : 0;
        }
    const double n = double(columns) * rows * 255.0;
    r /= n;
    g /= n;
    b /= n;
    const bool nearFlat = b > 0.7 && b - r >= 0.2 && b - g >= 0.2 && std::abs(r - 0.5) <= 0.2 &&
                          std::abs(g - 0.5) <= 0.2;
    // Of 4096 samples, 409 may be grey; 410 are too many.
    return nearFlat && grey * 10 <= columns * rows;
}

} // namespace host
