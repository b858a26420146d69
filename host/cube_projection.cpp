// Cube projection of an equirectangular panorama (see Picture::CubeProjection
// for the conventions).
#include <cmath>

#include "host/picture.h"

namespace host {
namespace {

constexpr double kPi = 3.14159265358979323846;

struct Vec {
    double x, y, z;
};

// GL's cube-map face selection, inverted: the direction that face `target`
// (0 +X, 1 -X, 2 +Y, 3 -Y, 4 +Z, 5 -Z) shows at face coordinates
// sc, tc in -1..1 (s along the memory row, t across the rows).
Vec GlDirection(int target, double sc, double tc) {
    switch (target) {
    case 0:
        return {1.0, -tc, -sc};
    case 1:
        return {-1.0, -tc, sc};
    case 2:
        return {sc, 1.0, tc};
    case 3:
        return {sc, -1.0, -tc};
    case 4:
        return {sc, -tc, 1.0};
    default:
        return {-sc, -tc, -1.0};
    }
}

// The GL face that holds each named face (order of kCubeFaceNames): the
// face for host direction (x, y, z) is GL's (x, -z, y).
constexpr int kGlTarget[6] = {0, 1, 4, 5, 3, 2};

// Bilinear sample of the panorama in host direction d; longitude wraps,
// latitude clamps at the poles.
Colour8 Sample(const Picture& panorama, Vec d) {
    const double lon = std::atan2(d.y, d.x);
    const double lat = std::atan2(d.z, std::hypot(d.x, d.y));
    const double u = 0.5 - lon / (2.0 * kPi);
    const double v = 0.5 - lat / kPi;
    const int32_t w = panorama.Width(), h = panorama.Height();

    const double fx = u * w - 0.5, fy = std::fmin(std::fmax(v * h - 0.5, 0.0), h - 1.0);
    const double x0 = std::floor(fx), y0 = std::floor(fy);
    const double ax = fx - x0, ay = fy - y0;
    auto column = [w](double x) { return int32_t(((int64_t(x) % w) + w) % w); };
    const int32_t c0 = column(x0), c1 = column(x0 + 1);
    const int32_t r0 = int32_t(y0), r1 = r0 + 1 < h ? r0 + 1 : r0;

    const Colour8 p00 = panorama.Pixel(c0, r0), p10 = panorama.Pixel(c1, r0);
    const Colour8 p01 = panorama.Pixel(c0, r1), p11 = panorama.Pixel(c1, r1);
    auto mix = [&](uint8_t a, uint8_t b, uint8_t c, uint8_t e) {
        const double top = a + (b - a) * ax, bottom = c + (e - c) * ax;
        return uint8_t(std::lround(top + (bottom - top) * ay));
    };
    return {mix(p00.r, p10.r, p01.r, p11.r), mix(p00.g, p10.g, p01.g, p11.g),
            mix(p00.b, p10.b, p01.b, p11.b), 255};
}

} // namespace

Ref<Picture> Picture::CubeProjection(int32_t edge) const {
    if (edge <= 0)
        return nullptr;
    Ref<Picture> faces[6];
    for (int face = 0; face < 6; ++face) {
        faces[face] = Create(edge, edge, 24);
        if (!faces[face])
            return nullptr;
        Picture& out = *faces[face];
        out.SetName(std::wstring(kCubeFaceNames[face], kCubeFaceNames[face] + 4));
        for (int32_t t = 0; t < edge; ++t) {
            uint8_t* row = out.MemoryRow(t);
            const double tc = 2.0 * (t + 0.5) / edge - 1.0;
            for (int32_t s = 0; s < edge; ++s) {
                const double sc = 2.0 * (s + 0.5) / edge - 1.0;
                const Vec gl = GlDirection(kGlTarget[face], sc, tc);
                const Colour8 c = Sample(*this, {gl.x, gl.z, -gl.y});
                row[3 * s] = c.b;
                row[3 * s + 1] = c.g;
                row[3 * s + 2] = c.r;
            }
        }
    }
    for (int face = 4; face >= 0; --face)
        faces[face]->SetNext(faces[face + 1]);
    return faces[0];
}

} // namespace host
