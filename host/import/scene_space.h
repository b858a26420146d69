// Where the parts of an imported scene are in the host's world: the file's
// node transforms, then the turn from the file's up axis to the host's z-up.
#pragma once

#include <assimp/matrix4x4.h>
#include <assimp/vector3.h>

#include "geometry/point3d.h"

struct aiNode;

namespace host {

// `v` of a file whose up axis is `up` in the host's z-up world: 'z' as it
// is; 'y' (the default) a quarter turn about x, (x, y, z) -> (x, -z, y).
POINT3D ToHostWorld(const aiVector3D& v, char up);

// The transform from `node`'s space to the file's world: its own after its
// parents'. The identity for no node.
aiMatrix4x4 NodeToWorld(const aiNode* node);

} // namespace host
