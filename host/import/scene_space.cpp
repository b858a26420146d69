/*
 * Turns file points to the host's axes and gathers node matrices up the parent chain.
 */
#include "host/import/scene_space.h"

#include <assimp/scene.h>

namespace host {

POINT3D ToHostWorld(const aiVector3D& v, UpAxis up) { return FileToHostWorld({v.x, v.y, v.z}, up); }

aiMatrix4x4 NodeToWorld(const aiNode* node) {
    aiMatrix4x4 transform;
    // Parents multiply on the left, so a point meets the node's own matrix first.
    for (; node != nullptr; node = node->mParent)
        transform = node->mTransformation * transform;
    return transform;
}

} // namespace host
