// Where the parts of an imported scene are in the host's world: the file's
// node transforms, then the turn from the file's up axis to the host's z-up.
#pragma once

#include <assimp/matrix4x4.h>
#include <assimp/vector3.h>

#include "geometry/point3d.h"
#include "host/import/up_axis.h"

struct aiNode;

namespace host {

// `v` of a file whose up axis is `up` in the host's z-up world
// (FileToHostWorld, up_axis.h).
POINT3D ToHostWorld(const aiVector3D& v, UpAxis up);

// The transform from `node`'s space to the file's world: its own after its
// parents'. The identity for no node.
aiMatrix4x4 NodeToWorld(const aiNode* node);

} // namespace host
