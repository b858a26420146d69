#include "host/import/import_cameras.h"

#include <assimp/scene.h>
#include <cmath>

#include "host/import/scene_space.h"
#include "host/vec_math.h"

namespace host {
namespace {

// The camera's position in its node's frame. assimp's glTF 2 reader also
// copies the node's translation into it, which the node's transform then
// adds a second time: a position equal to that translation is the node's.
aiVector3D OwnPosition(const aiCamera& camera, const aiNode& node) {
    const aiMatrix4x4& m = node.mTransformation;
    const aiVector3D translation(m.a4, m.b4, m.c4);
    if (camera.mPosition == translation)
        return aiVector3D(0, 0, 0);
    return camera.mPosition;
}

} // namespace

std::vector<ImportedCamera> ImportCameras(const aiScene& scene, UpAxis up) {
    std::vector<ImportedCamera> cameras;
    if (scene.mRootNode == nullptr)
        return cameras;
    for (unsigned i = 0; i < scene.mNumCameras; ++i) {
        const aiCamera& c = *scene.mCameras[i];
        const aiNode* found = scene.mRootNode->FindNode(c.mName);
        if (found == nullptr)
            continue;
        const aiNode& node = *found;
        const aiMatrix4x4 transform = NodeToWorld(&node);
        const aiMatrix3x3 turn(transform);
        ImportedCamera camera;
        camera.name = c.mName.C_Str();
        const POINT3D eye = ToHostWorld(transform * OwnPosition(c, node), up);
        const POINT3D direction = ToHostWorld(turn * c.mLookAt, up);
        if (Length(direction) == 0.0f || !std::isfinite(Length(direction)))
            continue;
        camera.eye = eye;
        camera.target = Add(eye, Normalized(direction));
        const POINT3D cameraUp = ToHostWorld(turn * c.mUp, up);
        camera.up = Length(cameraUp) > 0.0f ? Normalized(cameraUp) : POINT3D{0, 0, 1};
        if (c.mHorizontalFOV > 0.0f && c.mHorizontalFOV < 3.1f)
            camera.halfFieldOfView = c.mHorizontalFOV;
        camera.orthographic = c.mOrthographicWidth > 0.0f;
        camera.orthoHalfWidth = c.mOrthographicWidth;
        cameras.push_back(camera);
    }
    return cameras;
}

} // namespace host
