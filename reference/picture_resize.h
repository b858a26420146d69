// Resized pictures worked out in floats, tap by tap: the reference for the
// host's resized copy in its tests and its baseline in its benchmark.
//
// Along each axis a destination pixel takes the source pixels its footprint
// covers, each weighted by the length covered (a box filter), when the
// picture shrinks, and the two nearest source pixel centres (linear
// interpolation, clamped at the edges) when it grows or keeps its size.
// Channels are filtered independently in memory order; a grey result is the
// luminance of the rounded blue, green and red.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "host/picture.h"

namespace reference {

struct Tap {
    int32_t index;
    float weight;
};

// For every destination index along one axis, the source taps it reads.
inline std::vector<std::vector<Tap>> Taps(int32_t source, int32_t destination) {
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
inline std::vector<float> Unpack(const host::Picture& picture) {
    const int32_t w = picture.Width(), h = picture.Height();
    std::vector<float> out(std::size_t(w) * std::size_t(h) * 4);
    for (int32_t row = 0; row < h; ++row) {
        const uint8_t* p = picture.MemoryRow(row);
        float* o = &out[std::size_t(row) * std::size_t(w) * 4];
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

inline uint8_t Byte(float v) { return uint8_t(std::clamp(std::lround(v), 0L, 255L)); }

// The pixels of a resized copy in mode 1 (true colour, 32 bits for a 32-bit
// picture) or 5 (grey); only the pixels, not the picture's description.
inline host::Ref<host::Picture> Resized(const host::Picture& picture, int32_t width, int32_t height,
                                        bool grey) {
    const int bits = grey ? 8 : (picture.Bits() == 32 ? 32 : 24);
    host::Ref<host::Picture> copy = host::Picture::Create(width, height, bits);
    const std::vector<float> source = Unpack(picture);
    const auto columns = Taps(picture.Width(), width);
    const auto rows = Taps(picture.Height(), height);
    const std::size_t w = std::size_t(width), sourceWidth = std::size_t(picture.Width());

    // Columns first, into width x source height, then rows.
    std::vector<float> across(w * std::size_t(picture.Height()) * 4, 0.0f);
    for (std::size_t row = 0; row < std::size_t(picture.Height()); ++row)
        for (std::size_t x = 0; x < w; ++x)
            for (const Tap& tap : columns[x])
                for (std::size_t c = 0; c < 4; ++c)
                    across[(row * w + x) * 4 + c] +=
                        tap.weight * source[(row * sourceWidth + std::size_t(tap.index)) * 4 + c];

    for (int32_t row = 0; row < height; ++row) {
        uint8_t* out = copy->MemoryRow(row);
        for (std::size_t x = 0; x < w; ++x) {
            float v[4] = {0, 0, 0, 0};
            for (const Tap& tap : rows[std::size_t(row)])
                for (std::size_t c = 0; c < 4; ++c)
                    v[c] += tap.weight * across[(std::size_t(tap.index) * w + x) * 4 + c];
            if (bits == 8) {
                out[x] = host::Luminance(Byte(v[2]), Byte(v[1]), Byte(v[0]));
            } else {
                const std::size_t n = std::size_t(bits) / 8;
                for (std::size_t c = 0; c < n; ++c)
                    out[n * x + c] = Byte(v[c]);
            }
        }
    }
    return copy;
}

} // namespace reference
