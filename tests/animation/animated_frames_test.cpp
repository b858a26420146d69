// q5view --out on animated glTF files written for the tests: the pixels a
// pose covers at chosen times, worked out from the file's numbers and the
// viewer's framing, the frames of --animation-frames, and a still file
// taking the animation options.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "tests/app/run_q5view.h"
#include "tests/support/gltf_writer.h"
#include "tests/support/temp_dir.h"

namespace {

constexpr int kSize = 64;
// Straight down z onto the file's xy plane, the frame's top +y.
const std::string kView = " --up z --view 0,0,1 --ortho --size 64x64 --colour 000000 "
                          "--gradient 000000 --quiet";

struct Point2 {
    double x, y;
};
using Polygon = std::vector<Point2>; // convex, counter-clockwise

Polygon Square(double x0, double y0, double x1, double y1) {
    return {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}};
}

Polygon Turned(const Polygon& p, double degrees) {
    const double a = degrees * M_PI / 180.0;
    Polygon out;
    for (const Point2& q : p)
        out.push_back({q.x * std::cos(a) - q.y * std::sin(a), q.x * std::sin(a) + q.y * std::cos(a)});
    return out;
}

// Distance from q to the polygon's outline, negative outside.
double Inside(const Polygon& p, const Point2& q) {
    double nearest = 1e30;
    for (std::size_t i = 0; i < p.size(); ++i) {
        const Point2& a = p[i];
        const Point2& b = p[(i + 1) % p.size()];
        const double ex = b.x - a.x, ey = b.y - a.y;
        const double side = (ex * (q.y - a.y) - ey * (q.x - a.x)) / std::hypot(ex, ey);
        nearest = std::min(nearest, side);
    }
    return nearest;
}

// The view's framing: the bounding box's centre, the farthest vertex from
// it as the radius, 1.05 times that to each side of a square view.
struct Framing {
    Point2 centre;
    double half;
};
Framing FrameOf(const std::vector<Polygon>& shapes) {
    Point2 lo{1e30, 1e30}, hi{-1e30, -1e30};
    for (const Polygon& p : shapes)
        for (const Point2& q : p) {
            lo = {std::min(lo.x, q.x), std::min(lo.y, q.y)};
            hi = {std::max(hi.x, q.x), std::max(hi.y, q.y)};
        }
    const Point2 centre{(lo.x + hi.x) / 2, (lo.y + hi.y) / 2};
    double radius = 0;
    for (const Polygon& p : shapes)
        for (const Point2& q : p)
            radius = std::max(radius, std::hypot(q.x - centre.x, q.y - centre.y));
    return {centre, radius * 1.05};
}

// Every pixel clearly inside a shape is lit, every one clearly outside all
// of them is the black background; those within 1.5 pixels of an edge are
// left alone. The count of pixels that disagree, with the first one's place.
int Disagreements(const host::Picture& frame, const std::vector<Polygon>& shapes, const Framing& f,
                  std::string* first) {
    const double perPixel = 2 * f.half / kSize;
    int wrong = 0;
    for (int py = 0; py < kSize; ++py)
        for (int px = 0; px < kSize; ++px) {
            const Point2 q{f.centre.x + (px + 0.5 - kSize / 2.0) * perPixel,
                           f.centre.y - (py + 0.5 - kSize / 2.0) * perPixel};
            double inside = -1e30;
            for (const Polygon& p : shapes)
                inside = std::max(inside, Inside(p, q));
            if (std::fabs(inside) < 1.5 * perPixel)
                continue;
            const host::Colour8 c = frame.Pixel(px, py);
            const bool lit = std::max({c.r, c.g, c.b}) > 40;
            if (lit != (inside > 0)) {
                if (wrong++ == 0)
                    *first = "pixel " + std::to_string(px) + "," + std::to_string(py) +
                             (lit ? " lit" : " dark");
            }
        }
    return wrong;
}

host::Ref<host::Picture> Render(const std::string& arguments) {
    q5test::TempDir dir;
    const std::string out = dir.Path("frame.png");
    std::string output;
    EXPECT_EQ(q5test::RunQ5View(arguments + " --out " + out, &output), 0) << output;
    std::string error;
    return host::Picture::Load(out, &error);
}

struct CoverCase {
    const char* name;
    std::string file;
    const char* time;
    std::vector<Polygon> shapes;
};

