// Pass planning and ranges, white-box: the driver's objects linked into the
// test, attached to a window, asked for the passes of one material and for
// the ranges of an object.
#include "tests/textures/whitebox_fixture.h"

#include <functional>
#include <vector>

#include "drvOpenGL/glMaterialData.h"
#include "drvOpenGL/glPass.h"
#include "host/mesh.h"
#include "host/mesh_builder.h"
#include "host/render_spec.h"
#include "host/shapes.h"

namespace painting {
namespace {

constexpr uint32_t kLit = GLPASS::kLit;
constexpr uint32_t kSelect = GLPASS::kSelectMaterial;
constexpr uint32_t kAdded = GLPASS::kAdded;

class Planning : public textest::WhiteBoxTest {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(WhiteBoxTest::SetUp());
        gl().RenderPhase(RPHASE_BEGIN);
        gl().SetSize(64, 64);
        gl().Clear(0);
    }
    void TearDown() override {
        if (inProcess != nullptr)
            gl().Notify(DNOTIFY_SCENE_DONE, 0); // the caches go with the scene
        WhiteBoxTest::TearDown();
    }

    host::Ref<host::Material> NewMaterial() {
        host::Ref<host::Material> material = host::Material::Create();
        scene.scene->AddMaterial(material.get());
        return material;
    }

    // The passes of one range of `material`, as PaintSolid plans them.
    std::vector<GLPASS> Plan(MATERIAL3D* m, uint8_t textureFlags, TOBJ3D* obj = nullptr) {
        if (m->driverCache == nullptr && m->mapsInUse != 0)
            m->driverCache = new MATERIAL_DATA(&gl(), m);
        const RENDER_SPEC spec = host::MakeRenderSpec(0, 1, 1.0f, textureFlags);
        gl().mRenderSpec = &spec;
        SHADEINFO si{};
        si.obj = obj;
        si.mtl = m;
        si.rs = &spec;
        si.scratchPass = &scratch;
        GLPASS passes[GLPASS::kMaxPasses] = {};
        const int n = gl().GetNumPasses(si, passes);
        gl().mRenderSpec = nullptr;
        return std::vector<GLPASS>(passes, passes + n);
    }

