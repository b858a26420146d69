// The reference host's scene model: scene with settings, lights, materials,
// section and selection; lights; camera; viewport; sprite; progress
// context. Driven through the record fields and positions the driver uses.
#include <cmath>
#include <gtest/gtest.h>

#include "host/camera.h"
#include "host/context.h"
#include "host/light.h"
#include "host/render_spec.h"
#include "host/scene.h"
#include "host/shapes.h"
#include "host/slot_table.h"
#include "host/sprite.h"
#include "host/viewport.h"
#include "plugin/host_list.h"
#include "tests/support/plugin_fixture.h"

namespace {

using host::Camera;
using host::Context;
using host::Material;
using host::Ref;
using host::Scene;

// Lights are compared by address: AddLight returns the same pointer that Item later yields.
TEST(Scene, ListsHoldItsLightsAndMaterials) {
    // LiveCount is static, so the checks below look at differences from this baseline, not at
    // absolute counts.
    const int materials = Material::LiveCount();
    Ref<Scene> scene = Scene::Create();
    TSCENE3D* r = scene->Record();
    LIGHT3D* point = scene->AddLight(host::PointLight({1, 2, 3}, {1, 1, 1}));
    LIGHT3D* spot = scene->AddLight(host::SpotLight({0, 0, 5}, {0, 0, -1}, 1.0f, 0.5f, {1, 0, 0}));
    scene->AddLight(host::DirectionalLight({0, 0, -1}, {0, 0, 1}));
    EXPECT_EQ(r->lights->Count(), 3u);
    EXPECT_EQ(r->lights->Item(0), point);
    EXPECT_EQ(r->lights->Item(1), spot);
    scene->RemoveLight(point);
    EXPECT_EQ(r->lights->Count(), 2u);
    EXPECT_EQ(r->lights->Item(0), spot);

    Ref<Material> a = Material::Create(), b = Material::Create();
    scene->AddMaterial(a.get());
    scene->AddMaterial(b.get());
    EXPECT_EQ(r->materials->Count(), 2u);
    EXPECT_EQ(r->materials->Item(1), b->Record());
    a.Reset();
    b.Reset();
    EXPECT_EQ(Material::LiveCount(), materials + 2) << "the scene holds its materials";
    // a and b are empty by now, so the way back to the host object is through the record in the
    // list.
    scene->RemoveMaterial(Material::From(r->materials->Item(0)));
    EXPECT_EQ(r->materials->Count(), 1u);
    EXPECT_EQ(Material::LiveCount(), materials + 1);
    // Releasing the scene frees the material still listed. r points into the scene and must not be
    // used after this.
    scene.Reset();
    EXPECT_EQ(Material::LiveCount(), materials);
}

// A colour set under its name is read back by the literal 33, which pins the value of
// kHighlightColour. A number that was not set, such as 7, answers 0.
TEST(Scene, ColourNumbersAndDriverNotificationAnswerAtTheirPositions) {
    Ref<Scene> scene = Scene::Create();
    TSCENE3D* r = scene->Record();
    EXPECT_EQ(r->ColourByNumber(TSCENE3D::kHighlightColour), Scene::kDefaultHighlight);
    scene->SetColour(TSCENE3D::kHighlightColour, 0x00FF8000);
    EXPECT_EQ(r->ColourByNumber(33), 0x00FF8000u);
    EXPECT_EQ(r->ColourByNumber(7), 0u);
    r->DriverChanged();
    r->DriverChanged();
    EXPECT_EQ(scene->DriverChangeCount(), 2);
}

// Runs the plugin's own query on a host record, so a settings field out of place shows up as a
// wrong answer. plugin is declared first and so destroyed last.
TEST(Scene, SettingsAreReadByTheDriversSceneDataQuery) {
    q5test::LoadedPlugin plugin;
    // DRIVER_GetData(TSCENE3D*, unsigned), by its exported C++ name.
    auto getData =
        plugin.Symbol<uint32_t (*)(TSCENE3D*, uint32_t)>("_Z14DRIVER_GetDataP8TSCENE3Dj");
    ASSERT_NE(getData, nullptr);
    Ref<Scene> scene = Scene::Create();
    TSCENE3D* r = scene->Record();
    EXPECT_EQ(getData(r, 1), 4096u);
    EXPECT_EQ(getData(r, 2), 1u);
    EXPECT_EQ(getData(r, 4), 32u);
    // The same record is queried again after these changes, which proves that the query reads
    // current values. Code 3 comes from the second settings block; 1, 2, 8 and 9 come from the
    // first.
    scene->Settings().maxTextureSize = 256;
    scene->Settings().textureSmoothing = 0;
    scene->Settings().options = 1;
    scene->Settings().code9 = 5;
    scene->Settings2().code3 = 7;
    EXPECT_EQ(getData(r, 1), 256u);
    EXPECT_EQ(getData(r, 2), 0u);
    EXPECT_EQ(getData(r, 3), 7u);
    EXPECT_EQ(getData(r, 8), 1u);
    EXPECT_EQ(getData(r, 9), 5u);
}

TEST(Scene, SectionGivesItsMatrixAndPlanePoints) {
    Ref<Scene> scene = Scene::Create();
    EXPECT_EQ(scene->Record()->section, nullptr);
    Ref<host::Section> section = host::Section::Through({0, 0, 1}, {1, 0, 1}, {0, 1, 1});
    MATRIX3D shift;
    shift.IdentityMatrix();
    // Row 3 holds the translation in the row vector convention, so this is a shift of 2.5 along z.
    shift.m[3][2] = 2.5;
    section->SetMatrix(shift);
    scene->SetSection(section.get());
    SectionObject* s = scene->Record()->section;
    ASSERT_NE(s, nullptr);
    MATRIX3D m{};
    s->GetMatrix(&m);
    EXPECT_EQ(m.m[3][2], 2.5);
    EXPECT_EQ(m.m[0][0], 1.0);
    // The points keep the order and values given to Through: the third has z 1, not 3.5, because
    // the matrix is kept apart from the vertices.
    const POINT3D* points = s->mesh->vertices;
    EXPECT_EQ(points[1].x, 1.0f);
    EXPECT_EQ(points[2].y, 1.0f);
    EXPECT_EQ(points[2].z, 1.0f);

    Ref<Material> selected = Material::Create();
    // The selection record exists before anything is selected; an empty selection is a null
    // material in it, not a null selection.
    ASSERT_NE(scene->Record()->selection, nullptr);
    EXPECT_EQ(scene->Record()->selection->material, nullptr);
    scene->SetSelectedMaterial(selected.get());
    EXPECT_EQ(scene->Record()->selection->material, selected->Record());
}

// Pins the signs: direction and spotDirection follow the rays, programDirection is the reverse,
// and the results are normalised. The directional light's (0, 0, -2) becomes z -1 in direction and
// z 1 in programDirection.
TEST(Lights, DirectionsFollowTheRecordsConvention) {
    const LIGHT3D sun = host::DirectionalLight({0, 0, -2}, {1, 1, 0.5f});
    EXPECT_EQ(sun.type, LIGHT3D::kDirectional);
    EXPECT_FLOAT_EQ(sun.direction.z, -1.0f) << "the way the light shines, unit length";
    EXPECT_FLOAT_EQ(sun.programDirection.z, 1.0f) << "towards the light";
    EXPECT_FLOAT_EQ(sun.colour.z, 0.5f);

    // The aim (3, 0, -4) has length 5, so its unit form is (0.6, 0, -0.8) and the reversed x is
    // -0.6. The outer cone is passed before the inner one.
    const LIGHT3D spot = host::SpotLight({0, 0, 4}, {3, 0, -4}, 1.2f, 0.6f, {1, 1, 1});
    EXPECT_EQ(spot.type, LIGHT3D::kSpot);
    EXPECT_FLOAT_EQ(spot.position.z, 4.0f);
    EXPECT_FLOAT_EQ(spot.spotDirection.x, 0.6f);
    EXPECT_FLOAT_EQ(spot.spotDirection.z, -0.8f);
    EXPECT_FLOAT_EQ(spot.programDirection.x, -0.6f);
    EXPECT_FLOAT_EQ(spot.outerCone, 1.2f);
    EXPECT_FLOAT_EQ(spot.innerCone, 0.6f);

    EXPECT_EQ(host::PointLight({1, 2, 3}, {1, 1, 1}).type, LIGHT3D::kPoint);
}

// p x V for a row vector p (w = 1).
POINT3D ToCamera(const MATRIX3D& v, const POINT3D& p) {
    // Sums run in double and are narrowed to float once at the end. There is no division by w, so
    // this suits matrices whose last column is (0, 0, 0, 1).
    double out[3];
    for (int c = 0; c < 3; ++c)
        out[c] = p.x * v.m[0][c] + p.y * v.m[1][c] + p.z * v.m[2][c] + v.m[3][c];
    return {float(out[0]), float(out[1]), float(out[2])};
}

// Camera space has x to the left, y up and z ahead; GL's eye space has x to the right and looks
// down -z.
TEST(Camera, ViewMatrixLooksFromTheEyeAlongPlusZWithXLeft) {
    const POINT3D eye{10, 0, 2}, target{0, 0, 2}, up{0, 0, 1};
    Ref<Camera> camera = Camera::Perspective(eye, target, up, 0.5, 1.0, 100.0);
    q5_CAMERA* r = camera->Record();
    EXPECT_FALSE(r->IsOrthographic());
    const POINT3D position = r->Position();
    EXPECT_EQ(position.x, 10.0f);
    EXPECT_EQ(position.z, 2.0f);
    EXPECT_EQ(r->halfFieldOfView, 0.5);
    EXPECT_EQ(r->nearDistance, 1.0);
    EXPECT_EQ(r->farDistance, 100.0);

    // A world point and where it must land in camera space. For (5, 2, 4) seen from (10, 0, 2): 5
    // units ahead gives z 5, 2 above the eye gives y 2, and world +y is to the right, so x is -2.
    struct Case {
        POINT3D world, camera;
    };
    // Looking along -x with z up: the camera's left is world -y.
    const Case cases[] = {
        {eye, {0, 0, 0}},        {target, {0, 0, 10}},    {{10, -1, 2}, {1, 0, 0}},
        {{10, 0, 3}, {0, 1, 0}}, {{5, 2, 4}, {-2, 2, 5}},
    };
    for (const Case& c : cases) {
        const POINT3D p = ToCamera(r->view, c.world);
        EXPECT_NEAR(p.x, c.camera.x, 1e-5);
        EXPECT_NEAR(p.y, c.camera.y, 1e-5);
        EXPECT_NEAR(p.z, c.camera.z, 1e-5);
        const POINT3D q = ToCamera(r->cameraMatrix, c.world);
        EXPECT_NEAR(q.z, c.camera.z, 1e-5);
    }
    // GL's eye frame after the driver's half turn: the target straight ahead
    // down -z.
    const auto eyeTarget = host::GlTransform(camera->FrameModelView(), {0, 0, 2, 1});
    // The half turn about the up axis negates x and z, so camera (0, 0, 10) becomes (0, 0, -10).
    EXPECT_NEAR(eyeTarget[0], 0.0, 1e-9);
    EXPECT_NEAR(eyeTarget[2], -10.0, 1e-9);
    const auto eyeRight = host::GlTransform(camera->FrameModelView(), {10, 1, 2, 1});
    EXPECT_NEAR(eyeRight[0], 1.0, 1e-9) << "world +y is to the right";

    // Up along the viewing direction: some other frame, still orthonormal.
    camera->LookAt({0, 0, 0}, {0, 0, -5}, {0, 0, 1});
    // An up vector parallel to the view leaves the roll undetermined, so the point straight ahead
    // is checked: it must lie on the z axis at distance 5, whichever x and y axes were chosen.
    const POINT3D ahead = ToCamera(r->view, {0, 0, -5});
    EXPECT_NEAR(ahead.z, 5.0, 1e-5);
    EXPECT_NEAR(ahead.x, 0.0, 1e-5);
    EXPECT_NEAR(ahead.y, 0.0, 1e-5);
}

TEST(Camera, OrthographicCameraAnswersItsFlagAndBox) {
    Ref<Camera> camera = Camera::Orthographic({0, -10, 0}, {0, 0, 0}, {0, 0, 1}, 4, 3, 1, 50);
    EXPECT_TRUE(camera->Record()->IsOrthographic());
    EXPECT_EQ(camera->Record()->orthoHalfWidth, 4.0f);
    EXPECT_EQ(camera->Record()->orthoHalfHeight, 3.0f);
    EXPECT_EQ(camera->Record()->orthoRect[1], 4.0f);
}

TEST(Viewport, NamesItsSceneThroughTheHolderAndItsCamera) {
    const int scenes = Scene::LiveCount(), cameras = Camera::LiveCount();
    {
        Ref<Scene> scene = Scene::Create();
        Ref<Camera> camera = Camera::Perspective({0, -5, 0}, {0, 0, 0}, {0, 0, 1}, 0.5, 1, 10);
        host::Viewport viewport(scene.get(), camera.get());
        q5_VIEWPORT* r = viewport.Record();
        ASSERT_NE(r->holder, nullptr);
        EXPECT_EQ(r->holder->scene, scene->Record());
        EXPECT_EQ(r->camera, camera->Record());
        EXPECT_EQ(r->backgroundLayout, 0);
        viewport.SetBackgroundLayout(0x81);
        EXPECT_EQ(r->backgroundLayout, 0x81);
        // From here the scene lives by the viewport's reference. The closing brace destroys the
        // viewport, and both counts must then be back at their start.
        scene.Reset();
        camera.Reset();
        EXPECT_EQ(Scene::LiveCount(), scenes + 1) << "the viewport holds its scene";
    }
    EXPECT_EQ(Scene::LiveCount(), scenes);
    EXPECT_EQ(Camera::LiveCount(), cameras);
}

TEST(Sprite, CornersAndCoordinatesLandInTheRecord) {
    Ref<Material> m = Material::Create();
    // Corners run around the square, so index 2 is (1, 1, 0). No texture coordinates are passed,
    // yet the record has u 1 at corner 1 and v 1 at corner 3.
    host::Sprite sprite(m.get(), {{{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}});
    const TSPRITE* r = sprite.Record();
    EXPECT_EQ(r->material, m->Record());
    EXPECT_EQ(r->corners[2].y, 1.0f);
    EXPECT_EQ(r->texCoords[1][0], 1.0f);
    EXPECT_EQ(r->texCoords[3][1], 1.0f);
}

// The driver's cancel handler: the argument carries the address of a count.
int32_t ZeroCounter(q5_CONTEXT*, uintptr_t value) {
    *reinterpret_cast<uint32_t*>(value) = 0;
    return 0;
}

TEST(Context, ContinueCallbackCancelFlagAndStopHandlerAreDrivable) {
    Ref<Context> context = Context::Create();
    q5_CONTEXT* r = context->Record();
    EXPECT_EQ(r->continueProc, nullptr);
    EXPECT_EQ(r->cancel, 0u);

    int answers = 0;
    // True for the first and second call, false for the third. The callback refers to answers,
    // which must outlive it.
    context->SetContinue([&answers] { return ++answers < 3; });
    ASSERT_NE(r->continueProc, nullptr);
    // The low byte alone is compared; the upper bits of the returned value are left open.
    EXPECT_EQ(r->continueProc(r, r->continueArgument, 0) & 0xFF, 1);
    EXPECT_EQ(r->continueProc(r, r->continueArgument, 0) & 0xFF, 1);
    EXPECT_EQ(r->continueProc(r, r->continueArgument, 0) & 0xFF, 0);
    EXPECT_EQ(context->ContinueCalls(), 3);
    context->SetContinue(nullptr);
    EXPECT_EQ(r->continueProc, nullptr);
    context->SetCancel(true);
    EXPECT_NE(r->cancel, 0u);

    uint32_t remaining = 12;
    // The handler writes through the address of remaining, so that variable has to outlive the
    // installation.
    r->InstallStopHandler(&ZeroCounter, reinterpret_cast<uintptr_t>(&remaining));
    EXPECT_TRUE(context->HasStopHandler());
    context->Stop();
    EXPECT_EQ(remaining, 0u);
    // A null handler uninstalls. Stop then returns 0 and leaves remaining at 5, and the removal
    // does not count as an install.
    r->InstallStopHandler(nullptr, 0);
    EXPECT_FALSE(context->HasStopHandler());
    remaining = 5;
    EXPECT_EQ(context->Stop(), 0);
    EXPECT_EQ(remaining, 5u);
    EXPECT_EQ(context->StopHandlerInstalls(), 1);
}

TEST(Records, AWholeSceneTakesAFewLinesAndIsFreedCompletely) {
    // The order of the kinds must match the array taken after the block, because the two are
    // compared by index.
    const int counts[] = {host::Picture::LiveCount(), Material::LiveCount(),
                          host::Mesh::LiveCount(),    Scene::LiveCount(),
                          Camera::LiveCount(),        Context::LiveCount(),
                          host::HostList::LiveCount()};
    {
        Ref<Scene> scene = Scene::Create();
        Ref<Material> wood = Material::Create({0.6f, 0.4f, 0.2f});
        // The Ref from Filled is a temporary that dies with this statement, so the material must
        // hold its own reference; the width read further down depends on it.
        wood->SetMap(kMapDiffuse, host::Picture::Filled(64, 64, 24, {200, 150, 90, 255}).get());
        wood->SetMap(kMapReflection, host::Picture::Create(128, 64, 24).get(), 0.5f);
        scene->AddMaterial(wood.get());
        scene->AddLight(host::DirectionalLight({-1, -1, -2}, {1, 1, 1}));
        Ref<host::Mesh> box = host::shapes::Box({2, 2, 2}).SetDefaultMaterial(wood.get()).Build();
        Ref<Camera> camera = Camera::Perspective({6, -8, 4}, {0, 0, 0}, {0, 0, 1}, 0.5, 1, 100);
        host::Viewport viewport(scene.get(), camera.get());
        Ref<Context> progress = Context::Create();
        const RENDER_SPEC spec = host::MakeRenderSpec(0, box->FaceCount());

        EXPECT_EQ(spec.faceCount, 12u);
        EXPECT_EQ(box->Record()->defaultMaterial->maps[kMapDiffuse].picture->width, 64);
        EXPECT_EQ(viewport.Record()->holder->scene->materials->Count(), 1u);
    }
    const int after[] = {host::Picture::LiveCount(), Material::LiveCount(), host::Mesh::LiveCount(),
                         Scene::LiveCount(),         Camera::LiveCount(),   Context::LiveCount(),
                         host::HostList::LiveCount()};
    for (int i = 0; i < 7; ++i)
        EXPECT_EQ(after[i], counts[i]) << "kind " << i;
}

// Each record is called at a table position that its host type does not list. The call must come
// back and leave one report with the record's name and the position.
TEST(Records, UnlistedPositionsReportInsteadOfJumpingIntoNothing) {
    Ref<host::Picture> picture = host::Picture::Create(1, 1, 24);
    Ref<Material> material = Material::Create();
    Ref<Scene> scene = Scene::Create();
    Ref<Camera> camera = Camera::Perspective({0, -1, 0}, {0, 0, 0}, {0, 0, 1}, 0.5, 1, 10);
    Ref<Context> context = Context::Create();
    Ref<host::Section> section = host::Section::Through({0, 0, 0}, {1, 0, 0}, {0, 1, 0});
    struct Case {
        const void* record;
        std::size_t position;
        const char* name;
    };
    const Case cases[] = {
        {picture->Record(), 24, "picture"},
        {material->Record(), 38, "material"},
        {section->GetMesh()->Record(), 80, "object"},
        {scene->Record(), 204, "scene"},
        {section->Record(), 38, "section"},
        {camera->Record(), 6, "camera"},
        {context->Record(), 6, "context"},
    };
    for (const Case& c : cases) {
        // Reports accumulate, so they are cleared per case; otherwise the size check would fail
        // from the second case on.
        host::ClearUnlistedCalls();
        q5::CallSlot<intptr_t>(c.record, int(c.position));
        ASSERT_EQ(host::UnlistedCalls().size(), 1u) << c.name;
        EXPECT_EQ(host::UnlistedCalls()[0].record, c.name);
        EXPECT_EQ(host::UnlistedCalls()[0].position, c.position);
    }
}

} // namespace
