/*
 * Keeps a torus, its material and a computed height picture, and paints them through a driver. The
 * constructor registers the material and a light with the scene and builds the mesh. Paint loads
 * the picture on first need and records that in loaded_; Release undoes it, so a later Paint loads
 * again.
 */
#include "app/demo_shape.h"

#include <cmath>

#include "host/render_spec.h"
#include "host/shapes.h"
#include "plugin/q5_driver.h"

namespace q5view {
namespace {

constexpr int kHeightFieldSize = 128;
constexpr double kPi = 3.14159265358979323846;

// Rounded bumps in a grid of 12 x 6 around the ring and the tube.
uint8_t Bump(int x, int y) {
    const double u = (x + 0.5) / kHeightFieldSize, v = (y + 0.5) / kHeightFieldSize;
    const double h = std::sin(2.0 * kPi * 12.0 * u) * std::sin(2.0 * kPi * 6.0 * v);
    // h stays within -1..1, so the values lie between 8 and 248 and fit a byte without a clamp.
    return uint8_t(std::lround(127.5 + 120.0 * h));
}

} // namespace

DemoShape::DemoShape(host::Scene& scene) {
    heights_ = host::Picture::Create(kHeightFieldSize, kHeightFieldSize, 24);
    for (int y = 0; y < kHeightFieldSize; ++y)
        for (int x = 0; x < kHeightFieldSize; ++x) {
            const uint8_t h = Bump(x, y);
            heights_->SetPixel(x, y, host::Colour8{h, h, h, 255});
        }
    material_ = host::Material::Create({0.75f, 0.55f, 0.3f});
    material_->SetSpecular({0.6f, 0.6f, 0.6f}).SetShininess(24.0f);
    material_->SetMap(kMapBump, heights_.get(), 0.6f);
    scene.AddMaterial(material_.get());
    scene.AddLight(host::PointLight({4.0f, 5.0f, 8.0f}, {1.0f, 1.0f, 1.0f}));
    scene.SetAmbientLight({0.15f, 0.15f, 0.15f});

    host::MeshBuilder b = host::shapes::Torus(2.4f, 0.9f, 64, 32);
    b.SetDefaultMaterial(material_.get());
    mesh_ = b.Build();
}

int32_t DemoShape::Paint(DRIVER3D& driver) {
    if (!mesh_)
        return 0;
    if (!loaded_)
        loaded_ = driver.LoadTexture(heights_->Record(), true, kMapBump, false);
    MATRIX3D tilt;
    tilt.SetRotateX(-0.9);
    driver.SetMatrix(&tilt);
    RENDER_SPEC spec = host::MakeRenderSpec(0, mesh_->FaceCount());
    // The answer is kept while the matrix is reset, so the tilt does not carry over to the next
    // thing painted.
    const int32_t result = driver.PaintSolid(mesh_->Record(), &spec);
    driver.SetMatrix(nullptr);
    return result;
}

void DemoShape::Release(DRIVER3D& driver) {
    // Unloads only what Paint loaded, under the same map kind.
    if (loaded_)
        driver.LoadTexture(heights_->Record(), false, kMapBump, false);
    loaded_ = false;
    driver.Notify(DNOTIFY_SCENE_DONE, 0);
}

} // namespace q5view
