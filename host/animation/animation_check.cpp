/*
 * Mends animation data in place so that code reading it later can index its arrays without further
 * tests, and gathers a text for the mends worth telling. A Checker holds a reference to the
 * caller's data and works in stages: nodes, meshes and bones first, then the weights and targets
 * that the meshes refer to, then animations, their channels and last their lengths. Later stages
 * index with what earlier ones have clipped, so the order matters. Key arrays are not patched but
 * rebuilt: good keys are copied run by run into new arrays, which then replace the old ones.
 */
#include "host/animation/animation_check.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace host {
namespace {

constexpr double kDefaultTicksPerSecond = 25.0; // assimp's, for files that give none

bool Finite(float v) { return std::isfinite(v); }
bool Finite(const POINT3D& p) { return Finite(p.x) && Finite(p.y) && Finite(p.z); }
bool Finite(const AnimQuat& q) { return Finite(q.x) && Finite(q.y) && Finite(q.z) && Finite(q.w); }
// The overloads let one name test a number, a point, a quaternion or a matrix; infinities fail as
// well as NaN.
bool Finite(const matrix3d& m) {
    for (const auto& row : m.m)
        for (float v : row)
            if (!Finite(v))
                return false;
    return true;
}

matrix3d Identity() {
    matrix3d m;
    std::memset(&m, 0, sizeof m);
    for (int i = 0; i < 4; ++i)
        m.m[i][i] = 1.0f;
    return m;
}

// Cuts [first, first + count) to an array of `size`; true when it had to.
bool ClipRun(uint32_t* first, uint32_t* count, std::size_t size) {
    // A start past the end counts as a cut even when the run is empty; a start equal to size with
    // count 0 is a proper empty run and passes.
    if (*first > size) {
        *first = uint32_t(size);
        *count = 0;
        return true;
    }
    // Subtracting from size, which the test above keeps from going below zero, avoids first +
    // count wrapping round in 32 bits. With size 10, first 8 and count 5, the count becomes 2.
    // Afterwards first + count is at most size, which the loops over runs rely on.
    if (*count > size - *first) {
        *count = uint32_t(size - *first);
        return true;
    }
    return false;
}

// Tangents count only for cubic keys, so a linear key with NaN tangents is kept: nothing reads
// them.
bool Valid(const VectorKey& key, bool cubic) {
    return std::isfinite(key.time) && Finite(key.value) &&
           (!cubic || (Finite(key.in) && Finite(key.out)));
}

// As for vector keys, but a quaternion of four zeros is refused too, because Normalise divides by
// its length.
bool Valid(const RotationKey& key, bool cubic) {
    const AnimQuat& q = key.value;
    return std::isfinite(key.time) && Finite(q) &&
           (q.x != 0.0f || q.y != 0.0f || q.z != 0.0f || q.w != 0.0f) &&
           (!cubic || (Finite(key.in) && Finite(key.out)));
}

// Vector keys need no scaling; the empty overload lets MendRun treat both kinds of key alike.
void Normalise(VectorKey&) {}
void Normalise(RotationKey& key) {
    AnimQuat& q = key.value;
    // The sum is taken in double because squares of very small or very large floats would become 0
    // or infinity in float. A key that passed Valid therefore has a finite length above zero here.
    const double length =
        std::sqrt(double(q.x) * q.x + double(q.y) * q.y + double(q.z) * q.z + double(q.w) * q.w);
    q = {float(q.x / length), float(q.y / length), float(q.z / length), float(q.w / length)};
}

// What mending one run of keys took.
struct RunMends {
    bool clipped = false;
    uint32_t dropped = 0; // not numbers
    uint32_t outside = 0; // weights past the weights
    bool sorted = false;
    bool interpolation = false;

