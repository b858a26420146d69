// Linear blend skinning of the two-bone arm at chosen times, normals under
// scaling and mirroring bones, node trees deeper than any stack, and what
// a write reports as changed.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <ostream>
#include <string>
#include <vector>

#include "host/animation/scene_animation.h"
#include "tests/animation/fixtures.h"

namespace {

using namespace host;
using animtest::Near;

using animtest::kTol;

struct ArmCase {
    const char* name;
    double seconds;
    POINT3D v1, v2, n1, n2; // v0 and its normal never move
};
void PrintTo(const ArmCase& c, std::ostream* os) { *os << c.name; }

// Tip turns about z through its origin (1, 0, 0) by 90 degrees over the
// animation's second, spherically. Tip's skinning matrix: offset x world =
// T(-1, 0, 0) x R(a) x T(1, 0, 0).
const ArmCase kArmCases[] = {
    // a = 45: v2 (2, 0, 0) -> (1, 0, 0) R45 + (1, 0, 0) = (1 + c, s, 0), c = s =
    // 0.7071068. v1 (1.5, 0, 0): root's half (1.5, 0, 0), tip's half (0.5, 0, 0)
    // R45 + (1, 0, 0) = (1.3535534, 0.3535534, 0), blended (1.4267767,
    // 0.1767767, 0). Normal +y: v2's R45 (-s, c, 0); v1's matrix (I + R45) / 2
    // is a turn by 22.5 degrees times cos 22.5, whose inverse transpose turns
    // +y to (-sin 22.5, cos 22.5, 0) = (-0.3826834, 0.9238795, 0).
    {"half_way",
     0.5,
     {1.4267767f, 0.1767767f, 0},
     {1.7071068f, 0.7071068f, 0},
     {-0.3826834f, 0.9238795f, 0},
     {-0.7071068f, 0.7071068f, 0}},
    // 1.5 s: tick 15, modulo 10 tick 5, the same pose.
    {"looped",
     1.5,
     {1.4267767f, 0.1767767f, 0},
     {1.7071068f, 0.7071068f, 0},
     {-0.3826834f, 0.9238795f, 0},
     {-0.7071068f, 0.7071068f, 0}},
    // a = 0: the bind pose, every vertex where the file has it.
    {"start", 0.0, {1.5f, 0, 0}, {2, 0, 0}, {0, 1, 0}, {0, 1, 0}},
    // 0.9999 s, tick 9.999: a = 0.9999 * 90 = 89.991 degrees. v2 = (1 + cos a,
    // sin a, 0) = (1.0001571, 1.0000000, 0); v1 = (1.5, 0, 0) / 2 + ((0.5 cos a +
    // 1, 0.5 sin a, 0)) / 2 = (1.25 + 0.25 cos a, 0.25 sin a, 0) = (1.2500393,
    // 0.2500000, 0); normals (-sin a, cos a, 0) = (-1.0000000, 0.0001571, 0) and
    // (-sin a/2, cos a/2, 0) = (-0.7070512, 0.7071623, 0).
    {"nearly_the_end",
     0.9999,
     {1.2500393f, 0.25f, 0},
     {1.0001571f, 1.0f, 0},
     {-0.7070512f, 0.7071623f, 0},
     {-1.0f, 0.0001571f, 0}},
};

class ArmPoses : public ::testing::TestWithParam<ArmCase> {};

TEST_P(ArmPoses, SkinAsWorkedOut) {
    const ArmCase& c = GetParam();
    std::vector<std::string> warnings;
    SceneAnimation scene(animtest::TwoBoneArm(), &warnings);
    EXPECT_TRUE(warnings.empty());
    const animtest::Written w = animtest::Play(scene, c.seconds);
    EXPECT_TRUE(Near(w.positions[0], {0, 0, 0}, kTol));
    EXPECT_TRUE(Near(w.normals[0], {0, 1, 0}, kTol));
    EXPECT_TRUE(Near(w.positions[1], c.v1, kTol));
    EXPECT_TRUE(Near(w.positions[2], c.v2, kTol));
    EXPECT_TRUE(Near(w.normals[1], c.n1, 4 * kTol));
    EXPECT_TRUE(Near(w.normals[2], c.n2, 4 * kTol));
}

INSTANTIATE_TEST_SUITE_P(TwoBoneArm, ArmPoses, ::testing::ValuesIn(kArmCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Root turned by 90 degrees about z at rest (x -> y) carries tip round:
// tip's world matrix is its local one, then root's, R(a) x T(1, 0, 0) x
// Rz90. Half way, v2 (2, 0, 0) -> offset (1, 0, 0) -> R45 (c, s, 0) -> + (1,
// 0, 0) -> Rz90 (-s, 1 + c, 0) = (-0.7071068, 1.7071068, 0); v0 at the origin
// stays. Composed the other way round, tip would sit at (1, 0, 0).
TEST(NodeTree, ParentsCarryTheirChildren) {
    AnimationData arm = animtest::TwoBoneArm();
    MATRIX3D turn;
    turn.SetRotateZ(1.5707963267948966);
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            arm.nodes[0].rest.m[r][c] = float(turn.m[r][c]);
    std::vector<std::string> warnings;
    SceneAnimation scene(std::move(arm), &warnings);
    const animtest::Written w = animtest::Play(scene, 0.5);
    EXPECT_TRUE(Near(w.positions[0], {0, 0, 0}, kTol));
    EXPECT_TRUE(Near(w.positions[2], {-0.7071068f, 1.7071068f, 0}, kTol));
    EXPECT_TRUE(
        Near(scene.CurrentPose().world[1].PointTransform(POINT3D(0, 0, 0)), {0, 1, 0}, kTol));
}

// Weights the file gives as 1 and 1 act as 1/2 each: v1 at the half-way
// pose is the mean of what each bone alone makes of it.
TEST(SkinWeights, AreNormalised) {
    std::vector<std::string> warnings;
    AnimationData arm = animtest::TwoBoneArm();
    arm.weights[1].weight = 3.0f; // root's share of v1
    arm.weights[2].weight = 1.0f; // tip's
    SceneAnimation scene(std::move(arm), &warnings);
    const animtest::Written w = animtest::Play(scene, 0.5);
    // 3/4 (1.5, 0, 0) + 1/4 (1.3535534, 0.3535534, 0) = (1.4633883, 0.0883883, 0).
    EXPECT_TRUE(Near(w.positions[1], {1.4633883f, 0.0883883f, 0}, kTol));
}

struct NormalCase {
    const char* name;
    POINT3D scale; // tip's, at rest and throughout
    POINT3D normal, want;
};
void PrintTo(const NormalCase& c, std::ostream* os) { *os << c.name; }

// v2 wholly on tip, whose matrix is a scale S (about its origin): a normal
// goes through S's inverse transpose.
const NormalCase kNormalCases[] = {
    // S = diag(2, 1, 1): (1, 1, 0) / sqrt 2 -> (1/2, 1, 0) normalised =
    // (0.4472136, 0.8944272, 0); the matrix itself would give (0.894, 0.447, 0).
    {"uneven_scale", {2, 1, 1}, {0.7071068f, 0.7071068f, 0}, {0.4472136f, 0.8944272f, 0}},
    // S = diag(-1, 1, 1), a mirror: (1, 1, 0) / sqrt 2 -> (-1, 1, 0) / sqrt 2, not
    // the cofactors' (1, -1, 0) / sqrt 2.
    {"mirror", {-1, 1, 1}, {0.7071068f, 0.7071068f, 0}, {-0.7071068f, 0.7071068f, 0}},
    // S = 3 I: directions unchanged.
    {"even_scale", {3, 3, 3}, {0, 0.6f, 0.8f}, {0, 0.6f, 0.8f}},
};

class SkinNormals : public ::testing::TestWithParam<NormalCase> {};

TEST_P(SkinNormals, GoThroughTheInverseTranspose) {
    const NormalCase& c = GetParam();
    AnimationData arm = animtest::TwoBoneArm();
    arm.restNormals[2] = c.normal;
    arm.vectorKeys.push_back({0.0, c.scale, {}, {}});
    arm.channels[0].scale = {0, 1, Interpolation::Linear};
    std::vector<std::string> warnings;
    SceneAnimation scene(std::move(arm), &warnings);
    // At 0 s tip is not turned: its matrix is T(-1, 0, 0) x S x T(1, 0, 0).
    const animtest::Written w = animtest::Play(scene, 0.0);
    EXPECT_TRUE(Near(w.normals[2], c.want, kTol));
}

INSTANTIATE_TEST_SUITE_P(Bones, SkinNormals, ::testing::ValuesIn(kNormalCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A chain of 200,000 nodes, each a child of the one before and translated by
// (1, 0, 0): the last one's world matrix is a translation by 200,000. A
// walk that recursed would need a stack that deep.
TEST(NodeTree, ComposesChainsDeeperThanAStack) {
    constexpr uint32_t kDepth = 200000;
    AnimationData d;
    const uint32_t name = d.AddName("link");
    for (uint32_t i = 0; i < kDepth; ++i)
        d.nodes.push_back({i == 0 ? kNoIndex : i - 1, name, animtest::Translation(1, 0, 0)});
    // Listed leaf first, so that the order the tree is composed in is not
    // the order of the list.
    std::reverse(d.nodes.begin(), d.nodes.end());
    for (uint32_t i = 0; i < kDepth; ++i)
        if (d.nodes[i].parent != kNoIndex)
            d.nodes[i].parent = kDepth - 1 - d.nodes[i].parent;
    std::vector<std::string> warnings;
    SceneAnimation scene(std::move(d), &warnings);
    EXPECT_TRUE(warnings.empty());
    const POINT3D leaf = scene.Evaluate(0, 0.0).world[0].PointTransform(POINT3D(0, 0, 0));
    EXPECT_TRUE(Near(leaf, {float(kDepth), 0, 0}, 0));
}

// Two meshes in one object: the arm (vertices 0..2) and a copy of it on a
// node no animation moves (vertices 3..5), then a third mesh alone in
// object 1, also still.
AnimationData ArmAndStillMeshes() {
    AnimationData d = animtest::TwoBoneArm();
    d.nodes.push_back({kNoIndex, d.AddName("still"), animtest::Translation(0, 0, 5)});
    AnimMesh still = d.meshes[0];
    still.node = 2;
    still.bones = 0;
    still.firstVertex = 3;
    d.meshes.push_back(still);
    still.object = 1;
    still.firstVertex = 0;
    d.meshes.push_back(still);
    return d;
}

TEST(Changes, OnlyWhatMovedIsWrittenAgain) {
    std::vector<std::string> warnings;
    SceneAnimation scene(ArmAndStillMeshes(), &warnings);
    std::vector<POINT3D> p0(6), n0(6), p1(3), n1(3);
    const std::vector<ObjectVertices> objects = {{p0.data(), n0.data(), 6},
                                                 {p1.data(), n1.data(), 3}};
    scene.Evaluate(0, 0.25);
    auto changed = scene.Deform(objects);
    // The first write: everything, one range per object.
    ASSERT_EQ(changed.size(), 2u);
    EXPECT_EQ(changed[0].object, 0u);
    EXPECT_EQ(changed[0].first, 0u);
    EXPECT_EQ(changed[0].end, 6u);
    EXPECT_EQ(changed[1].object, 1u);
    EXPECT_EQ(changed[1].end, 3u);
    // The still copy at (0, 0, 5) + its rest vertices.
    EXPECT_TRUE(Near(p0[5], {2, 0, 5}, 0));
    EXPECT_TRUE(Near(p1[1], {1.5f, 0, 5}, 0));
    // The same pose again: nothing.
    scene.Evaluate(0, 0.25);
    EXPECT_TRUE(scene.Deform(objects).empty());
    // Another time: the arm alone.
    p0[5] = POINT3D(-1, -1, -1);
    scene.Evaluate(0, 0.5);
    changed = scene.Deform(objects);
    ASSERT_EQ(changed.size(), 1u);
    EXPECT_EQ(changed[0].object, 0u);
    EXPECT_EQ(changed[0].first, 0u);
    EXPECT_EQ(changed[0].end, 3u);
    EXPECT_TRUE(Near(p0[5], {-1, -1, -1}, 0));
    EXPECT_TRUE(Near(p0[2], {1.7071068f, 0.7071068f, 0}, kTol));
}

// A mesh whose object is too short for it is left out, not written past
// the end.
TEST(Changes, SkipMeshesTheirObjectCannotHold) {
    std::vector<std::string> warnings;
    SceneAnimation scene(ArmAndStillMeshes(), &warnings);
    std::vector<POINT3D> p0(5, POINT3D(7, 7, 7));
    const auto changed = scene.Deform({{p0.data(), nullptr, 5}});
    ASSERT_EQ(changed.size(), 1u);
    EXPECT_EQ(changed[0].end, 3u);
    EXPECT_TRUE(Near(p0[3], {7, 7, 7}, 0));
}

// The same pose split among 1, 2 and 5 cores writes the same bytes.
TEST(Cores, SplitWorkWritesWhatOneCoreWrites) {
    AnimationData d = animtest::TwoBoneArm();
    // 3,000 vertices in ten meshes, so that the split cuts meshes apart.
    const uint32_t per = 300;
    d.restPositions.clear();
    d.restNormals.clear();
    d.weights.clear();
    for (uint32_t v = 0; v < per; ++v) {
        const float x = 2.0f * float(v) / per;
        d.restPositions.push_back({x, 0.1f * float(v % 7), 0});
        d.restNormals.push_back({0, 0.6f, 0.8f});
        d.weights.push_back({v, 2.0f - x});
    }
    for (uint32_t v = 0; v < per; ++v)
        d.weights.push_back({v, d.restPositions[v].x});
    d.bones[0].weights = d.bones[1].weights = per;
    d.bones[1].firstWeight = per;
    d.meshes[0].vertices = per;
    for (uint32_t m = 1; m < 10; ++m) {
        AnimMesh copy = d.meshes[0];
        copy.firstVertex = m * per;
        d.meshes.push_back(copy);
    }
    std::vector<std::string> warnings;
    SceneAnimation scene(std::move(d), &warnings);
    const animtest::Written one = animtest::Play(scene, 0.3, 1);
    for (unsigned cores : {2u, 5u}) {
        const animtest::Written split = animtest::Play(scene, 0.3, cores);
        EXPECT_EQ(std::memcmp(one.positions.data(), split.positions.data(),
                              one.positions.size() * sizeof(POINT3D)),
                  0)
            << cores << " cores";
        EXPECT_EQ(std::memcmp(one.normals.data(), split.normals.data(),
                              one.normals.size() * sizeof(POINT3D)),
                  0)
            << cores << " cores";
    }
    EXPECT_FALSE(one.positions[10 * per - 1].x == -99.0f);
}

} // namespace