    MTLPASS scratch{};
};

host::Ref<host::Picture> SomePicture() { return host::Picture::Filled(4, 4, 24, {9, 9, 9, 255}); }

struct PlanCase {
    const char* name;
    std::function<void(host::Material&)> maps;
    uint8_t textureFlags;
    bool reflectionWithoutTextures;
    std::vector<int> kinds;
    std::vector<uint32_t> flags;
};

// Test names and failure messages show the case's name.
void PrintTo(const PlanCase& c, std::ostream* out) { *out << c.name; }

class PlanTable : public Planning, public ::testing::WithParamInterface<PlanCase> {};

TEST_P(PlanTable, KindsAndFlagsOfEachPass) {
    const PlanCase& c = GetParam();
    ASSERT_TRUE(gl().mExtFlags & Q5GL::kExtFragmentProgram) << "programs are needed here";
    if (c.reflectionWithoutTextures)
        scene.Settings().flags |= SceneSettings::kReflectionWithoutTextures;
    host::Ref<host::Material> material = NewMaterial();
    c.maps(*material);
    const std::vector<GLPASS> passes = Plan(material->Record(), c.textureFlags);
    ASSERT_EQ(passes.size(), c.kinds.size()) << c.name;
    for (std::size_t i = 0; i < passes.size(); ++i) {
        EXPECT_EQ(passes[i].kind, c.kinds[i]) << c.name << " pass " << i;
        EXPECT_EQ(passes[i].flags, c.flags[i]) << c.name << " pass " << i;
        // Only the unbumped program pass has a program.
        EXPECT_EQ(passes[i].fragmentProgramId != 0, passes[i].kind == GLPASS::kUnbumped)
            << c.name << " pass " << i;
        EXPECT_EQ(passes[i].vertexProgramId, 0u) << c.name << " pass " << i;
    }
}

const uint8_t kOn = RENDER_SPEC::kTexturesOn;

INSTANTIATE_TEST_SUITE_P(
    Cases, PlanTable,
    ::testing::Values(
        // no maps: one lit fixed-function pass
        PlanCase{"NoMaps", [](host::Material&) {}, kOn, false, {1}, {kLit | kSelect}},
        // a full diffuse map that tints the highlight: the program, as at
        // every amount (the fixed pass would clamp before the tint)
        PlanCase{"FullTintingDiffuse",
                 [](host::Material& m) {
                     m.SetMap(kMapDiffuse, SomePicture().get(), 1.0f,
                              MAP3D::kDiffuseModulatesSpecular);
                 },
                 kOn,
                 false,
                 {7},
                 {kLit}},
        // flag 0x08 (keep the diffuse colour) is the program's to apply
        PlanCase{"FullTintingDiffuseWithColour",
                 [](host::Material& m) {
                     m.SetMap(kMapDiffuse, SomePicture().get(), 1.0f,
                              MAP3D::kDiffuseModulatesSpecular | MAP3D::kMultiplyColour);
                 },
                 kOn,
                 false,
                 {7},
                 {kLit}},
        // then the reflection, added
        PlanCase{"FullTintingDiffuseAndReflection",
                 [](host::Material& m) {
                     m.SetMap(kMapDiffuse, SomePicture().get(), 1.0f,
                              MAP3D::kDiffuseModulatesSpecular);
                     m.SetMap(kMapReflection, SomePicture().get(), 0.5f);
                 },
                 kOn,
                 false,
                 {7, 4},
                 {kLit, kAdded}},
        // a half diffuse map needs the program
        PlanCase{"HalfDiffuse",
                 [](host::Material& m) { m.SetMap(kMapDiffuse, SomePicture().get(), 0.5f); },
                 kOn,
                 false,
                 {7},
                 {kLit}},
        // the program pass, then the reflection
        PlanCase{"HalfDiffuseAndReflection",
                 [](host::Material& m) {
                     m.SetMap(kMapDiffuse, SomePicture().get(), 0.5f);
                     m.SetMap(kMapReflection, SomePicture().get(), 0.5f);
                 },
                 kOn,
                 false,
                 {7, 4},
                 {kLit, kAdded}},
        // an opacity map makes the program pass transparent
        PlanCase{"Opacity",
                 [](host::Material& m) { m.SetMap(kMapOpacity, SomePicture().get()); },
                 kOn,
                 false,
                 {7},
                 {kLit | GLPASS::kTransparent}},
        // textures off: the diffuse map takes no part
        PlanCase{"TexturesOff",
                 [](host::Material& m) {
                     m.SetMap(kMapDiffuse, SomePicture().get(), 1.0f,
                              MAP3D::kDiffuseModulatesSpecular);
                 },
                 0,
                 false,
                 {1},
                 {kLit | kSelect}},
        // textures off, reflection kept by the scene option
        PlanCase{"ReflectionWithoutTextures",
                 [](host::Material& m) { m.SetMap(kMapReflection, SomePicture().get(), 0.5f); },
                 0,
                 true,
                 {1, 4},
                 {kLit | kSelect, kAdded}},
        // a reflection that adds nothing is left out
        PlanCase{"ReflectionAmountZero",
                 [](host::Material& m) {
                     m.SetMap(kMapDiffuse, SomePicture().get(), 0.5f);
                     m.SetMap(kMapReflection, SomePicture().get(), 0.0f);
                 },
                 kOn,
                 false,
                 {7},
                 {kLit}}),
    [](const ::testing::TestParamInfo<PlanCase>& info) { return std::string(info.param.name); });

TEST_F(Planning, TexturedFixedPassDescribesItsOneCoordinateSet) {
    // Without fragment programs a diffuse map is drawn by the fixed pass.
    gl().mExtFlags &= ~Q5GL::kExtFragmentProgram;
    host::Ref<host::Material> material = NewMaterial();
    material->SetMap(kMapDiffuse, SomePicture().get(), 1.0f, MAP3D::kDiffuseModulatesSpecular);
    material->SetChannel(kMapDiffuse, 0x0102); // the low byte is the channel
    const std::vector<GLPASS> passes = Plan(material->Record(), kOn);
    ASSERT_EQ(passes.size(), 1u);
    EXPECT_EQ(passes[0].kind, GLPASS::kFixedTextured);
    const MTLPASS* record = passes[0].mtlpass;
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record, &material->Record()->driverCache->passes[0]);
    EXPECT_EQ(record->textures, 1);
    EXPECT_EQ(record->coordSets, 1);
    EXPECT_EQ(record->coordChannel[0], 2);
    EXPECT_EQ(record->unitMap[0], kMapDiffuse);
}

