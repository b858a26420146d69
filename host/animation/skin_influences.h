// A skinned mesh's bone weights turned round: per vertex, the bones that
// move it with their weights, normalised to sum to 1. Files give the
// weights per bone (assimp's aiBone); skinning reads them per vertex, so
// that vertices can be split among cores without two writing one vertex.
#pragma once

#include <cstdint>
#include <vector>

#include "host/animation/animation_data.h"

namespace host {

struct Influence {
    uint32_t bone; // of the mesh's bones, from 0
    float weight;
};

struct SkinInfluences {
    // Vertex v's influences are [start[v], start[v + 1]); a vertex without
    // any stays at rest. Empty for a mesh without bones.
    std::vector<uint32_t> start;
    std::vector<Influence> influences;
};

// `data` must have passed CheckAnimation (which zeroes the weights it
// drops); weights of 0 are left out. As many influences per vertex as the
// file gives.
SkinInfluences BuildInfluences(const AnimationData& data, const AnimMesh& mesh);

} // namespace host
