// Bad animation data, one row each: the check warns (or, where files
// commonly leave a value out, takes the default quietly) and the scene is
// drawn as far as it can be.
#include <gtest/gtest.h>

#include <cmath>
#include <utility>
#include <functional>
#include <limits>
#include <ostream>
#include <string>
#include <vector>

#include "host/animation/scene_animation.h"
#include "tests/animation/fixtures.h"

namespace {

using namespace host;
using animtest::Near;

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr double kInfinity = std::numeric_limits<double>::infinity();
using animtest::kTol;

// Where the spin node takes (1, 0, 0) at `seconds`.
POINT3D SpunX(SceneAnimation& scene, double seconds) {
    return scene.Evaluate(0, seconds).world[0].PointTransform(POINT3D(1, 0, 0));
}

// Spin at 0.35 s (u = 0.25 between its keys), spherically: 22.5 degrees.
const POINT3D kSpunQuarter{0.9238795f, 0.3826834f, 0};

AnimationData Spin() { return animtest::Spin(Interpolation::Spherical); }

// One row of the table. make builds the spoiled data when the test runs, the scene is constructed
// from it and its warnings compared with `warning`, then check poses that scene and compares the
// result with numbers worked out by hand.
struct BadCase {
    // Becomes the end of the test's name, so it must be unique in the table and hold letters,
    // digits and underscores only.
    const char* name;
    std::function<AnimationData()> make;
    const char* warning; // a part of one warning; null: none at all
    std::function<void(SceneAnimation&)> check;
};
void PrintTo(const BadCase& c, std::ostream* os) { *os << c.name; }

const BadCase kBadCases[] = {
    {"keys_out_of_order",
     [] {
         AnimationData d = Spin();
         // The times now run 8, 2. Sorting must move each value with its time, or the spin would
         // run from 90 degrees back to 0 and give 67.5 degrees at u = 0.25.
         std::swap(d.rotationKeys[0], d.rotationKeys[1]);
         return d;
     },
     "rotation: keys out of order (sorted)",
     [](SceneAnimation& s) { EXPECT_TRUE(Near(SpunX(s, 0.35), kSpunQuarter, kTol)); }},
    {"nan_key_value",
     [] {
         AnimationData d = Spin();
         // The bad key sits at tick 5, between the good ones. With it gone the segment is ticks 2
         // to 8 again and 0.35 s is (3.5 - 2) / 6 = 0.25 of the way.
         d.rotationKeys.insert(d.rotationKeys.begin() + 1, {5.0, {0, 0, 1, kNaN}, {}, {}});
         // The run's count has to grow with the insertion; left at 2 it would end at the NaN key
         // and leave out the one at tick 8.
         d.channels[0].rotation.count = 3;
         return d;
     },
     "1 keys not numbers (dropped)",
     [](SceneAnimation& s) { EXPECT_TRUE(Near(SpunX(s, 0.35), kSpunQuarter, kTol)); }},
    {"infinite_key_time",
     [] {
         AnimationData d = Spin();
         d.rotationKeys.push_back({kInfinity, {0, 0, 1, 0}, {}, {}});
         d.channels[0].rotation.count = 3;
         return d;
     },
     "1 keys not numbers (dropped)",
     // Without the dropped key the last key (90 degrees) holds after tick 8.
     [](SceneAnimation& s) {
         EXPECT_TRUE(Near(SpunX(s, 0.95), {0, 1, 0}, kTol));
     }},
    {"zero_length_rotation_key",
     [] {
         AnimationData d = Spin();
         // Four zeros are finite, but a quaternion of length 0 cannot be normalised to a rotation,
         // so the key counts among those that are not numbers.
         d.rotationKeys[1].value = {0, 0, 0, 0};
         return d;
     },
     "1 keys not numbers (dropped)",
     // The first key alone: the identity throughout.
     [](SceneAnimation& s) {
         EXPECT_TRUE(Near(SpunX(s, 0.95), {1, 0, 0}, kTol));
     }},
    {"unknown_interpolation",
     [] {
         AnimationData d = Spin();
         d.channels[0].rotation.interpolation = Interpolation(7);
         return d;
     },
     "unknown interpolation (linear taken)",
     // Component-wise at u = 0.25 (keyframes_test works it out).
     [](SceneAnimation& s) {
         // Linear between (0, 0, 0, 1) and (0, 0, 0.7071, 0.7071) gives z = 0.17678, w = 0.92678
         // at u = 0.25. Scaled to unit length that is a turn of about 21.6 degrees, which differs
         // from the spherical 22.5 by far more than kTol.
         EXPECT_TRUE(Near(SpunX(s, 0.35), {0.9297883f, 0.3680947f, 0}, kTol));
     }},
    {"channel_of_no_node",
     [] {
         AnimationData d = Spin();
         // Node 0 is the only one here, so the channel drives nothing and the node keeps its rest
         // matrix, the identity; hence the tolerance of 0 below.
         d.channels[0].node = 5;
         return d;
     },
     "names no node (ignored)",
     [](SceneAnimation& s) {
         EXPECT_TRUE(Near(SpunX(s, 0.35), {1, 0, 0}, 0));
     }},
    {"zero_duration",
     [] {
         AnimationData d = Spin();
         d.animations[0].duration = 0.0;
         return d;
     },
     "no length given (the last key's time, 8.0",
     // 8 ticks at 10 a second.
     [](SceneAnimation& s) {
         EXPECT_DOUBLE_EQ(s.LengthSeconds(0), 0.8);
         EXPECT_TRUE(Near(SpunX(s, 0.35), kSpunQuarter, kTol));
     }},
    {"zero_ticks_per_second",
     [] {
         AnimationData d = Spin();
         d.animations[0].ticksPerSecond = 0.0;
         return d;
     },
     nullptr,
     // 25 a second: 10 ticks last 0.4 s; 0.14 s is tick 3.5.
     [](SceneAnimation& s) {
         EXPECT_DOUBLE_EQ(s.LengthSeconds(0), 0.4);
         EXPECT_TRUE(Near(SpunX(s, 0.14), kSpunQuarter, kTol));
     }},
    {"negative_ticks_per_second",
     [] {
         AnimationData d = Spin();
         // Zero passes quietly in the row above, a negative rate does not, yet both end at 25: 10
         // ticks / 25 = 0.4 s.
         d.animations[0].ticksPerSecond = -10.0;
         return d;
     },
     "ticks per second not above zero (25 taken)",
     [](SceneAnimation& s) { EXPECT_DOUBLE_EQ(s.LengthSeconds(0), 0.4); }},
    {"bone_of_no_node",
     [] {
         AnimationData d = animtest::TwoBoneArm();
         // root's bone still holds v0 and half of v1. With tip's bone working, v2 would be at
         // (1.7071, 0.7071, 0) at 0.5 s, so the rest positions below show that the bone had no
         // effect.
         d.bones[1].node = kNoIndex;
         return d;
     },
     "bone 'tip': names no node",
     // Tip's share stays at rest: half way through, v1 and v2 have not moved.
     [](SceneAnimation& s) {
         const animtest::Written w = animtest::Play(s, 0.5);
         EXPECT_TRUE(Near(w.positions[1], {1.5f, 0, 0}, kTol));
         EXPECT_TRUE(Near(w.positions[2], {2, 0, 0}, kTol));
     }},
    {"bone_node_out_of_range",
     [] {
         AnimationData d = animtest::TwoBoneArm();
         d.bones[1].node = 99;
         return d;
     },
     "bone 'tip': names no node",
     [](SceneAnimation& s) {
         EXPECT_TRUE(Near(animtest::Play(s, 0.5).positions[2], {2, 0, 0}, kTol));
     }},
    {"weights_summing_to_zero",
     [] {
         AnimationData d = animtest::TwoBoneArm();
         d.weights[3].weight = 0.0f; // v2's only weight
         return d;
     },
     "1 vertices with no bone weight (left at rest)",
     // v2 at rest; v1 still bends ((1.4267767, 0.1767767, 0), skin_test).
     [](SceneAnimation& s) {
         const animtest::Written w = animtest::Play(s, 0.5);
         EXPECT_TRUE(Near(w.positions[2], {2, 0, 0}, kTol));
         EXPECT_TRUE(Near(w.positions[1], {1.4267767f, 0.1767767f, 0}, kTol));
     }},
    {"negative_weight",
     [] {
         AnimationData d = animtest::TwoBoneArm();
         // Dropping this weight leaves v2 with none, so v2 stays at rest as in the row above; the
         // warning differs because the weight itself is bad, not the sum.
         d.weights[3].weight = -1.0f;
         return d;
     },
     "1 bone weights below zero, not numbers or of no vertex (dropped)",
     [](SceneAnimation& s) {
         EXPECT_TRUE(Near(animtest::Play(s, 0.5).positions[2], {2, 0, 0}, kTol));
     }},
    {"weight_of_no_vertex",
     [] {
         AnimationData d = animtest::TwoBoneArm();
         d.weights[3].vertex = 7;
         return d;
     },
     "1 bone weights below zero, not numbers or of no vertex (dropped)",
     [](SceneAnimation& s) {
         EXPECT_TRUE(Near(animtest::Play(s, 0.5).positions[2], {2, 0, 0}, kTol));
     }},
    {"offset_not_numbers",
     [] {
         AnimationData d = animtest::TwoBoneArm();
         // Row 3 holds the translation, so this is the x of the offset's (-1, 0, 0). A single bad
         // element replaces the whole matrix.
         d.bones[1].offset.m[3][0] = kNaN;
         return d;
     },
     "offset matrix is not all numbers (identity taken)",
     // Tip's matrix is then its world alone, R(0) x T(1, 0, 0) at 0 s: v2 (2, 0,
     // 0) -> (3, 0, 0).
     [](SceneAnimation& s) {
         EXPECT_TRUE(Near(animtest::Play(s, 0.0).positions[2], {3, 0, 0}, kTol));
     }},
    {"short_morph_target",
     [] {
         AnimationData d = animtest::TwoTargetMorph(MorphKind::Deltas);
         d.targets[0].positions = 2;
         return d;
     },
     "2 of the mesh's 3 vertices (the others not moved)",
     // Weights (0.4, 0.2) at 0.4 s; A no longer reaches v2: (0, 1, 0) + 0.2 (1,
     // 0, 0) = (0.2, 1, 0); v0 = (0, 0, 0.4) as before.
     [](SceneAnimation& s) {
         const animtest::Written w = animtest::Play(s, 0.4);
         EXPECT_TRUE(Near(w.positions[2], {0.2f, 1, 0}, kTol));
         EXPECT_TRUE(Near(w.positions[0], {0, 0, 0.4f}, kTol));
     }},
    {"short_absolute_morph_target",
     [] {
         AnimationData d = animtest::TwoTargetMorph(MorphKind::Whole);
         d.targets[0].positions = 2;
         return d;
     },
     "2 of the mesh's 3 vertices (the others not moved)",
     // v2: base (1 - 0.2) + B 0.2 = 0.8 (0, 1, 0) + 0.2 (1, 1, 0) = (0.2, 1, 0).
     [](SceneAnimation& s) {
         // Were A's 0.4 still taken from the base for v2, the base share would be 0.4 and v2 would
         // come out at (0.2, 0.6, 0).
         EXPECT_TRUE(Near(animtest::Play(s, 0.4).positions[2], {0.2f, 1, 0}, kTol));
     }},
    {"weight_key_past_the_weights",
     [] {
         AnimationData d = animtest::TwoTargetMorph(MorphKind::Deltas);
         d.weightKeys[1].first = 3; // needs values 3 and 4 of 4
         return d;
     },
     "1 keys whose weights run past the weights (dropped)",
     // The key at tick 0 alone: weights (0, 0) throughout.
     [](SceneAnimation& s) {
         EXPECT_TRUE(Near(animtest::Play(s, 0.4).positions[2], {0, 1, 0}, 0));
     }},
    {"weight_not_a_number",
     [] {
         AnimationData d = animtest::TwoTargetMorph(MorphKind::Deltas);
         // Value 3 is B's weight in the key at tick 10. The key is dropped as a whole, A's good 1
         // with it, which leaves the (0, 0) of tick 0.
         d.weightValues[3] = kNaN;
         return d;
     },
     "1 keys not numbers (dropped)",
     [](SceneAnimation& s) {
         EXPECT_TRUE(Near(animtest::Play(s, 0.4).positions[2], {0, 1, 0}, 0));
     }},
    {"mesh_past_its_positions",
     [] {
         AnimationData d = animtest::TwoTargetMorph(MorphKind::Deltas);
         d.meshes[0].vertices = 10;
         return d;
     },
     "its vertices run past the positions (not animated)",
     [](SceneAnimation& s) {
         // The array has room for all ten vertices the mesh claims, so the empty result comes from
         // the mesh being left out and not from a small array.
         std::vector<POINT3D> p(10);
         EXPECT_TRUE(s.Deform({{p.data(), nullptr, 10}}).empty());
     }},
    {"parent_of_no_node",
     [] {
         AnimationData d = animtest::TwoBoneArm();
         d.nodes[1].parent = 42;
         return d;
     },
     "node 'tip': its parent is no node (a root taken)",
     [](SceneAnimation& s) {
         EXPECT_TRUE(
             Near(s.Evaluate(0, 0.0).world[1].PointTransform(POINT3D(0, 0, 0)), {1, 0, 0}, 0));
     }},
    {"parents_in_a_cycle",
     [] {
         AnimationData d = animtest::TwoBoneArm();
         d.nodes[0].parent = 1; // root under tip, tip under root
         return d;
     },
     "node 'tip': its parents lead back to it (a root taken)",
     // The cycle is cut above tip: tip at (1, 0, 0), root (the identity) under it.
     [](SceneAnimation& s) {
         // root comes before tip in the node list but now hangs from it, so root's matrix is right
         // only if tip's is worked out first.
         const Pose& pose = s.Evaluate(0, 0.0);
         EXPECT_TRUE(Near(pose.world[1].PointTransform(POINT3D(0, 0, 0)), {1, 0, 0}, 0));
         EXPECT_TRUE(Near(pose.world[0].PointTransform(POINT3D(0, 0, 0)), {1, 0, 0}, 0));
     }},
    {"rest_matrix_not_numbers",
     [] {
         AnimationData d = animtest::TwoBoneArm();
         d.nodes[1].rest.m[1][1] = kNaN;
         return d;
     },
     "node 'tip': its matrix is not all numbers (identity taken)",
     [](SceneAnimation& s) {
         // kNoIndex names no animation, so the rest matrices count. The identity drops tip's
         // translation too: (2, 0, 0) stays, where the good matrix would give (3, 0, 0).
         EXPECT_TRUE(Near(s.Evaluate(kNoIndex, 0.0).world[1].PointTransform(POINT3D(2, 0, 0)),
                          {2, 0, 0}, 0));
     }},
};

class BadInput : public ::testing::TestWithParam<BadCase> {};

TEST_P(BadInput, WarnsAndDrawsWhatItCan) {
    const BadCase& c = GetParam();
    std::vector<std::string> warnings;
    SceneAnimation scene(c.make(), &warnings);
    if (c.warning == nullptr) {
        // The streamed part is evaluated only when the assertion fails, that is when there is a
        // first warning; front() of an empty vector would be undefined.
        EXPECT_TRUE(warnings.empty()) << warnings.front();
    } else {
        bool found = false;
        for (const std::string& w : warnings)
            found = found || w.find(c.warning) != std::string::npos;
        std::string all;
        for (const std::string& w : warnings)
            all += "\n  " + w;
        EXPECT_TRUE(found) << "no warning with \"" << c.warning << "\"; warnings:" << all;
    }
    c.check(scene);
}

INSTANTIATE_TEST_SUITE_P(Animation, BadInput, ::testing::ValuesIn(kBadCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Whatever the keys, a scene's evaluation at any time gives numbers.
TEST(BadInput, EveryTimeGivesNumbers) {
    AnimationData d = Spin();
    d.rotationKeys[0].time = kNaN;
    d.animations[0].duration = -kInfinity;
    std::vector<std::string> warnings;
    SceneAnimation scene(std::move(d), &warnings);
    // At 1e300 neighbouring doubles are much farther apart than any short animation is long, and
    // NaN or infinity cannot be wrapped into a length; the point must still be finite, though no
    // particular pose is asked for.
    for (double t : {0.0, -1e300, 1e300, double(kNaN), kInfinity}) {
        const POINT3D x = SpunX(scene, t);
        EXPECT_TRUE(std::isfinite(x.x) && std::isfinite(x.y) && std::isfinite(x.z)) << t;
    }
}

} // namespace
