// The vertex work of one placed mesh in one pose: morph targets blended
// first, then linear blend skinning (or, for a mesh without bones, the
// placing node's world matrix), glTF's order.
//
// Normals go through the inverse transpose of each vertex's blended matrix
// (its cofactors, with the sign of its determinant), then are normalised:
// unlike the rotation part alone, that stays right where a bone scales
// unevenly or mirrors. Positions: p x M with M the weighted sum of the
// bones' offset x world matrices.
//
// The vertex loops use the small float matrix Affine, not geometry's
// matrix3d: they blend matrices element by element and want everything
// inline.
#pragma once

#include <cstdint>
#include <vector>

#include "geometry/matrix3d.h"
#include "host/animation/animation_data.h"
#include "host/animation/pose.h"
#include "host/animation/skin_influences.h"

namespace host {

// Row vectors: p' = p x r + t.
struct Affine {
    float r[3][3];
    float t[3];
};

Affine ToAffine(const MATRIX3D& m);

struct MorphTerm {
    const POINT3D* values;
    uint32_t count; // the target's vertices (or normals), at most the mesh's
    float weight;   // not 0
};

struct MeshFrame {
    const POINT3D* restPositions = nullptr;
    const POINT3D* restNormals = nullptr; // null: the mesh has none
    const SkinInfluences* skin = nullptr; // null: no bones
    std::vector<Affine> bones;            // by the mesh's bones
    Affine rigid;                         // the placing node's world matrix
    std::vector<MorphTerm> positionTerms; // longest first
    std::vector<MorphTerm> normalTerms;
    bool absolute = false; // targets hold whole values, not deltas
};

// The frame of `mesh` in `pose`; `skin` is its influences (empty: rigid).
void SetUpMeshFrame(const AnimationData& data, const AnimMesh& mesh, const SkinInfluences& skin,
                    const Pose& pose, const float* weights, MeshFrame* frame);

// Vertices [begin, end) of the mesh into positions[v] and normals[v] (the
// mesh's vertex 0 at index 0; normals null: not written). Frames of one
// pose may run on several threads at once on disjoint vertices.
void DeformVertices(const MeshFrame& frame, uint32_t begin, uint32_t end, POINT3D* positions,
                    POINT3D* normals);

} // namespace host
