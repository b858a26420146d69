// Textures mapped by projection (LightWave's spherical and planar image
// maps) get UVs made from the projection's rule and show where it puts them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "tests/app/run_q5view.h"

namespace {

constexpr double kPi = 3.14159265358979323846;

// IFF numbers are big-endian.
std::string U2(unsigned v) { return {char(v >> 8), char(v & 0xFF)}; }
std::string U4(uint32_t v) { return U2(v >> 16) + U2(v & 0xFFFF); }
std::string F4(float f) {
    uint32_t bits;
    std::memcpy(&bits, &f, 4);
    return U4(bits);
}
std::string Padded(std::string body) {
    if (body.size() % 2 != 0)
        body += '\0';
    return body;
}
// A string with its terminating zero, padded to an even length.
std::string S0(const std::string& s) { return Padded(s + '\0'); }
std::string Chunk(const char* id, const std::string& body) {
    return id + U4(uint32_t(body.size())) + Padded(body);
}
std::string SubChunk(const char* id, const std::string& body) {
    return id + U2(unsigned(body.size())) + Padded(body);
}

struct Point {
    double x, y, z;
};

// A sphere of radius 1 about the origin, y up (LightWave's), in 16 bands of
// latitude and 32 of longitude; each polygon is listed counter-clockwise
// about its outward normal, which assimp's reader turns into its own
// right-handed frame (z negated) with the winding kept outward.
void Sphere(std::vector<Point>* points, std::vector<std::vector<unsigned>>* polygons) {
    const int bands = 16, sides = 32;
    points->push_back({0, -1, 0});
    for (int b = 1; b < bands; ++b) {
        const double lat = -kPi / 2 + kPi * b / bands;
        for (int s = 0; s < sides; ++s) {
            const double lon = 2 * kPi * s / sides;
            points->push_back(
                {std::cos(lat) * std::cos(lon), std::sin(lat), std::cos(lat) * std::sin(lon)});
        }
    }
    points->push_back({0, 1, 0});
    const unsigned top = unsigned(points->size() - 1);
    auto ring = [&](int b, int s) { return unsigned(1 + (b - 1) * sides + (s % sides)); };
    for (int s = 0; s < sides; ++s) {
        polygons->push_back({0, ring(1, s), ring(1, s + 1)});
        for (int b = 1; b + 1 < bands; ++b)
            polygons->push_back({ring(b, s), ring(b + 1, s), ring(b + 1, s + 1), ring(b, s + 1)});
        polygons->push_back({ring(bands - 1, s), top, ring(bands - 1, s + 1)});
    }
    // LightWave's normal is the cross product of the first and last edges.
    for (auto& polygon : *polygons) {
        const Point& a = (*points)[polygon[0]];
        const Point& b = (*points)[polygon[1]];
        const Point& c = (*points)[polygon.back()];
        const Point e1{b.x - a.x, b.y - a.y, b.z - a.z}, e2{c.x - a.x, c.y - a.y, c.z - a.z};
        const Point n{e1.y * e2.z - e1.z * e2.y, e1.z * e2.x - e1.x * e2.z,
                      e1.x * e2.y - e1.y * e2.x};
        if (n.x * a.x + n.y * a.y + n.z * a.z < 0)
            std::reverse(polygon.begin() + 1, polygon.end());
    }
}

// An LWO2 file of that sphere whose one surface has an image map of clip 1
// (map.png) projected by `projection` (0 planar, 1 cylindrical, 2
// spherical) along `axis` (0 x, 1 y, 2 z).
std::string SphereLwo(unsigned projection, unsigned axis) {
    std::vector<Point> points;
    std::vector<std::vector<unsigned>> polygons;
    Sphere(&points, &polygons);
    std::string pnts, pols = "FACE", ptag = "SURF";
    for (const Point& p : points)
        pnts += F4(float(p.x)) + F4(float(p.y)) + F4(float(p.z));
    for (std::size_t i = 0; i < polygons.size(); ++i) {
        pols += U2(unsigned(polygons[i].size()));
        for (const unsigned v : polygons[i])
            pols += U2(v);
        ptag += U2(unsigned(i)) + U2(0);
    }
    const std::string header =
        SubChunk("IMAP", S0("\x80") + SubChunk("CHAN", "COLR") + SubChunk("ENAB", U2(1)));
    const std::string block = header + SubChunk("PROJ", U2(projection)) +
                              SubChunk("AXIS", U2(axis)) + SubChunk("IMAG", U2(1));
    const std::string surface = S0("Skin") + S0("") +
                                SubChunk("COLR", F4(1) + F4(1) + F4(1) + U2(0)) +
                                SubChunk("DIFF", F4(1) + U2(0)) + SubChunk("BLOK", block);
    const std::string body = "LWO2" + Chunk("TAGS", S0("Skin")) +
                             Chunk("LAYR", U2(0) + U2(0) + F4(0) + F4(0) + F4(0) + S0("")) +
                             Chunk("PNTS", pnts) + Chunk("POLS", pols) + Chunk("PTAG", ptag) +
                             Chunk("CLIP", U4(1) + SubChunk("STIL", S0("map.png"))) +
                             Chunk("SURF", surface);
    return Chunk("FORM", body);
}

// The picture's quarters, in reading order.
const host::Colour8 kTopLeft{255, 0, 0, 255}, kTopRight{0, 255, 0, 255},
    kBottomLeft{0, 0, 255, 255}, kBottomRight{255, 255, 0, 255};

void WriteQuarters(const q5test::TempDir& dir) {
    const int side = 64;
    auto picture = host::Picture::Create(side, side, 24);
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x)
            picture->SetPixel(x, y,
                              y < side / 2 ? (x < side / 2 ? kTopLeft : kTopRight)
                                           : (x < side / 2 ? kBottomLeft : kBottomRight));
    std::string error;
    ASSERT_TRUE(picture->Save(dir.Path("map.png"), &error)) << error;
}

