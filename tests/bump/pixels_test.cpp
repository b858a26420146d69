// Bump-mapped materials painted through the plug-in, compared with what the
// bump programs compute for the same light, normal map and phong table
// (bump_oracle), and the state the passes leave.
#include "tests/painting/paint_fixture.h"

#include <cmath>
#include <functional>

#include "tests/bump/bump_oracle.h"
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

constexpr uint8_t kFlatTexel[3] = {128, 128, 255};
const POINT3D kDiffuse{0.8f, 0.6f, 0.4f};
const POINT3D kSpecular{0.3f, 0.3f, 0.3f};
constexpr float kShininess = 10.0f;
// The orthographic camera of the painting tests.
const Vec3 kEye{0, 0, 10};

class BumpPaint : public painting::PaintTest {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(painting::PaintTest::SetUp());
        // Mesa's GL without the fragment programs would draw the fixed passes.
        ASSERT_NE(std::string(reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS)))
                      .find("GL_ARB_fragment_program"),
                  std::string::npos);
    }

    // A grey picture whose pixel (x, y), y from the top, has height h(x, y).
    host::Ref<host::Picture> HeightField(int size, const std::function<uint8_t(int, int)>& h) {
        host::Ref<host::Picture> picture = host::Picture::Create(size, size, 24);
        for (int y = 0; y < size; ++y)
            for (int x = 0; x < size; ++x) {
                const uint8_t v = h(x, y);
                picture->SetPixel(x, y, host::Colour8{v, v, v, 255});
            }
        return picture;
    }

    // A bump-mapped material without other maps, its bump picture loaded.
    host::Ref<host::Material> BumpMaterial(host::Ref<host::Picture> field, float amount = 1.0f) {
        host::Ref<host::Material> m = NewMaterial(kDiffuse);
        m->SetSpecular(kSpecular).SetShininess(kShininess);
        m->SetMap(kMapBump, Loaded(field, kMapBump).get(), amount);
        return m;
    }

    // A plane of side 8 facing +z, `cells` x `cells` quads, the material's.
    host::Ref<host::Mesh> Plane(host::Material& m, int cells) {
        host::MeshBuilder b = host::shapes::Plane(8.0f, 8.0f, cells, cells);
        b.SetDefaultMaterial(&m);
        host::Ref<host::Mesh> mesh = b.Build();
        EXPECT_NE(mesh.get(), nullptr) << b.Error();
        return mesh;
    }

    // The world point on z = 0 at the centre of window pixel (x, y), under
    // the frame's orthographic matrices.
    Vec3 WorldOf(int x, int y) {
        const frame::Matrix m = frame::Multiply(q5test::GetMatrix(GL_PROJECTION_MATRIX),
                                                q5test::GetMatrix(GL_MODELVIEW_MATRIX));
        GLint view[4];
        glGetIntegerv(GL_VIEWPORT, view);
        const double nx = (x + 0.5 - view[0]) / view[2] * 2.0 - 1.0;
        const double ny = (y + 0.5 - view[1]) / view[3] * 2.0 - 1.0;
        // nx = m0 X + m4 Y + m12, ny = m1 X + m5 Y + m13 (w = 1, z = 0).
        const double det = m[0] * m[5] - m[4] * m[1];
        const double bx = nx - m[12], by = ny - m[13];
        return {(bx * m[5] - m[4] * by) / det, (m[0] * by - bx * m[1]) / det, 0.0};
    }

    // What one bump pass computes at world point p of the painted mesh: the
    // vertex outputs of the face that holds p, interpolated.
    VertexOut Interpolated(host::Mesh& mesh, Vec3 p, const ProgramLight& light) {
        const TOBJ3D* record = mesh.Record();
        for (uint32_t f = 0; f < mesh.FaceCount(); ++f) {
            Vec3 v[3];
            for (int c = 0; c < 3; ++c)
                v[c] = FromPoint(record->vertices[mesh.FaceVertex(f, c)]);
            const double d =
                (v[1].y - v[2].y) * (v[0].x - v[2].x) + (v[2].x - v[1].x) * (v[0].y - v[2].y);
            const double w0 =
                ((v[1].y - v[2].y) * (p.x - v[2].x) + (v[2].x - v[1].x) * (p.y - v[2].y)) / d;
            const double w1 =
                ((v[2].y - v[0].y) * (p.x - v[2].x) + (v[0].x - v[2].x) * (p.y - v[2].y)) / d;
            const double w2 = 1.0 - w0 - w1;
            if (w0 < 0 || w1 < 0 || w2 < 0)
                continue;
            EXPECT_NE(record->tangents, nullptr) << "the bump pass made no tangents";
            const TangentRecord t =
                record->tangents != nullptr ? record->tangents[f] : TangentRecord{};
            VertexOut out[3];
            for (int c = 0; c < 3; ++c) {
                const Corner corner{v[c], {0, 0, 1}, FromPoint(t.a), FromPoint(t.b)};
                out[c] = BumpVertex(corner, kEye, light);
            }
            return bumptest::Blend(out[0], out[1], out[2], w0, w1, w2);
        }
        ADD_FAILURE() << "no face under " << p.x << ", " << p.y;
        return {};
    }

    static Terms MaterialTerms(POINT3D constant = {0, 0, 0}) {
        return {FromPoint(kDiffuse), FromPoint(kSpecular), FromPoint(constant), kShininess};
    }

    static Rgba ToRgba(Vec3 c) {
        return painting::ToRgba(POINT3D{float(c.x), float(c.y), float(c.z)});
    }
    static Vec3 Saturated(Vec3 c) {
        auto one = [](double v) { return v < 0 ? 0.0 : v > 1 ? 1.0 : v; };
        return {one(c.x), one(c.y), one(c.z)};
    }
    static double Brightness(const Rgba& c) { return c.r + c.g + c.b; }
};