    // Say may be called only when this is true: each mend adds a part ending in a semicolon and
    // Say removes the last character, which would otherwise be the colon after the label.
    bool Any() const { return clipped || dropped != 0 || outside != 0 || sorted || interpolation; }
    std::string Say(const std::string& what) const {
        std::string s = what + ":";
        if (interpolation)
            s += " unknown interpolation (linear taken);";
        if (clipped)
            s += " keys past the end of the keys (cut);";
        if (dropped != 0)
            s += " " + std::to_string(dropped) + " keys not numbers (dropped);";
        if (outside != 0)
            s += " " + std::to_string(outside) +
                 " keys whose weights run past the weights (dropped);";
        if (sorted)
            s += " keys out of order (sorted);";
        s.pop_back();
        return s;
    }
};

// Sorts [begin, end) by time, stably; true when it was out of order.
template <typename Iterator> bool SortByTime(Iterator begin, Iterator end) {
    // Times must be finite before this runs, since a NaN would break the ordering that the sort
    // requires. Equal times count as in order, so two keys at one time cause no warning.
    const auto byTime = [](const auto& a, const auto& b) { return a.time < b.time; };
    if (std::is_sorted(begin, end, byTime))
        return false;
    std::stable_sort(begin, end, byTime);
    return true;
}

// The run's good keys appended to `to`, sorted; the run then names them.
template <typename Key>
RunMends MendRun(const std::vector<Key>& from, KeyRun* run, std::vector<Key>* to) {
    RunMends mends;
    // The value comes from file data and may lie outside the enumerators, so it is compared as a
    // number. This goes first because the interpolation decides whether Valid looks at the
    // tangents.
    if (uint32_t(run->interpolation) > uint32_t(Interpolation::CubicSpline)) {
        run->interpolation = Interpolation::Linear;
        mends.interpolation = true;
    }
    mends.clipped = ClipRun(&run->first, &run->count, from.size());
    const bool cubic = run->interpolation == Interpolation::CubicSpline;
    // Several runs share one output array, so the place where this one begins is kept as an index;
    // an iterator would not survive the growth of the vector.
    const std::size_t start = to->size();
    for (uint32_t i = run->first; i < run->first + run->count; ++i) {
        if (!Valid(from[i], cubic)) {
            ++mends.dropped;
            continue;
        }
        to->push_back(from[i]);
        Normalise(to->back());
    }
    // Only the part appended here is sorted, so runs already placed before start keep their keys.
    // If `to` held 5 keys and 3 of 4 pass, the run becomes first 5, count 3. From here on
    // run->first counts in `to`, no longer in `from`.
    mends.sorted = SortByTime(to->begin() + std::ptrdiff_t(start), to->end());
    run->first = uint32_t(start);
    run->count = uint32_t(to->size() - start);
    return mends;
}

// Relies on the run being sorted and on the vector being the rebuilt one, so it is right only
// after MendRun's output has replaced the old array. An empty run gives 0.
template <typename Key> double LastTime(const std::vector<Key>& keys, const KeyRun& run) {
    return run.count == 0 ? 0.0 : keys[run.first + run.count - 1].time;
}

class Checker {
public:
    explicit Checker(AnimationData* data) : d_(*data) {}

    std::vector<std::string> Run() {
        // Name gives "" for every offset while the last byte is not NUL, so this has to come
        // before any warning that quotes a name. It also ends a last name that was cut short.
        if (!d_.names.empty() && d_.names.back() != '\0')
            d_.names.push_back('\0');
        CheckNodes();
        CheckMeshes();
        CheckBones();
        // Needs both calls above: CheckMeshes clips each mesh's runs of bones and targets, and
        // CheckBones clips each bone's run of weights.
        for (uint32_t m = 0; m < d_.meshes.size(); ++m) {
            CheckWeights(d_.meshes[m]);
            CheckTargets(d_.meshes[m]);
        }
        // Sets the owners that the channel checks put in their labels and clips the runs that
        // CheckTimes walks. CheckTimes comes last because it takes the final key of each run,
        // which must be sorted by then.
        CheckAnimationRuns();
        CheckChannels();
        CheckMorphChannels();
        CheckTimes();
        // A member is not moved by a plain return, so the move is spelled out. It leaves the
        // Checker without its warnings, hence one Run for each Checker.
        return std::move(warnings_);
    }

private:
    void Warn(std::string warning) { warnings_.push_back(std::move(warning)); }
    std::string Quoted(uint32_t name) const { return "'" + std::string(d_.Name(name)) + "'"; }
    std::string MeshLabel(const AnimMesh& mesh) const { return "mesh " + Quoted(mesh.name); }
    std::string ChannelLabel(uint32_t owner, const char* what, const std::string& target) const {
        // kNoIndex means that no animation's run covers the channel; it is still checked and its
        // warnings say so.
        const std::string animation =
            owner == kNoIndex ? "no animation" : "animation " + Quoted(d_.animations[owner].name);
        return animation + ", " + what + " " + target;
    }

