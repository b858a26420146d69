// q5view --out on animated glTF files written for the tests: the pixels a
// pose covers at chosen times, worked out from the file's numbers and the
// viewer's framing, the frames of --animation-frames, and a still file
// taking the animation options.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "tests/animation/coverage.h"
#include "tests/app/run_q5view.h"
#include "tests/support/gltf_writer.h"
#include "tests/support/temp_dir.h"

namespace {

using animtest::Disagreements;
using animtest::FrameOf;
using animtest::Framing;
using animtest::Polygon;
using animtest::Square;
using animtest::Turned;

// Straight down z onto the file's xy plane, the frame's top +y.
const std::string kView = " --up z --view 0,0,1 --ortho --size 64x64 --colour 000000 "
                          "--gradient 000000 --quiet";

// Runs the viewer with these arguments plus an output path of its own, and loads the picture it
// wrote. A non-zero exit is only an EXPECT, so the load is still tried. The load's error text is
// dropped, which is why callers must check the result for null before they dereference it.
host::Ref<host::Picture> Render(const std::string& arguments) {
    q5test::TempDir dir;
    const std::string out = dir.Path("frame.png");
    std::string output;
    EXPECT_EQ(q5test::RunQ5View(arguments + " --out " + out, &output), 0) << output;
    std::string error;
    return host::Picture::Load(out, &error);
}

// One row of the pose table. `file` is the text of the glTF, not a path; `time` stays text because
// it is pasted into the command line; `shapes` are the outlines expected at that time, in the
// file's xy plane.
struct CoverCase {
    const char* name;
    std::string file;
    const char* time;
    std::vector<Polygon> shapes;
};

TEST(AnimatedFrames, ThePoseAtEachTimeCoversThePixelsWorkedOut) {
    const Polygon still = Square(-1.5, -0.5, -0.5, 0.5);
    // The spinner turns 90 degrees in the first second and then holds. The animation lasts 2 s, so
    // 2.25 s wraps to 0.25 s and gives 0.25 * 90 = 22.5 degrees.
    const Polygon spinner = Square(0.5, -0.5, 1.5, 0.5);
    // The morph's weights are (t, t / 2) up to 1 s: its square grows to
    // 1 + t wide and 1 + t / 2 tall.
    const CoverCase cases[] = {
        {"spin at rest", q5test::SpinningSquare(), "0", {still, spinner}},
        {"spin at 0.5 s", q5test::SpinningSquare(), "0.5", {still, Turned(spinner, 45)}},
        {"spin at 1 s", q5test::SpinningSquare(), "1", {still, Turned(spinner, 90)}},
        {"spin at 2.25 s, looped",
         q5test::SpinningSquare(),
         "2.25",
         {still, Turned(spinner, 22.5)}},
        {"morph at 0.5 s", q5test::TwoTargetSquare(), "0.5", {Square(0, 0, 1.5, 1.25)}},
        {"morph at 1 s", q5test::TwoTargetSquare(), "1", {Square(0, 0, 2, 1.5)}},
    };
    q5test::TempDir dir;
    for (const CoverCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case overwrites the same model file, so it has to be rendered before the next case
        // is written.
        const std::string model = dir.Write("model.gltf", c.file);
        auto frame = Render(model + kView + " --animation-time " + c.time);
        ASSERT_TRUE(frame);
        std::string first;
        // The framing is worked out from the case's own posed shapes, so this also checks that the
        // viewer frames the pose at the requested time and not the one at rest.
        EXPECT_EQ(Disagreements(*frame, c.shapes, FrameOf(c.shapes), &first), 0) << first;
    }
}

// Compares red, green and blue exactly and leaves alpha out. Sizes are compared first, so that a's
// coordinates are also valid in b.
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
    ASSERT_EQ(q5test::RunQ5View(model + kView +
                                    " --animation-time 0.25 --animation-frames 4 --out " +
                                    dir.Path("%n-%f.png"),
                                &output),
              0)
        << output;
    const Polygon still = Square(-1.5, -0.5, -0.5, 0.5);
    const Polygon spinner = Square(0.5, -0.5, 1.5, 0.5);
    // Computed once, outside the loop: a viewer that framed each pose afresh would shift or scale
    // the later frames against these shapes.
    const Framing framing = FrameOf({still, Turned(spinner, 22.5)});
    // The step is 2 s / 4 = 0.5 s. At 0.75 s the turn is 0.75 * 90 = 67.5 degrees; 1.25 s and 1.75
    // s both fall in the hold at 90.
    const double degrees[] = {22.5, 67.5, 90, 90};
    for (int k = 0; k < 4; ++k) {
        SCOPED_TRACE(k);
        std::string error, first;
        // With the pattern "%n-%f.png", %n becomes the model's name without its extension and %f
        // the frame number counted from 0, giving spin-0.png to spin-3.png.
        auto frame = host::Picture::Load(dir.Path("spin-" + std::to_string(k) + ".png"), &error);
        ASSERT_TRUE(frame) << error;
        EXPECT_EQ(Disagreements(*frame, {still, Turned(spinner, degrees[k])}, framing, &first), 0)
            << first;
    }
    // Without %f the four frames would share one name, so the run must fail.
    EXPECT_NE(q5test::RunQ5View(model + kView + " --animation-frames 4 --out " +
                                    dir.Path("no-number.png"),
                                &output),
              0);
}

TEST(AnimatedFrames, AStillFileTakesTheAnimationOptionsAndShowsAsBefore) {
    q5test::TempDir dir;
    const std::string model = dir.Write("quad.obj", q5test::QuadObj(""));
    auto plain = Render(model + kView);
    // The OBJ file has no animation, so even index 3 must be accepted; Render expects exit code 0.
    auto posed =
        Render(model + kView + " --animation-index 3 --animation-time 7.5 --animation-speed 2");
    ASSERT_TRUE(plain && posed);
    EXPECT_TRUE(SamePixels(*plain, *posed));
    std::string output;
    ASSERT_EQ(
        q5test::RunQ5View(model + kView + " --animation-frames 5 --out " + dir.Path("still-%f.png"),
                          &output),
        0)
        << output;
    std::string error;
    auto only = host::Picture::Load(dir.Path("still-0.png"), &error);
    ASSERT_TRUE(only) << error;
    EXPECT_TRUE(SamePixels(*plain, *only));
    // Five frames were requested, but a still file yields just frame 0, so loading a second one
    // must give null.
    EXPECT_FALSE(host::Picture::Load(dir.Path("still-1.png"), &error));
}

} // namespace
