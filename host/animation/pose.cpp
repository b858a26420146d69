/*
 * Computes world matrices and morph weights for a scene at a given time. The constructor prepares
 * what does not depend on time: the node order, rest matrices, decomposed rest parts and each
 * mesh's offset into the weights. Evaluate then starts from the rest state, lets the channels
 * replace local matrices and weights, and finally turns local matrices into world matrices in
 * parent-first order. The evaluator itself is not changed by Evaluate; the results go to the
 * caller's Pose.
 */
#include "host/animation/pose.h"

#include <algorithm>
#include <cmath>

#include "geometry/affine_parts.h"
#include "host/animation/keyframes.h"

namespace host {
namespace {

// Breadth first from the roots; CheckAnimation has cut every cycle, so
// every node is reached.
std::vector<uint32_t> ParentsFirst(const std::vector<AnimNode>& nodes) {
    // Children are grouped by parent with a counting sort. If nodes 1 and 2 hang from 0, and 3
    // from 1, the counts sum up to start = 0, 2, 3, 3, 3 and children = 1, 2, 3; node i owns
    // children[start[i]] up to children[start[i + 1]].
    const uint32_t n = uint32_t(nodes.size());
    std::vector<uint32_t> start(n + 1, 0), children(n);
    for (const AnimNode& node : nodes)
        if (node.parent != kNoIndex)
            ++start[node.parent + 1];
    for (uint32_t i = 0; i < n; ++i)
        start[i + 1] += start[i];
    // Separate write cursors, because start must keep the group bounds for the walk below.
    std::vector<uint32_t> fill(start.begin(), start.end() - 1);
    std::vector<uint32_t> order;
    order.reserve(n);
    for (uint32_t i = 0; i < n; ++i) {
        if (nodes[i].parent == kNoIndex)
            order.push_back(i);
        else
            children[fill[nodes[i].parent]++] = i;
    }
    // The order grows while it is walked, so it is its own queue; an index is used and the size is
    // read anew each round.
    for (std::size_t at = 0; at < order.size(); ++at) {
        const uint32_t node = order[at];
        order.insert(order.end(), children.begin() + start[node],
                     children.begin() + start[node + 1]);
    }
    return order;
}

// geometry's quaternions turn the other way round (see animation_data.h).
QUAT GeometryQuat(const AnimQuat& q) { return QUAT(-q.x, -q.y, -q.z, q.w); }

} // namespace

PoseEvaluator::PoseEvaluator(const AnimationData& data) : data_(data) {
    order_ = ParentsFirst(data.nodes);
    rest_.reserve(data.nodes.size());
    for (const AnimNode& node : data.nodes)
        rest_.emplace_back(&node.rest.m[0][0], 16);
    // The rest matrix in parts, for the nodes whose channels leave a part
    // to it (decomposing is not free, and most nodes have no channel).
    parts_.resize(data.nodes.size());
    std::vector<bool> decomposed(data.nodes.size(), false);
    for (const NodeChannel& channel : data.channels) {
        // Several channels may drive one node, for instance from different animations; one
        // decomposition serves them. A channel with all three runs needs no rest part and does not
        // mark the node, so a later incomplete channel still can.
        if (channel.node == kNoIndex || decomposed[channel.node] ||
            (channel.translation.count != 0 && channel.rotation.count != 0 &&
             channel.scale.count != 0))
            continue;
        decomposed[channel.node] = true;
        AFFINEPARTS parts;
        rest_[channel.node].AffineDecompose(parts);
        // SetLocal composes with f = 1, so the sign moves into the scale: f = -1 with scale (2, 1,
        // 1) is kept as (-2, -1, -1). The quaternion is turned to AnimQuat's sense, which
        // GeometryQuat reverses.
        const float sign = parts.f < 0.0f ? -1.0f : 1.0f;
        parts_[channel.node] = {parts.t,
                                {-parts.q.x, -parts.q.y, -parts.q.z, parts.q.w},
                                {sign * parts.k.x, sign * parts.k.y, sign * parts.k.z}};
    }
    // Running offsets into one weight array: meshes with 3, 0 and 2 targets start at 0, 3 and 3,
    // and weightCount_ ends at 5.
    weightStart_.reserve(data.meshes.size());
    for (const AnimMesh& mesh : data.meshes) {
        weightStart_.push_back(weightCount_);
        weightCount_ += mesh.targets;
    }
}

double PoseEvaluator::Ticks(uint32_t animation, double seconds) const {
    if (animation >= data_.animations.size() || !std::isfinite(seconds))
        return 0.0;
    const Animation& a = data_.animations[animation];
    if (!(a.duration > 0.0))
        return 0.0;
    // fmod keeps the sign of the time, hence the correction: with a duration of 10, -3 becomes 7.
    // A time of exactly 10 gives 0, so the loop's end shows its start.
    double ticks = std::fmod(seconds * a.ticksPerSecond, a.duration);
    if (ticks < 0.0)
        ticks += a.duration;
    // The product above can overflow to infinity even for finite seconds, and fmod then gives a
    // value that is not a number.
    return std::isfinite(ticks) ? ticks : 0.0;
}

// Leaves a local matrix in pose->world, which the walk at the end of Evaluate multiplies by the
// parent's. The parts_ entry is meaningful only when the channel lacks a run, which is also the
// only time it is read.
void PoseEvaluator::SetLocal(const NodeChannel& channel, double ticks, Pose* pose) const {
    const RestParts& rest = parts_[channel.node];
    const KeyRun& t = channel.translation;
    const KeyRun& r = channel.rotation;
    const KeyRun& s = channel.scale;
    AFFINEPARTS parts;
    parts.t = t.count == 0
                  ? rest.translation
                  : SampleVector(&data_.vectorKeys[t.first], t.count, t.interpolation, ticks);
    parts.q = GeometryQuat(r.count == 0 ? rest.rotation
                                        : SampleRotation(&data_.rotationKeys[r.first], r.count,
                                                         r.interpolation, ticks));
    parts.k = s.count == 0
                  ? rest.scale
                  : SampleVector(&data_.vectorKeys[s.first], s.count, s.interpolation, ticks);
    parts.f = 1.0f;
    // Scale, then rotation, then translation.
    pose->world[channel.node].AffineCompose(parts);
}

void PoseEvaluator::Evaluate(uint32_t animation, double seconds, Pose* pose) const {
    // Resets every node and, below, every weight, so nothing of the Pose's previous contents shows
    // through where this animation has no channel.
    pose->world = rest_;
    pose->weights.resize(weightCount_);
    for (uint32_t m = 0; m < data_.meshes.size(); ++m) {
        const AnimMesh& mesh = data_.meshes[m];
        for (uint32_t i = 0; i < mesh.targets; ++i)
            pose->weights[weightStart_[m] + i] = data_.targets[mesh.firstTarget + i].weight;
    }
    if (animation < data_.animations.size()) {
        const Animation& a = data_.animations[animation];
        const double ticks = Ticks(animation, seconds);
        // All channels must be applied before the walk below, since a parent's matrix feeds its
        // children. If two channels name one node, the later replaces the whole local matrix.
        for (uint32_t c = a.firstChannel; c < a.firstChannel + a.channels; ++c)
            if (data_.channels[c].node != kNoIndex)
                SetLocal(data_.channels[c], ticks, pose);
        for (uint32_t c = a.firstMorphChannel; c < a.firstMorphChannel + a.morphChannels; ++c) {
            const MorphChannel& channel = data_.morphChannels[c];
            if (channel.mesh == kNoIndex || channel.keys.count == 0)
                continue;
            SampleWeights(&data_.weightKeys[channel.keys.first], channel.keys.count,
                          data_.weightValues.data(), data_.meshes[channel.mesh].targets,
                          channel.keys.interpolation, ticks,
                          &pose->weights[weightStart_[channel.mesh]]);
        }
    }
    // Each node's local matrix, then its parent's world matrix.
    MATRIX3D world;
    for (uint32_t node : order_) {
        const uint32_t parent = data_.nodes[node].parent;
        // A root's local matrix already is its world matrix.
        if (parent == kNoIndex)
            continue;
        // Row vectors: the node's own matrix comes first, then the parent's, which is already
        // final here. The product is built apart so that neither operand is overwritten while
        // being read.
        world.SetMul(pose->world[node], pose->world[parent]);
        pose->world[node] = world;
    }
}

} // namespace host