    void CheckNodes() {
        const std::size_t n = d_.nodes.size();
        for (AnimNode& node : d_.nodes) {
            // Settled for all nodes before the walk below, which can then use any parent other
            // than kNoIndex as an index into state.
            if (node.parent != kNoIndex && node.parent >= n) {
                Warn("node " + Quoted(node.name) + ": its parent is no node (a root taken)");
                node.parent = kNoIndex;
            }
            if (!Finite(node.rest)) {
                Warn("node " + Quoted(node.name) +
                     ": its matrix is not all numbers (identity taken)");
                // With the identity the node sits exactly where its parent does.
                node.rest = Identity();
            }
        }
        // Walk up from each node once; meeting the walk's own path is a cycle,
        // cut where it closes.
        enum : uint8_t { kNew, kOnPath, kDone };
        std::vector<uint8_t> state(n, kNew);
        std::vector<uint32_t> path;
        for (uint32_t i = 0; i < n; ++i) {
            path.clear();
            uint32_t j = i;
            // The walk ends at a root, at a node finished by an earlier walk, or at a node of its
            // own path. Only the last is a cycle; a finished node is already known to lead to a
            // root. As each node is entered once, the total work stays linear.
            while (j != kNoIndex && state[j] == kNew) {
                state[j] = kOnPath;
                path.push_back(j);
                j = d_.nodes[j].parent;
            }
            if (j != kNoIndex && state[j] == kOnPath) {
                // The last node of the path is the one whose parent closed the loop, so only that
                // link is cut. With parents 0 to 1, 1 to 2 and 2 to 0, the path is 0, 1, 2 and
                // node 2 becomes the root, keeping 0 under 1 under 2. A node that is its own
                // parent is a path of one and is cut the same way.
                AnimNode& last = d_.nodes[path.back()];
                Warn("node " + Quoted(last.name) + ": its parents lead back to it (a root taken)");
                last.parent = kNoIndex;
            }
            // Marked only after the cycle test, so that kOnPath always means the current walk.
            for (uint32_t p : path)
                state[p] = kDone;
        }
    }

    void CheckMeshes() {
        for (AnimMesh& mesh : d_.meshes) {
            // kNoIndex is a legal value here, a mesh that no node places, and gives no warning.
            if (mesh.node != kNoIndex && mesh.node >= d_.nodes.size()) {
                Warn(MeshLabel(mesh) + ": placed by no node (left where it is)");
                mesh.node = kNoIndex;
            }
            // Written as a subtraction after the test of the start, for the same reason as in
            // ClipRun. The run is not shortened: the mesh gets no vertices at all, and then every
            // weight of its bones fails the vertex test in CheckWeights.
            if (mesh.firstRestPosition > d_.restPositions.size() ||
                mesh.vertices > d_.restPositions.size() - mesh.firstRestPosition) {
                Warn(MeshLabel(mesh) + ": its vertices run past the positions (not animated)");
                mesh.vertices = 0;
            }
            // Comes after the positions, so it tests the vertex count that is kept. Losing the
            // normals leaves the positions animated.
            if (mesh.firstRestNormal != kNoIndex &&
                (mesh.firstRestNormal > d_.restNormals.size() ||
                 mesh.vertices > d_.restNormals.size() - mesh.firstRestNormal)) {
                Warn(MeshLabel(mesh) + ": its normals run past the normals (normals not moved)");
                mesh.firstRestNormal = kNoIndex;
            }
            if (ClipRun(&mesh.firstBone, &mesh.bones, d_.bones.size()))
                Warn(MeshLabel(mesh) + ": its bones run past the bones (cut)");
            if (ClipRun(&mesh.firstTarget, &mesh.targets, d_.targets.size()))
                Warn(MeshLabel(mesh) + ": its morph targets run past the targets (cut)");
            if (uint32_t(mesh.morphKind) > uint32_t(MorphKind::Whole)) {
                Warn(MeshLabel(mesh) + ": unknown kind of morph targets (relative taken)");
                mesh.morphKind = MorphKind::Deltas;
            }
        }
    }

