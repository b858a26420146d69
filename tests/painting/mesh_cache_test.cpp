// The static-mesh cache (SetParam 1100): whole frames painted from its
// buffers equal the immediate passes' frames bit for bit, a changed host
// array is drawn on the next paint, and its buffer names go with the scene
// and the parameter.
#include "tests/painting/paint_fixture.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include <GL/glext.h>
#include <GL/glx.h>
#include <cstring>

#include "drvOpenGL/Q5GL.h"

namespace painting {
namespace {

using host::Colour8;
using Frame = std::vector<uint8_t>;

constexpr int32_t kCacheParam = Q5_PARAM_MESH_CACHE;

// Six different face colours, so a reflection looked up in the wrong face changes the frame.
host::Ref<host::Picture> CubeChain() {
    return host::Picture::CubeFaces(8, {{{200, 0, 0, 255},
                                         {0, 200, 0, 255},
                                         {0, 0, 200, 255},
                                         {200, 200, 0, 255},
                                         {0, 120, 240, 255},
                                         {200, 0, 200, 255}}});
}

// A picture with a different colour in every texel, so that a coordinate
// off by one texel shows.
host::Ref<host::Picture> Checker(int size) {
    // The products wrap at 256, but 37 and 53 are odd, so different x or y below 256 still give
    // different bytes: x = 7 gives 259, stored as 3, which no other column has.
    host::Ref<host::Picture> picture = host::Picture::Create(size, size, 24);
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x)
            picture->SetPixel(x, y, {uint8_t(x * 37), uint8_t(y * 53), uint8_t((x ^ y) * 29), 255});
    return picture;
}

// Paints the same mesh with the cache on or off, reads back whole frames and counts buffer names.
// The using lines and Map are public because the lambdas in the case table are not members and
// could not reach the protected helpers.
class MeshCache : public PaintTest {
public:
    // For the cases' dressing.
    using PaintTest::AddFrontLight;
    using PaintTest::scene;
    host::Ref<host::Picture> Map(host::Ref<host::Picture> picture, int kind) {
        return Loaded(picture, kind);
    }

protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(PaintTest::SetUp());
        // The cast gives access to the driver's own GL entry points. Without glGenBuffersARB no
        // pass could be cached, so the test fails here instead of at a puzzling buffer count
        // later.
        gl_ = static_cast<Q5GL*>(driver);
        ASSERT_NE(gl_->glGenBuffersARB, nullptr) << "no GL buffers on this GL";
        isBuffer_ = reinterpret_cast<PFNGLISBUFFERARBPROC>(
            glXGetProcAddressARB(reinterpret_cast<const GLubyte*>("glIsBufferARB")));
        ASSERT_NE(isBuffer_, nullptr);
    }

    // Sets the parameter before each paint. Passing false also drops the buffers kept so far, so
    // the order of cached and immediate paints within a test matters.
    Frame PaintFrame(host::Mesh& mesh, bool cached, uint8_t flags = RENDER_SPEC::kTexturesOn) {
        EXPECT_EQ(driver->SetParam(kCacheParam, cached ? 1 : 0, Q5_VALUE_UNSIGNED), 1);
        StartFrame(0x203040);
        EXPECT_EQ(PaintAll(mesh, flags), 1);
        return ReadFrame();
    }
    Frame ReadFrame() {
        Frame pixels(std::size_t(width) * height * 4);
        glFinish();
        // Rows without padding put pixel (x, y) at byte 4 * (y * width + x), which SameFrame
        // relies on to turn an offset back into a position.
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
        return pixels;
    }
    // The GL buffer names that exist (the driver makes no other buffers).
    int LiveBuffers() {
        int live = 0;
        // Asks GL itself instead of the driver's bookkeeping, so a buffer the driver forgot to
        // delete is still counted.
        for (GLuint name = 1; name <= 256; ++name)
            live += isBuffer_(name) ? 1 : 0;
        return live;
    }
    Q5GL* gl_ = nullptr;
    PFNGLISBUFFERARBPROC isBuffer_ = nullptr;
};

// Where frames differ: the first differing pixel and how many differ.
::testing::AssertionResult SameFrame(const Frame& expected, const Frame& seen, int width) {
    // The loop below indexes both frames by the size of the first, so unequal sizes must return
    // before it.
    if (expected.size() != seen.size())
        return ::testing::AssertionFailure() << "frame sizes differ";
    std::size_t differing = 0, first = 0;
    for (std::size_t i = 0; i < expected.size(); i += 4) {
        // The increment runs only for a pixel that differs, and its old value is 0 just once, so
        // first keeps the earliest. Byte 1028 is pixel 257, which at width 100 is reported as (57,
        // 2).
        if (std::memcmp(&expected[i], &seen[i], 4) != 0 && differing++ == 0)
            first = i / 4;
    }
    if (differing == 0)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << differing << " pixels differ, the first at (" << first % width << ", "
           << first / width << "): " << int(expected[4 * first]) << ","
           << int(expected[4 * first + 1]) << "," << int(expected[4 * first + 2]) << " against "
           << int(seen[4 * first]) << "," << int(seen[4 * first + 1]) << ","
           << int(seen[4 * first + 2]);
}

// One way to dress the sphere, and whether its pass is expected to come from buffers.
struct CacheCase {
    const char* name;
    bool smooth;
    // Dresses the material and the mesh builder; adds lights.
    std::function<void(MeshCache&, host::Material&, host::MeshBuilder&)> dress;
    bool cached; // false: the layout sends colours to the material
};

// GoogleTest finds this by argument lookup and prints the name in failures instead of the raw
// bytes of the struct.
void PrintTo(const CacheCase& c, std::ostream* out) { *out << c.name; }

class CachedFramesTest : public MeshCache, public ::testing::WithParamInterface<CacheCase> {};

// The periods 5, 7 and 3 share no factor, so a colour comes back only after 105 corners and a
// wrong index is likely to show. Corner 8 gets 3/4, 1/6 and 1.
POINT3D CornerColour(int i) {
    return {float(i % 5) / 4.0f, float(i % 7) / 6.0f, float(i % 3) / 2.0f};
}

std::vector<POINT3D> CornerColours(int count) {
    std::vector<POINT3D> colours;
    for (int i = 0; i < count; ++i)
        colours.push_back(CornerColour(i));
    return colours;
}

