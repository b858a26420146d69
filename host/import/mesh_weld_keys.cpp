/*
 * Decides which corners of an unrolled mesh may become one vertex. The constructor settles which
 * arrays count, and Hash and Equal both go by that selection, so a corner is not hashed on data
 * that Equal ignores. Equal has the final word, with exact comparisons and no tolerance. The
 * object holds a reference and pointers into the mesh, which must outlive it with its arrays
 * unchanged.
 */
#include "host/import/mesh_weld_keys.h"

#include <assimp/mesh.h>

#include "host/import/import_mesh.h"

namespace host {

// A request counts only where this mesh has the array, which lets Hash and Equal index normals and
// colours without null tests.
MeshVertexKeys::MeshVertexKeys(const aiMesh& mesh, bool normals, bool colours, unsigned channels,
                               bool deformed)
    : mesh_(mesh), normals_(normals && mesh.HasNormals()),
      colours_(colours && mesh.HasVertexColors(0)) {
    static_assert(kMaxUvChannels <= 8, "uvs_ holds the kept channels");
    // Kept channels are packed: with bits 0 and 2 set and both present, uvs_[0] is channel 0,
    // uvs_[1] is channel 2 and uvCount_ is 2.
    for (int c = 0; c < kMaxUvChannels; ++c)
        if ((channels & (1u << c)) && mesh.HasTextureCoords(unsigned(c)))
            uvs_[uvCount_++] = mesh.mTextureCoords[c];
    if (deformed) {
        TakeBones();
        targets_ = mesh.mNumAnimMeshes > 0;
    }
}

// assimp keeps the weights by bone; the keys want them by vertex.
void MeshVertexKeys::TakeBones() {
    if (mesh_.mNumBones == 0)
        return;
    const uint32_t vertices = mesh_.mNumVertices;
    firstInfluence_.assign(std::size_t(vertices) + 1, 0);
    // Each count goes one slot past its vertex, so that the running sum below turns counts into
    // starts: vertices with 2, 0 and 1 weights give 0, 2, 0, 1 and then 0, 2, 2, 3.
    for (unsigned b = 0; b < mesh_.mNumBones; ++b)
        for (unsigned w = 0; w < mesh_.mBones[b]->mNumWeights; ++w)
            if (mesh_.mBones[b]->mWeights[w].mVertexId < vertices)
                ++firstInfluence_[mesh_.mBones[b]->mWeights[w].mVertexId + 1];
    for (uint32_t v = 0; v < vertices; ++v)
        firstInfluence_[v + 1] += firstInfluence_[v];
    influences_.resize(firstInfluence_[vertices]);
    // `next` advances as slots fill while firstInfluence_ keeps the starts. With bones in the
    // outer loop, a vertex's influences lie in ascending bone order, which SameInfluences relies
    // on. The vertex test must match the counting pass, or writes would run past the reserved
    // slots.
    std::vector<uint32_t> next(firstInfluence_.begin(), firstInfluence_.end() - 1);
    for (unsigned b = 0; b < mesh_.mNumBones; ++b)
        for (unsigned w = 0; w < mesh_.mBones[b]->mNumWeights; ++w) {
            const aiVertexWeight& weight = mesh_.mBones[b]->mWeights[w];
            if (weight.mVertexId < vertices)
                influences_[next[weight.mVertexId]++] = {b, weight.mWeight};
        }
}

uint64_t MeshVertexKeys::Hash(uint32_t v) const {
    uint64_t h = MixFloats(kWeldSeed, &mesh_.mVertices[v].x, 3);
    if (normals_)
        h = MixFloats(h, &mesh_.mNormals[v].x, 3);
    // Three floats from r leave alpha out, as Equal does.
    if (colours_)
        h = MixFloats(h, &mesh_.mColors[0][v].r, 3);
    for (int c = 0; c < uvCount_; ++c)
        h = MixFloats(h, &uvs_[c][v].x, 2);
    // The targets' positions are enough for the hash; Equal has the rest.
    if (!firstInfluence_.empty())
        for (uint32_t i = firstInfluence_[v]; i < firstInfluence_[v + 1]; ++i)
            h = MixFloats(h, &influences_[i].weight, 1) ^ influences_[i].bone;
    if (targets_)
        for (unsigned t = 0; t < mesh_.mNumAnimMeshes; ++t) {
            const aiAnimMesh& target = *mesh_.mAnimMeshes[t];
            if (target.HasPositions() && v < target.mNumVertices)
                h = MixFloats(h, &target.mVertices[v].x, 3);
        }
    return h;
}

bool MeshVertexKeys::SameInfluences(uint32_t a, uint32_t b) const {
    // Needs firstInfluence_ filled, which Equal tests before calling. Equal counts keep the loop
    // below inside both vertices' ranges.
    const uint32_t count = firstInfluence_[a + 1] - firstInfluence_[a];
    if (firstInfluence_[b + 1] - firstInfluence_[b] != count)
        return false;
    for (uint32_t i = 0; i < count; ++i) {
        const Influence &p = influences_[firstInfluence_[a] + i],
                        &q = influences_[firstInfluence_[b] + i];
        if (p.bone != q.bone || p.weight != q.weight)
            return false;
    }
    return true;
}

bool MeshVertexKeys::Equal(uint32_t a, uint32_t b) const {
    if (mesh_.mVertices[a] != mesh_.mVertices[b])
        return false;
    if (normals_ && mesh_.mNormals[a] != mesh_.mNormals[b])
        return false;
    if (colours_) {
        const aiColor4D &p = mesh_.mColors[0][a], &q = mesh_.mColors[0][b];
        if (p.r != q.r || p.g != q.g || p.b != q.b)
            return false;
    }
    for (int c = 0; c < uvCount_; ++c)
        if (uvs_[c][a].x != uvs_[c][b].x || uvs_[c][a].y != uvs_[c][b].y)
            return false;
    if (!firstInfluence_.empty() && !SameInfluences(a, b))
        return false;
    if (targets_)
        for (unsigned t = 0; t < mesh_.mNumAnimMeshes; ++t) {
            const aiAnimMesh& target = *mesh_.mAnimMeshes[t];
            // A short target leaves the vertices past it alone.
            const bool inA = a < target.mNumVertices, inB = b < target.mNumVertices;
            if (inA != inB)
                return false;
            if (!inA)
                continue;
            if (target.HasPositions() && target.mVertices[a] != target.mVertices[b])
                return false;
            // A target's normals matter only when the mesh's own normals are part of the key.
            if (normals_ && target.HasNormals() && target.mNormals[a] != target.mNormals[b])
                return false;
        }
    return true;
}

} // namespace host
