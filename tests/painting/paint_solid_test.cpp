// PaintSolid as the host calls it: the GL state it leaves, cancellation by
// the host's progress context, and the records it must cope with.
#include "tests/painting/paint_fixture.h"

#include <GL/glext.h>
#include <GL/glx.h>
#include <optional>

#include "drvOpenGL/Q5GL.h"
#include "host/context.h"
#include "host/shapes.h"
#include "tests/support/gl_state.h"

namespace painting {
namespace {

using q5test::GlStateSnapshot;
using q5test::SameGlState;

// What a paint may leave changed: DonePass leaves the matrix mode at
// GL_TEXTURE and the texture matrices loaded; blend factors, the alpha
// function (its test is off) and the cube-map binding of the reflection pass
// (the map is off) stay as the last pass set them; after an added pass the
// depth function is GL_LEQUAL.
std::set<std::string> LeftByAPaint() {
    std::set<std::string> left = {"GL_MATRIX_MODE", "GL_BLEND_SRC",
                                  "GL_BLEND_DST",   "GL_ALPHA_TEST_FUNC",
                                  "GL_DEPTH_FUNC",  "unit 0 GL_TEXTURE_BINDING_CUBE_MAP"};
    for (int u = 0; u < 8; ++u)
        left.insert("unit " + std::to_string(u) + " GL_TEXTURE_MATRIX");
    return left;
}

struct StateCase {
    const char* name;
    std::function<void(host::Material&, PaintTest&)> material;
    uint8_t textureFlags;
    // Painted from the mesh cache: 512 faces, over the cache's threshold,
    // with the host's own client arrays and buffers set.
    bool cached = false;
};

// GL buffer names that exist.
int LiveBuffers() {
    static auto isBuffer = reinterpret_cast<PFNGLISBUFFERARBPROC>(
        glXGetProcAddressARB(reinterpret_cast<const GLubyte*>("glIsBufferARB")));
    int live = 0;
    for (GLuint name = 1; name <= 64; ++name)
        live += isBuffer(name) ? 1 : 0;
    return live;
}

// Client arrays of the host's own: positions from a buffer of its own,
// normals from its memory, coordinates on unit 1, an element buffer bound.
class HostArrays {
public:
    explicit HostArrays(Q5GL& gl) : gl_(gl) {
        gl_.glGenBuffersARB(2, buffers_);
        gl_.glBindBufferARB(GL_ARRAY_BUFFER_ARB, buffers_[0]);
        gl_.glBufferDataARB(GL_ARRAY_BUFFER_ARB, sizeof floats_, floats_, GL_STATIC_DRAW_ARB);
        glEnableClientState(GL_VERTEX_ARRAY);
        glVertexPointer(3, GL_FLOAT, 12, reinterpret_cast<const void*>(12));
        gl_.glBindBufferARB(GL_ARRAY_BUFFER_ARB, 0);
        glEnableClientState(GL_NORMAL_ARRAY);
        glNormalPointer(GL_FLOAT, 0, floats_);
        gl_.glClientActiveTextureARB(GL_TEXTURE1);
        glEnableClientState(GL_TEXTURE_COORD_ARRAY);
        glTexCoordPointer(2, GL_FLOAT, 8, floats_);
        gl_.glClientActiveTextureARB(GL_TEXTURE0);
        gl_.glBindBufferARB(GL_ARRAY_BUFFER_ARB, buffers_[0]);
        gl_.glBindBufferARB(GL_ELEMENT_ARRAY_BUFFER_ARB, buffers_[1]);
    }
    HostArrays(const HostArrays&) = delete;
    HostArrays& operator=(const HostArrays&) = delete;
    ~HostArrays() {
        gl_.glBindBufferARB(GL_ARRAY_BUFFER_ARB, 0);
        gl_.glBindBufferARB(GL_ELEMENT_ARRAY_BUFFER_ARB, 0);
        glDisableClientState(GL_VERTEX_ARRAY);
        glDisableClientState(GL_NORMAL_ARRAY);
        gl_.glClientActiveTextureARB(GL_TEXTURE1);
        glDisableClientState(GL_TEXTURE_COORD_ARRAY);
        gl_.glClientActiveTextureARB(GL_TEXTURE0);
        gl_.glDeleteBuffersARB(2, buffers_);
    }

private:
    Q5GL& gl_;
    GLuint buffers_[2] = {0, 0};
    GLfloat floats_[12] = {};
};

// Test names and failure messages show the case's name.
void PrintTo(const StateCase& c, std::ostream* out) { *out << c.name; }

class StateAfterPaint : public PaintTest, public ::testing::WithParamInterface<StateCase> {
public:
    using PaintTest::Loaded;
};

TEST_P(StateAfterPaint, IsTheStateBeforeIt) {
    const StateCase& c = GetParam();
    host::Ref<host::Material> material = NewMaterial({0.6f, 0.6f, 0.6f});
    c.material(*material, *this);
    host::Ref<host::Mesh> mesh = (c.cached ? host::shapes::Plane(8, 8, 16, 16) : Quad(8))
                                     .SetDefaultMaterial(material.get())
                                     .Build();
    ASSERT_TRUE(mesh);
    Q5GL& gl = *static_cast<Q5GL*>(driver);
    ASSERT_EQ(driver->SetParam(Q5_PARAM_MESH_CACHE, c.cached ? 1 : 0, Q5_VALUE_UNSIGNED), 1);
    std::optional<HostArrays> hostArrays;
    if (c.cached)
        hostArrays.emplace(gl);
    AddFrontLight();
    StartFrame();
    // Loads leave their texture bound, a cube map with its coordinate
    // generation on; the paint is compared with the frame's own state.
    glBindTexture(GL_TEXTURE_2D, 0);
    glDisable(GL_TEXTURE_CUBE_MAP);
    for (GLenum gen : {GL_TEXTURE_GEN_S, GL_TEXTURE_GEN_T, GL_TEXTURE_GEN_R})
        glDisable(gen);
    const GlStateSnapshot before = GlStateSnapshot::Take();
    EXPECT_EQ(PaintAll(*mesh, c.textureFlags), 1);
    EXPECT_TRUE(SameGlState(before, GlStateSnapshot::Take(), LeftByAPaint())) << c.name;
    if (c.cached) {
        EXPECT_GT(LiveBuffers(), 2) << "not drawn from the cache: the host's two buffers only";
    }
    EXPECT_EQ(DriverErrors(), std::vector<std::string>{}) << c.name;
}

host::Ref<host::Picture> Cube() {
    const host::Colour8 c = {90, 90, 90, 255};
    return host::Picture::CubeFaces(4, {c, c, c, c, c, c});
}

host::Ref<host::Picture> Grey() { return host::Picture::Filled(4, 4, 24, {90, 90, 90, 255}); }

const uint8_t kOn = RENDER_SPEC::kTexturesOn;

INSTANTIATE_TEST_SUITE_P(
    Cases, StateAfterPaint,
    ::testing::Values(
        // kind 1
        StateCase{"Untextured", [](host::Material&, PaintTest&) {}, kOn},
        // kind 3
        StateCase{"DiffuseTexture",
                  [](host::Material& m, PaintTest& t) {
                      m.SetMap(kMapDiffuse,
                               static_cast<StateAfterPaint&>(t).Loaded(Grey(), kMapDiffuse).get(),
                               1.0f, MAP3D::kDiffuseModulatesSpecular);
                  },
                  kOn},
        // a transparent first pass blends; blending must not outlive it
        StateCase{"TransparentLeavesNoBlending", [](host::Material&, PaintTest&) {},
                  uint8_t(kOn | RENDER_SPEC::kTransparent)},
        // kind 3 then the added reflection pass
        StateCase{"ReflectionAdded",
                  [](host::Material& m, PaintTest& t) {
                      auto& test = static_cast<StateAfterPaint&>(t);
                      m.SetMap(kMapDiffuse, test.Loaded(Grey(), kMapDiffuse).get(), 1.0f,
                               MAP3D::kDiffuseModulatesSpecular);
                      m.SetMap(kMapReflection, test.Loaded(Cube(), kMapReflection).get(), 0.5f);
                  },
                  kOn},
        // kind 7 with two units
        StateCase{"ProgramPass",
                  [](host::Material& m, PaintTest& t) {
                      auto& test = static_cast<StateAfterPaint&>(t);
                      m.SetMap(kMapDiffuse, test.Loaded(Grey(), kMapDiffuse).get(), 0.5f);
                      m.SetMap(kMapSpecular, test.Loaded(Grey(), kMapSpecular).get(), 1.0f);
                  },
                  kOn},
        // lines, then fill again
        StateCase{"Wireframe", [](host::Material& m, PaintTest&) { m.SetWireframe(true); }, kOn},
        // no culling, two-sided lighting only during the paint
        StateCase{"TwoSided", [](host::Material& m, PaintTest&) { m.SetTwoSided(true); }, kOn},
        // from the mesh cache: positions and normals, a diffuse unit, two
        // program units, tangent attributes
        StateCase{"CachedUntextured", [](host::Material&, PaintTest&) {}, kOn, true},
        StateCase{"CachedDiffuseTexture",
                  [](host::Material& m, PaintTest& t) {
                      m.SetMap(kMapDiffuse,
                               static_cast<StateAfterPaint&>(t).Loaded(Grey(), kMapDiffuse).get(),
                               1.0f, MAP3D::kDiffuseModulatesSpecular);
                  },
                  kOn, true},
        StateCase{"CachedProgramPass",
                  [](host::Material& m, PaintTest& t) {
                      auto& test = static_cast<StateAfterPaint&>(t);
                      m.SetMap(kMapDiffuse, test.Loaded(Grey(), kMapDiffuse).get(), 0.5f);
                      m.SetMap(kMapSpecular, test.Loaded(Grey(), kMapSpecular).get(), 1.0f);
                  },
                  kOn, true},
        StateCase{"CachedBump",
                  [](host::Material& m, PaintTest& t) {
                      m.SetMap(kMapBump,
                               static_cast<StateAfterPaint&>(t).Loaded(Grey(), kMapBump).get(),
                               1.0f);
                  },
                  kOn, true}),
    [](const ::testing::TestParamInfo<StateCase>& info) { return std::string(info.param.name); });

class Solid : public PaintTest {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(PaintTest::SetUp());
        context = host::Context::Create();
        driver->hostContext = context->Record();
    }
    void TearDown() override {
        if (driver != nullptr)
            driver->hostContext = nullptr;
        PaintTest::TearDown();
    }
    host::Ref<host::Context> context;
};

TEST_F(Solid, StopAtTheFirstCheckPaintsNothing) {
    host::Ref<host::Material> material = NewMaterial({1, 1, 1});
    host::Ref<host::Mesh> mesh = Quad(8).SetDefaultMaterial(material.get()).Build();
    context->SetContinue([] { return false; });
    AddFrontLight();
    StartFrame();
    EXPECT_EQ(PaintAll(*mesh), -1);
    EXPECT_EQ(context->ContinueCalls(), 1);
    EXPECT_TRUE(ColourAt({0, 0, 0}, {0, 0, 0, 255}));
    EXPECT_FALSE(q5test::IsEnabled(GL_LIGHTING)) << "the reset follows a stopped paint too";
}

TEST_F(Solid, CancelDuringTheLastRangeSkipsItsLaterPassesAndSaysSo) {
    // One range, two passes (lit, reflection). Checks: the range, pass 0,
    // pass 1; the cancel word is set at the third, so only pass 0 draws.
    const POINT3D diffuse{0.2f, 0.4f, 0.6f};
    host::Ref<host::Material> material = NewMaterial(diffuse);
    material->SetMap(kMapReflection, Loaded(Cube(), kMapReflection).get(), 1.0f);
    host::Ref<host::Mesh> mesh = Quad(8).SetDefaultMaterial(material.get()).Build();
    host::Context* progress = context.get();
    context->SetContinue([progress] {
        if (progress->ContinueCalls() == 3)
            progress->SetCancel(true);
        return true;
    });
    AddFrontLight();
    StartFrame();
    EXPECT_EQ(PaintAll(*mesh), -1);
    EXPECT_EQ(context->ContinueCalls(), 3);
    EXPECT_TRUE(ColourAt({0, 0, 0}, ToRgba(diffuse))) << "no reflection added";
}

TEST_F(Solid, GoingOnThroughEveryCheckPaintsEverything) {
    const POINT3D a{0.9f, 0.1f, 0.1f}, b{0.1f, 0.9f, 0.1f};
    host::Ref<host::Material> first = NewMaterial(a), second = NewMaterial(b);
    host::MeshBuilder builder;
    builder.AddVertices({{-4, -2, 0}, {-1, -2, 0}, {-1, 2, 0}, {-4, 2, 0}});
    builder.AddVertices({{1, -2, 0}, {4, -2, 0}, {4, 2, 0}, {1, 2, 0}});
    builder.AddPolygon({0, 1, 2, 3});
    builder.AddPolygon({4, 5, 6, 7});
    builder.SetDefaultMaterial(first.get()).SetPolygonMaterial(1, second.get());
    host::Ref<host::Mesh> mesh = builder.Build();
    context->SetContinue([] { return true; });
    AddFrontLight();
    StartFrame();
    EXPECT_EQ(PaintAll(*mesh), 1);
    EXPECT_EQ(context->ContinueCalls(), 4) << "two ranges of one pass each";
    EXPECT_TRUE(ColourAt({-2.5f, 0, 0}, ToRgba(a)));
    EXPECT_TRUE(ColourAt({2.5f, 0, 0}, ToRgba(b)));
}

TEST_F(Solid, NoFaceRecordsStillSetsAndResetsTheState) {
    host::Ref<host::Material> material = NewMaterial({1, 1, 1});
    host::Ref<host::Mesh> mesh = Quad(8).SetDefaultMaterial(material.get()).Build();
    AddFrontLight();
    StartFrame();
    glEnable(GL_LIGHTING);
    glEnable(GL_CULL_FACE);
    glShadeModel(GL_FLAT);
    glLightModeli(GL_LIGHT_MODEL_TWO_SIDE, 1);
    EXPECT_EQ(Paint(*mesh, host::MakeRenderSpec(0, 0)), 1);
    EXPECT_EQ(context->ContinueCalls(), 0);
    EXPECT_FALSE(q5test::IsEnabled(GL_LIGHTING));
    EXPECT_FALSE(q5test::IsEnabled(GL_CULL_FACE));
    EXPECT_EQ(q5test::GetInteger(GL_SHADE_MODEL), GL_SMOOTH);
    EXPECT_EQ(q5test::GetInteger(GL_LIGHT_MODEL_TWO_SIDE), 0);
    EXPECT_TRUE(ColourAt({0, 0, 0}, {0, 0, 0, 255}));
}

TEST_F(Solid, PaintsOnlyTheRequestedFaceRecords) {
    host::Ref<host::Material> material = NewMaterial({1, 1, 1});
    host::MeshBuilder builder;
    builder.AddVertices({{-4, -2, 0}, {-1, -2, 0}, {-1, 2, 0}, {-4, 2, 0}});
    builder.AddVertices({{1, -2, 0}, {4, -2, 0}, {4, 2, 0}, {1, 2, 0}});
    builder.AddPolygon({0, 1, 2, 3}); // faces 0, 1
    builder.AddPolygon({4, 5, 6, 7}); // faces 2, 3
    builder.SetDefaultMaterial(material.get());
    host::Ref<host::Mesh> mesh = builder.Build();
    AddFrontLight();
    StartFrame();
    EXPECT_EQ(Paint(*mesh, host::MakeRenderSpec(2, 2)), 1);
    EXPECT_TRUE(ColourAt({-2.5f, 0, 0}, {0, 0, 0, 255}));
    EXPECT_TRUE(ColourAt({2.5f, 0, 0}, {255, 255, 255, 255}));
}

TEST_F(Solid, MissingMaterialsPaintWithTheDefaultOrNeutralWhite) {
    // A hole in the polygon table takes the default material; an object
    // with neither table nor default material is white and lit.
    const POINT3D a{0.9f, 0.5f, 0.1f}, b{0.1f, 0.5f, 0.9f};
    host::Ref<host::Material> first = NewMaterial(a), second = NewMaterial(b);
    host::MeshBuilder builder;
    builder.AddVertices({{-4, -2, 0}, {-1, -2, 0}, {-1, 2, 0}, {-4, 2, 0}});
    builder.AddVertices({{1, -2, 0}, {4, -2, 0}, {4, 2, 0}, {1, 2, 0}});
    builder.AddPolygon({0, 1, 2, 3});
    builder.AddPolygon({4, 5, 6, 7});
    builder.SetDefaultMaterial(first.get()).SetPolygonMaterial(1, second.get());
    host::Ref<host::Mesh> mesh = builder.Build();
    mesh->Record()->polygonMaterials[1] = nullptr;
    const POINT3D light{0.5f, 0.5f, 1.0f};
    AddFrontLight(light);
    StartFrame();
    EXPECT_EQ(PaintAll(*mesh), 1);
    EXPECT_TRUE(ColourAt({2.5f, 0, 0}, ToRgba(Times(a, light))));

    mesh->Record()->polygonMaterials = nullptr;
    mesh->Record()->defaultMaterial = nullptr;
    StartFrame();
    EXPECT_EQ(PaintAll(*mesh), 1);
    EXPECT_TRUE(ColourAt({-2.5f, 0, 0}, ToRgba(light)));
    EXPECT_TRUE(ColourAt({2.5f, 0, 0}, ToRgba(light)));
}

TEST_F(Solid, SceneWithoutSettingsReadsAsAllFlagsClear) {
    // No settings: no smooth shading, so the face normal (N.L = 1) lights
    // the quad rather than its leaning vertex normals (N.L = 0.6).
    host::Ref<host::Material> material = NewMaterial({1, 1, 1});
    host::MeshBuilder b = Quad(8);
    b.SetVertexNormals({{-0.48f, -0.64f, 0.6f},
                        {0.48f, -0.64f, 0.6f},
                        {0.48f, 0.64f, 0.6f},
                        {-0.48f, 0.64f, 0.6f}});
    host::Ref<host::Mesh> mesh = b.SetDefaultMaterial(material.get()).Build();
    AddFrontLight();
    StartFrame();
    SceneSettings* settings = scene->Record()->settings;
    scene->Record()->settings = nullptr;
    const int32_t result = PaintAll(*mesh);
    scene->Record()->settings = settings;
    EXPECT_EQ(result, 1);
    EXPECT_TRUE(ColourAt({0, 0, 0}, {255, 255, 255, 255}));
}

} // namespace
} // namespace painting
