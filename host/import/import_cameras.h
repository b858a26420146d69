// The cameras a model file carries, placed in the host's z-up world.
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
    double halfFieldOfView = 0.5; // horizontal, radians
    bool orthographic = false;
    float orthoHalfWidth = 1.0f;
};

// Every camera of `scene` in file order, through its node's transform;
// `up` is the file's up axis as for the model (scene_space.h).
// A camera without a node, or whose direction is zero, is left out.
std::vector<ImportedCamera> ImportCameras(const aiScene& scene, UpAxis up);

} // namespace host
