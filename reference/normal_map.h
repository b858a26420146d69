// The normal-map texel computed texel by texel, without re-using equal
// neighbours: the reference for the driver's in its tests and its baseline in
// its benchmark.
#pragma once

#include <cmath>
#include <cstdint>
#include <vector>

namespace reference {

inline uint8_t NormalByte(float c) { return uint8_t(128 + int(std::nearbyint(127.0f * c))); }

// BGRA bytes of the texel with height differences dx = c - right, dy = c - up.
inline void NormalTexel(float dx, float dy, float scale, uint8_t* texel) {
    const float sx = dx * scale, sy = dy * scale;
    const float inv = 1.0f / float(std::sqrt(double(sx * sx + sy * sy + 1.0f)));
    texel[0] = NormalByte(inv);
    texel[1] = NormalByte(-sx * inv);
    texel[2] = NormalByte(sy * inv);
    texel[3] = 255;
}

inline std::vector<uint8_t> NormalMap(const float* heights, int width, int height, float scale) {
    std::vector<uint8_t> out(std::size_t(width) * std::size_t(height) * 4);
    const float k = 0.003921569f;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const float c = heights[y * width + x] * k;
            const float r = heights[y * width + (x + 1) % width] * k;
            const float u = heights[((y + 1) % height) * width + x] * k;
            NormalTexel(c - r, c - u, scale, &out[(std::size_t(y) * width + x) * 4]);
        }
    return out;
}

} // namespace reference