// A sphere's vertex count: both poles, and slices x (stacks - 1) rings.
constexpr int kSlices = 24, kStacks = 16;
// 2 + 24 * 15 = 362. The corner colour cases supply one colour for each vertex, so this must
// follow the sphere's slices and stacks.
constexpr int kSphereVertices = 2 + kSlices * (kStacks - 1);

void OneLight(MeshCache& t) { t.AddFrontLight({0.7f, 0.7f, 0.7f}); }

// Each row adds its own light, since the fixture adds none. The last value is the expected result
// of the buffer count, not a setting passed to the driver.
const CacheCase kCases[] = {
    {"Untextured", false, [](MeshCache& t, host::Material&, host::MeshBuilder&) { OneLight(t); },
     true},
    {"UntexturedSmooth", true,
     [](MeshCache& t, host::Material& m, host::MeshBuilder&) {
         m.SetSpecular({0.5f, 0.5f, 0.5f}).SetShininess(20);
         OneLight(t);
     },
     true},
    {"DiffuseTexture", true,
     [](MeshCache& t, host::Material& m, host::MeshBuilder&) {
         m.SetMap(kMapDiffuse, t.Map(Checker(16), kMapDiffuse).get(), 1.0f,
                  MAP3D::kDiffuseModulatesSpecular);
         OneLight(t);
     },
     true},
    {"ProgramPass", true,
     [](MeshCache& t, host::Material& m, host::MeshBuilder&) {
         m.SetMap(kMapDiffuse, t.Map(Checker(16), kMapDiffuse).get(), 0.5f);
         m.SetMap(kMapSpecular, t.Map(Checker(8), kMapSpecular).get(), 1.0f);
         OneLight(t);
     },
     true},
    {"BumpOneLight", true,
     [](MeshCache& t, host::Material& m, host::MeshBuilder& b) {
         m.SetSpecular({0.3f, 0.3f, 0.3f}).SetShininess(10);
         m.SetMap(kMapBump, t.Map(Checker(16), kMapBump).get(), 1.0f);
         // Tangents are requested for this bump case; the bump and reflection case below builds
         // its mesh without asking for them.
         b.WithTangents();
         t.AddFrontLight({0.6f, 0.5f, 0.4f});
         // A second light with another direction and colour makes the result depend on more than
         // the front light.
         t.scene->AddLight(host::DirectionalLight({0.5f, -0.5f, -1}, {0.3f, 0.4f, 0.5f}));
     },
     true},
    {"BumpReflection", true,
     [](MeshCache& t, host::Material& m, host::MeshBuilder&) {
         m.SetMap(kMapBump, t.Map(Checker(16), kMapBump).get(), 1.0f);
         m.SetMap(kMapReflection, t.Map(CubeChain(), kMapReflection).get(), 0.5f);
         OneLight(t);
     },
     true},
    {"Reflection", true,
     [](MeshCache& t, host::Material& m, host::MeshBuilder&) {
         m.SetMap(kMapReflection, t.Map(CubeChain(), kMapReflection).get(), 0.5f);
         OneLight(t);
     },
     true},
    {"CornerColours", false,
     [](MeshCache& t, host::Material&, host::MeshBuilder& b) {
         b.SetVertexColours(CornerColours(kSphereVertices));
         OneLight(t);
     },
     true},
    {"HighlightedCornerColours", false,
     [](MeshCache& t, host::Material&, host::MeshBuilder& b) {
         b.SetVertexColours(CornerColours(kSphereVertices));
         // Same colours as the case before; the highlight flag alone is what makes the driver take
         // the immediate pass, so no buffers are expected.
         b.SetDisplayFlags(TOBJ3D::kHighlighted);
         OneLight(t);
     },
     false},
    {"Wireframe", true,
     [](MeshCache& t, host::Material& m, host::MeshBuilder&) {
         m.SetWireframe(true);
         OneLight(t);
     },
     true},
};

