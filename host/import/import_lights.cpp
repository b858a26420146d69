/*
 * Takes each light of the scene through its node's world transform and the file's up axis, and
 * appends a host record where its type has one.
 */
#include "host/import/import_lights.h"

#include <algorithm>
#include <assimp/scene.h>

#include "host/import/scene_space.h"
#include "host/light.h"
#include "host/vec_math.h"

namespace host {
std::vector<LIGHT3D> ImportLights(const aiScene& scene, UpAxis up) {
    std::vector<LIGHT3D> lights;
    for (unsigned i = 0; i < scene.mNumLights; ++i) {
        const aiLight& light = *scene.mLights[i];
        const aiMatrix4x4 transform = NodeToWorld(scene.mRootNode->FindNode(light.mName));
        const POINT3D position = ToHostWorld(transform * light.mPosition, up);
        // Only the 3x3 part applies to a direction, since moving a node must not turn its light;
        // normalizing removes the node's scale.
        const POINT3D direction =
            Normalized(ToHostWorld(aiMatrix3x3(transform) * light.mDirection, up));
        POINT3D colour{light.mColorDiffuse.r, light.mColorDiffuse.g, light.mColorDiffuse.b};
        // Dividing by the largest component keeps the ratios: (4, 2, 1) becomes (1, 0.5, 0.25),
        // where clamping would give white.
        const float top = std::max({colour.x, colour.y, colour.z});
        if (top > 1.0f)
            colour = Scale(colour, 1.0f / top);
        switch (light.mType) {
        case aiLightSource_DIRECTIONAL:
            lights.push_back(DirectionalLight(direction, colour));
            break;
        case aiLightSource_POINT:
            lights.push_back(PointLight(position, colour));
            break;
        case aiLightSource_SPOT:
            lights.push_back(SpotLight(position, direction, light.mAngleOuterCone,
                                       light.mAngleInnerCone, colour));
            break;
        default:
            break;
        }
    }
    return lights;
}

} // namespace host
