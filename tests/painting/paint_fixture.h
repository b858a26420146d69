// Solid painting through the plug-in as a host drives it: an attached driver
// in an open frame, an orthographic camera on +z looking at the origin, and
// helpers to make materials, pictures and lights, paint meshes and find
// where world points land in the window.
#pragma once

#include "tests/frame/frame_fixture.h"

#include <utility>
#include <vector>

#include "host/light.h"
#include "host/material.h"
#include "host/mesh.h"
#include "host/mesh_builder.h"
#include "host/picture.h"
#include "host/render_spec.h"
#include "host/shapes.h"

namespace painting {

using q5test::Rgba;

// The 0..255 colour that an 8-bit buffer stores for c (components 0..1,
// clamped).
Rgba ToRgba(POINT3D c);
POINT3D Times(POINT3D a, POINT3D b);
POINT3D Scaled(POINT3D a, float s);
POINT3D Plus(POINT3D a, POINT3D b);

class PaintTest : public frame::FrameTest {
protected:
    void SetUp() override;
    void TearDown() override;

    // A material of the scene (so that scene-done destroys its cache).
    host::Ref<host::Material> NewMaterial(POINT3D diffuse);
    // A picture loaded as map `kind` through the driver; unloaded before the
    // driver goes.
    host::Ref<host::Picture> Loaded(host::Ref<host::Picture> picture, int kind);
    // A white directional light shining along -z (towards the quads, which
    // face +z); takes effect at the next StartFrame.
    LIGHT3D* AddFrontLight(POINT3D colour = {1, 1, 1});
    // Clear to `background` (0x00BBGGRR) and start an object with the
    // identity matrix.
    void StartFrame(unsigned long background = 0);

    int32_t PaintAll(host::Mesh& mesh, uint8_t textureFlags = RENDER_SPEC::kTexturesOn);
    int32_t Paint(host::Mesh& mesh, RENDER_SPEC spec);

    // The window pixel that world point p lands on, under the GL matrices
    // of the frame.
    std::pair<int, int> PixelOf(POINT3D p);
    ::testing::AssertionResult ColourAt(POINT3D world, Rgba expected);

private:
    std::vector<host::Ref<host::Picture>> loaded_;
    std::vector<int> loadedKinds_;
    bool objectOpen_ = false;
};

// A square quad of side `size` centred at (cx, cy) in the plane z = 0,
// facing +z, UVs from (0, 0) to (1, 1), flat normals, white-free.
host::MeshBuilder Quad(float size, float cx = 0, float cy = 0);

} // namespace painting
