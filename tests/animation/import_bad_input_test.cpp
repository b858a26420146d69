// Bad animation data in files through q5view --out: each mend a warning
// naming the file, the frame drawn as far as the data goes (its pixels
// worked out from what is left), and --strict making the warning an error.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "tests/animation/coverage.h"
#include "tests/app/run_q5view.h"
#include "tests/support/gltf_writer.h"
#include "tests/support/temp_dir.h"

namespace {

using animtest::Polygon;
using animtest::Square;
using animtest::Turned;

const std::string kView = " --up z --view 0,0,1 --ortho --size 64x64 --colour 000000 "
                          "--gradient 000000 --animation-time 0.5";

// Tip's vertices turned by `degrees` about tip's origin (1, 0).
animtest::Point2 OnTip(double x, double y, double degrees) {
    const Polygon p = Turned({{x - 1, y}}, degrees);
    return {1 + p[0].x, p[0].y};
}

struct BadCase {
    const char* name;
    std::string file;
    const char* warning; // empty: none
    std::vector<Polygon> shapes;
};

TEST(AnimationBadInput, EachMendIsAWarningNamingTheFileAndTheRestIsDrawn) {
    const Polygon still = Square(-1.5, -0.5, -0.5, 0.5);
    const Polygon spinner = Square(0.5, -0.5, 1.5, 0.5);
    const Polygon strip = Square(0, -0.25, 2, 0.25);
    const BadCase cases[] = {
        // Keys at 1 s (the rest) and 0 s (the quarter turn): sorted, the
        // turn goes back; at 0.5 s half of it.
        {"keys out of order",
         q5test::SpinningSquare("LINEAR", {1, 0}),
         "keys out of order",
         {still, Turned(spinner, 45)}},
        // The key that is not a number goes; 0 s the rest, 1 s the turn.
        {"a key not a number",
         q5test::SpinningSquare("LINEAR", {0, NAN, 1, 2}),
         "1 keys not numbers (dropped)",
         {still, Turned(spinner, 45)}},
        // Tip is no node of the scene: its share stays at rest, so does the
        // strip.
        {"a bone naming no node",
         q5test::TwoBoneStrip({}, false),
         "bone 'tip': names no node",
         {strip}},
        // The x = 1 vertices weigh nothing (assimp leaves their zero weights
        // out): they stay where the strip's node puts them; the x = 2 ones
        // follow tip, turned 45 degrees.
        {"weights summing to zero",
         q5test::TwoBoneStrip({1, 0, 1, 0, 0, 0, 0, 0, 0, 1, 0, 1}),
         "2 vertices with no bone weight (left at rest)",
         {Square(0, -0.25, 1, 0.25),
          {{1, -0.25}, OnTip(2, -0.25, 45), OnTip(2, 0.25, 45), {1, 0.25}}}},
        // assimp 5.2.5 fills a morph target shorter than its mesh with the
        // mesh's own positions: nothing arrives short to warn of, and the
        // vertices past the target do not move (weights 0.5 and 0.25: 1.5
        // wide, "tall" moving none of its two vertices).
        {"a morph target shorter than its mesh",
         q5test::TwoTargetSquare(2),
         "",
         {Square(0, 0, 1.5, 1)}},
    };
    q5test::TempDir dir;
    for (const BadCase& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string model = dir.Write("bad.gltf", c.file);
        const std::string out = dir.Path("bad.png");
        std::string output;
        ASSERT_EQ(q5test::RunQ5View(model + kView + " --out " + out, &output), 0) << output;
        if (c.warning[0] != 0) {
            EXPECT_NE(output.find("q5view: " + model + ": "), std::string::npos) << output;
            EXPECT_NE(output.find(c.warning), std::string::npos) << output;
            EXPECT_EQ(q5test::RunQ5View(model + kView + " --strict --out " + out, &output), 2);
        } else {
            EXPECT_EQ(output.find("q5view: " + model), std::string::npos) << output;
        }
        std::string error, first;
        auto frame = host::Picture::Load(out, &error);
        ASSERT_TRUE(frame) << error;
        EXPECT_EQ(Disagreements(*frame, c.shapes, animtest::FrameOf(c.shapes), &first), 0) << first;
    }
}

} // namespace
