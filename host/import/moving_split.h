// An animated model's arrays cut in two: the meshes that stay and the ones
// its animations move, each to be a host object of its own. The driver is
// told of the moving object only (SetParam(1101)), so that the still part
// keeps its buffers and is never hashed or sent again while the animation
// plays; a still file is never cut.
#pragma once

#include <cstdint>
#include <vector>

#include "host/animation/animation_data.h"
#include "host/array_view.h"
#include "host/import/import_mesh.h"

namespace host {

struct ObjectArrays {
    MeshArrays arrays;               // its triangles are in `triangles`
    std::vector<uint32_t> triangles; // three vertex indices each
};

// `arrays` (consumed) and `triangles` as objects: the still meshes first
// (left out when nothing stays), then the moving ones. A face or line with
// a vertex that moves is the moving object's; the moving object's vertices
// are those of `meshes` in their order (and any still vertex its faces
// share, after them). Each mesh is told its object and first vertex there;
// one whose vertices lie past the arrays gets none.
std::vector<ObjectArrays> SplitMoving(MeshArrays&& arrays, ArrayView<uint32_t> triangles,
                                      std::vector<AnimMesh>* meshes);

} // namespace host
