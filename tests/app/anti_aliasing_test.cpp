// Anti-aliased stills: q5view's --out and --thumbnail pictures have their
// edges smoothed by default and --no-anti-aliasing leaves them as the
// rasteriser makes them. The fixture is a white triangle on black, seen
// straight on through the orthographic camera, so that each pixel's share
// of the triangle is worked out from the file's own numbers.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "tests/app/run_q5view.h"

namespace {

constexpr int kSize = 64;

struct Point {
    double x, y;
};
// In the file's x-y plane, counter-clockwise seen from +z (its front).
const Point kTriangle[3] = {{-1.0, -0.8}, {1.0, -0.5}, {-0.3, 1.0}};

std::string TriangleObj(const q5test::TempDir& dir) {
    dir.Write("white.mtl", "newmtl m\nKd 1 1 1\nKs 0 0 0\n");
    std::string obj = "mtllib white.mtl\n";
    for (const Point& p : kTriangle)
        obj += "v " + std::to_string(p.x) + " " + std::to_string(p.y) + " 0\n";
    obj += "vn 0 0 1\nusemtl m\nf 1//1 2//1 3//1\n";
    return dir.Write("triangle.obj", obj);
}

// Straight onto the front (the host's -y), lit along the view by one white
// light only, so the triangle is white: --view 0,-1,0 looks along +y with z
// (the file's y) up and x right.
const char kView[] = " --ortho --view 0,-1,0 --no-head-light --light dir:0,1,0:ffffff "
                     "--colour 000000 --gradient 000000 --size 64x64";

// Window pixels (x right, y up from the bottom) of a file point: the
// orthographic view frames the model's bounding sphere (about the centre of
// its box, out to its farthest corner) with 5 % to spare.
struct Frame {
    double cx, cy, half;
};
Frame ViewFrame() {
    double lo[2] = {1e9, 1e9}, hi[2] = {-1e9, -1e9};
    for (const Point& p : kTriangle) {
        lo[0] = std::min(lo[0], p.x), hi[0] = std::max(hi[0], p.x);
        lo[1] = std::min(lo[1], p.y), hi[1] = std::max(hi[1], p.y);
    }
    const double cx = (lo[0] + hi[0]) / 2, cy = (lo[1] + hi[1]) / 2;
    double radius = 0;
    for (const Point& p : kTriangle)
        radius = std::max(radius, std::hypot(p.x - cx, p.y - cy));
    return {cx, cy, radius * 1.05};
}

Point ToWindow(const Frame& f, Point p) {
    return {(p.x - f.cx) / f.half * kSize / 2 + kSize / 2.0,
            (p.y - f.cy) / f.half * kSize / 2 + kSize / 2.0};
}

bool Inside(const Point* t, double x, double y) {
    for (int i = 0; i < 3; ++i) {
        const Point a = t[i], b = t[(i + 1) % 3];
        if ((b.x - a.x) * (y - a.y) - (b.y - a.y) * (x - a.x) < 0)
            return false;
    }
    return true;
}

// The triangle's share of window pixel (x, y), from 32 x 32 points in it.
double Coverage(const Point* t, int x, int y) {
    constexpr int kGrid = 32;
    int inside = 0;
    for (int i = 0; i < kGrid; ++i)
        for (int j = 0; j < kGrid; ++j)
            inside += Inside(t, x + (i + 0.5) / kGrid, y + (j + 0.5) / kGrid);
    return double(inside) / (kGrid * kGrid);
}

host::Ref<host::Picture> Render(const std::string& arguments) {
    q5test::TempDir out;
    std::string output;
    EXPECT_EQ(q5test::RunQ5View(arguments + " --out " + out.Path("frame.png"), &output), 0)
        << output;
    std::string error;
    return host::Picture::Load(out.Path("frame.png"), &error, 24);
}

TEST(AntiAliasing, StillsAreSmoothedAsTheTrianglesCoverageUnlessTurnedOff) {
    q5test::TempDir dir;
    const std::string model = TriangleObj(dir);
    const Frame frame = ViewFrame();
    Point window[3];
    for (int i = 0; i < 3; ++i)
        window[i] = ToWindow(frame, kTriangle[i]);

    auto smooth = Render(model + kView);
    auto rough = Render(model + kView + " --no-anti-aliasing");
    ASSERT_TRUE(smooth && rough);
    double error = 0, largest = 0;
    int edges = 0, roughWrong = 0, halfTones = 0;
    for (int y = 0; y < kSize; ++y)
        for (int x = 0; x < kSize; ++x) {
            const int row = kSize - 1 - y; // pictures are upright
            const double c = Coverage(window, x, y);
            // Without anti-aliasing a pixel is white exactly when its centre
            // is inside, black otherwise: the frame q5view always wrote.
            const host::Colour8 r = rough->Pixel(x, row);
            const bool centreInside = Inside(window, x + 0.5, y + 0.5);
            roughWrong += !((centreInside && r.r == 255 && r.g == 255 && r.b == 255) ||
                            (!centreInside && r.r == 0 && r.g == 0 && r.b == 0));
            const host::Colour8 s = smooth->Pixel(x, row);
            halfTones += s.r != 0 && s.r != 255;
            if (c < 0.02 || c > 0.98) {
                EXPECT_NEAR(s.r, c < 0.5 ? 0 : 255, 1) << x << "," << y;
                continue;
            }
            const double e = std::abs(s.r / 255.0 - c);
            error += e;
            largest = std::max(largest, e);
            ++edges;
        }
    // A centre within a rounding of an edge may go either way.
    EXPECT_LE(roughWrong, 2);
    ASSERT_GT(edges, 60);
    EXPECT_GT(halfTones, edges / 2);
    // Four samples a pixel: at most about a sample's share off, far less
    // on the mean.
    EXPECT_LT(error / edges, 0.1) << "largest " << largest;
    EXPECT_LE(largest, 0.45);
}

TEST(AntiAliasing, ThumbnailsAreSmoothedToo) {
    q5test::TempDir dir;
    const std::string model = TriangleObj(dir);
    auto thumbnail = [&](const std::string& option) {
        const std::string out = dir.Path("thumbnail" + option + ".png");
        std::string output;
        EXPECT_EQ(q5test::RunQ5View("--thumbnail 64 " + option + " " + model + " " + out, &output),
                  0)
            << output;
        std::string error;
        return host::Picture::Load(out, &error, 24);
    };
    auto smooth = thumbnail(""), rough = thumbnail("--no-anti-aliasing");
    ASSERT_TRUE(smooth && rough);
    // They differ along the edges only: a pixel with a neighbour of another
    // colour in the rough frame.
    int differing = 0, inside = 0;
    for (int y = 1; y + 1 < kSize; ++y)
        for (int x = 1; x + 1 < kSize; ++x) {
            if (smooth->Pixel(x, y) == rough->Pixel(x, y))
                continue;
            ++differing;
            const host::Colour8 c = rough->Pixel(x, y);
            bool edge = false;
            for (auto [dx, dy] : {std::pair{1, 0}, {-1, 0}, {0, 1}, {0, -1}}) {
                const host::Colour8 n = rough->Pixel(x + dx, y + dy);
                edge = edge || std::abs(n.r - c.r) + std::abs(n.g - c.g) + std::abs(n.b - c.b) > 12;
            }
            inside += !edge;
        }
    EXPECT_GT(differing, 30);
    EXPECT_EQ(inside, 0);
}

} // namespace
