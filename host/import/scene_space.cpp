#include "host/import/scene_space.h"

#include <assimp/scene.h>

namespace host {

POINT3D ToHostWorld(const aiVector3D& v, char up) {
    if (up == 'z')
        return {v.x, v.y, v.z};
    return {v.x, -v.z, v.y};
}

aiMatrix4x4 NodeToWorld(const aiNode* node) {
    aiMatrix4x4 transform;
    for (; node != nullptr; node = node->mParent)
        transform = node->mTransformation * transform;
    return transform;
}

} // namespace host