    void CheckBones() {
        for (Bone& bone : d_.bones) {
            // Unlike a mesh, a bone without a node is worth a warning even when it already holds
            // kNoIndex, since its weights then have nothing to follow.
            if (bone.node == kNoIndex || bone.node >= d_.nodes.size()) {
                Warn("bone " + Quoted(bone.name) +
                     ": names no node (its share of each vertex stays at rest)");
                bone.node = kNoIndex;
            }
            if (!Finite(bone.offset)) {
                Warn("bone " + Quoted(bone.name) +
                     ": its offset matrix is not all numbers (identity taken)");
                bone.offset = Identity();
            }
            if (ClipRun(&bone.firstWeight, &bone.weights, d_.weights.size()))
                Warn("bone " + Quoted(bone.name) + ": its weights run past the weights (cut)");
        }
    }

    // Bad weights are set to 0, which skinning skips.
    void CheckWeights(const AnimMesh& mesh) {
        // A mesh without bones is not skinned; going on would report each of its vertices as
        // having no weight.
        if (mesh.bones == 0)
            return;
        std::vector<double> sums(mesh.vertices, 0.0);
        uint32_t dropped = 0;
        for (uint32_t b = mesh.firstBone; b < mesh.firstBone + mesh.bones; ++b) {
            const Bone& bone = d_.bones[b];
            for (uint32_t w = bone.firstWeight; w < bone.firstWeight + bone.weights; ++w) {
                VertexWeight& weight = d_.weights[w];
                // The negated comparison catches NaN as well as zero and negative weights;
                // infinity needs the second test. The vertex test also guards the index into sums
                // below.
                if (weight.vertex >= mesh.vertices || !(weight.weight > 0.0f) ||
                    !Finite(weight.weight)) {
                    // Weights that are already 0 are harmless and not counted, while NaN differs
                    // from 0 and is. Weights 0.5, 0, -1 and NaN give a count of 2.
                    dropped += weight.weight != 0.0f;
                    weight.weight = 0.0f;
                    continue;
                }
                sums[weight.vertex] += weight.weight;
            }
        }
        if (dropped != 0)
            Warn(MeshLabel(mesh) + ": " + std::to_string(dropped) +
                 " bone weights below zero, not numbers or of no vertex (dropped)");
        // Comparing with exactly 0 is sound because only values above zero were added: a sum of 0
        // means that no usable weight reached the vertex.
        const auto unweighted = std::count(sums.begin(), sums.end(), 0.0);
        if (unweighted != 0)
            Warn(MeshLabel(mesh) + ": " + std::to_string(unweighted) +
                 " vertices with no bone weight (left at rest)");
    }

    void CheckTargets(const AnimMesh& mesh) {
        for (uint32_t t = mesh.firstTarget; t < mesh.firstTarget + mesh.targets; ++t) {
            MorphTarget& target = d_.targets[t];
            const std::string label = MeshLabel(mesh) + ", morph target " + Quoted(target.name);
            // Clipped before the comparisons with the mesh below, so those speak of the count that
            // is left. A target can get both warnings.
            if (ClipRun(&target.firstPosition, &target.positions, d_.targetPositions.size()))
                Warn(label + ": its positions run past the positions (cut)");
            if (ClipRun(&target.firstNormal, &target.normals, d_.targetNormals.size()))
                Warn(label + ": its normals run past the normals (cut)");
            if (!Finite(target.weight)) {
                Warn(label + ": its weight is not a number (0 taken)");
                target.weight = 0.0f;
            }
            if (target.positions < mesh.vertices)
                Warn(label + ": " + std::to_string(target.positions) + " of the mesh's " +
                     std::to_string(mesh.vertices) + " vertices (the others not moved)");
            else if (target.positions > mesh.vertices)
                Warn(label + ": " + std::to_string(target.positions) + " vertices for the mesh's " +
                     std::to_string(mesh.vertices) + " (the extra ones not read)");
            // A target without normals is normal and passes silently; only a partial set is
            // reported.
            if (target.normals != 0 && target.normals < mesh.vertices)
                Warn(label + ": " + std::to_string(target.normals) + " of the mesh's " +
                     std::to_string(mesh.vertices) + " normals (the others not moved)");
        }
    }

