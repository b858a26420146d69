// The two-target morph at chosen times, with targets as deltas and as whole
// values, weights sampled each way, and morphing before skinning.
#include <gtest/gtest.h>

#include <cmath>
#include <ostream>
#include <string>
#include <vector>

#include "host/animation/scene_animation.h"
#include "tests/animation/fixtures.h"

namespace {

using namespace host;
using animtest::Near;

using animtest::kTol;

struct MorphCase {
    const char* name;
    MorphKind kind;
    Interpolation how;
    double seconds;
    POINT3D v0, v2, n0; // v1 is v0 + (1, 0, 0); normals of v1 and v2 stay +z
};
void PrintTo(const MorphCase& c, std::ostream* os) { *os << c.name; }

// Weights (wA, wB) go from (0, 0) at tick 0 to (1, 0.5) at tick 10; A adds
// (0, 0, 1) to each vertex and (1, 0, 0) to v0's normal, B adds (1, 0, 0) to
// v2. v0 = (0, 0, wA), v2 = (wB, 1, wA), n0 = (wA, 0, 1) normalised.
const MorphCase kMorphCases[] = {
    // tick 4: (0.4, 0.2). n0 = (0.4, 0, 1) / 1.0770330 = (0.3713907, 0, 0.9284767).
    {"relative",
     MorphKind::Deltas,
     Interpolation::Linear,
     0.4,
     {0, 0, 0.4f},
     {0.2f, 1, 0.4f},
     {0.3713907f, 0, 0.9284767f}},
    // Whole values: base (1 - wA - wB) + A wA + B wB, the same morph.
    {"absolute",
     MorphKind::Whole,
     Interpolation::Linear,
     0.4,
     {0, 0, 0.4f},
     {0.2f, 1, 0.4f},
     {0.3713907f, 0, 0.9284767f}},
    // tick 9.5: (0.95, 0.475); n0 = (0.95, 0, 1) / 1.3793114 = (0.6887495, 0, 0.7249995).
    {"absolute_late",
     MorphKind::Whole,
     Interpolation::Linear,
     0.95,
     {0, 0, 0.95f},
     {0.475f, 1, 0.95f},
     {0.6887495f, 0, 0.7249995f}},
    // Looped: 1.0 s is tick 10, modulo 10 tick 0: weights (0, 0), at rest.
    {"looped_to_rest",
     MorphKind::Deltas,
     Interpolation::Linear,
     1.0,
     {0, 0, 0},
     {0, 1, 0},
     {0, 0, 1}},
    // Step: tick 4 holds the weights of tick 0.
    {"step", MorphKind::Deltas, Interpolation::Step, 0.4, {0, 0, 0}, {0, 1, 0}, {0, 0, 1}},
    // Cubic, key 0's out tangent (0.1, 0) a tick, other tangents 0; u = 0.4,
    // span 10: h01 = -2u^3 + 3u^2 = 0.352, h10 = u^3 - 2u^2 + u = 0.144; wA =
    // 0.352 + 0.144 * 10 * 0.1 = 0.496, wB = 0.352 * 0.5 = 0.176; n0 = (0.496, 0,
    // 1) / 1.1162509 = (0.4443446, 0, 0.8958560).
    {"cubic_spline",
     MorphKind::Deltas,
     Interpolation::CubicSpline,
     0.4,
     {0, 0, 0.496f},
     {0.176f, 1, 0.496f},
     {0.4443446f, 0, 0.8958560f}},
};

AnimationData MorphFor(const MorphCase& c) {
    AnimationData d = animtest::TwoTargetMorph(c.kind);
    MorphChannel& channel = d.morphChannels[0];
    channel.keys.interpolation = c.how;
    if (c.how == Interpolation::CubicSpline) {
        // Per key: in tangents, values, out tangents, for (A, B).
        d.weightValues = {0, 0, 0, 0, 0.1f, 0, /* tick 10 */ 0, 0, 1, 0.5f, 0, 0};
        d.weightKeys = {{0.0, 0}, {10.0, 6}};
    }
    return d;
}

class MorphPoses : public ::testing::TestWithParam<MorphCase> {};

TEST_P(MorphPoses, BlendAsWorkedOut) {
    const MorphCase& c = GetParam();
    std::vector<std::string> warnings;
    SceneAnimation scene(MorphFor(c), &warnings);
    EXPECT_TRUE(warnings.empty());
    const animtest::Written w = animtest::Play(scene, c.seconds);
    EXPECT_TRUE(Near(w.positions[0], c.v0, kTol));
    EXPECT_TRUE(Near(w.positions[1], {c.v0.x + 1, c.v0.y, c.v0.z}, kTol));
    EXPECT_TRUE(Near(w.positions[2], c.v2, kTol));
    EXPECT_TRUE(Near(w.normals[0], c.n0, kTol));
    EXPECT_TRUE(Near(w.normals[1], {0, 0, 1}, kTol));
    EXPECT_TRUE(Near(w.normals[2], {0, 0, 1}, kTol));
}

INSTANTIATE_TEST_SUITE_P(TwoTargets, MorphPoses, ::testing::ValuesIn(kMorphCases),
                         [](const auto& info) { return std::string(info.param.name); });

// One vertex (1, 0, 0) with a target adding (0, 1, 0) at weight 1, wholly on
// a bone whose node scales by 2: morphed first and then skinned, 2 ((1, 0, 0)
// + (0, 1, 0)) = (2, 2, 0); the other order would give (2, 1, 0).
TEST(MorphAndSkin, MorphsBeforeSkinning) {
    AnimationData d;
    d.nodes.push_back({kNoIndex, d.AddName("bone"), animtest::Identity()});
    d.restPositions = {{1, 0, 0}};
    d.targetPositions = {{0, 1, 0}};
    d.targets.push_back({d.AddName("up"), 0, 1, 0, 0, 1.0f});
    d.weights = {{0, 1.0f}};
    d.bones.push_back({d.AddName("bone"), 0, animtest::Identity(), 0, 1});
    d.meshes.push_back(
        {d.AddName("dot"), kNoIndex, 0, 0, 1, 0, kNoIndex, 0, 1, 0, 1, MorphKind::Deltas});
    d.vectorKeys.push_back({0.0, {2, 2, 2}, {}, {}});
    d.channels.push_back({0,
                          {0, 0, Interpolation::Linear},
                          {0, 0, Interpolation::Linear},
                          {0, 1, Interpolation::Linear}});
    d.animations.push_back({d.AddName("grow"), 1.0, 1.0, 0, 1, 0, 0});
    std::vector<std::string> warnings;
    SceneAnimation scene(std::move(d), &warnings);
    EXPECT_TRUE(warnings.empty());
    EXPECT_TRUE(Near(animtest::Play(scene, 0.5).positions[0], {2, 2, 0}, kTol));
}

} // namespace
