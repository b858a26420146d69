#define GL_GLEXT_PROTOTYPES // glIsBufferARB
// Bump-mapped materials painted through the plug-in, compared with what the
// bump programs compute for the same light, normal map and phong table
// (bump_oracle), and the state the passes leave.
#include "tests/painting/paint_fixture.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cwchar>
#include <functional>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "drvOpenGL/Q5GL.h"
#include "tests/bump/bump_paint.h"
#include "tests/support/gl_state.h"

namespace {

using bumptest::BumpFragment;
using bumptest::BumpVertex;
using bumptest::Corner;
using bumptest::FromPoint;
using bumptest::ProgramLight;
using bumptest::Terms;
using bumptest::Vec3;
using bumptest::VertexOut;
using q5test::Rgba;
using namespace bumptest::paint;

// Pixels spread over the plane (which covers x, y in 16 .. 47 and 8 .. 39).
const int kProbes[][2] = {{18, 10}, {24, 30}, {32, 24}, {37, 28}, {44, 12}, {45, 37}};

TEST_F(BumpPaint, FlatFieldUnderAPointLightShowsThePhongTableTerms) {
    host::Ref<host::Material> m = BumpMaterial(HeightField(16, [](int, int) { return 90; }));
    host::Ref<host::Mesh> mesh = Plane(*m, 1);
    const ProgramLight light = PointAt({1.5, 1.0, 3.0}, {1.0, 0.9, 0.8});
    scene->AddLight(PointRecord(light));
    scene->SetAmbientLight({0.1f, 0.1f, 0.1f});
    m->SetAmbient({0.5f, 0.5f, 0.5f});
    const POINT3D constant{0.05f, 0.05f, 0.05f}; // ambient x scene ambient
    StartFrame();
    ASSERT_EQ(PaintAll(*mesh), 1);

    for (const auto& probe : kProbes) {
        const Vec3 p = WorldOf(probe[0], probe[1]);
        const VertexOut in = Interpolated(*mesh, p, light);
        const Rgba expected = ToRgba(BumpFragment(in, kFlatTexel, MaterialTerms(constant), true));
        EXPECT_TRUE(q5test::PixelMatches(probe[0], probe[1], expected))
            << "world " << p.x << ", " << p.y;
    }
    EXPECT_TRUE(DriverErrors().empty()) << ::testing::PrintToString(DriverErrors());
}

struct RampCase {
    const char* name;
    std::function<uint8_t(int, int)> heights; // of picture pixel (x, y), y from the top
    Vec3 light;                               // on the side the normal leans to
};

void PrintTo(const RampCase& c, std::ostream* os) { *os << c.name; }

class BumpRamp : public BumpPaint, public ::testing::WithParamInterface<RampCase> {};

// A ramp leans the normal away from its rise: a light on that side lights
// the plane more than over a flat field, the light on the other side less.
// Along u the normal map's green channel carries the lean, along v its red.
TEST_P(BumpRamp, TiltsTheNormalAwayFromItsRise) {
    const RampCase& c = GetParam();
    const auto flat = [](int, int) { return uint8_t(90); };
    for (const double side : {1.0, -1.0}) {
        double shades[2] = {};
        for (int field = 0; field < 2; ++field) {
            host::Ref<host::Material> m =
                BumpMaterial(HeightField(16, field == 0 ? flat : c.heights));
            m->SetSpecular({0, 0, 0});
            host::Ref<host::Mesh> mesh = Plane(*m, 1);
            LIGHT3D* record = scene->AddLight(
                PointRecord(PointAt({c.light.x * side, c.light.y * side, c.light.z})));
            StartFrame();
            ASSERT_EQ(PaintAll(*mesh), 1);
            // Inside the ramp, away from the wrap of its last row and column.
            constexpr int kX = 30, kY = 22;
            shades[field] = Brightness(q5test::ReadPixel(kX, kY));
            // The pass's own arithmetic with the normal map's texel there.
            const Vec3 p = WorldOf(kX, kY);
            const std::array<uint8_t, 3> texel = NormalTexel(*m, (p.x + 4) / 8, (p.y + 4) / 8);
            const Terms terms{FromPoint(kDiffuse), {0, 0, 0}, {0, 0, 0}, kShininess};
            const ProgramLight light = PointAt({c.light.x * side, c.light.y * side, c.light.z});
            EXPECT_TRUE(q5test::PixelMatches(
                kX, kY,
                ToRgba(BumpFragment(Interpolated(*mesh, p, light), texel.data(), terms, true))))
                << "texel " << int(texel[0]) << ", " << int(texel[1]) << ", " << int(texel[2]);
            scene->RemoveLight(record);
            NextFrame();
        }
        if (side > 0)
            EXPECT_GT(shades[1], shades[0] + 6) << "light on the lean's side";
        else
            EXPECT_LT(shades[1], shades[0] - 6) << "light on the rise's side";
    }
}

const RampCase kRamps[] = {
    {"rising along u, leaning to -x", [](int x, int) { return uint8_t(12 * x); }, {-6, 0, 2}},
    {"rising along v, leaning to -y",
     [](int, int y) { return uint8_t(12 * (15 - y)); },
     {0, -6, 2}},
};
INSTANTIATE_TEST_SUITE_P(Directions, BumpRamp, ::testing::ValuesIn(kRamps));

TEST_F(BumpPaint, TwoLightsAddTheirPasses) {
    host::Ref<host::Material> m = BumpMaterial(HeightField(16, [](int, int) { return 0; }));
    host::Ref<host::Mesh> mesh = Plane(*m, 1);
    const ProgramLight first = PointAt({-2.0, -1.0, 3.0}, {0.6, 0.3, 0.2});
    const ProgramLight second = PointAt({2.5, 1.5, 2.0}, {0.2, 0.5, 0.6});
    scene->AddLight(PointRecord(first));
    scene->AddLight(PointRecord(second));
    StartFrame();
    ASSERT_EQ(PaintAll(*mesh), 1);

    for (const auto& probe : kProbes) {
        const Vec3 p = WorldOf(probe[0], probe[1]);
        // The first pass is drawn plain and clamped; the second added with
        // (GL_SRC_ALPHA, GL_ONE) and alpha 1.
        const Vec3 one = Saturated(
            BumpFragment(Interpolated(*mesh, p, first), kFlatTexel, MaterialTerms(), true));
        const Vec3 two = Saturated(
            BumpFragment(Interpolated(*mesh, p, second), kFlatTexel, MaterialTerms(), false));
        EXPECT_TRUE(q5test::PixelMatches(probe[0], probe[1], ToRgba(one + two)))
            << "world " << p.x << ", " << p.y;
    }
    // Without corner colours no pass makes the variant that reads them.
    const MATERIAL_DATA* md = m->Record()->driverCache;
    ASSERT_NE(md, nullptr);
    for (int i = 0; i < md->numPasses; ++i)
        EXPECT_EQ(md->passes[i].cornerColourProgram, nullptr) << "pass " << i;
}

struct CornerColourCase {
    const char* name;
    std::vector<ProgramLight> lights;
    POINT3D corners; // every corner's colour
    int cells;       // of the plane; 12 x 12 cells make a range the mesh cache keeps
    bool meshCache;
};

void PrintTo(const CornerColourCase& c, std::ostream* os) { *os << c.name; }

class BumpCornerColours : public BumpPaint,
                          public ::testing::WithParamInterface<CornerColourCase> {};

// Corner colours modulate each light pass as they modulate the unbumped
// passes: the vertex program's colour is the light's times the corner's, so
// the pass computes what the same light of colour light x corner gives
// without them (constant term 0 here). Each light's pass bakes its own
// colour into the cached buffers.
TEST_P(BumpCornerColours, ModulateEveryLightPass) {
    const CornerColourCase& c = GetParam();
    host::Ref<host::Material> m = BumpMaterial(HeightField(16, [](int, int) { return 90; }));
    host::MeshBuilder b = host::shapes::Plane(8.0f, 8.0f, c.cells, c.cells);
    b.SetVertexColours(std::vector<POINT3D>(std::size_t(c.cells + 1) * (c.cells + 1), c.corners));
    b.SetDefaultMaterial(m.get());
    host::Ref<host::Mesh> mesh = b.Build();
    ASSERT_NE(mesh.get(), nullptr) << b.Error();
    for (const ProgramLight& light : c.lights)
        scene->AddLight(PointRecord(light));
    ASSERT_EQ(driver->SetParam(Q5_PARAM_MESH_CACHE, c.meshCache ? 1 : 0, Q5_VALUE_UNSIGNED), 1);

    // A cached range is drawn from its buffers when they are built and when
    // they are kept.
    for (int frame = 0; frame < (c.meshCache ? 2 : 1); ++frame) {
        StartFrame();
        ASSERT_EQ(PaintAll(*mesh), 1);
        for (const auto& probe : kProbes) {
            const Vec3 p = WorldOf(probe[0], probe[1]);
            Vec3 sum{0, 0, 0};
            for (std::size_t i = 0; i < c.lights.size(); ++i) {
                ProgramLight tinted = c.lights[i];
                tinted.colour = {tinted.colour.x * c.corners.x, tinted.colour.y * c.corners.y,
                                 tinted.colour.z * c.corners.z};
                sum = sum + Saturated(BumpFragment(Interpolated(*mesh, p, tinted), kFlatTexel,
                                                   MaterialTerms(), i == 0));
            }
            EXPECT_TRUE(q5test::PixelMatches(probe[0], probe[1], ToRgba(sum)))
                << "frame " << frame << ", world " << p.x << ", " << p.y;
        }
        NextFrame();
    }
    if (c.meshCache) {
        EXPECT_TRUE(glIsBufferARB(1)) << "the passes were not drawn from the mesh cache";
    }
    EXPECT_TRUE(DriverErrors().empty()) << ::testing::PrintToString(DriverErrors());
}

const CornerColourCase kCornerColourCases[] = {
    // a flat bump map under red corners: no green, no blue
    {"RedCornersUnderOneLight", {PointAt({1.5, 1.0, 3.0})}, {1, 0, 0}, 1, false},
    // the later light's pass too
    {"TwoLightsOverCornerColours",
     {PointAt({-2.0, -1.0, 3.0}, {0.6, 0.3, 0.2}), PointAt({2.5, 1.5, 2.0}, {0.2, 0.5, 0.6})},
     {0.9f, 0.6f, 1.0f},
     1,
     false},
    // drawn from the mesh cache: each light's colours in buffers of their own
    {"TwoLightsOverCornerColoursFromTheMeshCache",
     {PointAt({-2.0, -1.0, 3.0}, {0.6, 0.3, 0.2}), PointAt({2.5, 1.5, 2.0}, {0.2, 0.5, 0.6})},
     {0.9f, 0.6f, 1.0f},
     12,
     true},
};
INSTANTIATE_TEST_SUITE_P(Cases, BumpCornerColours, ::testing::ValuesIn(kCornerColourCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A diffuse map beside the bump map, on a channel of its own that mirrors u
// and with its u scaled by 2: the light pass must send that channel as its
// own coordinate set and read it through the map's texture matrix. The map
// is red on its left half and blue on its right, so each probe names the
// half it must show; the first channel, or the unscaled one, shows another.
TEST_F(BumpPaint, ADiffuseMapOnItsOwnChannelAndPlacementIsSampledWhereItsCoordinatesSay) {
    host::Ref<host::Material> m = BumpMaterial(HeightField(16, [](int, int) { return 90; }));
    m->SetSpecular({0, 0, 0});
    host::Ref<host::Picture> halves = host::Picture::Create(8, 8, 24);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
            halves->SetPixel(x, y,
                             x < 4 ? host::Colour8{220, 0, 0, 255} : host::Colour8{0, 0, 220, 255});
    m->SetMap(kMapDiffuse, Loaded(halves, kMapDiffuse).get());
    m->SetChannel(kMapDiffuse, 1).SetPlacement(kMapDiffuse, {2.0f, 1.0f, 0.0f, 0.0f, 0.0f});

    host::MeshBuilder b = host::shapes::Plane(8.0f, 8.0f, 4, 4);
    std::vector<host::Uv> mirrored;
    for (int j = 0; j <= 4; ++j)
        for (int i = 0; i <= 4; ++i)
            mirrored.push_back({1.0f - float(i) / 4, float(j) / 4});
    b.SetVertexUvs(1, mirrored).SetDefaultMaterial(m.get());
    host::Ref<host::Mesh> mesh = b.Build();
    ASSERT_NE(mesh.get(), nullptr) << b.Error();
    scene->AddLight(PointRecord(PointAt({0.0, 0.0, 5.0})));
    StartFrame();
    ASSERT_EQ(PaintAll(*mesh), 1);

    // u = x / 8 + 1/2 on the first channel; the map reads 2 (1 - u).
    const struct {
        float x;
        bool red;
    } probes[] = {{-3.0f, false}, {-1.0f, true}, {1.0f, false}, {3.0f, true}};
    for (const auto& probe : probes) {
        const auto [px, py] = PixelOf({probe.x, 0.0f, 0.0f});
        const Rgba seen = q5test::ReadPixel(px, py);
        const int lead = probe.red ? seen.r - seen.b : seen.b - seen.r;
        EXPECT_GT(lead, 40) << "world x " << probe.x << " should be "
                            << (probe.red ? "red" : "blue") << ": " << q5test::Describe(seen);
    }
    EXPECT_TRUE(DriverErrors().empty()) << ::testing::PrintToString(DriverErrors());
}

TEST_F(BumpPaint, ASpotLightIsDarkOutsideItsOuterConeAndFullInsideItsInnerCone) {
    host::Ref<host::Material> m = BumpMaterial(HeightField(16, [](int, int) { return 0; }));
    // The cone is weighed per vertex: a fine grid shows its edge.
    host::Ref<host::Mesh> mesh = Plane(*m, 32);
    ProgramLight spot = PointAt({0.0, 0.0, 4.0}, {1.0, 1.0, 1.0});
    spot.kind = ProgramLight::kSpot;
    spot.towardsLight = {0, 0, 1};
    spot.outerCone = 0.8f; // edge at radius 4 tan 0.4 = 1.69
    spot.innerCone = 0.4f; // full to radius 4 tan 0.2 = 0.81
    scene->AddLight(
        host::SpotLight({0, 0, 4}, {0, 0, -1}, spot.outerCone, spot.innerCone, {1, 1, 1}));
    StartFrame();
    ASSERT_EQ(PaintAll(*mesh), 1);

    ProgramLight full = spot;
    full.kind = ProgramLight::kPoint;
    const struct {
        double x, y;
        bool lit;
    } points[] = {{0.0, 0.0, true},
                  {0.3, -0.4, true},
                  {2.5, 0.0, false},
                  {-2.0, -2.0, false},
                  {0.0, 3.0, false}};
    for (const auto& at : points) {
        const auto [px, py] = PixelOf({float(at.x), float(at.y), 0.0f});
        const Vec3 p = WorldOf(px, py);
        const Rgba expected = at.lit ? ToRgba(BumpFragment(Interpolated(*mesh, p, full), kFlatTexel,
                                                           MaterialTerms(), true))
                                     : Rgba{0, 0, 0, 255};
        EXPECT_TRUE(q5test::PixelMatches(px, py, expected)) << "world " << p.x << ", " << p.y;
    }
}

// Six faces of distinct colours, named as the host names cube faces.
struct CubeFace {
    const wchar_t* name;
    host::Colour8 colour;
};
const CubeFace kCubeFaces[] = {
    {L"posx", {200, 0, 0, 255}},   {L"negx", {0, 200, 0, 255}},   {L"posy", {0, 0, 200, 255}},
    {L"negy", {200, 200, 0, 255}}, {L"posz", {200, 0, 200, 255}}, {L"negz", {0, 200, 200, 255}},
};

host::Ref<host::Picture> ColouredCube() {
    std::array<host::Colour8, 6> colours;
    for (std::size_t i = 0; i < colours.size(); ++i)
        colours[i] = kCubeFaces[i].colour;
    return host::Picture::CubeFaces(4, colours);
}

// The host's cube face for world direction d (its major axis).
const CubeFace& FaceAlong(Vec3 d) {
    const double ax = std::fabs(d.x), ay = std::fabs(d.y), az = std::fabs(d.z);
    if (ax >= ay && ax >= az)
        return kCubeFaces[d.x > 0 ? 0 : 1];
    if (ay >= az)
        return kCubeFaces[d.y > 0 ? 2 : 3];
    return kCubeFaces[d.z > 0 ? 4 : 5];
}

struct MirrorCase {
    const char* name;
    POINT3D eye;
    POINT3D up;
    double tilt = 0.0; // the mirror's object matrix: a rotation about x
};

void PrintTo(const MirrorCase& c, std::ostream* os) { *os << c.name; }

class BumpMirror : public BumpPaint, public ::testing::WithParamInterface<MirrorCase> {};

// A black material whose only light is the reflection: the light pass adds
// nothing, the reflection pass adds the cube map x the reflection amount.
// The same mirror without a bump map is drawn by the fixed reflection pass,
// which must show the same face of the cube.
TEST_P(BumpMirror, ShowsTheFaceTheReflectedViewSelectsAtTheReflectionAmount) {
    const MirrorCase& c = GetParam();
    frame::CameraSpec camera;
    camera.orthographic = true;
    camera.eye = c.eye;
    camera.up = c.up;
    ASSERT_NO_FATAL_FAILURE(UseCamera(camera));
    const float amount = 0.5f;
    host::Ref<host::Picture> cube = Loaded(ColouredCube(), kMapReflection);
    host::Ref<host::Material> bumped = BumpMaterial(HeightField(8, [](int, int) { return 40; }));
    host::Ref<host::Material> fixed = NewMaterial({0, 0, 0});
    for (host::Material* m : {bumped.get(), fixed.get()}) {
        m->SetDiffuse({0, 0, 0}).SetSpecular({0, 0, 0}).SetAmbient({0, 0, 0});
        m->SetMap(kMapReflection, cube.get(), amount);
    }
    scene->AddLight(PointRecord(PointAt({0.0, 0.0, 5.0})));

    // Straight at the mirror's centre the perturbed normal is the flat
    // texel's, nearly the plane's: R = 2 (N.E) N - E, looked up in GL's cube
    // as (R.x, -R.z, R.y), where the host's face for world direction R lies.
    MATRIX3D object;
    object.SetRotateX(c.tilt);
    const Vec3 e = bumptest::Normalized(FromPoint(c.eye));
    const Vec3 n = bumptest::Normalized(
        FromPoint(object.VectorTransform(POINT3D{-1.0f / 255, 1.0f / 255, 1.0f})));
    const Vec3 r = n * (2.0 * bumptest::Dot(n, e)) - e;
    const CubeFace& face = FaceAlong(r);
    const Rgba expected{q5test::ToByte(face.colour.r * amount / 255.0),
                        q5test::ToByte(face.colour.g * amount / 255.0),
                        q5test::ToByte(face.colour.b * amount / 255.0), 255};

    Rgba seen[2];
    int index = 0;
    for (host::Material* m : {bumped.get(), fixed.get()}) {
        host::Ref<host::Mesh> mesh = Plane(*m, 1);
        StartFrame();
        driver->SetMatrix(nullptr);
        driver->SetMatrix(&object);
        ASSERT_EQ(PaintAll(*mesh), 1);
        const auto [x, y] = PixelOf({0, 0, 0});
        seen[index++] = q5test::ReadPixel(x, y);
        if (m == bumped.get()) {
            EXPECT_TRUE(q5test::PixelMatches(x, y, expected)) << "bump reflection of " << c.name;
            ASSERT_NE(m->Record()->driverCache, nullptr);
            EXPECT_EQ(m->Record()->driverCache->numPasses, 2) << "one light pass, one reflection";
        }
        NextFrame();
    }
    EXPECT_TRUE(std::abs(seen[0].r - seen[1].r) <= q5test::ChannelTolerance() &&
                std::abs(seen[0].g - seen[1].g) <= q5test::ChannelTolerance() &&
                std::abs(seen[0].b - seen[1].b) <= q5test::ChannelTolerance())
        << "bump reflection " << q5test::Describe(seen[0]) << ", fixed reflection "
        << q5test::Describe(seen[1]);
    EXPECT_TRUE(DriverErrors().empty()) << ::testing::PrintToString(DriverErrors());
}

const MirrorCase kMirrors[] = {
    {"camera straight above", {0, 0, 10}, {0, 1, 10}},
    {"camera low on the +x side", {10, 0, 3}, {0, 0, 1}},
    {"camera low on the -y side", {0, -10, 2}, {0, 0, 1}},
    // The object matrix reaches the program as the world basis.
    {"mirror turned about x, towards +y", {0, 0, 10}, {0, 1, 10}, -0.5},
    {"mirror turned about x, towards -y", {0, 0, 10}, {0, 1, 10}, 0.5},
};
INSTANTIATE_TEST_SUITE_P(Cameras, BumpMirror, ::testing::ValuesIn(kMirrors));

// A bumped mirror seen straight from above, its normal map leaning one way:
// the reflection pass turns the normal through the light passes' tangent
// frame (texel red along attribute 6, B; green along attribute 7, -A; blue
// along the normal), so the face the reflected view meets is the one on the
// side the map leans to, along the coordinates' own directions.
struct LeanMirrorCase {
    const char* name;
    std::function<host::Ref<host::Picture>()> picture;
    uint32_t flags; // of the bump map; kReadyNormalMap for ready maps
    float amount;
    bool mirroredU; // u runs along -x
    const wchar_t* face;
};

void PrintTo(const LeanMirrorCase& c, std::ostream* os) { *os << c.name; }

class BumpMirrorLean : public BumpPaint, public ::testing::WithParamInterface<LeanMirrorCase> {
public:
    // A ready normal map of one texel value: red x, green y, blue z.
    static host::Ref<host::Picture> Ready(uint8_t x, uint8_t y, uint8_t z) {
        return host::Picture::Filled(16, 16, 24, host::Colour8{x, y, z, 255});
    }
    static host::Ref<host::Picture> Ramp(const std::function<uint8_t(int, int)>& h) {
        host::Ref<host::Picture> picture = host::Picture::Create(16, 16, 24);
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 16; ++x) {
                const uint8_t v = h(x, y);
                picture->SetPixel(x, y, host::Colour8{v, v, v, 255});
            }
        return picture;
    }
};

TEST_P(BumpMirrorLean, ReflectsTheFaceOnTheSideTheNormalMapLeansTo) {
    const LeanMirrorCase& c = GetParam();
    frame::CameraSpec camera;
    camera.orthographic = true;
    camera.eye = {0, 0, 10};
    camera.up = {0, 1, 10};
    ASSERT_NO_FATAL_FAILURE(UseCamera(camera));
    const float amount = 0.5f;
    host::Ref<host::Material> m = NewMaterial({0, 0, 0});
    m->SetDiffuse({0, 0, 0}).SetSpecular({0, 0, 0}).SetAmbient({0, 0, 0});
    m->SetMap(kMapBump, Loaded(c.picture(), kMapBump).get(), c.amount, c.flags);
    m->SetMap(kMapReflection, Loaded(ColouredCube(), kMapReflection).get(), amount);
    scene->AddLight(PointRecord(PointAt({0.0, 0.0, 5.0})));
    host::MeshBuilder b = host::shapes::Plane(8.0f, 8.0f, 1, 1);
    if (c.mirroredU)
        b.SetVertexUvs(0, {{1, 0}, {0, 0}, {1, 1}, {0, 1}});
    b.SetDefaultMaterial(m.get());
    host::Ref<host::Mesh> mesh = b.Build();
    ASSERT_NE(mesh.get(), nullptr) << b.Error();
    StartFrame();
    ASSERT_EQ(PaintAll(*mesh), 1);
    ASSERT_NE(m->Record()->driverCache, nullptr);
    ASSERT_EQ(m->Record()->driverCache->numPasses, 2) << "one light pass, one reflection";
    ASSERT_NE(mesh->Record()->tangents, nullptr);

    // The texel at the centre in the light passes' frame, R = 2 (N.E) / (N.N)
    // N - E with E towards the camera, and the host's face along R.
    const auto [x, y] = PixelOf({0, 0, 0});
    const Vec3 p = WorldOf(x, y);
    const std::array<uint8_t, 3> texel = NormalTexel(*m, 0.5, 0.5);
    auto c2 = [](uint8_t v) { return 2.0 * v / 255.0 - 1.0; };
    const TangentRecord& t = mesh->Record()->tangents[0];
    const Vec3 n = FromPoint(t.b) * c2(texel[0]) - FromPoint(t.a) * c2(texel[1]) +
                   Vec3{0, 0, 1} * c2(texel[2]);
    const Vec3 e = bumptest::Normalized(bumptest::FromPoint(camera.eye) - p);
    const Vec3 r = n * (2.0 * bumptest::Dot(n, e) / bumptest::Dot(n, n)) - e;
    const CubeFace& face = FaceAlong(r);
    EXPECT_EQ(std::wstring(face.name), std::wstring(c.face))
        << "the lean the map's rule gives, against R = " << r.x << ", " << r.y << ", " << r.z;
    const Rgba expected{q5test::ToByte(face.colour.r * amount / 255.0),
                        q5test::ToByte(face.colour.g * amount / 255.0),
                        q5test::ToByte(face.colour.b * amount / 255.0), 255};
    EXPECT_TRUE(q5test::PixelMatches(x, y, expected))
        << "expected the " << std::string(face.name, face.name + std::wcslen(face.name)) << " face";
    EXPECT_TRUE(DriverErrors().empty()) << ::testing::PrintToString(DriverErrors());
}

constexpr uint32_t kReadyMap = MAP3D::kReadyNormalMap;

// 200 is +0.569 and 232 +0.820: 35 degrees of lean, so R leans 70 degrees
// from the normal towards the lean's side. The ramps rise 12 a texel, at
// amount 2 a lean of 39 degrees away from the rise.
const LeanMirrorCase kLeanMirrors[] = {
    {"ReadyTowardsPlusU", [] { return BumpMirrorLean::Ready(200, 128, 232); }, kReadyMap, 1.0f,
     false, L"posx"},
    {"ReadyTowardsMinusU", [] { return BumpMirrorLean::Ready(55, 128, 232); }, kReadyMap, 1.0f,
     false, L"negx"},
    {"ReadyTowardsPlusV", [] { return BumpMirrorLean::Ready(128, 200, 232); }, kReadyMap, 1.0f,
     false, L"posy"},
    {"ReadyTowardsMinusV", [] { return BumpMirrorLean::Ready(128, 55, 232); }, kReadyMap, 1.0f,
     false, L"negy"},
    {"ReadyTowardsPlusUMirrored", [] { return BumpMirrorLean::Ready(200, 128, 232); }, kReadyMap,
     1.0f, true, L"negx"},
    {"HeightRisingAlongU",
     [] { return BumpMirrorLean::Ramp([](int x, int) { return uint8_t(12 * x); }); }, 0, 2.0f,
     false, L"negx"},
    {"HeightRisingAlongV",
     [] { return BumpMirrorLean::Ramp([](int, int y) { return uint8_t(12 * (15 - y)); }); }, 0,
     2.0f, false, L"negy"},
};
INSTANTIATE_TEST_SUITE_P(Leans, BumpMirrorLean, ::testing::ValuesIn(kLeanMirrors),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(BumpPaint, AMirrorWithoutLightsFallsBackToTheFixedPasses) {
    host::Ref<host::Picture> cube = Loaded(ColouredCube(), kMapReflection);
    host::Ref<host::Material> m = BumpMaterial(HeightField(8, [](int, int) { return 40; }));
    m->SetMap(kMapReflection, cube.get(), 0.5f);
    host::Ref<host::Mesh> mesh = Plane(*m, 1);
    StartFrame();
    ASSERT_EQ(PaintAll(*mesh), 1);
    ASSERT_NE(m->Record()->driverCache, nullptr);
    EXPECT_EQ(m->Record()->driverCache->numPasses, 0);
    // Unlit the fixed pass is black; the fixed reflection adds half of the
    // face straight above looks at, as it does for any mirror.
    host::Ref<host::Material> plain = NewMaterial({0, 0, 0});
    plain->SetDiffuse({0, 0, 0}).SetSpecular({0, 0, 0}).SetAmbient({0, 0, 0});
    plain->SetMap(kMapReflection, cube.get(), 0.5f);
    const Rgba seenBumped = [&] {
        const auto [x, y] = PixelOf({0, 0, 0});
        return q5test::ReadPixel(x, y);
    }();
    NextFrame();
    host::Ref<host::Mesh> other = Plane(*plain, 1);
    StartFrame();
    ASSERT_EQ(PaintAll(*other), 1);
    const auto [x, y] = PixelOf({0, 0, 0});
    EXPECT_TRUE(q5test::PixelMatches(x, y, seenBumped));
    EXPECT_GT(seenBumped.r + seenBumped.g + seenBumped.b, 100) << "the reflection is drawn";
}

class ReflectionWrap : public BumpPaint, public ::testing::WithParamInterface<bool> {};

// The reflection map is bound as a cube map; the 2D wrap modes its map
// flags ask for belong to no texture there. Each pass unbinds its 2D maps,
// so the 2D texture on the cube map's unit is the default one (name 0),
// whose modes the host set.
TEST_P(ReflectionWrap, LeavesThe2DTextureOnTheCubeMapsUnitAlone) {
    const bool bumped = GetParam();
    host::Ref<host::Picture> cube = Loaded(ColouredCube(), kMapReflection);
    host::Ref<host::Material> m =
        bumped ? BumpMaterial(HeightField(8, [](int, int) { return 40; })) : NewMaterial(kDiffuse);
    m->SetMap(kMapReflection, cube.get(), 0.5f); // no clamp flags: GL_REPEAT
    host::Ref<host::Mesh> mesh = Plane(*m, 1);
    scene->AddLight(PointRecord(PointAt({0.0, 0.0, 5.0})));
    StartFrame();
    for (GLenum unit = GL_TEXTURE0; unit < GL_TEXTURE4; ++unit) {
        glActiveTexture(unit);
        glBindTexture(GL_TEXTURE_2D, 0);
    }
    glActiveTexture(GL_TEXTURE0);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    ASSERT_EQ(PaintAll(*mesh), 1);
    ASSERT_NE(m->Record()->driverCache, nullptr);
    EXPECT_EQ(m->Record()->driverCache->numPasses, bumped ? 2 : 0) << "the reflection pass kind";

    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, 0);
    GLint wrap[2] = {0, 0};
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, &wrap[0]);
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, &wrap[1]);
    EXPECT_EQ(wrap[0], GL_CLAMP_TO_EDGE);
    EXPECT_EQ(wrap[1], GL_CLAMP_TO_EDGE);
    EXPECT_TRUE(DriverErrors().empty()) << ::testing::PrintToString(DriverErrors());
}

