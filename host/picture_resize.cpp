// Resized copies of pictures (the resized-copy operation, modes 1 and 5).
//
// Resampling is separable. Along each axis a destination pixel takes the
// source pixels its footprint covers, each weighted by the length covered
// (a box filter) when the picture shrinks, and the two nearest source pixel
// centres (linear interpolation, clamped at the edges) when it grows or
// keeps its size; at the same size every pixel maps to itself exactly.
#include <algorithm>
#include <cmath>

#include "host/picture.h"

namespace host {
namespace {

struct Tap {
    int32_t index;
    float weight;
};

// For every destination index along one axis, the source taps it reads.
std::vector<std::vector<Tap>> Taps(int32_t source, int32_t destination) {
    auto taps = std::vector<std::vector<Tap>>(std::size_t(destination));
    const double scale = double(source) / double(destination);
    for (int32_t i = 0; i < destination; ++i) {
        std::vector<Tap>& t = taps[std::size_t(i)];
        if (scale > 1.0) {
            const double begin = i * scale, end = (i + 1) * scale;
            for (int32_t s = int32_t(std::floor(begin)); s < end && s < source; ++s) {
                const double covered = std::min(end, s + 1.0) - std::max(begin, double(s));
                if (covered > 0.0)
                    t.push_back({s, float(covered / scale)});
            }
        } else {
            const double centre = std::clamp((i + 0.5) * scale - 0.5, 0.0, source - 1.0);
            const int32_t s0 = int32_t(std::floor(centre));
            const int32_t s1 = std::min(s0 + 1, source - 1);
            const float f = float(centre - s0);
            t.push_back({s0, 1.0f - f});
            if (f > 0.0f)
                t.push_back({s1, f});
        }
    }
    return taps;
}

// Channels in memory order (blue, green, red, alpha) as floats, rows in
// memory order.
std::vector<float> Unpack(const Picture& picture) {
    const int32_t w = picture.Width(), h = picture.Height();
    std::vector<float> out(std::size_t(w) * h * 4);
    for (int32_t row = 0; row < h; ++row) {
        const uint8_t* p = picture.MemoryRow(row);
        float* o = &out[std::size_t(row) * w * 4];
        for (int32_t x = 0; x < w; ++x, o += 4) {
            switch (picture.Bits()) {
            case 8:
                o[0] = o[1] = o[2] = p[x];
                o[3] = 255.0f;
                break;
            case 24:
                o[0] = p[3 * x];
                o[1] = p[3 * x + 1];
                o[2] = p[3 * x + 2];
                o[3] = 255.0f;
                break;
            default:
                for (int c = 0; c < 4; ++c)
                    o[c] = p[4 * x + c];
            }
        }
    }
    return out;
}

uint8_t ToByte(float v) { return uint8_t(std::clamp(std::lround(v), 0L, 255L)); }

} // namespace

Ref<Picture> Picture::ResizedCopy(int32_t width, int32_t height, int32_t mode) const {
    if (width <= 0 || height <= 0 || (mode != TPicture::kTrueColour && mode != TPicture::kGrey))
        return nullptr;
    const int bits = mode == TPicture::kGrey ? 8 : (Bits() == 32 ? 32 : 24);
    Ref<Picture> copy = Create(width, height, bits);
    if (!copy)
        return nullptr;

    const std::vector<float> source = Unpack(*this);
    const auto columns = Taps(Width(), width);
    const auto rows = Taps(Height(), height);

    // Columns first, into width x source-height, then rows.
    std::vector<float> across(std::size_t(width) * Height() * 4, 0.0f);
    for (int32_t row = 0; row < Height(); ++row)
        for (int32_t x = 0; x < width; ++x)
            for (const Tap& tap : columns[std::size_t(x)])
                for (int c = 0; c < 4; ++c)
                    across[(std::size_t(row) * width + x) * 4 + c] +=
                        tap.weight * source[(std::size_t(row) * Width() + tap.index) * 4 + c];

    for (int32_t row = 0; row < height; ++row) {
        uint8_t* out = copy->MemoryRow(row);
        for (int32_t x = 0; x < width; ++x) {
            float v[4] = {0, 0, 0, 0};
            for (const Tap& tap : rows[std::size_t(row)])
                for (int c = 0; c < 4; ++c)
                    v[c] += tap.weight * across[(std::size_t(tap.index) * width + x) * 4 + c];
            if (bits == 8) {
                out[x] = Luminance(ToByte(v[2]), ToByte(v[1]), ToByte(v[0]));
            } else {
                const int n = bits / 8;
                for (int c = 0; c < n; ++c)
                    out[n * x + c] = ToByte(v[c]);
            }
        }
    }
    const uint32_t alphaFlags =
        TPicture::kHasAlpha | TPicture::kAlphaIsTransparency | TPicture::kPremultiplied;
    copy->CopyDescriptionFrom(*this, bits == 32 ? 0u : alphaFlags);
    return copy;
}

} // namespace host
