/*
 * Sets up an orthographic view for painting tests, paints meshes through the driver and works out
 * which window pixel a world point covers. A test makes its materials, pictures and lights first,
 * then calls StartFrame, paints, and checks colours while that frame's matrices are still loaded.
 * Loaded pictures and their kinds are remembered in two parallel lists, which TearDown uses to
 * unload them before the driver goes.
 */
#include "tests/painting/paint_fixture.h"

#include <algorithm>
#include <cmath>

namespace painting {

Rgba ToRgba(POINT3D c) {
    // Clamped first because summed light can pass 1: 1.3 is stored as 255.
    auto byte = [](float v) { return q5test::ToByte(std::clamp(double(v), 0.0, 1.0)); };
    return {byte(c.x), byte(c.y), byte(c.z), 255};
}

// Light on a material, by component: {0.9, 0.5, 0.1} under {0.5, 0.5, 1} gives {0.45, 0.25, 0.1}.
POINT3D Times(POINT3D a, POINT3D b) { return {a.x * b.x, a.y * b.y, a.z * b.z}; }
POINT3D Scaled(POINT3D a, float s) { return {a.x * s, a.y * s, a.z * s}; }
POINT3D Plus(POINT3D a, POINT3D b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }

void PaintTest::SetUp() {
    ASSERT_NO_FATAL_FAILURE(FrameTest::SetUp());
    plugin.services().GetMessages().SetEcho(false);
    frame::CameraSpec ortho;
    ortho.orthographic = true;
    ASSERT_NO_FATAL_FAILURE(UseCamera(ortho));
}

void PaintTest::TearDown() {
    if (driver != nullptr) {
        // Each unload needs the same kind as its load, found at the same index.
        for (std::size_t i = 0; i < loaded_.size(); ++i)
            driver->LoadTexture(loaded_[i]->Record(), false, loadedKinds_[i], false);
        // Material caches go with the scene.
        driver->Notify(DNOTIFY_SCENE_DONE, 0);
    }
    loaded_.clear();
    FrameTest::TearDown();
}

host::Ref<host::Material> PaintTest::NewMaterial(POINT3D diffuse) {
    host::Ref<host::Material> material = host::Material::Create(diffuse);
    scene->AddMaterial(material.get());
    return material;
}

host::Ref<host::Picture> PaintTest::Loaded(host::Ref<host::Picture> picture, int kind) {
    // A failed load is recorded but does not stop the helper, which returns a value.
    EXPECT_TRUE(driver->LoadTexture(picture->Record(), true, kind, false));
    loaded_.push_back(picture);
    loadedKinds_.push_back(kind);
    return picture;
}

LIGHT3D* PaintTest::AddFrontLight(POINT3D colour) {
    return scene->AddLight(host::DirectionalLight({0, 0, -1}, colour));
}

void PaintTest::StartFrame(unsigned long background) {
    scene->Settings2().secondBackground = uint32_t(background); // no gradient
    // The first frame has no earlier object to end.
    if (objectOpen_)
        driver->SetMatrix(nullptr); // ends the object of the last frame
    driver->Clear(background);
    MATRIX3D identity;
    identity.IdentityMatrix();
    // With the identity, mesh coordinates are world coordinates, which lets ColourAt take points
    // straight from the mesh.
    driver->SetMatrix(&identity);
    objectOpen_ = true;
}

int32_t PaintTest::PaintAll(host::Mesh& mesh, uint8_t textureFlags) {
    return Paint(mesh, host::MakeRenderSpec(0, mesh.FaceCount(), 1.0f, textureFlags));
}

int32_t PaintTest::Paint(host::Mesh& mesh, RENDER_SPEC spec) {
    return driver->PaintSolid(mesh.Record(), &spec);
}

std::pair<int, int> PaintTest::PixelOf(POINT3D p) {
    const frame::Matrix mv = q5test::GetMatrix(GL_MODELVIEW_MATRIX);
    const frame::Matrix pr = q5test::GetMatrix(GL_PROJECTION_MATRIX);
    const frame::Matrix m = frame::Multiply(pr, mv);
    double clip[4];
    // GL matrices are stored by column, so row 0 reads m[0], m[4], m[8] and m[12].
    for (int r = 0; r < 4; ++r)
        clip[r] = m[r] * p.x + m[4 + r] * p.y + m[8 + r] * p.z + m[12 + r];
    GLint view[4];
    glGetIntegerv(GL_VIEWPORT, view);
    // Maps -1..1 onto the viewport: with x = 0 and width 64, a clip ratio of -0.5 lands on 16.
    const double x = view[0] + (clip[0] / clip[3] + 1.0) * 0.5 * view[2];
    const double y = view[1] + (clip[1] / clip[3] + 1.0) * 0.5 * view[3];
    // Floor sends -0.3 to -1, outside the window, where a plain cast would give pixel 0.
    return {int(std::floor(x)), int(std::floor(y))};
}

::testing::AssertionResult PaintTest::ColourAt(POINT3D world, Rgba expected) {
    const auto [x, y] = PixelOf(world);
    return q5test::PixelMatches(x, y, expected)
           << " (world point " << world.x << ", " << world.y << ", " << world.z << ")";
}

// Corners run counter-clockwise seen from +z. Size 8 at the origin spans -4 to 4.
host::MeshBuilder Quad(float size, float cx, float cy) {
    const float h = size / 2;
    host::MeshBuilder b;
    b.AddVertices(
        {{cx - h, cy - h, 0}, {cx + h, cy - h, 0}, {cx + h, cy + h, 0}, {cx - h, cy + h, 0}});
    b.AddPolygon({0, 1, 2, 3});
    b.SetVertexUvs(0, {{0, 0}, {1, 0}, {1, 1}, {0, 1}});
    b.FlatNormals();
    return b;
}

} // namespace painting
