// The cameras a model file carries, placed in the host's z-up world, their
// fields of view as each format defines them.
//
// What assimp 5.2's readers give in aiCamera::mHorizontalFOV (documented
// as the half horizontal angle) and mAspect:
// - glTF 2: yfov x aspectRatio (yfov alone without a ratio, mAspect 0); an
//   orthographic camera's xmag as mOrthographicWidth, xmag / ymag as mAspect.
// - COLLADA: the whole xfov; the aspect ratio, or tan(xfov) / tan(yfov) of
//   the whole angles for a camera of xfov and yfov; for yfov alone nothing
//   but its own default, 45 taken for degrees. The file's optics are read
//   again (collada_optics.h).
// - 3DS: the lens's focal length in millimetres, taken for degrees; the
//   format's angle is 2400 / lens degrees, across the width.
// - FBX: FieldOfView, taken for the whole horizontal angle, and
//   AspectWidth / AspectHeight, whatever ApertureMode says; the file's
//   optics are read again (fbx_optics.h).
// - The others: the whole horizontal angle, the width / height ratio where
//   the format has one.
#pragma once

#include <string>
#include <vector>

#include "geometry/point3d.h"
#include "host/import/up_axis.h"

struct aiScene;

namespace host {

struct ImportedCamera {
    std::string name;
    POINT3D eye{0, 0, 0};
    POINT3D target{0, 0, 1}; // a point the camera looks at, one unit ahead
    POINT3D up{0, 0, 1};
    // The field of view as tangents of the half angles across the width
    // and the height; the format gives one or both, 0 for one it leaves to
    // the window's shape. Neither: the viewer's own.
    double tanHalfWidth = 0, tanHalfHeight = 0;
    bool orthographic = false;
    float orthoHalfWidth = 1.0f;
    float orthoHalfHeight = 0.0f; // 0: from the window's shape
};

// Every camera of `scene` in file order, through its node's transform;
// `up` is the file's up axis as for the model (scene_space.h), `path` the
// model's name, whose extension says the format, and `fromFile` whether it
// can be read again (a COLLADA file's optics). A camera without a node, or
// whose direction is zero, is left out.
std::vector<ImportedCamera> ImportCameras(const aiScene& scene, UpAxis up, const std::string& path,
                                          bool fromFile);

} // namespace host