ProgramLight PointAt(Vec3 position, Vec3 colour = {1, 1, 1}) {
    ProgramLight light;
    light.position = position;
    light.colour = colour;
    return light;
}

LIGHT3D PointRecord(const ProgramLight& l) {
    return host::PointLight({float(l.position.x), float(l.position.y), float(l.position.z)},
                            {float(l.colour.x), float(l.colour.y), float(l.colour.z)});
}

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

TEST_F(BumpPaint, AHeightRampTiltsTheNormalAwayFromItsRise) {
    // Height rises along x (u): the normal leans towards -x, so a light on
    // the -x side lights the plane more than the flat field does, and a
    // light on the +x side less.
    const auto ramp = [](int x, int) { return uint8_t(12 * x); };
    const auto flat = [](int, int) { return uint8_t(90); };
    struct Side {
        double x;
        bool brighter;
    };
    for (const Side side : {Side{-6.0, true}, Side{6.0, false}}) {
        double shades[2] = {};
        for (int field = 0; field < 2; ++field) {
            host::Ref<host::Material> m = BumpMaterial(HeightField(16, field == 0 ? flat : ramp));
            m->SetSpecular({0, 0, 0});
            host::Ref<host::Mesh> mesh = Plane(*m, 1);
            LIGHT3D* record = scene->AddLight(PointRecord(PointAt({side.x, 0.0, 2.0})));
            StartFrame();
            ASSERT_EQ(PaintAll(*mesh), 1);
            // Inside the ramp, away from the wrap of its last column.
            shades[field] = Brightness(q5test::ReadPixel(30, 24));
            scene->RemoveLight(record);
            NextFrame();
        }
        if (side.brighter)
            EXPECT_GT(shades[1], shades[0] + 6) << "light at x = " << side.x;
        else
            EXPECT_LT(shades[1], shades[0] - 6) << "light at x = " << side.x;
    }
}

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

TEST_F(BumpPaint, PassesLeaveNoProgramTextureOrBlendStateBehind) {
    host::Ref<host::Material> m =
        BumpMaterial(HeightField(16, [](int x, int) { return uint8_t(8 * x); }));
    host::Ref<host::Mesh> mesh = Plane(*m, 2);
    scene->AddLight(PointRecord(PointAt({1.0, 1.0, 3.0})));
    scene->AddLight(PointRecord(PointAt({-1.0, 2.0, 3.0})));
    StartFrame();
    const q5test::GlStateSnapshot before = q5test::GlStateSnapshot::Take();
    ASSERT_EQ(PaintAll(*mesh), 1);
    EXPECT_TRUE(q5test::SameGlState(before, q5test::GlStateSnapshot::Take()));
    EXPECT_TRUE(DriverErrors().empty()) << ::testing::PrintToString(DriverErrors());
}

} // namespace
