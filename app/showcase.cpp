#include "app/showcase.h"

#include "host/light.h"
#include "host/render_spec.h"
#include "host/shapes.h"
#include "plugin/q5_driver.h"

namespace q5view {
namespace {

constexpr int kPictureSize = 128;
constexpr int kChecks = 8;
constexpr double kTilt = -1.0; // radians about x: the ring leans back

host::Ref<host::Picture> Checker() {
    host::Ref<host::Picture> picture = host::Picture::Create(kPictureSize, kPictureSize, 24);
    const int cell = kPictureSize / kChecks;
    for (int y = 0; y < kPictureSize; ++y)
        for (int x = 0; x < kPictureSize; ++x) {
            const bool light = ((x / cell) + (y / cell)) % 2 == 0;
            picture->SetPixel(
                x, y, light ? host::Colour8{235, 180, 60, 255} : host::Colour8{40, 90, 170, 255});
        }
    return picture;
}

} // namespace

Showcase::Showcase(host::Scene& scene) : picture_(Checker()) {
    scene.AddLight(host::DirectionalLight({1.0f, -1.0f, -2.0f}, {1.0f, 1.0f, 1.0f}));
    material_ = host::Material::Create({1.0f, 1.0f, 1.0f});
    material_->SetSpecular({0.6f, 0.6f, 0.6f}).SetShininess(40);
    material_->SetMap(kMapDiffuse, picture_.get(), 1.0f, MAP3D::kDiffuseModulatesSpecular);
    scene.AddMaterial(material_.get());
    mesh_ = host::shapes::Torus(3.0f, 1.2f, 64, 32).SetDefaultMaterial(material_.get()).Build();
}

void Showcase::Load(DRIVER3D& driver) {
    driver.LoadTexture(picture_->Record(), true, kMapDiffuse, false);
}

int32_t Showcase::Paint(DRIVER3D& driver) {
    if (!mesh_)
        return 0;
    MATRIX3D tilt;
    tilt.SetRotateX(kTilt);
    driver.SetMatrix(&tilt);
    const RENDER_SPEC spec = host::MakeRenderSpec(0, mesh_->FaceCount());
    const int32_t result = driver.PaintSolid(mesh_->Record(), &spec);
    driver.SetMatrix(nullptr);
    return result;
}

void Showcase::Unload(DRIVER3D& driver) {
    driver.LoadTexture(picture_->Record(), false, kMapDiffuse, false);
    // The material's cache goes with the scene.
    driver.Notify(DNOTIFY_SCENE_DONE, 0);
}

} // namespace q5view