TEST(AnimatedFrames, ThePoseAtEachTimeCoversThePixelsWorkedOut) {
    const Polygon still = Square(-1.5, -0.5, -0.5, 0.5);
    const Polygon spinner = Square(0.5, -0.5, 1.5, 0.5);
    // The morph's weights are (t, t / 2) up to 1 s: its square grows to
    // 1 + t wide and 1 + t / 2 tall.
    const CoverCase cases[] = {
        {"spin at rest", q5test::SpinningSquare(), "0", {still, spinner}},
        {"spin at 0.5 s", q5test::SpinningSquare(), "0.5", {still, Turned(spinner, 45)}},
        {"spin at 1 s", q5test::SpinningSquare(), "1", {still, Turned(spinner, 90)}},
        {"spin at 2.25 s, looped", q5test::SpinningSquare(), "2.25",
         {still, Turned(spinner, 22.5)}},
        {"morph at 0.5 s", q5test::TwoTargetSquare(), "0.5", {Square(0, 0, 1.5, 1.25)}},
        {"morph at 1 s", q5test::TwoTargetSquare(), "1", {Square(0, 0, 2, 1.5)}},
    };
    q5test::TempDir dir;
    for (const CoverCase& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string model = dir.Write("model.gltf", c.file);
        auto frame = Render(model + kView + " --animation-time " + c.time);
        ASSERT_TRUE(frame);
        std::string first;
        EXPECT_EQ(Disagreements(*frame, c.shapes, FrameOf(c.shapes), &first), 0) << first;
    }
}

bool SamePixels(const host::Picture& a, const host::Picture& b) {
    if (a.Width() != b.Width() || a.Height() != b.Height())
        return false;
    for (int y = 0; y < a.Height(); ++y)
        for (int x = 0; x < a.Width(); ++x) {
            const host::Colour8 p = a.Pixel(x, y), q = b.Pixel(x, y);
            if (p.r != q.r || p.g != q.g || p.b != q.b)
                return false;
        }
    return true;
}

TEST(AnimatedFrames, FramesGoEvenlyOverTheAnimationFromTheTimeGiven) {
    q5test::TempDir dir;
    const std::string model = dir.Write("spin.gltf", q5test::SpinningSquare());
    std::string output;
    // Four frames over the 2 s from 0.25 s: 0.25, 0.75, 1.25 and 1.75 s,
    // the spinner turned 22.5, 67.5, 90 and 90 degrees, all framed as the
    // first one is.
    ASSERT_EQ(q5test::RunQ5View(model + kView + " --animation-time 0.25 --animation-frames 4 --out " +
                                    dir.Path("%n-%f.png"),
                                &output),
              0)
        << output;
    const Polygon still = Square(-1.5, -0.5, -0.5, 0.5);
    const Polygon spinner = Square(0.5, -0.5, 1.5, 0.5);
    const Framing framing = FrameOf({still, Turned(spinner, 22.5)});
    const double degrees[] = {22.5, 67.5, 90, 90};
    for (int k = 0; k < 4; ++k) {
        SCOPED_TRACE(k);
        std::string error, first;
        auto frame = host::Picture::Load(dir.Path("spin-" + std::to_string(k) + ".png"), &error);
        ASSERT_TRUE(frame) << error;
        EXPECT_EQ(Disagreements(*frame, {still, Turned(spinner, degrees[k])}, framing, &first), 0)
            << first;
    }
    EXPECT_NE(q5test::RunQ5View(model + kView + " --animation-frames 4 --out " +
                                    dir.Path("no-number.png"),
                                &output),
              0);
}

TEST(AnimatedFrames, AStillFileTakesTheAnimationOptionsAndShowsAsBefore) {
    q5test::TempDir dir;
    const std::string model = dir.Write("quad.obj", q5test::QuadObj(""));
    auto plain = Render(model + kView);
    auto posed =
        Render(model + kView + " --animation-index 3 --animation-time 7.5 --animation-speed 2");
    ASSERT_TRUE(plain && posed);
    EXPECT_TRUE(SamePixels(*plain, *posed));
    std::string output;
    ASSERT_EQ(q5test::RunQ5View(model + kView + " --animation-frames 5 --out " +
                                    dir.Path("still-%f.png"),
                                &output),
              0)
        << output;
    std::string error;
    auto only = host::Picture::Load(dir.Path("still-0.png"), &error);
    ASSERT_TRUE(only) << error;
    EXPECT_TRUE(SamePixels(*plain, *only));
    EXPECT_FALSE(host::Picture::Load(dir.Path("still-1.png"), &error));
}

} // namespace
