// Small animated scenes written for the tests, each with numbers chosen so
// that the poses can be worked out by hand.
#pragma once

#include <cstdint>
#include <gtest/gtest.h>
#include <vector>

#include "host/animation/animation_data.h"
#include "host/animation/scene_animation.h"

namespace animtest {

constexpr float kHalfSqrt2 = 0.70710678f; // sin 45 deg = cos 45 deg
// Poses in single precision, worked out to 7 digits.
constexpr float kTol = 2e-6f;

// Each component of got within tol of want's.
::testing::AssertionResult Near(const POINT3D& got, const POINT3D& want, float tol);

matrix3d Identity();
matrix3d Translation(float x, float y, float z);

// "spin": one node, at rest the identity, whose rotation turns from the
// identity at tick 2 to 90 degrees about +z at tick 8, interpolated `how`;
// the animation is 10 ticks long at 10 ticks per second. With CubicSpline,
// the first key's out tangent is (0, 0, 0.1, 0) per tick and every other
// tangent 0.
host::AnimationData Spin(host::Interpolation how);

// "arm": nodes root (0) and tip (1, a child of root at rest translated by
// (1, 0, 0)); a mesh placed by root with three vertices along x, normals +y:
//   v0 (0, 0, 0)   root 1
//   v1 (1.5, 0, 0) root 1, tip 1 (normalised to 1/2 each)
//   v2 (2, 0, 0)   tip 1
// Bones root (offset identity) and tip (offset translation (-1, 0, 0)). The
// animation "bend" (10 ticks at 10 per second) turns tip by 90 degrees
// about +z from tick 0 to tick 10, spherically, and leaves root alone.
host::AnimationData TwoBoneArm();

// A mesh of three vertices v0 (0, 0, 0), v1 (1, 0, 0), v2 (0, 1, 0),
// normals +z, placed by node "base" at rest, with two targets:
//   A moves every vertex by (0, 0, 1) and v0's normal by (1, 0, 0);
//   B moves v2 by (1, 0, 0).
// Morph weights of "blend" (10 ticks at 10 per second), linear: (0, 0) at
// tick 0, (1, 0.5) at tick 10. `kind` says whether the targets hold deltas
// or whole values (the same morph either way).
host::AnimationData TwoTargetMorph(host::MorphKind kind);

// Object 0's arrays (every fixture puts its meshes there) as Deform wrote
// them for `seconds` of animation 0.
struct Written {
    std::vector<POINT3D> positions;
    std::vector<POINT3D> normals;
};
Written Play(host::SceneAnimation& scene, double seconds, unsigned cores = 1);

} // namespace animtest
