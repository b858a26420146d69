// A file's animations as flat arrays of plain records that refer to each
// other by index, so that each array can travel as one section of an import
// result (WriteSection, SectionReader) and be read in place.
//
// Conventions:
// - Matrices are row-vector (p' = p x M, translation in row 3), as matrix3d
//   and MATRIX3D; a node's rest matrix is relative to its parent, so a
//   node's world matrix is rest (or its animated local) x the parent's.
//   The axis change of the import (y up to z up) is a node of its own above
//   the file's root.
// - AnimQuat is the rotation as files write it: (u sin(a/2), cos(a/2)) turns
//   by +a about u, right-handed. geometry's QUAT reads the other way (see
//   quat.h); the pose conjugates before it builds a matrix.
// - Times are in ticks; ticksPerSecond converts. Cubic-spline tangents are
//   per tick.
// - Names are offsets into `names`, a run of NUL-terminated strings.
#pragma once

#include <cstdint>
#include <string>
#include <type_traits>
#include <vector>

#include "geometry/matrix3d_float.h"
#include "geometry/point3d.h"

namespace host {

constexpr uint32_t kNoIndex = 0xFFFFFFFFu;

enum class Interpolation : uint32_t {
    Step = 0,        // the value of the last key at or before the time
    Linear = 1,      // for rotations: component-wise, the short way, normalised
    Spherical = 2,   // rotations only (others read it as Linear): slerp
    CubicSpline = 3, // Hermite with each key's in and out tangents
};

struct AnimQuat {
    float x, y, z, w;
};

// `count` keys from `first` of the array the channel kind uses.
struct KeyRun {
    uint32_t first;
    uint32_t count;
    Interpolation interpolation;
};

struct VectorKey {
    double time;
    POINT3D value;
    POINT3D in; // tangents, read with CubicSpline only
    POINT3D out;
};

struct RotationKey {
    double time;
    AnimQuat value;
    AnimQuat in;
    AnimQuat out;
};

struct AnimNode {
    uint32_t parent; // kNoIndex: a root
    uint32_t name;
    matrix3d rest;
};

// The keys of one node in one animation: translation and scale in
// vectorKeys, rotation in rotationKeys. A kind without keys keeps the rest
// matrix's part.
struct NodeChannel {
    uint32_t node;
    KeyRun translation;
    KeyRun rotation;
    KeyRun scale;
};

enum class MorphKind : uint32_t {
    Deltas = 0, // targets hold deltas added to the mesh (glTF)
    Whole = 1,  // targets hold whole positions and normals (assimp's anim meshes)
};

// One placed mesh whose vertices an animation may move: its vertices as the
// file gives them, before any node's transform.
struct AnimMesh {
    uint32_t name;
    uint32_t node;        // the node that places it (kNoIndex: none)
    uint32_t object;      // the host object its vertices belong to
    uint32_t firstVertex; // where they start in that object's arrays
    uint32_t vertices;
    uint32_t firstRestPosition; // into restPositions
    uint32_t firstRestNormal;   // into restNormals; kNoIndex: no normals
    uint32_t firstBone;
    uint32_t bones;
    uint32_t firstTarget;
    uint32_t targets;
    MorphKind morphKind;
};

// p x offset takes a mesh vertex into the bone's space (the inverse bind
// matrix); x the bone node's world matrix places it.
struct Bone {
    uint32_t name;
    uint32_t node; // kNoIndex: the file names a node that is not there
    matrix3d offset;
    uint32_t firstWeight;
    uint32_t weights;
};

struct VertexWeight {
    uint32_t vertex; // in the mesh
    float weight;
};

// A target shorter than its mesh leaves the other vertices alone.
struct MorphTarget {
    uint32_t name;
    uint32_t firstPosition; // into targetPositions
    uint32_t positions;
    uint32_t firstNormal; // into targetNormals
    uint32_t normals;
    float weight; // when no channel animates it
};

// The weights of a placed mesh's targets over time (keys in weightKeys).
struct MorphChannel {
    uint32_t mesh;
    KeyRun keys;
};

// The mesh's `targets` weights from `first` in weightValues; with
// CubicSpline three runs of them: in tangents, values, out tangents.
struct WeightKey {
    double time;
    uint32_t first;
};

struct Animation {
    uint32_t name;
    double duration;       // ticks
    double ticksPerSecond; // 0: not given (25 then)
    uint32_t firstChannel;
    uint32_t channels;
    uint32_t firstMorphChannel;
    uint32_t morphChannels;
};

// Each record travels as the bytes it is.
static_assert(
    std::is_trivially_copyable_v<AnimNode> && std::is_trivially_copyable_v<AnimMesh> &&
        std::is_trivially_copyable_v<Bone> && std::is_trivially_copyable_v<VertexWeight> &&
        std::is_trivially_copyable_v<MorphTarget> && std::is_trivially_copyable_v<Animation> &&
        std::is_trivially_copyable_v<NodeChannel> && std::is_trivially_copyable_v<VectorKey> &&
        std::is_trivially_copyable_v<RotationKey> && std::is_trivially_copyable_v<MorphChannel> &&
        std::is_trivially_copyable_v<WeightKey>,
    "animation records are plain");

struct AnimationData {
    std::vector<char> names;
    std::vector<AnimNode> nodes;
    std::vector<AnimMesh> meshes;
    std::vector<POINT3D> restPositions;
    std::vector<POINT3D> restNormals;
    std::vector<Bone> bones;
    std::vector<VertexWeight> weights;
    std::vector<MorphTarget> targets;
    std::vector<POINT3D> targetPositions;
    std::vector<POINT3D> targetNormals;
    std::vector<Animation> animations;
    std::vector<NodeChannel> channels;
    std::vector<VectorKey> vectorKeys;
    std::vector<RotationKey> rotationKeys;
    std::vector<MorphChannel> morphChannels;
    std::vector<WeightKey> weightKeys;
    std::vector<float> weightValues;

    // The offset of a copy of `name` in names.
    uint32_t AddName(const std::string& name);
    // "" for an offset outside names.
    const char* Name(uint32_t offset) const;
};

} // namespace host
