// A file's animations ready to play: the data checked once, then, frame by
// frame, the pose at a time and the vertices it moves, written into the
// host objects' arrays with the objects and vertices that changed (so that
// only those are sent again: the static-mesh contract's SetParam(1101,
// object)).
//
// A mesh whose inputs (its bones' matrices, its placing node, its morph
// weights) are what they were at the last write is not written again.
// Large work is split among cores: the caller's thread and WorkBeside
// threads, each on vertices of its own.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "host/animation/animation_data.h"
#include "host/animation/deform.h"
#include "host/animation/pose.h"
#include "host/animation/skin_influences.h"

namespace host {

// One host object's vertex arrays; normals may be null.
struct ObjectVertices {
    POINT3D* positions;
    POINT3D* normals;
    uint32_t vertices;
};

// Vertices [first, end) of `object` were written.
struct ChangedVertices {
    uint32_t object;
    uint32_t first;
    uint32_t end;
};

struct DeformOptions {
    unsigned cores = 2;          // 1: all on the caller's thread
    uint32_t splitAbove = 20000; // vertices; fewer are not worth a thread
};

class SceneAnimation {
public:
    // Checks `data` (CheckAnimation's warnings are appended to `warnings`)
    // and prepares it; the pose is the rest pose until Evaluate.
    SceneAnimation(AnimationData data, std::vector<std::string>* warnings);
    SceneAnimation(const SceneAnimation&) = delete;
    SceneAnimation& operator=(const SceneAnimation&) = delete;

    const AnimationData& Data() const { return data_; }
    uint32_t Animations() const { return uint32_t(data_.animations.size()); }
    const char* Name(uint32_t animation) const;
    // 0 for an animation out of range.
    double LengthSeconds(uint32_t animation) const;

    // See PoseEvaluator::Evaluate.
    const Pose& Evaluate(uint32_t animation, double seconds);
    const Pose& CurrentPose() const { return pose_; }

    // The vertices of the current pose into `objects` (indexed by
    // AnimMesh::object), one entry per object written, in object order. A
    // mesh whose object is missing or too short for it is skipped.
    std::vector<ChangedVertices> Deform(const std::vector<ObjectVertices>& objects,
                                        const DeformOptions& options = {});
    // The next Deform writes every mesh (after the arrays were replaced).
    void ForgetWritten();

private:
    struct Work {
        uint32_t mesh;
        uint32_t begin;
        uint32_t end;
    };
    bool Changed(uint32_t mesh);
    void Run(const std::vector<Work>& work, const std::vector<ObjectVertices>& objects) const;

    AnimationData data_;
    PoseEvaluator evaluator_;
    std::vector<SkinInfluences> skins_; // by mesh
    Pose pose_;
    std::vector<MeshFrame> frames_;           // by mesh, set up each Deform
    std::vector<std::vector<float>> written_; // by mesh: the inputs last written
    std::vector<float> inputs_;
};

} // namespace host