TEST_F(Planning, DiffusePictureWithoutCacheUsesTheCallsOwnRecord) {
    // The host forgot the maps-in-use mask: no cache, yet a picture.
    host::Ref<host::Material> material = NewMaterial();
    material->SetMap(kMapDiffuse, SomePicture().get());
    material->Record()->mapsInUse = 0;
    const std::vector<GLPASS> passes = Plan(material->Record(), kOn);
    EXPECT_EQ(material->Record()->driverCache, nullptr);
    ASSERT_EQ(passes.size(), 1u);
    EXPECT_EQ(passes[0].kind, GLPASS::kFixedTextured);
    EXPECT_EQ(passes[0].mtlpass, &scratch);
    EXPECT_EQ(scratch.textures, 1);
}

TEST_F(Planning, RangesFollowTheMaterialOfEachFace) {
    host::Ref<host::Material> a = NewMaterial(), b = NewMaterial();
    host::MeshBuilder builder;
    builder.AddVertices({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}});
    for (int i = 0; i < 4; ++i)
        builder.AddTriangles({0, 1, 2});
    builder.SetDefaultMaterial(a.get()).SetPolygonMaterial(2, b.get());
    host::Ref<host::Mesh> mesh = builder.Build();
    ASSERT_TRUE(mesh) << builder.Error();
    SHADEINFO si{};
    si.obj = mesh->Record();

    // A, A, B, A: [0, 2), [2, 3), [3, 4).
    std::vector<std::pair<int, int>> ranges;
    for (int start = 0; start < 4;) {
        int end = 4;
        gl().GetPassRange(start, end, si);
        ranges.emplace_back(start, end);
        start = end;
    }
    EXPECT_EQ(ranges, (std::vector<std::pair<int, int>>{{0, 2}, {2, 3}, {3, 4}}));

    // A hole in the table is the default material, so it joins A's range.
    mesh->Record()->polygonMaterials[1] = nullptr;
    int end = 4;
    gl().GetPassRange(0, end, si);
    EXPECT_EQ(end, 2);
    EXPECT_EQ(Q5GL::FaceMaterial(mesh->Record(), 1), a->Record());

    // Without a table the whole rest is one range.
    mesh->Record()->polygonMaterials = nullptr;
    end = 4;
    gl().GetPassRange(1, end, si);
    EXPECT_EQ(end, 4);
}

TEST(IsMatrixIdentity, AnyRotationScaleOrOffsetIsNot) {
    MAP3D map{};
    map.uscale = map.vscale = 1.0f;
    EXPECT_TRUE(IsMatrixIdentity(&map));
    float MAP3D::*fields[] = {&MAP3D::angle, &MAP3D::uscale, &MAP3D::vscale, &MAP3D::uoffset,
                              &MAP3D::voffset};
    for (float MAP3D::*field : fields) {
        MAP3D changed = map;
        changed.*field += 1e-6f;
        EXPECT_FALSE(IsMatrixIdentity(&changed));
    }
}

} // namespace
} // namespace painting
