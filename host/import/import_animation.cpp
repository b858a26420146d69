/*
 * Flattens a scene's animations into index-linked arrays and carries those arrays through a file
 * descriptor and back. CollectAnimation first estimates the size against the budget, then runs an
 * AnimationCollector whose passes append nodes, moving meshes and animation channels to one
 * AnimationData. Records refer to each other by index or by a start and a count, so nothing in
 * them points into the scene. WriteAnimation and ReadAnimation both walk the arrays through
 * EachArray, which gives them the same section order.
 */
#include "host/import/import_animation.h"

#include <assimp/scene.h>
#include <cstring>
#include <map>
#include <utility>

#include "host/import/import_child.h"
#include "host/import/scene_space.h"

namespace host {
namespace {

// Every array of the records, in the order they travel.
template <typename Data, typename Visit> bool EachArray(Data& d, Visit visit) {
    // The && chain stops at the first visit that returns false, so one failed section ends the
    // whole write or read. Sections carry no label here: moving an array in this list changes what
    // both the writer and the reader expect at that place.
    return visit(d.names) && visit(d.nodes) && visit(d.meshes) && visit(d.restPositions) &&
           visit(d.restNormals) && visit(d.bones) && visit(d.weights) && visit(d.targets) &&
           visit(d.targetPositions) && visit(d.targetNormals) && visit(d.animations) &&
           visit(d.channels) && visit(d.vectorKeys) && visit(d.rotationKeys) &&
           visit(d.morphChannels) && visit(d.weightKeys) && visit(d.weightValues);
}

// assimp's column-vector matrix as a row-vector one.
matrix3d RowForm(const aiMatrix4x4& m) {
    // Transposing moves the translation from the last column to the last row: m's a4, b4, c4
    // become r.m[3][0], r.m[3][1], r.m[3][2].
    matrix3d r;
    for (unsigned i = 0; i < 4; ++i)
        for (unsigned j = 0; j < 4; ++j)
            r.m[i][j] = m[j][i];
    return r;
}

// The import's turn from the file's up axis as a node's matrix: row i is
// where the file's axis i goes.
matrix3d UpAxisTurn(UpAxis up) {
    matrix3d r;
    std::memset(&r, 0, sizeof r);
    // A row vector times this matrix is the sum of its components times the rows, so turning the
    // three unit axes is enough: (1, 2, 3) becomes row 0 + 2 x row 1 + 3 x row 2.
    const aiVector3D axes[3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    for (int i = 0; i < 3; ++i) {
        const POINT3D row = ToHostWorld(axes[i], up);
        r.m[i][0] = row.x;
        r.m[i][1] = row.y;
        r.m[i][2] = row.z;
    }
    // The memset left the last row and column zero; this 1 makes the matrix affine, so a child's
    // translation survives being multiplied by it.
    r.m[3][3] = 1.0f;
    return r;
}

POINT3D Point(const aiVector3D& v) { return {v.x, v.y, v.z}; }

// A placed mesh's vertices as the arrays hold them: the mesh's own, or
// those its weld kept. Vertices the weld made one have the same weights and
// morph targets (MeshVertexKeys), so the first one's stand for them all.
class KeptVertices {
public:
    // Keeps references only, so the mesh and its weld must outlive this object. An empty
    // welded.index means the mesh was not welded, and kept and source numbers are then the same.
    KeptVertices(const aiMesh& mesh, const Welded& welded) : mesh_(mesh), welded_(welded) {}
    uint32_t Count() const {
        return IsWelded() ? uint32_t(welded_.first.size()) : mesh_.mNumVertices;
    }
    // The mesh's vertex of kept vertex k.
    uint32_t Source(uint32_t k) const { return IsWelded() ? welded_.first[k] : k; }
    // In `k` the kept vertex of the mesh's vertex v; false for a vertex
    // welded into an earlier one (whose weights are its own). A vertex past
    // the mesh stays past the kept ones (the check drops its weights).
    bool Kept(uint32_t v, uint32_t* k) const {
        if (!IsWelded() || v >= welded_.index.size()) {
            *k = IsWelded() ? kNoIndex : v;
            return true;
        }
        *k = welded_.index[v];
        // True only for the vertex that stands for its group. With index {0, 1, 0, 2} and first
        // {0, 1, 3}, vertex 2 maps to kept 0, whose first is 0, so it returns false; vertex 3 maps
        // to kept 2, whose first is 3, so it returns true.
        return welded_.first[*k] == v;
    }

private:
    bool IsWelded() const { return !welded_.index.empty(); }
    const aiMesh& mesh_;
    const Welded& welded_;
};

// What the records will take, counted from the scene before any is made.
uint64_t RecordBytes(const aiScene& scene, const std::vector<MeshPlacement>& placed) {
    // Sums in 64 bits, because the products of 32-bit counts and record sizes could wrap and slip
    // under the budget.
    uint64_t bytes = 0;
    for (const MeshPlacement& p : placed) {
        const aiMesh& mesh = *p.mesh;
        // Two points a vertex, a rest position and a rest normal, counted before welding and for
        // meshes that may turn out not to move. The weld can only lower the number of vertices
        // stored.
        bytes += sizeof(AnimMesh) + 2 * sizeof(POINT3D) * uint64_t(mesh.mNumVertices);
        for (unsigned b = 0; b < mesh.mNumBones; ++b)
            bytes += sizeof(Bone) + sizeof(VertexWeight) * uint64_t(mesh.mBones[b]->mNumWeights);
        for (unsigned t = 0; t < mesh.mNumAnimMeshes; ++t)
            bytes += sizeof(MorphTarget) +
                     2 * sizeof(POINT3D) * uint64_t(mesh.mAnimMeshes[t]->mNumVertices);
    }
    for (unsigned a = 0; a < scene.mNumAnimations; ++a) {
        const aiAnimation& animation = *scene.mAnimations[a];
        for (unsigned c = 0; c < animation.mNumChannels; ++c) {
            const aiNodeAnim& channel = *animation.mChannels[c];
            bytes +=
                sizeof(NodeChannel) +
                sizeof(VectorKey) * (uint64_t(channel.mNumPositionKeys) + channel.mNumScalingKeys) +
                sizeof(RotationKey) * uint64_t(channel.mNumRotationKeys);
        }
        for (unsigned c = 0; c < animation.mNumMorphMeshChannels; ++c)
            bytes += sizeof(MorphChannel) +
                     (sizeof(WeightKey) + 64) * uint64_t(animation.mMorphMeshChannels[c]->mNumKeys);
    }
    return bytes;
}

// The public methods must run in the order Nodes, FindMovedNodes, Meshes, Animations, once each.
// Nodes fills the lookups by pointer and by name, FindMovedNodes needs them to set moved_, Meshes
// reads moved_ and fills meshesOf_, and Animations reads meshesOf_ and the target counts of the
// stored meshes.
class AnimationCollector {
public:
    AnimationCollector(const aiScene& scene, AnimationData* data) : scene_(scene), d_(*data) {}

    void Nodes(UpAxis up) {
        // The added root takes index 0 and has no parent. It is not entered in byName_, so a
        // channel with an empty name cannot find it.
        d_.nodes.push_back({kNoIndex, d_.AddName(""), UpAxisTurn(up)});
        // An explicit stack instead of recursion, so a deeply nested file does not use up the call
        // stack. Each entry pairs a node with its parent's index, which is known because the
        // parent was stored before its children were pushed.
        std::vector<std::pair<const aiNode*, uint32_t>> pending{{scene_.mRootNode, 0}};
        while (!pending.empty()) {
            const aiNode* node = pending.back().first;
            const uint32_t parent = pending.back().second;
            pending.pop_back();
            const uint32_t index = uint32_t(d_.nodes.size());
            d_.nodes.push_back(
                {parent, d_.AddName(node->mName.C_Str()), RowForm(node->mTransformation)});
            indexOf_[node] = index;
            byName_.emplace(node->mName.C_Str(), index); // the first of a name stays
            // Pushed last to first so that the first child is popped next. With children A and B,
            // A and its whole subtree get their indices before B, and that order decides which of
            // two nodes with one name byName_ keeps.
            for (unsigned i = node->mNumChildren; i-- > 0;)
                pending.push_back({node->mChildren[i], index});
        }
    }

    // Which nodes a channel moves, with everything under them.
    void FindMovedNodes() {
        // Marks the nodes that channels name, then hands the mark down in one pass from index 1,
        // as node 0 has no parent to ask. If node 2 is animated and node 3 hangs under it,
        // moved_[3] becomes true when the pass reaches 3, since 2 is already settled.
        moved_.assign(d_.nodes.size(), false);
        for (unsigned a = 0; a < scene_.mNumAnimations; ++a) {
            const aiAnimation& animation = *scene_.mAnimations[a];
            for (unsigned c = 0; c < animation.mNumChannels; ++c) {
                const uint32_t node = NodeNamed(animation.mChannels[c]->mNodeName);
                // A channel may name a node the tree does not have; without this test kNoIndex
                // would be used as a position in moved_.
                if (node != kNoIndex)
                    moved_[node] = true;
            }
        }
        // Parents come first.
        for (uint32_t n = 1; n < d_.nodes.size(); ++n)
            moved_[n] = moved_[n] || moved_[d_.nodes[n].parent];
    }

    void Meshes(const std::vector<MeshPlacement>& placed, bool normals) {
        for (const MeshPlacement& p : placed) {
            const aiMesh& mesh = *p.mesh;
            const auto found = indexOf_.find(p.node);
            const uint32_t node = found != indexOf_.end() ? found->second : kNoIndex;
            // Bones or morph targets suffice by themselves, even when the placing node is unknown.
            // The kNoIndex test must stand before moved_[node].
            const bool moves =
                mesh.mNumBones > 0 || mesh.mNumAnimMeshes > 0 || (node != kNoIndex && moved_[node]);
            if (!moves || mesh.mNumVertices == 0)
                continue;
            // The index this mesh will have once it is pushed at the end of the loop body. Nothing
            // in between may append to d_.meshes, or the morph channels would refer to the wrong
            // mesh.
            meshesOf_[node].push_back(uint32_t(d_.meshes.size()));
            const KeptVertices kept(mesh, p.welded);
            AnimMesh m{};
            m.name = d_.AddName(mesh.mName.C_Str());
            m.node = node;
            m.object = 0;
            // The start comes from the placement, as this mesh's place in the collected vertex
            // arrays; the rest arrays hold only moving meshes and so need starts of their own.
            m.firstVertex = p.firstVertex;
            m.vertices = kept.Count();
            m.firstRestPosition = uint32_t(d_.restPositions.size());
            for (uint32_t k = 0; k < kept.Count(); ++k)
                d_.restPositions.push_back(Point(mesh.mVertices[kept.Source(k)]));
            // kNoIndex marks a mesh without rest normals, since 0 would be a valid start.
            m.firstRestNormal = kNoIndex;
            if (normals && mesh.HasNormals()) {
                m.firstRestNormal = uint32_t(d_.restNormals.size());
                for (uint32_t k = 0; k < kept.Count(); ++k)
                    d_.restNormals.push_back(Point(mesh.mNormals[kept.Source(k)]));
            }
            // Bones and Targets write their ranges into the local m, so both must run before m is
            // copied into d_.meshes.
            Bones(mesh, kept, &m);
            Targets(mesh, kept, normals, &m);
            m.morphKind = MorphKind::Whole;
            d_.meshes.push_back(m);
        }
    }

    void Animations() {
        for (unsigned a = 0; a < scene_.mNumAnimations; ++a) {
            const aiAnimation& animation = *scene_.mAnimations[a];
            Animation out{};
            out.name = d_.AddName(animation.mName.C_Str());
            out.duration = animation.mDuration;
            out.ticksPerSecond = animation.mTicksPerSecond;
            // Start and count frame what the calls below append. With 5 channels stored already
            // and 3 in this animation, firstChannel is 5 and channels is 3.
            out.firstChannel = uint32_t(d_.channels.size());
            for (unsigned c = 0; c < animation.mNumChannels; ++c)
                NodeChannelOf(*animation.mChannels[c]);
            out.channels = uint32_t(d_.channels.size()) - out.firstChannel;
            out.firstMorphChannel = uint32_t(d_.morphChannels.size());
            // One source channel can add several morph channels, one for each mesh, so the count
            // below is taken from the array's growth and not from mNumMorphMeshChannels.
            for (unsigned c = 0; c < animation.mNumMorphMeshChannels; ++c)
                MorphChannelsOf(*animation.mMorphMeshChannels[c]);
            out.morphChannels = uint32_t(d_.morphChannels.size()) - out.firstMorphChannel;
            d_.animations.push_back(out);
        }
    }

private:
    uint32_t NodeNamed(const aiString& name) const {
        const auto found = byName_.find(name.C_Str());
        return found != byName_.end() ? found->second : kNoIndex;
    }

    void Bones(const aiMesh& mesh, const KeptVertices& kept, AnimMesh* m) {
        m->firstBone = uint32_t(d_.bones.size());
        m->bones = mesh.mNumBones;
        for (unsigned b = 0; b < mesh.mNumBones; ++b) {
            const aiBone& bone = *mesh.mBones[b];
            Bone out{};
            out.name = d_.AddName(bone.mName.C_Str());
            // Stays kNoIndex when no node has the bone's name; the bone is still stored, so
            // m->bones agrees with the records.
            out.node = NodeNamed(bone.mName);
            out.offset = RowForm(bone.mOffsetMatrix);
            out.firstWeight = uint32_t(d_.weights.size());
            for (unsigned w = 0; w < bone.mNumWeights; ++w) {
                uint32_t v = 0;
                // Weights of vertices welded into an earlier one are skipped, or the kept vertex
                // would get them twice. With index {0, 1, 0, 2}, weights on vertices 0 to 3 leave
                // three records, for kept 0, 1 and 2.
                if (kept.Kept(bone.mWeights[w].mVertexId, &v))
                    d_.weights.push_back({v, bone.mWeights[w].mWeight});
            }
            // Counted from the array's growth, as mNumWeights may include weights that were
            // skipped.
            out.weights = uint32_t(d_.weights.size()) - out.firstWeight;
            d_.bones.push_back(out);
        }
    }

    // A target shorter than its mesh stays as short among the kept
    // vertices: up to the first kept vertex past its end.
    void Targets(const aiMesh& mesh, const KeptVertices& kept, bool normals, AnimMesh* m) {
        m->firstTarget = uint32_t(d_.targets.size());
        m->targets = mesh.mNumAnimMeshes;
        for (unsigned t = 0; t < mesh.mNumAnimMeshes; ++t) {
            const aiAnimMesh& target = *mesh.mAnimMeshes[t];
            // With kept sources 0, 1, 3, 5 and a target of 4 vertices, the count stops at 3,
            // because 5 is past its end. Each k below the count therefore has a source inside the
            // target's arrays.
            uint32_t count = 0;
            while (count < kept.Count() && kept.Source(count) < target.mNumVertices)
                ++count;
            MorphTarget out{};
            out.name = d_.AddName(target.mName.C_Str());
            out.firstPosition = uint32_t(d_.targetPositions.size());
            // A target may lack positions or normals. Its start is still set, but the count is
            // then left as out{} made it and nothing is appended.
            if (target.HasPositions()) {
                out.positions = count;
                for (uint32_t k = 0; k < count; ++k)
                    d_.targetPositions.push_back(Point(target.mVertices[kept.Source(k)]));
            }
            out.firstNormal = uint32_t(d_.targetNormals.size());
            if (normals && target.HasNormals()) {
                out.normals = count;
                for (uint32_t k = 0; k < count; ++k)
                    d_.targetNormals.push_back(Point(target.mNormals[kept.Source(k)]));
            }
            out.weight = target.mWeight;
            d_.targets.push_back(out);
        }
    }

    KeyRun VectorKeys(const aiVectorKey* keys, unsigned count) {
        // The start must be read before the loop appends. Without keys the run has count 0 and
        // keys may be null, which the loop then never touches.
        const KeyRun run{uint32_t(d_.vectorKeys.size()), count, Interpolation::Linear};
        for (unsigned k = 0; k < count; ++k) {
            VectorKey key{};
            key.time = keys[k].mTime;
            key.value = Point(keys[k].mValue);
            d_.vectorKeys.push_back(key);
        }
        return run;
    }

    void NodeChannelOf(const aiNodeAnim& channel) {
        NodeChannel out{};
        out.node = NodeNamed(channel.mNodeName);
        // Translation and scale share vectorKeys, one run after the other: with 10 keys stored, 3
        // position and 2 scaling keys give runs starting at 10 and 13.
        out.translation = VectorKeys(channel.mPositionKeys, channel.mNumPositionKeys);
        out.scale = VectorKeys(channel.mScalingKeys, channel.mNumScalingKeys);
        out.rotation = {uint32_t(d_.rotationKeys.size()), channel.mNumRotationKeys,
                        Interpolation::Spherical};
        for (unsigned k = 0; k < channel.mNumRotationKeys; ++k) {
            const aiQuatKey& key = channel.mRotationKeys[k];
            RotationKey r{};
            r.time = key.mTime;
            // Set by member name with w last, whereas aiQuaternion stores w first; copying its
            // memory would mix up the components.
            r.value = {key.mValue.x, key.mValue.y, key.mValue.z, key.mValue.w};
            d_.rotationKeys.push_back(r);
        }
        d_.channels.push_back(out);
    }

    // One channel for each mesh with targets that the named node places;
    // one of no mesh when there is none (the check tells of it).
    void MorphChannelsOf(const aiMeshMorphAnim& channel) {
        const auto found = meshesOf_.find(NodeNamed(channel.mName));
        bool any = false;
        if (found != meshesOf_.end())
            for (uint32_t mesh : found->second) {
                const uint32_t targets = d_.meshes[mesh].targets;
                if (targets == 0)
                    continue;
                any = true;
                // Each mesh gets its own copy of the keys, because a key's row of weights is as
                // long as that mesh's number of targets.
                MorphChannel out{
                    mesh,
                    {uint32_t(d_.weightKeys.size()), channel.mNumKeys, Interpolation::Linear}};
                for (unsigned k = 0; k < channel.mNumKeys; ++k) {
                    const aiMeshMorphKey& key = channel.mKeys[k];
                    d_.weightKeys.push_back({key.mTime, uint32_t(d_.weightValues.size())});
                    const std::size_t first = d_.weightValues.size();
                    // The row starts at zero and only listed targets are filled in. For 4 targets,
                    // a key with values {2, 0} and weights {0.5, 1} gives {1, 0, 0.5, 0}. An index
                    // of 4 or more is ignored, so it cannot write into another row.
                    d_.weightValues.resize(first + targets, 0.0f);
                    for (unsigned j = 0; j < key.mNumValuesAndWeights; ++j)
                        if (key.mValues[j] < targets)
                            d_.weightValues[first + key.mValues[j]] = float(key.mWeights[j]);
                }
                d_.morphChannels.push_back(out);
            }
        if (!any)
            d_.morphChannels.push_back(
                {kNoIndex, {uint32_t(d_.weightKeys.size()), 0, Interpolation::Linear}});
    }

    const aiScene& scene_;
    AnimationData& d_;
    // By address, which tells apart nodes that share a name; used for placements. Channels and
    // bones know only names and go through byName_.
    std::map<const aiNode*, uint32_t> indexOf_;
    std::map<std::string, uint32_t> byName_;
    std::map<uint32_t, std::vector<uint32_t>> meshesOf_; // by placing node
    std::vector<bool> moved_;
};

} // namespace

bool CollectAnimation(const aiScene& scene, const std::vector<MeshPlacement>& placed, UpAxis up,
                      bool normals, const ImportBudget& budget, AnimationData* data,
                      std::string* error, ImportLimit* passed) {
    *data = AnimationData{};
    // The data has been cleared already, so a scene without animations succeeds with empty records
    // and not with those of an earlier call.
    if (scene.mNumAnimations == 0 || scene.mRootNode == nullptr)
        return true;
    // Tested before any record is made, so an oversized file fails without the memory being taken.
    // The shift turns megabytes into bytes in 64 bits: 256 gives 268435456.
    if (RecordBytes(scene, placed) > (uint64_t(budget.megabytes) << 20)) {
        *error = "its animations need more than the import's " + std::to_string(budget.megabytes) +
                 " MB budget";
        *passed = ImportLimit::kMegabytes;
        return false;
    }
    AnimationCollector collector(scene, data);
    collector.Nodes(up);
    collector.FindMovedNodes();
    collector.Meshes(placed, normals);
    collector.Animations();
    if (data->meshes.empty()) // they move only lights, cameras or empty nodes
        *data = AnimationData{};
    return true;
}

bool WriteAnimation(int fd, const AnimationData& data) {
    // Writes no sections at all, not empty ones; ReadAnimation takes a result that ends here as
    // data without animations.
    if (data.animations.empty())
        return true;
    return EachArray(data, [fd](const auto& items) { return WriteSection(fd, items); });
}

bool ReadAnimation(SectionReader& reader, AnimationData* data) {
    *data = AnimationData{};
    // Only an end before the first section is accepted. Once one is present the rest must follow,
    // and on false the arrays read so far stay filled, so the caller must not use them.
    if (reader.AtEnd())
        return true;
    // Copied: the sections after the looks' dump keep no alignment.
    return EachArray(*data, [&reader](auto& items) {
        using Item = typename std::decay_t<decltype(items)>::value_type;
        const uint8_t* bytes = nullptr;
        std::size_t size = 0;
        if (!reader.Next(&bytes, &size) || size % sizeof(Item) != 0)
            return false;
        items.resize(size / sizeof(Item));
        // An empty section may come with null pointers on either side, which memcpy must not be
        // given even for zero bytes. The raw copy also requires the record types to stay trivially
        // copyable.
        if (size != 0)
            std::memcpy(static_cast<void*>(items.data()), bytes, size);
        return true;
    });
}

} // namespace host
