// The pose of a scene at one time of one animation: every node's world
// matrix (its local matrix, animated or at rest, composed down the tree)
// and the morph weights of every placed mesh.
//
// Node matrices are geometry's MATRIX3D, in double: a chain thousands of
// nodes deep composes without drifting. Composition walks the nodes in an
// order where parents come first, made once, so no depth needs a stack.
#pragma once

#include <cstdint>
#include <vector>

#include "geometry/matrix3d.h"
#include "host/animation/animation_data.h"

namespace host {

struct Pose {
    std::vector<MATRIX3D> world; // by node
    std::vector<float> weights;  // by placed mesh: WeightStart(mesh) + target
};

class PoseEvaluator {
public:
    // `data` must have passed CheckAnimation and outlive the evaluator.
    explicit PoseEvaluator(const AnimationData& data);

    // The time in the animation's ticks of `seconds` after its start, looped:
    // a time past the end (or before the start) is taken modulo the length;
    // an animation of no length, or a time that is not a number, gives 0.
    double Ticks(uint32_t animation, double seconds) const;
    // The pose at `seconds`; an animation index out of range gives the rest
    // pose (every node at rest, the targets' own weights).
    void Evaluate(uint32_t animation, double seconds, Pose* pose) const;
    uint32_t WeightStart(uint32_t mesh) const { return weightStart_[mesh]; }

private:
    struct RestParts {
        POINT3D translation;
        AnimQuat rotation;
        POINT3D scale;
    };
    void SetLocal(const NodeChannel& channel, double ticks, Pose* pose) const;

    const AnimationData& data_;
    std::vector<uint32_t> order_; // parents before children
    std::vector<MATRIX3D> rest_;
    std::vector<RestParts> parts_; // for channels that leave a part to the rest
    std::vector<uint32_t> weightStart_;
    uint32_t weightCount_ = 0;
};

} // namespace host