    void CheckAnimationRuns() {
        channelOwner_.assign(d_.channels.size(), kNoIndex);
        morphOwner_.assign(d_.morphChannels.size(), kNoIndex);
        for (uint32_t a = 0; a < d_.animations.size(); ++a) {
            Animation& animation = d_.animations[a];
            const std::string label = "animation " + Quoted(animation.name);
            // Zero means that the file gave no rate, so it is replaced without a warning. The
            // negated test in the next branch also catches NaN.
            if (animation.ticksPerSecond == 0.0) {
                animation.ticksPerSecond = kDefaultTicksPerSecond;
            } else if (!(animation.ticksPerSecond > 0.0) ||
                       !std::isfinite(animation.ticksPerSecond)) {
                Warn(label + ": ticks per second not above zero (25 taken)");
                animation.ticksPerSecond = kDefaultTicksPerSecond;
            }
            if (ClipRun(&animation.firstChannel, &animation.channels, d_.channels.size()))
                Warn(label + ": its channels run past the channels (cut)");
            if (ClipRun(&animation.firstMorphChannel, &animation.morphChannels,
                        d_.morphChannels.size()))
                Warn(label + ": its morph channels run past the morph channels (cut)");
            // The first animation to cover a channel keeps it, so a channel shared by two is named
            // after the earlier one. Both runs have been clipped above, which keeps these indices
            // inside the owner arrays.
            for (uint32_t c = 0; c < animation.channels; ++c)
                if (channelOwner_[animation.firstChannel + c] == kNoIndex)
                    channelOwner_[animation.firstChannel + c] = a;
            for (uint32_t c = 0; c < animation.morphChannels; ++c)
                if (morphOwner_[animation.firstMorphChannel + c] == kNoIndex)
                    morphOwner_[animation.firstMorphChannel + c] = a;
        }
    }

    // Each channel's keys copied, mended, into new arrays (runs that
    // overlapped get copies of their own).
    void CheckChannels() {
        std::vector<VectorKey> vectors;
        std::vector<RotationKey> rotations;
        for (uint32_t c = 0; c < d_.channels.size(); ++c) {
            NodeChannel& channel = d_.channels[c];
            // An unknown node does not end the work: the channel's keys are still mended, since
            // its runs must name the new arrays and CheckTimes reads them too.
            const bool known = channel.node < d_.nodes.size();
            const std::string label = ChannelLabel(
                channelOwner_[c], "node", known ? Quoted(d_.nodes[channel.node].name) : "(none)");
            if (!known) {
                Warn(label + ": names no node (ignored)");
                channel.node = kNoIndex;
            }
            // Translation and scale share one output array and land one after the other: 3
            // translation keys and 2 scale keys of the first channel give runs starting at 0 and
            // 3, and the next channel starts at 5.
            const RunMends t = MendRun(d_.vectorKeys, &channel.translation, &vectors);
            const RunMends r = MendRun(d_.rotationKeys, &channel.rotation, &rotations);
            const RunMends s = MendRun(d_.vectorKeys, &channel.scale, &vectors);
            if (t.Any())
                Warn(t.Say(label + ", translation"));
            if (r.Any())
                Warn(r.Say(label + ", rotation"));
            if (s.Any())
                Warn(s.Say(label + ", scale"));
        }
        // Replaced only after the last channel, because until then unmended runs still count in
        // the old arrays. Keys that no channel names are gone afterwards.
        d_.vectorKeys = std::move(vectors);
        d_.rotationKeys = std::move(rotations);
    }

