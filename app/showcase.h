// The object the main job paints: a torus, tilted towards the camera, with
// a generated checker picture as its diffuse map, a generated height field
// as its bump map and a highlight, lit per pixel by one light from the upper
// left.
#pragma once

#include "host/material.h"
#include "host/mesh.h"
#include "host/picture.h"
#include "host/scene.h"

class DRIVER3D;

namespace q5view {

class Showcase {
public:
    // Adds the light and the material to `scene`; the material has its bump
    // map when `bumps` is set.
    Showcase(host::Scene& scene, bool bumps);

    // Uploads the pictures; the driver must be attached and its frame open.
    void Load(DRIVER3D& driver);
    // Paints the object solid under its own object matrix; the driver's
    // answer (1 when painted).
    int32_t Paint(DRIVER3D& driver);
    // Unloads the pictures before the driver goes.
    void Unload(DRIVER3D& driver);

private:
    host::Ref<host::Picture> picture_;
    host::Ref<host::Picture> heights_;
    host::Ref<host::Material> material_;
    host::Ref<host::Mesh> mesh_;
};

} // namespace q5view