// The bump-reflection pass (on unit 1), and the fixed reflection pass (on
// unit 0) of the same mirror without its bump map.
INSTANTIATE_TEST_SUITE_P(BumpedAndFixed, ReflectionWrap, ::testing::Values(true, false),
                         [](const auto& info) { return info.param ? "Bumped" : "Fixed"; });

// Mesa's GL with ARB fragment programs but without ARB vertex programs (the
// override is read when the process makes its first context).
class BumpWithoutVertexPrograms : public painting::PaintTest {
protected:
    void SetUp() override {
        setenv("MESA_EXTENSION_OVERRIDE", "-GL_ARB_vertex_program", 1);
        ASSERT_NO_FATAL_FAILURE(painting::PaintTest::SetUp());
        const std::string extensions = reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS));
        if (extensions.find("GL_ARB_vertex_program ") != std::string::npos)
            GTEST_SKIP() << "an earlier context of this process fixed the extensions; "
                            "run the case in a process of its own, as ctest does";
        ASSERT_NE(extensions.find("GL_ARB_fragment_program "), std::string::npos);
    }
    void TearDown() override {
        painting::PaintTest::TearDown();
        unsetenv("MESA_EXTENSION_OVERRIDE");
    }
};

// The light passes cannot run there: the material is drawn as it is without
// its bump map, and no pass reports GL errors.
TEST_F(BumpWithoutVertexPrograms, DrawsTheFixedPasses) {
    host::Ref<host::Picture> field = host::Picture::Create(8, 8, 24);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
            field->SetPixel(x, y, host::Colour8{uint8_t(20 * x), uint8_t(20 * x), 0, 255});
    host::Ref<host::Material> bumped = NewMaterial(kDiffuse);
    bumped->SetMap(kMapBump, Loaded(field, kMapBump).get());
    host::Ref<host::Material> plain = NewMaterial(kDiffuse);
    AddFrontLight();

    Rgba seenBumped{};
    for (host::Material* m : {bumped.get(), plain.get()}) {
        host::MeshBuilder b = host::shapes::Plane(8.0f, 8.0f);
        b.SetDefaultMaterial(m);
        host::Ref<host::Mesh> mesh = b.Build();
        StartFrame();
        ASSERT_EQ(PaintAll(*mesh), 1);
        const auto [x, y] = PixelOf({1.0f, 1.0f, 0.0f});
        if (m == bumped.get()) {
            seenBumped = q5test::ReadPixel(x, y);
        } else {
            EXPECT_TRUE(q5test::PixelMatches(x, y, seenBumped)) << "the bump-mapped material";
            EXPECT_GT(q5test::ReadPixel(x, y).r, 100) << "the plain material is lit";
        }
        NextFrame();
    }
    ASSERT_NE(bumped->Record()->driverCache, nullptr);
    EXPECT_EQ(bumped->Record()->driverCache->numPasses, 0);
    EXPECT_TRUE(DriverErrors().empty()) << ::testing::PrintToString(DriverErrors());
}

