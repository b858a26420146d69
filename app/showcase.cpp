/*
 * Builds a small textured scene for a driver and paints it. The constructor makes two pictures,
 * hands a light and a material to the scene and builds a torus that uses that material. After that
 * the calls have an order: Load gives the pictures to the driver, Paint draws the torus, and
 * Unload takes the same pictures back under the same map kinds while the driver still exists.
 */
#include "app/showcase.h"

#include <cmath>

#include "host/light.h"
#include "host/render_spec.h"
#include "host/shapes.h"
#include "plugin/q5_driver.h"

namespace q5view {
namespace {

constexpr int kPictureSize = 128;
constexpr int kChecks = 8;
constexpr double kTilt = -1.0; // radians about x: the ring leans back
constexpr double kPi = 3.14159265358979323846;
constexpr float kBumpAmount = 0.3f;

host::Ref<host::Picture> Checker() {
    host::Ref<host::Picture> picture = host::Picture::Create(kPictureSize, kPictureSize, 24);
    const int cell = kPictureSize / kChecks;
    for (int y = 0; y < kPictureSize; ++y)
        for (int x = 0; x < kPictureSize; ++x) {
            // A cell is 128 / 8 = 16 pixels, so pixel (20, 5) lies in cell (1, 0), whose odd sum
            // makes it blue.
            const bool light = ((x / cell) + (y / cell)) % 2 == 0;
            picture->SetPixel(
                x, y, light ? host::Colour8{235, 180, 60, 255} : host::Colour8{40, 90, 170, 255});
        }
    return picture;
}

// A height field of rounded bumps, 12 around the ring by 6 around the tube.
host::Ref<host::Picture> Bumps() {
    host::Ref<host::Picture> picture = host::Picture::Create(kPictureSize, kPictureSize, 24);
    for (int y = 0; y < kPictureSize; ++y)
        for (int x = 0; x < kPictureSize; ++x) {
            const double u = (x + 0.5) / kPictureSize, v = (y + 0.5) / kPictureSize;
            // Whole numbers of waves in both directions let the picture repeat without a seam.
            const double h = std::sin(2.0 * kPi * 12.0 * u) * std::sin(2.0 * kPi * 6.0 * v);
            // h stays within -1 to 1, so the grey stays within 8 to 248 and the cast to a byte
            // cannot wrap.
            const auto grey = uint8_t(std::lround(127.5 + 120.0 * h));
            picture->SetPixel(x, y, host::Colour8{grey, grey, grey, 255});
        }
    return picture;
}

} // namespace

Showcase::Showcase(host::Scene& scene, bool bumps) : picture_(Checker()), heights_(Bumps()) {
    scene.AddLight(host::DirectionalLight({1.0f, -1.0f, -2.0f}, {1.0f, 1.0f, 1.0f}));
    material_ = host::Material::Create({1.0f, 1.0f, 1.0f});
    material_->SetSpecular({0.6f, 0.6f, 0.6f}).SetShininess(40);
    material_->SetMap(kMapDiffuse, picture_.get(), 1.0f, MAP3D::kDiffuseModulatesSpecular);
    if (bumps)
        material_->SetMap(kMapBump, heights_.get(), kBumpAmount);
    scene.AddMaterial(material_.get());
    mesh_ = host::shapes::Torus(3.0f, 1.2f, 64, 32).SetDefaultMaterial(material_.get()).Build();
}

void Showcase::Load(DRIVER3D& driver) {
    driver.LoadTexture(picture_->Record(), true, kMapDiffuse, false);
    driver.LoadTexture(heights_->Record(), true, kMapBump, false);
}

int32_t Showcase::Paint(DRIVER3D& driver) {
    if (!mesh_)
        return 0;
    MATRIX3D tilt;
    tilt.SetRotateX(kTilt);
    driver.SetMatrix(&tilt);
    const RENDER_SPEC spec = host::MakeRenderSpec(0, mesh_->FaceCount());
    const int32_t result = driver.PaintSolid(mesh_->Record(), &spec);
    // The driver was given the address of a local matrix, so it is taken away before tilt goes out
    // of scope.
    driver.SetMatrix(nullptr);
    return result;
}

void Showcase::Unload(DRIVER3D& driver) {
    driver.LoadTexture(picture_->Record(), false, kMapDiffuse, false);
    driver.LoadTexture(heights_->Record(), false, kMapBump, false);
    // The material's cache goes with the scene.
    driver.Notify(DNOTIFY_SCENE_DONE, 0);
}

} // namespace q5view
