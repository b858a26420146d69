// The built-in shape the viewer can paint: a torus with a bump-mapped
// material whose height field is generated, lit by one point light.
#pragma once

#include "host/light.h"
#include "host/material.h"
#include "host/mesh.h"
#include "host/picture.h"
#include "host/ref.h"
#include "host/scene.h"

class DRIVER3D;

namespace q5view {

class DemoShape {
public:
    // Adds the shape's material and light to `scene`.
    explicit DemoShape(host::Scene& scene);
    DemoShape(const DemoShape&) = delete;
    DemoShape& operator=(const DemoShape&) = delete;

    // Loads the bump picture into the driver; inside a frame, after Clear,
    // paints the torus tilted towards the camera. Returns PaintSolid's
    // answer.
    int32_t Paint(DRIVER3D& driver);
    // Gives the driver's textures and material caches back; before the
    // driver goes.
    void Release(DRIVER3D& driver);

private:
    host::Ref<host::Picture> heights_;
    host::Ref<host::Material> material_;
    host::Ref<host::Mesh> mesh_;
    bool loaded_ = false;
};

} // namespace q5view