    void CheckMorphChannels() {
        std::vector<WeightKey> keys;
        for (uint32_t c = 0; c < d_.morphChannels.size(); ++c) {
            MorphChannel& channel = d_.morphChannels[c];
            const bool known = channel.mesh < d_.meshes.size();
            const std::string label =
                ChannelLabel(morphOwner_[c], "morph weights of mesh",
                             known ? Quoted(d_.meshes[channel.mesh].name) : "(none)");
            if (!known) {
                Warn(label + ": names no mesh (ignored)");
                channel.mesh = kNoIndex;
            }
            KeyRun& run = channel.keys;
            RunMends mends;
            // The steps of MendRun again, written out because a weight key holds no value of its
            // own but an index into weightValues, and its size depends on the mesh.
            if (uint32_t(run.interpolation) > uint32_t(Interpolation::CubicSpline)) {
                run.interpolation = Interpolation::Linear;
                mends.interpolation = true;
            }
            mends.clipped = ClipRun(&run.first, &run.count, d_.weightKeys.size());
            const uint64_t targets = known ? d_.meshes[channel.mesh].targets : 0;
            // Numbers read for one key: 4 targets take 4 values, or 12 with cubic keys. In 64
            // bits, as three times a 32-bit count could wrap. The interpolation must be settled
            // before this.
            const uint64_t stride =
                targets * (run.interpolation == Interpolation::CubicSpline ? 3 : 1);
            const std::size_t start = keys.size();
            // Without targets, or without a known mesh, the run ends up empty and its keys are not
            // counted as dropped.
            for (uint32_t k = run.first; k < run.first + run.count && targets != 0; ++k) {
                const WeightKey& key = d_.weightKeys[k];
                // Has to come before KeyFinite, which reads the values without a bounds test. Only
                // the keys are rebuilt; weightValues stays as it is, so key.first remains right in
                // the copy.
                if (key.first > d_.weightValues.size() ||
                    stride > d_.weightValues.size() - key.first)
                    ++mends.outside;
                else if (!KeyFinite(key, stride))
                    ++mends.dropped;
                else
                    keys.push_back(key);
            }
            mends.sorted = SortByTime(keys.begin() + std::ptrdiff_t(start), keys.end());
            run.first = uint32_t(start);
            run.count = uint32_t(keys.size() - start);
            if (mends.Any())
                Warn(mends.Say(label));
        }
        d_.weightKeys = std::move(keys);
    }

    // The key's weights lie within weightValues.
    bool KeyFinite(const WeightKey& key, uint64_t stride) const {
        return std::isfinite(key.time) &&
               std::all_of(d_.weightValues.begin() + std::ptrdiff_t(key.first),
                           d_.weightValues.begin() + std::ptrdiff_t(key.first + stride),
                           [](float v) { return Finite(v); });
    }

    void CheckTimes() {
        for (Animation& animation : d_.animations) {
            // A usable duration is kept even when keys lie beyond it. NaN fails the comparison and
            // so is replaced, as are zero and negative lengths.
            if (animation.duration > 0.0 && std::isfinite(animation.duration))
                continue;
            // Starting from 0 keeps the result from going negative: an animation with no keys, or
            // with keys before time 0 only, gets length 0. With translation ending at tick 40 and
            // rotation at 48, it gets 48.
            double last = 0.0;
            for (uint32_t c = animation.firstChannel;
                 c < animation.firstChannel + animation.channels; ++c) {
                const NodeChannel& channel = d_.channels[c];
                last = std::max({last, LastTime(d_.vectorKeys, channel.translation),
                                 LastTime(d_.rotationKeys, channel.rotation),
                                 LastTime(d_.vectorKeys, channel.scale)});
            }
            for (uint32_t c = animation.firstMorphChannel;
                 c < animation.firstMorphChannel + animation.morphChannels; ++c)
                last = std::max(last, LastTime(d_.weightKeys, d_.morphChannels[c].keys));
            Warn("animation " + Quoted(animation.name) +
                 ": no length given (the last key's time, " + std::to_string(last) +
                 " ticks, taken)");
            animation.duration = last;
        }
    }

    // A reference to the caller's data, so each mend is seen there at once.
    AnimationData& d_;
    std::vector<std::string> warnings_;
    // For each channel, the index of the animation that names it in warnings, or kNoIndex; filled
    // by CheckAnimationRuns.
    std::vector<uint32_t> channelOwner_;
    std::vector<uint32_t> morphOwner_;
};

} // namespace

// The pointer is dereferenced at once and must not be null.
std::vector<std::string> CheckAnimation(AnimationData* data) { return Checker(data).Run(); }

} // namespace host
