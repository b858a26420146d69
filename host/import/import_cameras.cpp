/*
 * Turns a scene's cameras into eye, target, up and field of view in the host's world.
 * ImportCameras finds each camera's node, carries position and directions through the node's
 * transform and the up-axis turn, then picks a source for the field. Optics read again from a
 * COLLADA or FBX file win when they hold the camera's name; otherwise FieldAsGiven interprets
 * assimp's numbers by the file's extension. A tangent left at 0 means that side is not known.
 */
#include "host/import/import_cameras.h"

#include <assimp/scene.h>
#include <cmath>
#include <map>

#include "host/import/collada_optics.h"
#include "host/import/fbx_optics.h"
#include "host/import/scene_space.h"
#include "host/platform/paths.h"
#include "host/vec_math.h"

namespace host {
namespace {

// The camera's position in its node's frame. assimp's glTF 2 reader also
// copies the node's translation into it, which the node's transform then
// adds a second time: a position equal to that translation is the node's.
aiVector3D OwnPosition(const aiCamera& camera, const aiNode& node) {
    const aiMatrix4x4& m = node.mTransformation;
    const aiVector3D translation(m.a4, m.b4, m.c4);
    // With the node at (0, 2, 5) and the same camera position, the eye would land at (0, 4, 10) if
    // the node is not turned or scaled; returning zero leaves it at (0, 2, 5).
    if (camera.mPosition == translation)
        return aiVector3D(0, 0, 0);
    return camera.mPosition;
}

constexpr double kPi = 3.14159265358979323846;
double TanHalf(double radians) { return std::tan(radians / 2); }
double TanHalfDegrees(double degrees) { return TanHalf(degrees * kPi / 180); }

// Width / height from assimp's mAspect: 0 where the file gives none.
void SetAspect(double aspect, ImportedCamera* camera) {
    // An infinite ratio would make the height 0 and a NaN one fails the first comparison; both
    // leave the height unset. A half width of 1 with ratio 2 gives a half height of 0.5.
    if (aspect > 0 && std::isfinite(aspect) && camera->tanHalfWidth > 0)
        camera->tanHalfHeight = camera->tanHalfWidth / aspect;
}

void GltfField(const aiCamera& c, ImportedCamera* camera) {
    if (camera->orthographic) {
        // The half width is already set by ImportCameras. A width of 4 with ratio 2 gives a half
        // height of 2; without a ratio the height stays 0.
        if (c.mAspect > 0)
            camera->orthoHalfHeight = float(c.mOrthographicWidth / c.mAspect);
        return;
    }
    const double aspect = c.mAspect > 0 ? c.mAspect : 0;
    // Divides the ratio out of the angle again before taking the tangent. An angle of 1.6 with
    // ratio 2 is a vertical 0.8, so the half height is tan 0.4, about 0.423, and the half width
    // about 0.846.
    camera->tanHalfHeight = TanHalf(c.mHorizontalFOV / (aspect > 0 ? aspect : 1.0));
    if (aspect > 0)
        camera->tanHalfWidth = camera->tanHalfHeight * aspect;
}

void ColladaField(const ColladaOptics& o, ImportedCamera* camera) {
    if (o.orthographic) {
        // Without a positive size the camera is no longer orthographic and, having no tangents
        // either, gets the viewer's own field.
        camera->orthographic = o.xmag > 0 || o.ymag > 0;
        const double aspect = o.aspect > 0 ? o.aspect : 0;
        // A missing size is made from the other and the ratio: ymag 3 with ratio 2 gives 6 by 3,
        // and xmag 4 with ratio 2 gives 4 by 2.
        const double xmag = o.xmag > 0 ? o.xmag : o.ymag * aspect;
        const double ymag = o.ymag > 0 ? o.ymag : aspect > 0 ? o.xmag / aspect : 0;
        camera->orthoHalfWidth = float(xmag > 0 ? xmag : ymag);
        camera->orthoHalfHeight = float(xmag > 0 ? ymag : 0);
        return;
    }
    if (o.xfov > 0)
        camera->tanHalfWidth = TanHalfDegrees(o.xfov);
    if (o.yfov > 0)
        camera->tanHalfHeight = TanHalfDegrees(o.yfov);
    // The ratio only fills in a missing side; when both angles are given it is ignored. An xfov of
    // 90 degrees with ratio 2 gives 1 and 0.5.
    if (o.aspect > 0 && camera->tanHalfWidth > 0 && camera->tanHalfHeight == 0)
        camera->tanHalfHeight = camera->tanHalfWidth / o.aspect;
    if (o.aspect > 0 && camera->tanHalfHeight > 0 && camera->tanHalfWidth == 0)
        camera->tanHalfWidth = camera->tanHalfHeight * o.aspect;
}

// The field of camera `c` of a file of `format`, as assimp gave it.
void FieldAsGiven(const aiCamera& c, const std::string& format, ImportedCamera* camera) {
    if (format == "gltf" || format == "glb") {
        GltfField(c, camera);
        return;
    }
    // Written as !(x > 0) so that NaN is turned away as well.
    if (camera->orthographic || !(c.mHorizontalFOV > 0) || !std::isfinite(c.mHorizontalFOV))
        return;
    // Must come before the test against pi: a 200 mm lens arrives as about 3.49 radians and would
    // be dropped there. A 48 mm lens gives 2400 / 48 = 50 degrees, a half width of tan 25 degrees,
    // about 0.466.
    if (format == "3ds") {
        const double lens = c.mHorizontalFOV * 180 / kPi; // millimetres
        camera->tanHalfWidth = TanHalfDegrees(2400 / lens);
        return;
    }
    // COLLADA's yfov alone: its reader's default of 45, taken for degrees.
    const double colladaDefault = 0.25 * kPi * kPi / 180;
    // A whole angle of pi or more has no usable half tangent. The default is compared with a
    // tolerance because assimp keeps the angle as a float.
    if (c.mHorizontalFOV >= kPi ||
        (format == "dae" && std::fabs(c.mHorizontalFOV - colladaDefault) < 1e-6))
        return;
    camera->tanHalfWidth = TanHalf(c.mHorizontalFOV);
    if (format != "dae") // COLLADA's ratio may be the tangents' of the whole angles
        SetAspect(c.mAspect, camera);
}

} // namespace

std::vector<ImportedCamera> ImportCameras(const aiScene& scene, UpAxis up, const std::string& path,
                                          bool fromFile) {
    const std::string format = ExtensionOf(path);
    std::map<std::string, ColladaOptics> optics;
    std::map<std::string, FbxOptics> fbxOptics;
    if (format == "dae" && fromFile && scene.mNumCameras > 0)
        optics = ReadColladaOptics(path);
    if (format == "fbx" && fromFile && scene.mNumCameras > 0)
        fbxOptics = ReadFbxOptics(path);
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
        // The 3x3 part leaves out the translation, which must move the eye but not the directions.
        const aiMatrix3x3 turn(transform);
        ImportedCamera camera;
        camera.name = c.mName.C_Str();
        const POINT3D eye = ToHostWorld(transform * OwnPosition(c, node), up);
        const POINT3D direction = ToHostWorld(turn * c.mLookAt, up);
        // A zero or non-finite direction cannot be normalized into a target.
        if (Length(direction) == 0.0f || !std::isfinite(Length(direction)))
            continue;
        camera.eye = eye;
        camera.target = Add(eye, Normalized(direction));
        const POINT3D cameraUp = ToHostWorld(turn * c.mUp, up);
        camera.up = Length(cameraUp) > 0.0f ? Normalized(cameraUp) : POINT3D{0, 0, 1};
        camera.orthographic = c.mOrthographicWidth > 0.0f;
        // Also set for perspective cameras, where it replaces the default of 1 with assimp's 0.
        camera.orthoHalfWidth = c.mOrthographicWidth;
        auto own = optics.find(camera.name);
        auto fbx = fbxOptics.find(camera.name);
        if (own != optics.end()) {
            ColladaField(own->second, &camera);
        } else if (fbx != fbxOptics.end() && !camera.orthographic) {
            // An orthographic FBX camera skips this branch, and FieldAsGiven returns at once for
            // it, so it keeps the half width set above.
            camera.tanHalfWidth = fbx->second.tanHalfWidth;
            camera.tanHalfHeight = fbx->second.tanHalfHeight;
        } else {
            FieldAsGiven(c, format, &camera);
        }
        cameras.push_back(camera);
    }
    return cameras;
}

} // namespace host