// What any paint may leave as the last pass set it: the matrix mode at
// GL_TEXTURE with the texture matrices loaded, the blend factors, the alpha
// function (its test is off) and, after an added pass, depth function
// GL_LEQUAL. Programs, their enables, bound textures and enables are not.
std::set<std::string> LeftByAPaint() {
    std::set<std::string> left = {"GL_MATRIX_MODE", "GL_BLEND_SRC", "GL_BLEND_DST",
                                  "GL_ALPHA_TEST_FUNC", "GL_DEPTH_FUNC"};
    for (int u = 0; u < 8; ++u)
        left.insert("unit " + std::to_string(u) + " GL_TEXTURE_MATRIX");
    return left;
}

class BumpState : public BumpPaint, public ::testing::WithParamInterface<bool> {};

TEST_P(BumpState, PassesLeaveNoProgramTextureOrBlendStateBehind) {
    const bool reflection = GetParam();
    host::Ref<host::Material> m =
        BumpMaterial(HeightField(16, [](int x, int) { return uint8_t(8 * x); }));
    if (reflection)
        m->SetMap(kMapReflection, Loaded(ColouredCube(), kMapReflection).get(), 0.5f);
    host::Ref<host::Mesh> mesh = Plane(*m, 2);
    scene->AddLight(PointRecord(PointAt({1.0, 1.0, 3.0})));
    scene->AddLight(PointRecord(PointAt({-1.0, 2.0, 3.0})));
    StartFrame();
    // A load leaves its texture bound, a cube map with coordinate
    // generation on; the paint is compared with the frame's own state.
    glBindTexture(GL_TEXTURE_2D, 0);
    glBindTexture(GL_TEXTURE_CUBE_MAP, 0);
    glDisable(GL_TEXTURE_CUBE_MAP);
    for (GLenum gen : {GL_TEXTURE_GEN_S, GL_TEXTURE_GEN_T, GL_TEXTURE_GEN_R})
        glDisable(gen);
    const q5test::GlStateSnapshot before = q5test::GlStateSnapshot::Take();
    ASSERT_EQ(PaintAll(*mesh), 1);
    ASSERT_NE(m->Record()->driverCache, nullptr);
    EXPECT_EQ(m->Record()->driverCache->numPasses, reflection ? 3 : 2);
    EXPECT_TRUE(q5test::SameGlState(before, q5test::GlStateSnapshot::Take(), LeftByAPaint()));
    EXPECT_TRUE(DriverErrors().empty()) << ::testing::PrintToString(DriverErrors());
}

// (Values, not Bool: the driver header brings in Xlib's Bool macro.)
INSTANTIATE_TEST_SUITE_P(LightPassesAndReflection, BumpState, ::testing::Values(false, true));

} // namespace
