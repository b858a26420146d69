// The weld keys of an unrolled assimp mesh (vertex_weld.h): a vertex is
// its position, normal, colour and coordinates as the arrays keep them and,
// for a mesh an animation deforms, its bone weights and its place in each
// morph target. Two corners equal at rest that the animation moves apart (a
// seam bound to two bones, lips that a target opens) stay two vertices.
#pragma once

#include <cstdint>
#include <assimp/vector3.h>
#include <vector>

#include "host/import/vertex_weld.h"

struct aiMesh;

namespace host {

class MeshVertexKeys final : public WeldKeys {
public:
    // `normals`, `colours`: kept for every mesh; `channels` bit c: some mesh
    // has coordinates in channel c. `deformed`: the bones and anim meshes
    // count too.
    MeshVertexKeys(const aiMesh& mesh, bool normals, bool colours, unsigned channels,
                   bool deformed);
    uint64_t Hash(uint32_t v) const override;
    bool Equal(uint32_t a, uint32_t b) const override;

private:
    struct Influence {
        uint32_t bone;
        float weight;
    };
    void TakeBones();
    bool SameInfluences(uint32_t a, uint32_t b) const;

    const aiMesh& mesh_;
    const bool normals_, colours_;
    const aiVector3D* uvs_[8] = {};
    int uvCount_ = 0;
    // Each vertex's weights, bone by bone: from firstInfluence_[v] to
    // firstInfluence_[v + 1]. Empty without bones.
    std::vector<uint32_t> firstInfluence_;
    std::vector<Influence> influences_;
    bool targets_ = false;
};

} // namespace host