// A lit pixel of `texel`: the channels the texel has bright, the others
// dark, whatever the light's strength there.
bool Shows(host::Colour8 c, host::Colour8 texel) {
    const int lit = std::max({int(c.r), int(c.g), int(c.b)});
    if (lit < 40)
        return false;
    const int got[] = {c.r, c.g, c.b}, want[] = {texel.r, texel.g, texel.b};
    for (int i = 0; i < 3; ++i)
        if ((want[i] != 0) != (got[i] > lit / 2))
            return false;
    return true;
}

TEST(ProjectionMapping, ASphericalOrPlanarImageMapShowsItsPictureWhereTheRulePutsIt) {
    // Sphere about y (assimp's rule): u = (atan2(x, z) + pi) / 2 pi from
    // the sphere's middle in the reader's frame (the file's z negated), v =
    // (asin y + pi / 2) / pi, v = 1 the picture's top row. The file's y is
    // the world's up and the reader's +z faces the front view (--view
    // 0,-1,0), the world's x to the right: there u runs from 1/4 at the
    // left edge to 3/4 at the right, the seam u = 0 behind, so the front
    // shows the picture upright, its left half on the left; seen from +x
    // (u = 3/4 in the middle) the right half.
    // Planar about x: u = (z - min z) / extent, v = (y - min y) / extent.
    // Seen from +x the reader's +z is to the left: the picture mirrored.
    // What the disc shows half a radius left and right of its middle and
    // half a radius up and down, in reading order.
    const struct {
        const char* what;
        unsigned projection, axis;
        const char* view;
        host::Colour8 seen[4];
    } cases[] = {
        {"spherical, front", 2, 1, "0,-1,0", {kTopLeft, kTopRight, kBottomLeft, kBottomRight}},
        {"spherical, from +x", 2, 1, "1,0,0", {kTopRight, kTopRight, kBottomRight, kBottomRight}},
        {"planar, from +x", 0, 0, "1,0,0", {kTopRight, kTopLeft, kBottomRight, kBottomLeft}},
    };
    q5test::TempDir dir;
    WriteQuarters(dir);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string file = dir.Write("sphere.lwo", SphereLwo(c.projection, c.axis));
        std::string output;
        auto frame = q5test::RenderFrame(file + " --view " + std::string(c.view) +
                                             " --ortho --size 128x128 --colour 000000 "
                                             "--gradient 000000",
                                         &output);
        ASSERT_TRUE(frame) << output;
        // The sphere's picture: the lit disc's extent along the middle row.
        int left = -1, right = -1;
        for (int x = 0; x < 128; ++x)
            if (frame->Pixel(x, 64).r + frame->Pixel(x, 64).g + frame->Pixel(x, 64).b > 30) {
                left = left < 0 ? x : left;
                right = x;
            }
        ASSERT_GT(right - left, 40) << output;
        const double middle = (left + right) / 2.0, radius = (right - left) / 2.0;
        for (int i = 0; i < 4; ++i) {
            const int x = int(std::lround(middle + (i % 2 == 0 ? -0.5 : 0.5) * radius));
            const int y = int(std::lround(64 + (i < 2 ? -0.5 : 0.5) * radius));
            EXPECT_TRUE(Shows(frame->Pixel(x, y), c.seen[i]))
                << x << "," << y << ": " << q5test::Show(frame->Pixel(x, y)) << " for "
                << q5test::Show(c.seen[i]);
        }
    }
}

} // namespace
