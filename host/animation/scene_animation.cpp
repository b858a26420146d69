/*
 * Plays animations onto the vertex arrays of a scene's objects. Evaluate sets the current pose;
 * Deform then builds a frame per placed mesh from it, skips meshes whose inputs equal those last
 * written, and deforms the others, on several cores when there is enough work. It returns the
 * vertex range touched in each object. The pose, frames and remembered inputs are members that
 * successive calls reuse, so Evaluate and Deform must not overlap.
 */
#include "host/animation/scene_animation.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include "host/animation/animation_check.h"
#include "host/platform/work_beside.h"

namespace host {
namespace {

// CheckAnimation may alter the data it is given, so it works on this by-value copy, which then
// becomes the member.
AnimationData Checked(AnimationData data, std::vector<std::string>* warnings) {
    std::vector<std::string> found = CheckAnimation(&data);
    warnings->insert(warnings->end(), found.begin(), found.end());
    return data;
}

// Copies 12 floats, the nine of r and then the three of t. This relies on Affine holding nothing
// but floats without padding.
void Append(std::vector<float>* to, const Affine& m) {
    const float* values = &m.r[0][0];
    to->insert(to->end(), values, values + sizeof(Affine) / sizeof(float));
}

// The work cut into `parts` runs of about equal vertices.
template <typename Work>
std::vector<std::vector<Work>> Split(const std::vector<Work>& work, uint64_t total,
                                     unsigned parts) {
    std::vector<std::vector<Work>> split(parts);
    // Rounded up, so that parts x share is at least total. One mesh of 10 vertices in 3 parts
    // gives a share of 4 and the runs [0, 4), [4, 8) and [8, 10).
    const uint64_t share = (total + parts - 1) / parts;
    unsigned part = 0;
    uint64_t filled = 0;
    for (Work w : work) {
        while (w.begin < w.end) {
            // Stays above zero while work remains, provided total is the sum of all the runs; a
            // smaller total would leave no room in the last part and the loop would not advance.
            const uint64_t room = share - filled;
            const uint32_t take = uint32_t(std::min<uint64_t>(room, w.end - w.begin));
            split[part].push_back({w.mesh, w.begin, w.begin + take});
            w.begin += take;
            filled += take;
            if (filled == share && part + 1 < parts) {
                ++part;
                filled = 0;
            }
        }
    }
    return split;
}

} // namespace

// evaluator_ keeps a reference to data_ and reads it while being built, so data_ has to be
// initialised first, already checked.
SceneAnimation::SceneAnimation(AnimationData data, std::vector<std::string>* warnings)
    : data_(Checked(std::move(data), warnings)), evaluator_(data_) {
    skins_.reserve(data_.meshes.size());
    for (const AnimMesh& mesh : data_.meshes)
        skins_.push_back(BuildInfluences(data_, mesh));
    frames_.resize(data_.meshes.size());
    written_.resize(data_.meshes.size());
    // kNoIndex selects no animation, so the pose starts at rest and Deform can be called before
    // any Evaluate.
    evaluator_.Evaluate(kNoIndex, 0.0, &pose_);
}

const char* SceneAnimation::Name(uint32_t animation) const {
    return animation < Animations() ? data_.Name(data_.animations[animation].name) : "";
}

double SceneAnimation::LengthSeconds(uint32_t animation) const {
    if (animation >= Animations())
        return 0.0;
    const Animation& a = data_.animations[animation];
    // Ticks over ticks per second: 48 ticks at 24 per second last 2 seconds.
    return a.duration / a.ticksPerSecond;
}

// The reference is to the member that the next call overwrites and that Deform reads.
const Pose& SceneAnimation::Evaluate(uint32_t animation, double seconds) {
    evaluator_.Evaluate(animation, seconds, &pose_);
    return pose_;
}

// An empty record matches no inputs, as those hold at least the 12 floats of the rigid matrix. The
// next Deform thus rewrites each mesh it can place, which is needed when the destination arrays
// were replaced or overwritten: they are not part of the comparison.
void SceneAnimation::ForgetWritten() {
    for (std::vector<float>& inputs : written_)
        inputs.clear();
}

// Needs the mesh's frame set up for the current pose. The inputs are the rigid matrix, the bone
// matrices and the weights: 12 + 24 + 3 = 39 floats for 2 bones and 3 targets. Returning true also
// records them as written, so the caller must then deform the mesh.
bool SceneAnimation::Changed(uint32_t mesh) {
    const MeshFrame& frame = frames_[mesh];
    inputs_.clear();
    Append(&inputs_, frame.rigid);
    for (const Affine& bone : frame.bones)
        Append(&inputs_, bone);
    const float* weights = pose_.weights.data() + evaluator_.WeightStart(mesh);
    inputs_.insert(inputs_.end(), weights, weights + data_.meshes[mesh].targets);
    std::vector<float>& written = written_[mesh];
    // Compared bit by bit: 0 and -0 count as a change, which costs only a needless rewrite.
    if (written.size() == inputs_.size() &&
        std::memcmp(written.data(), inputs_.data(), inputs_.size() * sizeof(float)) == 0)
        return false;
    // Swapping keeps both buffers' storage for reuse; inputs_ is cleared at the next call.
    written.swap(inputs_);
    return true;
}

std::vector<ChangedVertices> SceneAnimation::Deform(const std::vector<ObjectVertices>& objects,
                                                    const DeformOptions& options) {
    std::vector<Work> work;
    std::vector<ChangedVertices> changed;
    uint64_t total = 0;
    for (uint32_t m = 0; m < data_.meshes.size(); ++m) {
        const AnimMesh& mesh = data_.meshes[m];
        if (mesh.vertices == 0 || mesh.object >= objects.size())
            continue;
        const ObjectVertices& object = objects[mesh.object];
        // The first test keeps the subtraction from wrapping, and subtracting instead of adding
        // keeps firstVertex + vertices from overflowing 32 bits.
        if (object.positions == nullptr || mesh.firstVertex > object.vertices ||
            mesh.vertices > object.vertices - mesh.firstVertex)
            continue;
        SetUpMeshFrame(data_, mesh, skins_[m], pose_,
                       pose_.weights.data() + evaluator_.WeightStart(m), &frames_[m]);
        if (!Changed(m))
            continue;
        work.push_back({m, 0, mesh.vertices});
        total += mesh.vertices;
        changed.push_back({mesh.object, mesh.firstVertex, mesh.firstVertex + mesh.vertices});
    }
    const unsigned parts = options.cores > 1 && total >= options.splitAbove ? options.cores : 1;
    if (parts == 1) {
        Run(work, objects);
    } else {
        const std::vector<std::vector<Work>> split = Split(work, total, parts);
        std::unique_ptr<WorkBeside[]> beside(new WorkBeside[parts - 1]);
        // p is captured by value because the loop goes on changing it while the work runs. split
        // and objects are captured by reference and must outlive the joins below.
        for (unsigned p = 1; p < parts; ++p)
            beside[p - 1].Start([this, &split, &objects, p] { Run(split[p], objects); });
        // The calling thread takes the first part itself, so only parts - 1 helpers are needed.
        Run(split[0], objects);
        for (unsigned p = 1; p < parts; ++p)
            beside[p - 1].Join();
    }
    // One range per object, covering what was written in it.
    std::sort(
        changed.begin(), changed.end(),
        [](const ChangedVertices& a, const ChangedVertices& b) { return a.object < b.object; });
    // The sort leaves the order within one object open, so both ends are widened. Ranges [0, 100)
    // and [300, 400) merge to [0, 400), which takes in the untouched vertices between them.
    std::vector<ChangedVertices> merged;
    for (const ChangedVertices& c : changed) {
        if (!merged.empty() && merged.back().object == c.object) {
            merged.back().first = std::min(merged.back().first, c.first);
            merged.back().end = std::max(merged.back().end, c.end);
        } else {
            merged.push_back(c);
        }
    }
    return merged;
}

// Runs on several parts at once: it only reads the frames and members, and Split gives each part
// different vertices of a mesh. Positions and normals are offset to the mesh's first vertex, as
// DeformVertices counts from the mesh's own vertex 0.
void SceneAnimation::Run(const std::vector<Work>& work,
                         const std::vector<ObjectVertices>& objects) const {
    for (const Work& w : work) {
        const AnimMesh& mesh = data_.meshes[w.mesh];
        const ObjectVertices& object = objects[mesh.object];
        DeformVertices(frames_[w.mesh], w.begin, w.end, object.positions + mesh.firstVertex,
                       object.normals ? object.normals + mesh.firstVertex : nullptr);
    }
}

} // namespace host