// Paints the dressed sphere three times: immediate, cached while the buffers are built, and cached
// again from the kept ones. Both cached frames must match the first exactly, with no tolerance.
TEST_P(CachedFramesTest, EqualTheImmediateFrames) {
    const CacheCase& c = GetParam();
    if (c.smooth)
        scene->Settings().flags |= SceneSettings::kSmoothShading;
    host::Ref<host::Material> material = NewMaterial({0.8f, 0.5f, 0.3f});
    host::MeshBuilder b = host::shapes::Sphere(5.0f, kSlices, kStacks);
    b.SetDefaultMaterial(material.get());
    c.dress(*this, *material, b);
    host::Ref<host::Mesh> mesh = b.Build();
    ASSERT_TRUE(mesh) << b.Error();

    // The reference frame comes first, and the zero count proves that no buffer had a part in it.
    const Frame immediate = PaintFrame(*mesh, false);
    ASSERT_EQ(LiveBuffers(), 0);
    const Frame built = PaintFrame(*mesh, true);
    // Counted between the two cached paints, so the later comparison shows whether the reuse added
    // or dropped buffers.
    const int buffers = LiveBuffers();
    const Frame reused = PaintFrame(*mesh, true);
    EXPECT_TRUE(SameFrame(immediate, built, width)) << "the paint that builds the buffers";
    EXPECT_TRUE(SameFrame(immediate, reused, width)) << "a paint from the kept buffers";
    // Equal frames alone would also pass if the driver never cached anything, so the count has to
    // confirm which path was taken.
    if (c.cached)
        EXPECT_GT(buffers, 0) << "the pass was not drawn from buffers";
    else
        EXPECT_EQ(buffers, 0) << "colours into the material need the immediate pass";
    EXPECT_EQ(LiveBuffers(), buffers) << "an unchanged mesh keeps its buffers";

    // The frame shows the sphere, not only the background.
    const Frame empty = [&] {
        StartFrame(0x203040);
        return ReadFrame();
    }();
    // Three blank frames would be equal too. The same background without a mesh must differ from
    // the reference.
    EXPECT_FALSE(SameFrame(empty, immediate, width));
    EXPECT_EQ(DriverErrors(), std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(PassKinds, CachedFramesTest, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

// What a host changes in place between two paints.
struct Change {
    const char* name;
    // Edits the host's record directly. The driver gets no call about it and has to find the
    // change by itself at the next paint.
    std::function<void(TOBJ3D*)> apply;
    bool coloured = false; // the plane has corner colours
};

void PrintTo(const Change& c, std::ostream* out) { *out << c.name; }

class ChangedArrays : public MeshCache, public ::testing::WithParamInterface<Change> {};

// The first cached paint fills the buffers, the change is made, and the second cached paint must
// equal an immediate paint of the changed mesh.
TEST_P(ChangedArrays, AreDrawnOnTheNextPaint) {
    scene->Settings().flags |= SceneSettings::kSmoothShading;
    host::Ref<host::Material> material = NewMaterial({0.8f, 0.5f, 0.3f});
    material->SetMap(kMapDiffuse, Map(Checker(16), kMapDiffuse).get(), 1.0f,
                     MAP3D::kDiffuseModulatesSpecular);
    host::MeshBuilder b = host::shapes::Plane(8, 6, 16, 12);
    b.SetDefaultMaterial(material.get());
    // The corner order array is published even where the builder would leave it out, because one
    // of the changes writes into it.
    b.SmoothNormals().AlwaysPublishCornerOrder();
    // 16 x 12 quads have 17 * 13 = 221 vertices, and each needs a colour.
    if (GetParam().coloured)
        b.SetVertexColours(CornerColours(17 * 13));
    host::Ref<host::Mesh> mesh = b.Build();
    ASSERT_TRUE(mesh) << b.Error();
    AddFrontLight();

    const Frame before = PaintFrame(*mesh, true);
    GetParam().apply(mesh->Record());
    // This paint must come before the immediate one: switching the cache off drops the buffers,
    // and the test would then see fresh buffers instead of stale ones being noticed.
    const Frame cached = PaintFrame(*mesh, true);
    const Frame immediate = PaintFrame(*mesh, false);
    // If the change were invisible, stale buffers would pass the next comparison as well.
    EXPECT_FALSE(SameFrame(before, immediate, width)) << "the change shows";
    EXPECT_TRUE(SameFrame(immediate, cached, width));
}

const Change kChanges[] = {
    {"Positions",
     [](TOBJ3D* obj) {
         // Only contents change; the array keeps its address and length, so comparing those would
         // not reveal it.
         for (int i = 0; i < 4; ++i)
             obj->vertices[i].x -= 1.5f;
     }},
    {"Normals",
     [](TOBJ3D* obj) {
         // The entries hold pointers, so the write goes through to the normal itself. The new one
         // has unit length: 0.36 + 0.64 = 1.
         for (uint32_t i = 0; i < obj->normalEntryCount; ++i)
             *obj->normalEntries[i].normal = POINT3D{0.6f, 0.0f, 0.8f};
     }},
    {"TextureCoordinates",
     [](TOBJ3D* obj) {
         uint32_t** indices = nullptr;
         float* coords = nullptr;
         obj->TexCoordChannel(0, &indices, &coords);
         // Mirrors the first six values, so 0.25 becomes 0.75.
         for (int i = 0; i < 6; ++i)
             coords[i] = 1.0f - coords[i];
     }},
    {"FaceRecords",
     [](TOBJ3D* obj) {
         // The first face's corners rotated: the triangle stays, its
         // normals move to other corners.
         uint8_t* record = reinterpret_cast<uint8_t*>(obj->faces);
         uint32_t normal[3];
         // The three normal indices start at byte 5 of the record, which is not aligned for
         // uint32_t, hence the copy instead of a cast.
         std::memcpy(normal, record + 5, 12);
         // All three corners take the second corner's index: {4, 5, 6} becomes {5, 5, 5}. The
         // normals of a flat plane are alike, so the shared one is also tilted to make the change
         // visible.
         const uint32_t moved[3] = {normal[1], normal[1], normal[1]};
         std::memcpy(record + 5, moved, 12);
         *obj->normalEntries[normal[1]].normal = POINT3D{0.0f, 0.6f, 0.8f};
     }},
    {"CornerOrder",
     [](TOBJ3D* obj) {
         // The first face of the first quad spans its other half.
         obj->cornerOrder[1] = 3;
     }},
    {"Colours",
     [](TOBJ3D* obj) {
         // Needs the coloured flag of this row; without it the plane is built with no corner
         // colours to overwrite.
         for (int i = 0; i < 4; ++i)
             obj->colours[i] = POINT3D{1.0f, 0.0f, 1.0f};
     },
     true},
    {"ColourIndices", [](TOBJ3D* obj) { obj->colourIndices[0][0] = obj->colourIndices[0][2]; },
     true},
};

INSTANTIATE_TEST_SUITE_P(HostArrays, ChangedArrays, ::testing::ValuesIn(kChanges),
                         [](const auto& info) { return std::string(info.param.name); });

// As a viewer paints: the cached paint is the first to draw with the
// material's program, with no immediate paint before it.
TEST_F(MeshCache, AFirstPaintFromBuffersEqualsTheImmediateOne) {
    scene->Settings().flags |= SceneSettings::kSmoothShading;
    host::Ref<host::Material> material = NewMaterial({0.8f, 0.5f, 0.3f});
    material->SetMap(kMapDiffuse, Map(Checker(16), kMapDiffuse).get(), 1.0f);
    OneLight(*this);
    host::MeshBuilder b = host::shapes::Sphere(5.0f, kSlices, kStacks);
    b.SetDefaultMaterial(material.get());
    host::Ref<host::Mesh> mesh = b.Build();
    ASSERT_TRUE(mesh) << b.Error();

    const Frame built = PaintFrame(*mesh, true);
    EXPECT_GT(LiveBuffers(), 0) << "the pass was not drawn from buffers";
    const Frame immediate = PaintFrame(*mesh, false);
    EXPECT_TRUE(SameFrame(immediate, built, width));
    EXPECT_EQ(DriverErrors(), std::vector<std::string>{});
}

// Follows one mesh through the two events that must empty the cache, and checks that a later paint
// fills it again.
TEST_F(MeshCache, BuffersGoWithTheSceneAndTheParameter) {
    EXPECT_EQ(driver->GetParam(kCacheParam, 0, Q5_VALUE_UNSIGNED), 0) << "off by default";
    host::Ref<host::Material> red = NewMaterial({1, 0, 0});
    host::Ref<host::Material> blue = NewMaterial({0, 0, 1});
    // Two ranges of 256 faces.
    host::MeshBuilder b = host::shapes::Plane(8, 6, 16, 16);
    for (uint32_t q = 0; q < 256; ++q)
        b.SetPolygonMaterial(q, q < 128 ? red.get() : blue.get());
    host::Ref<host::Mesh> mesh = b.Build();
    ASSERT_TRUE(mesh) << b.Error();
    AddFrontLight();

    auto paintCached = [&] {
        // PaintFrame sets the parameter to 1 each time, so calling this also switches the cache
        // back on.
        PaintFrame(*mesh, true);
        return LiveBuffers();
    };
    EXPECT_EQ(paintCached(), 4) << "two ranges, two buffers each";
    EXPECT_EQ(driver->GetParam(kCacheParam, 0, Q5_VALUE_UNSIGNED), 1);

    EXPECT_EQ(driver->Notify(DNOTIFY_SCENE_DONE, 0), 1);
    EXPECT_EQ(LiveBuffers(), 0) << "scene done";
    EXPECT_EQ(paintCached(), 4);
    // The buffers must go within this call, since no paint follows before they are counted.
    EXPECT_EQ(driver->SetParam(kCacheParam, 0, Q5_VALUE_UNSIGNED), 1);
    EXPECT_EQ(LiveBuffers(), 0) << "switched off";
    EXPECT_EQ(driver->GetParam(kCacheParam, 0, Q5_VALUE_UNSIGNED), 0);
    EXPECT_EQ(DriverErrors(), std::vector<std::string>{});
}

TEST_F(MeshCache, TheConfigurationKeySwitchesItOnAtAttachment) {
    for (const char* value : {"0", "1"}) {
        // Written before the new driver is made and attached, so the value is in place when the
        // driver reads its configuration.
        plugin.services().Config().Write(Q5GL::kMeshCacheKey, value);
        q5test::TestWindow other(16, 16);
        DRIVER3D* second = plugin.NewDriver();
        ASSERT_NE(second, nullptr);
        ASSERT_EQ(second->Attach(other.area(), nullptr, nullptr, 0), 1);
        EXPECT_EQ(second->GetParam(kCacheParam, 0, Q5_VALUE_UNSIGNED), value[0] == '1' ? 1 : 0)
            << "key " << value;
        // The driver is released while its window still exists; the window goes at the end of the
        // loop body.
        second->Release();
    }
}

// A plane of `quads` x `rows` quads (two faces each) in one material.
host::Ref<host::Mesh> PlaneMesh(host::Material& material, int quads, int rows) {
    host::MeshBuilder b = host::shapes::Plane(8, 6, quads, rows);
    b.SetDefaultMaterial(&material);
    return b.Build();
}

TEST_F(MeshCache, ARangePaintedShorterEachFrameKeepsOnePairOfBuffers) {
    host::Ref<host::Material> material = NewMaterial({0.8f, 0.5f, 0.3f});
    host::Ref<host::Mesh> mesh = PlaneMesh(*material, 32, 16); // 1024 faces
    ASSERT_TRUE(mesh);
    AddFrontLight();
    ASSERT_EQ(driver->SetParam(kCacheParam, 1, Q5_VALUE_UNSIGNED), 1);
    for (int paint = 0; paint < 40; ++paint) {
        StartFrame(0x203040);
        const RENDER_SPEC spec = host::MakeRenderSpec(0, 1024 - 16 * paint);
        EXPECT_EQ(driver->PaintSolid(mesh->Record(), &spec), 1);
        ASSERT_EQ(LiveBuffers(), 2) << "paint " << paint;
    }
    EXPECT_EQ(DriverErrors(), std::vector<std::string>{});
}

TEST_F(MeshCache, ARangeNotDrawnForSixtyFramesLosesItsBuffers) {
    host::Ref<host::Material> material = NewMaterial({0.8f, 0.5f, 0.3f});
    host::Ref<host::Mesh> shown = PlaneMesh(*material, 16, 16);
    host::Ref<host::Mesh> hidden = PlaneMesh(*material, 16, 16);
    AddFrontLight();
    ASSERT_EQ(driver->SetParam(kCacheParam, 1, Q5_VALUE_UNSIGNED), 1);
    StartFrame(0x203040);
    PaintAll(*shown);
    PaintAll(*hidden);
    EXPECT_EQ(LiveBuffers(), 4);
    // Drawn in frame 1, gone at the frame after frame 61.
    for (int frame = 2; frame <= 62; ++frame) {
        StartFrame(0x203040);
        PaintAll(*shown);
        ASSERT_EQ(LiveBuffers(), frame <= 61 ? 4 : 2) << "frame " << frame;
    }
}

// Two objects of 45,000 faces: each range keeps 151 x 151 vertices (flat:
// one normal for the plane) of 24 bytes and 135,000 indices of 4, about
// 1.09 MB.
struct CapCase {
    const char* name;
    uint32_t megabytes;
    int buffersAfterTheSecond; // the first drawn in frame 1, the second in frame 2
};

void PrintTo(const CapCase& c, std::ostream* out) { *out << c.name; }

class ByteCap : public MeshCache, public ::testing::WithParamInterface<CapCase> {};

TEST_P(ByteCap, BoundsTheBuffersKept) {
    const CapCase& c = GetParam();
    EXPECT_EQ(driver->GetParam(Q5_PARAM_MESH_CACHE_CAP, 0, Q5_VALUE_UNSIGNED), 512) << "default";
    host::Ref<host::Material> material = NewMaterial({0.8f, 0.5f, 0.3f});
    host::Ref<host::Mesh> first = PlaneMesh(*material, 150, 150);
    host::Ref<host::Mesh> second = PlaneMesh(*material, 150, 150);
    AddFrontLight();
    ASSERT_EQ(driver->SetParam(Q5_PARAM_MESH_CACHE_CAP, c.megabytes, Q5_VALUE_UNSIGNED), 1);
    EXPECT_EQ(driver->GetParam(Q5_PARAM_MESH_CACHE_CAP, 0, Q5_VALUE_UNSIGNED),
              int32_t(c.megabytes));
    const Frame immediate = PaintFrame(*first, false);
    const Frame cached = PaintFrame(*first, true);
    EXPECT_EQ(LiveBuffers(), c.megabytes >= 2 ? 2 : 0) << "the first alone";
    EXPECT_TRUE(SameFrame(immediate, cached, width));
    PaintFrame(*second, true);
    EXPECT_EQ(LiveBuffers(), c.buffersAfterTheSecond);
    EXPECT_EQ(DriverErrors(), std::vector<std::string>{});
}

const CapCase kCaps[] = {
    {"NoneFits", 0, 0},
    {"OneFits", 2, 2}, // the first, not drawn in frame 2, makes room
    {"BothFit", 3, 4},
};

INSTANTIATE_TEST_SUITE_P(Caps, ByteCap, ::testing::ValuesIn(kCaps),
                         [](const auto& info) { return std::string(info.param.name); });

// A mesh whose positions move between paints, with the cache on: what is
// drawn equals the immediate frame of the same arrays every time; while it
// keeps changing it is drawn without buffers, hashed less often, and once
// two checks agree it is drawn from buffers again.
TEST_F(MeshCache, AChangingMeshIsDrawnImmediatelyUntilItSettles) {
    host::Ref<host::Material> material = NewMaterial({0.8f, 0.5f, 0.3f});
    host::Ref<host::Mesh> mesh = PlaneMesh(*material, 16, 16);
    AddFrontLight();
    POINT3D& moved = mesh->Record()->vertices[0];
    const float x = moved.x;
    // Per paint: how far the vertex has moved, the buffers then held. Built
    // at paint 1; a changed hash is checked again 1, 3, then 7 paints later
    // (paints 2, 3, 6, 13), so the still mesh of paint 5 on is seen as still
    // only at paint 13, against paint 6's hash.
    const struct {
        int step;
        int buffers;
    } kPaints[] = {{0, 2}, {1, 0}, {2, 0}, {3, 0}, {4, 0}, {4, 0}, {4, 0},
                   {4, 0}, {4, 0}, {4, 0}, {4, 0}, {4, 0}, {4, 2}, {4, 2}};
    std::vector<Frame> cached;
    ASSERT_EQ(driver->SetParam(kCacheParam, 1, Q5_VALUE_UNSIGNED), 1);
    for (const auto& p : kPaints) {
        moved.x = x - 0.5f * float(p.step);
        StartFrame(0x203040);
        EXPECT_EQ(PaintAll(*mesh), 1);
        cached.push_back(ReadFrame());
        EXPECT_EQ(LiveBuffers(), p.buffers) << "paint " << cached.size();
    }
    for (std::size_t i = 0; i < cached.size(); ++i) {
        moved.x = x - 0.5f * float(kPaints[i].step);
        EXPECT_TRUE(SameFrame(PaintFrame(*mesh, false), cached[i], width)) << "paint " << i + 1;
    }
    EXPECT_EQ(DriverErrors(), std::vector<std::string>{});
}

// Corner colours reach the buffers times the material's diffuse colour, so
// an animated colour draws the range in new colours on every frame: the copy
// in the last frame's colours goes at once (before: 30 changes left 31
// copies), the new colours are drawn immediately while they keep changing,
// and once they hold the range is drawn from one pair of buffers again.
class AnimatedColour : public MeshCache, public ::testing::WithParamInterface<uint32_t> {};

TEST_P(AnimatedColour, KeepsOneCopyOfTheRange) {
    host::Ref<host::Material> material = NewMaterial({0.8f, 0.5f, 0.3f});
    host::MeshBuilder b = host::shapes::Plane(8, 6, 16, 12);
    b.SetDefaultMaterial(material.get());
    b.SetVertexColours(CornerColours(17 * 13));
    host::Ref<host::Mesh> mesh = b.Build();
    ASSERT_TRUE(mesh) << b.Error();
    AddFrontLight();
    constexpr int kChanges = 30, kHeld = 10;
    auto colour = [](int frame) {
        const int i = frame < kChanges ? frame : kChanges;
        return POINT3D{0.3f + 0.02f * float(i), 0.9f - 0.02f * float(i), 0.5f};
    };
    ASSERT_EQ(driver->SetParam(kCacheParam, GetParam(), Q5_VALUE_UNSIGNED), 1);
    std::vector<Frame> cached;
    for (int frame = 0; frame <= kChanges + kHeld; ++frame) {
        material->SetDiffuse(colour(frame));
        StartFrame(0x203040);
        EXPECT_EQ(PaintAll(*mesh), 1);
        cached.push_back(ReadFrame());
        EXPECT_LE(LiveBuffers(), 2) << "frame " << frame;
    }
    EXPECT_EQ(LiveBuffers(), 2) << "the held colour is drawn from buffers";
    for (int frame = 0; frame <= kChanges + kHeld; ++frame) {
        material->SetDiffuse(colour(frame));
        const Frame immediate = PaintFrame(*mesh, false);
        EXPECT_TRUE(SameFrame(immediate, cached[std::size_t(frame)], width)) << "frame " << frame;
        if (frame > 0 && frame <= kChanges) {
            EXPECT_FALSE(SameFrame(cached[std::size_t(frame) - 1], immediate, width))
                << "the new colour shows in frame " << frame;
        }
    }
    EXPECT_EQ(DriverErrors(), std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(Modes, AnimatedColour,
                         ::testing::Values(Q5_MESH_CACHE_VALIDATED, Q5_MESH_CACHE_STATIC),
                         [](const auto& info) {
                             return std::string(info.param == Q5_MESH_CACHE_STATIC ? "StaticMeshes"
                                                                                   : "Validated");
                         });

// The static-mesh contract (1100 value 2): built ranges are not hashed
// again until the host names their object (1101) or every object (0). The
// notice's value is read as its type says: an address (3) fills the
// register, an unsigned (2) is its low 32 bits, too narrow for an address.
struct StaticCase {
    enum Value { kNoNotice, kObject, kZero, kZeroUnderStaleUpperHalf };
    const char* name;
    Value value;
    q5_VALUETYPE type;
    int32_t result; // of the notice
    bool drawnChanged;
};

void PrintTo(const StaticCase& c, std::ostream* out) { *out << c.name; }

class StaticMeshes : public MeshCache, public ::testing::WithParamInterface<StaticCase> {};

TEST_P(StaticMeshes, AreCheckedWhenTheHostSaysTheyChanged) {
    const StaticCase& c = GetParam();
    if (sizeof(uintptr_t) < 8 && c.type == Q5_VALUE_UNSIGNED && c.value != StaticCase::kZero &&
        c.value != StaticCase::kNoNotice)
        GTEST_SKIP() << "an unsigned is as wide as an address on this build";
    host::Ref<host::Material> material = NewMaterial({0.8f, 0.5f, 0.3f});
    host::Ref<host::Mesh> mesh = PlaneMesh(*material, 16, 16);
    host::Ref<host::Mesh> twin = PlaneMesh(*material, 16, 16);
    AddFrontLight();
    auto change = [](host::Mesh& m) {
        for (int i = 0; i < 4; ++i)
            m.Record()->vertices[i].x -= 1.5f;
    };
    const Frame before = PaintFrame(*mesh, false);
    change(*twin);
    const Frame changed = PaintFrame(*twin, false);
    ASSERT_FALSE(SameFrame(before, changed, width)) << "the change shows";

    ASSERT_EQ(driver->SetParam(kCacheParam, Q5_MESH_CACHE_STATIC, Q5_VALUE_UNSIGNED), 1);
    EXPECT_EQ(driver->GetParam(kCacheParam, 0, Q5_VALUE_UNSIGNED), 2);
    auto paintStatic = [&] {
        StartFrame(0x203040);
        EXPECT_EQ(PaintAll(*mesh), 1);
        return ReadFrame();
    };
    EXPECT_TRUE(SameFrame(before, paintStatic(), width)) << "built";
    EXPECT_EQ(LiveBuffers(), 2);
    change(*mesh);
    const uintptr_t object = reinterpret_cast<uintptr_t>(mesh->Record());
    switch (c.value) {
    case StaticCase::kNoNotice:
        break;
    case StaticCase::kObject:
        EXPECT_EQ(driver->SetParam(Q5_PARAM_MESH_CHANGED, object, c.type), c.result);
        break;
    case StaticCase::kZero:
        EXPECT_EQ(driver->SetParam(Q5_PARAM_MESH_CHANGED, 0, c.type), c.result);
        break;
    case StaticCase::kZeroUnderStaleUpperHalf:
        EXPECT_EQ(driver->SetParam(Q5_PARAM_MESH_CHANGED, uintptr_t(0xDEADBEEF00000000ull), c.type),
                  c.result);
        break;
    }
    EXPECT_TRUE(SameFrame(c.drawnChanged ? changed : before, paintStatic(), width))
        << (c.drawnChanged ? "drawn on the paint after the notice"
                           : "not hashed: the kept buffers");
    EXPECT_EQ(DriverErrors(), std::vector<std::string>{});
}

constexpr q5_VALUETYPE kAddress = Q5_VALUE_FLOAT_ADDRESS;
constexpr q5_VALUETYPE kUnsigned = Q5_VALUE_UNSIGNED;

const StaticCase kStaticCases[] = {
    {"WithoutNotice", StaticCase::kNoNotice, kUnsigned, 0, false},
    {"ObjectAddress", StaticCase::kObject, kAddress, 1, true},
    {"EveryObjectAsAddress", StaticCase::kZero, kAddress, 1, true},
    {"EveryObjectAsUnsigned", StaticCase::kZero, kUnsigned, 1, true},
    // A host passing a 32-bit 0 leaves the register's upper half as it was.
    {"EveryObjectUnderAStaleUpperHalf", StaticCase::kZeroUnderStaleUpperHalf, kUnsigned, 1, true},
    // An unsigned cannot carry a 64-bit address: refused, nothing noted.
    {"AddressAsUnsignedIsRefused", StaticCase::kObject, kUnsigned, 0, false},
    {"AnotherTypeIsRefused", StaticCase::kZero, q5_VALUETYPE(1), 0, false},
};

INSTANTIATE_TEST_SUITE_P(Notices, StaticMeshes, ::testing::ValuesIn(kStaticCases),
                         [](const auto& info) { return std::string(info.param.name); });

// What the driver sends into its buffers while a recorder is installed:
// the buffer calls through its entry points, each with the buffer bound and
// that buffer's size.
struct BufferCall {
    std::string call; // "data", "subdata", "gen", "delete"
    GLenum target;
    GLuint buffer;
    GLintptrARB offset;
    GLsizeiptrARB size;
    GLint bufferBytes;
};

class BufferRecorder {
public:
    explicit BufferRecorder(Q5GL& gl) : gl_(gl) {
        the_ = this;
        sizeOf_ = reinterpret_cast<PFNGLGETBUFFERPARAMETERIVARBPROC>(
            glXGetProcAddressARB(reinterpret_cast<const GLubyte*>("glGetBufferParameterivARB")));
        subData_ = gl.glBufferSubDataARB;
        data_ = gl.glBufferDataARB;
        gen_ = gl.glGenBuffersARB;
        delete_ = gl.glDeleteBuffersARB;
        gl.glBufferSubDataARB = [](GLenum t, GLintptrARB o, GLsizeiptrARB n, const void* d) {
            the_->Note("subdata", t, o, n);
            the_->subData_(t, o, n, d);
        };
        gl.glBufferDataARB = [](GLenum t, GLsizeiptrARB n, const void* d, GLenum usage) {
            the_->data_(t, n, d, usage);
            the_->Note("data", t, 0, n);
        };
        gl.glGenBuffersARB = [](GLsizei n, GLuint* names) {
            the_->calls.push_back({"gen", 0, 0, 0, n, 0});
            the_->gen_(n, names);
        };
        gl.glDeleteBuffersARB = [](GLsizei n, const GLuint* names) {
            the_->calls.push_back({"delete", 0, 0, 0, n, 0});
            the_->delete_(n, names);
        };
    }
    ~BufferRecorder() {
        gl_.glBufferSubDataARB = subData_;
        gl_.glBufferDataARB = data_;
        gl_.glGenBuffersARB = gen_;
        gl_.glDeleteBuffersARB = delete_;
        the_ = nullptr;
    }
    std::vector<BufferCall> calls;

private:
    void Note(const char* call, GLenum target, GLintptrARB offset, GLsizeiptrARB size) {
        GLint bound = 0, bytes = 0;
        glGetIntegerv(target == GL_ARRAY_BUFFER_ARB ? GL_ARRAY_BUFFER_BINDING_ARB
                                                    : GL_ELEMENT_ARRAY_BUFFER_BINDING_ARB,
                      &bound);
        sizeOf_(target, GL_BUFFER_SIZE_ARB, &bytes);
        calls.push_back({call, target, GLuint(bound), offset, size, bytes});
    }
    static inline BufferRecorder* the_ = nullptr;
    Q5GL& gl_;
    PFNGLGETBUFFERPARAMETERIVARBPROC sizeOf_;
    PFNGLBUFFERSUBDATAARBPROC subData_;
    PFNGLBUFFERDATAARBPROC data_;
    PFNGLGENBUFFERSARBPROC gen_;
    PFNGLDELETEBUFFERSARBPROC delete_;
};

// Two sheets of 16 x 12 quads over x -4..4, y -3..3, one on the other: the
// second sheet's vertices are other vertices at the same places, and every
// face lies in one plane, so that at rest corners of the two sheets, and of
// neighbouring faces, are equal in every value.
constexpr int kSheetColumns = 16, kSheetRows = 12;
constexpr int kSheetVertices = (kSheetColumns + 1) * (kSheetRows + 1);

host::MeshBuilder TwinSheets() {
    std::vector<POINT3D> positions;
    std::vector<host::Uv> uvs;
    for (int sheet = 0; sheet < 2; ++sheet)
        for (int j = 0; j <= kSheetRows; ++j)
            for (int i = 0; i <= kSheetColumns; ++i) {
                positions.push_back({-4.0f + 0.5f * float(i), -3.0f + 0.5f * float(j), 0});
                uvs.push_back({float(i) / kSheetColumns, float(j) / kSheetRows});
            }
    std::vector<uint32_t> indices;
    for (uint32_t sheet = 0; sheet < 2; ++sheet)
        for (uint32_t j = 0; j < kSheetRows; ++j)
            for (uint32_t i = 0; i < kSheetColumns; ++i) {
                const uint32_t row = kSheetColumns + 1;
                const uint32_t a = sheet * kSheetVertices + j * row + i;
                indices.insert(indices.end(), {a, a + 1, a + row + 1, a, a + row + 1, a + row});
            }
    host::MeshBuilder b;
    b.AddVertices(positions).AddTriangles(indices).SmoothNormals().SetVertexUvs(0, uvs);
    return b;
}

// Pose k of the sheets: the first bent in z along x and y, the second bent
// the other way and lifted along y, so that they part (pose 0: at rest).
void PoseSheets(host::Mesh& mesh, const std::vector<POINT3D>& rest, int k) {
    POINT3D* p = mesh.MovablePositions();
    for (uint32_t v = 0; v < mesh.VertexCount(); ++v) {
        const bool second = v >= uint32_t(kSheetVertices);
        const POINT3D r = rest[v];
        const float bend = 0.3f * float(k) * std::sin(0.7f * r.x + 0.4f * r.y);
        // 0 - bend: at rest +0 as the sheet's own z, not -0.
        p[v] = {r.x, r.y + (second ? 0.4f * float(k) : 0.0f), second ? 0.0f - bend : bend};
    }
    mesh.VerticesMoved();
}

struct MoveCase {
    const char* name;
    bool smooth;
    std::function<void(MeshCache&, host::Material&, host::MeshBuilder&)> dress;
    // The floats a vertex of each cached layout moves and holds in all,
    // as CornerLayout counts them: what a move may send of a buffer.
    std::vector<std::pair<int, int>> blocks;
};

void PrintTo(const MoveCase& c, std::ostream* out) { *out << c.name; }

class MovedVertices : public MeshCache, public ::testing::WithParamInterface<MoveCase> {};

// A host under the static contract says that an object's vertices moved
// (1105): its ranges take the new positions, normals and tangents in place,
// in the buffers they have, and every frame equals the immediate frame of
// the same pose. The first move builds the ranges movable once (they were
// built as any), here still at rest, where the sheets' corners are equal;
// each later one sends only the moving block of each vertex buffer, from
// its start, and no indices.
TEST_P(MovedVertices, AreRewrittenInPlace) {
    const MoveCase& c = GetParam();
    if (c.smooth)
        scene->Settings().flags |= SceneSettings::kSmoothShading;
    else
        scene->Settings().flags &= ~SceneSettings::kSmoothShading;
    host::Ref<host::Material> material = NewMaterial({0.8f, 0.5f, 0.3f});
    host::MeshBuilder b = TwinSheets();
    b.SetDefaultMaterial(material.get());
    c.dress(*this, *material, b);
    host::Ref<host::Mesh> mesh = b.Build();
    ASSERT_TRUE(mesh) << b.Error();
    const std::vector<POINT3D> rest(mesh->MovablePositions(),
                                    mesh->MovablePositions() + mesh->VertexCount());
    const uintptr_t object = reinterpret_cast<uintptr_t>(mesh->Record());

    ASSERT_EQ(driver->SetParam(kCacheParam, Q5_MESH_CACHE_STATIC, Q5_VALUE_UNSIGNED), 1);
    // Paint i shows pose kPoses[i]; the first has no notice.
    const int kPoses[] = {0, 0, 1, 2, 3, 4};
    std::vector<Frame> cached;
    int buffers = 0;
    for (std::size_t i = 0; i < std::size(kPoses); ++i) {
        SCOPED_TRACE("paint " + std::to_string(i));
        if (i > 0) {
            PoseSheets(*mesh, rest, kPoses[i]);
            EXPECT_EQ(driver->SetParam(Q5_PARAM_MESH_MOVED, object, Q5_VALUE_FLOAT_ADDRESS), 1);
        }
        std::unique_ptr<BufferRecorder> recorder;
        if (i >= 2)
            recorder = std::make_unique<BufferRecorder>(*gl_);
        StartFrame(0x203040);
        EXPECT_EQ(PaintAll(*mesh), 1);
        cached.push_back(ReadFrame());
        if (i == 0)
            buffers = LiveBuffers();
        EXPECT_EQ(LiveBuffers(), buffers) << "no buffers made beside the range's";
        if (recorder == nullptr)
            continue;
        std::map<GLuint, GLintptrARB> sent; // by buffer: bytes from its start
        std::map<GLuint, GLint> sizes;
        for (const BufferCall& call : recorder->calls) {
            ASSERT_EQ(call.call, "subdata") << "no buffer made, deleted or sized again";
            ASSERT_EQ(call.target, GLenum(GL_ARRAY_BUFFER_ARB)) << "the indices are kept";
            EXPECT_EQ(call.offset, sent[call.buffer]) << "one run from the buffer's start";
            sent[call.buffer] = call.offset + call.size;
            sizes[call.buffer] = call.bufferBytes;
        }
        EXPECT_EQ(int(sent.size()), buffers / 2) << "every range moves";
        for (const auto& entry : sent) {
            const int64_t bytes = entry.second, size = sizes[entry.first];
            const bool oneOfTheBlocks =
                std::any_of(c.blocks.begin(), c.blocks.end(), [&](std::pair<int, int> b) {
                    return bytes * b.second == size * b.first;
                });
            EXPECT_TRUE(oneOfTheBlocks) << bytes << " of " << size << " bytes sent";
        }
    }
    EXPECT_GT(buffers, 0) << "drawn from buffers";
    for (std::size_t i = 0; i < std::size(kPoses); ++i) {
        PoseSheets(*mesh, rest, kPoses[i]);
        const Frame immediate = PaintFrame(*mesh, false);
        EXPECT_TRUE(SameFrame(immediate, cached[i], width)) << "paint " << i;
        if (i > 1) {
            EXPECT_FALSE(SameFrame(cached[i - 1], immediate, width)) << "paint " << i << " shows";
        }
    }
    EXPECT_EQ(DriverErrors(), std::vector<std::string>{});
}

const MoveCase kMoveCases[] = {
    // Flat: the face normals move, and neighbouring faces part.
    {"Flat",
     false,
     [](MeshCache& t, host::Material&, host::MeshBuilder&) { OneLight(t); },
     {{6, 6}}},
    {"Smooth",
     true,
     [](MeshCache& t, host::Material& m, host::MeshBuilder&) {
         m.SetSpecular({0.5f, 0.5f, 0.5f}).SetShininess(20);
         OneLight(t);
     },
     {{6, 6}}},
    {"DiffuseTexture",
     true,
     [](MeshCache& t, host::Material& m, host::MeshBuilder&) {
         m.SetMap(kMapDiffuse, t.Map(Checker(16), kMapDiffuse).get(), 1.0f);
         OneLight(t);
     },
     {{6, 8}}},
    {"CornerColours",
     true,
     [](MeshCache& t, host::Material&, host::MeshBuilder& b) {
         b.SetVertexColours(CornerColours(2 * kSheetVertices));
         OneLight(t);
     },
     {{6, 10}}},
    // Tangents follow the vertices; two lights, two layouts.
    {"BumpTangents",
     true,
     [](MeshCache& t, host::Material& m, host::MeshBuilder& b) {
         m.SetSpecular({0.3f, 0.3f, 0.3f}).SetShininess(10);
         m.SetMap(kMapBump, t.Map(Checker(16), kMapBump).get(), 1.0f);
         b.WithTangents();
         t.AddFrontLight({0.6f, 0.5f, 0.4f});
         t.scene->AddLight(host::DirectionalLight({0.5f, -0.5f, -1}, {0.3f, 0.4f, 0.5f}));
     },
     {{12, 14}, {6, 8}, {6, 6}}},
};

INSTANTIATE_TEST_SUITE_P(PassKinds, MovedVertices, ::testing::ValuesIn(kMoveCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Said to move before its first paint, an object is built movable at once:
// its first move is already in place. Told it changed (1101), it is hashed
// again as the contract says and built as any object.
TEST_F(MeshCache, AnObjectSaidToMoveBeforeItIsBuiltIsBuiltMovable) {
    host::Ref<host::Material> material = NewMaterial({0.8f, 0.5f, 0.3f});
    host::MeshBuilder b = TwinSheets();
    b.SetDefaultMaterial(material.get());
    host::Ref<host::Mesh> mesh = b.Build();
    ASSERT_TRUE(mesh) << b.Error();
    AddFrontLight();
    const std::vector<POINT3D> rest(mesh->MovablePositions(),
                                    mesh->MovablePositions() + mesh->VertexCount());
    const uintptr_t object = reinterpret_cast<uintptr_t>(mesh->Record());
    ASSERT_EQ(driver->SetParam(kCacheParam, Q5_MESH_CACHE_STATIC, Q5_VALUE_UNSIGNED), 1);
    EXPECT_EQ(driver->SetParam(Q5_PARAM_MESH_MOVED, object, q5_VALUETYPE(1)), 0) << "a bad type";
    EXPECT_EQ(driver->SetParam(Q5_PARAM_MESH_MOVED, object, Q5_VALUE_FLOAT_ADDRESS), 1);
    auto paint = [&](int k, bool moved, std::vector<BufferCall>* calls) {
        PoseSheets(*mesh, rest, k);
        if (moved)
            driver->SetParam(Q5_PARAM_MESH_MOVED, object, Q5_VALUE_FLOAT_ADDRESS);
        BufferRecorder recorder(*gl_);
        StartFrame(0x203040);
        EXPECT_EQ(PaintAll(*mesh), 1);
        *calls = recorder.calls;
        return ReadFrame();
    };
    std::vector<BufferCall> calls;
    paint(0, false, &calls);
    ASSERT_EQ(LiveBuffers(), 2);
    const Frame moved = paint(1, true, &calls);
    EXPECT_EQ(calls.size(), 1u) << "the moving block, in one piece";
    for (const BufferCall& call : calls)
        EXPECT_EQ(call.call, "subdata");
    // Another object at its address, say: the contract's notice.
    driver->SetParam(Q5_PARAM_MESH_CHANGED, object, Q5_VALUE_FLOAT_ADDRESS);
    const Frame changed = paint(2, false, &calls);
    EXPECT_NE(std::count_if(calls.begin(), calls.end(),
                            [](const BufferCall& call) { return call.call == "data"; }),
              0)
        << "built again";
    EXPECT_EQ(LiveBuffers(), 2);
    PoseSheets(*mesh, rest, 1);
    EXPECT_TRUE(SameFrame(PaintFrame(*mesh, false), moved, width));
    PoseSheets(*mesh, rest, 2);
    EXPECT_TRUE(SameFrame(PaintFrame(*mesh, false), changed, width));
    EXPECT_EQ(DriverErrors(), std::vector<std::string>{});
}

TEST_F(MeshCache, OnlyTheKnownModesAreTaken) {
    EXPECT_EQ(driver->SetParam(kCacheParam, 3, Q5_VALUE_UNSIGNED), 0);
    EXPECT_EQ(driver->GetParam(kCacheParam, 0, Q5_VALUE_UNSIGNED), 0);
    EXPECT_EQ(driver->SetParam(kCacheParam, 1, Q5_VALUE_UNSIGNED), 1);
    EXPECT_EQ(driver->GetParam(kCacheParam, 0, Q5_VALUE_UNSIGNED), 1);
}

} // namespace
} // namespace painting
