// Bump maps flagged as ready tangent-space normal maps, painted through the
// plug-in: the lean of their texels lights the plane from the side the
// rule says, along the coordinates' own directions; a ready map made from
// the normal map the driver derives from a height field paints what that
// height field paints; the amount and the green convention are read again
// when they change; an amount that is not finite draws either kind flat.
#include "tests/bump/bump_paint.h"

#include <cmath>
#include <cstdlib>
#include <limits>
#include <string>
#include <ostream>
#include <vector>

namespace {

using bumptest::BumpFragment;
using bumptest::FromPoint;
using bumptest::ProgramLight;
using bumptest::Terms;
using bumptest::Vec3;
using namespace bumptest::paint;

constexpr uint32_t kReady = MAP3D::kReadyNormalMap;
constexpr uint32_t kGreenDown = MAP3D::kNormalGreenDown;

// An authored texel: red x, green y, blue z, each 0..255 for -1..1.
struct Authored {
    uint8_t x, y, z;
};

// The same texel as the oracle reads it: its tangent basis is (B, -A, N),
// the programs' (attribute 6, attribute 7, normal), so a normal (x, y, z)
// along (A, B, N) is (y, -x, z) there; -c is 255 - b under 2 b / 255 - 1.
std::array<uint8_t, 3> InOracleBasis(Authored n) { return {n.y, uint8_t(255 - n.x), n.z}; }

class ReadyMaps : public BumpPaint {
protected:
    host::Ref<host::Material> ReadyMaterial(host::Ref<host::Picture> map, float amount,
                                            uint32_t flags) {
        host::Ref<host::Material> m = NewMaterial(kDiffuse);
        m->SetSpecular({0, 0, 0}).SetShininess(kShininess);
        m->SetMap(kMapBump, Loaded(map, kMapBump).get(), amount, kReady | flags);
        return m;
    }

    static host::Ref<host::Picture> Uniform(Authored n) {
        return host::Picture::Filled(16, 16, 24, host::Colour8{n.x, n.y, n.z, 255});
    }

    // One cell of side 8 facing +z; u runs along -x when mirrored.
    host::Ref<host::Mesh> Quad(host::Material& m, bool mirroredU) {
        host::MeshBuilder b = host::shapes::Plane(8.0f, 8.0f, 1, 1);
        if (mirroredU)
            b.SetVertexUvs(0, {{1, 0}, {0, 0}, {1, 1}, {0, 1}});
        b.SetDefaultMaterial(&m);
        host::Ref<host::Mesh> mesh = b.Build();
        EXPECT_NE(mesh.get(), nullptr) << b.Error();
        return mesh;
    }

    static Terms Unlit() { return {FromPoint(kDiffuse), {0, 0, 0}, {0, 0, 0}, kShininess}; }
};

struct LeanCase {
    const char* name;
    Authored texel;
    uint32_t flags;
    bool mirroredU;
    Vec3 lean;       // world direction of the texel's lean, from the texel and the mapping
    Authored normal; // the texel as a normal along (u, v, out)
};

void PrintTo(const LeanCase& c, std::ostream* os) { *os << c.name; }

class ReadyLean : public ReadyMaps, public ::testing::WithParamInterface<LeanCase> {};

// 200 is +0.569, 128 +0.004 and 232 +0.820: nearly unit, leaning 35 degrees.
const LeanCase kLeans[] = {
    {"+x along u", {200, 128, 232}, 0, false, {1, 0, 0}, {200, 128, 232}},
    {"+y along v", {128, 200, 232}, 0, false, {0, 1, 0}, {128, 200, 232}},
    {"+x along mirrored u", {200, 128, 232}, 0, true, {-1, 0, 0}, {200, 128, 232}},
    {"+y along v, u mirrored", {128, 200, 232}, 0, true, {0, 1, 0}, {128, 200, 232}},
    {"green down: +y along -v", {128, 200, 232}, kGreenDown, false, {0, -1, 0}, {128, 55, 232}},
};

// Lit from the side it leans to the plane is brighter than from the other
// side, and each pixel is what the programs compute with the normal along
// the coordinates' directions (u along +x, or -x when mirrored; v along +y).
TEST_P(ReadyLean, LightsThePlaneFromTheSideItLeansTo) {
    const LeanCase& c = GetParam();
    const TangentRecord truth{{c.mirroredU ? -1.0f : 1.0f, 0, 0}, {0, 1, 0}};
    double shades[2] = {};
    for (int side = 0; side < 2; ++side) {
        host::Ref<host::Material> m = ReadyMaterial(Uniform(c.texel), 1.0f, c.flags);
        host::Ref<host::Mesh> mesh = Quad(*m, c.mirroredU);
        const double sign = side == 0 ? 1.0 : -1.0;
        const ProgramLight light = PointAt({6 * sign * c.lean.x, 6 * sign * c.lean.y, 2.0});
        LIGHT3D* record = scene->AddLight(PointRecord(light));
        StartFrame();
        ASSERT_EQ(PaintAll(*mesh), 1);
        const std::array<uint8_t, 3> texel = InOracleBasis(c.normal);
        for (const auto& probe : {std::array<int, 2>{30, 22}, {20, 14}, {42, 34}}) {
            const Vec3 p = WorldOf(probe[0], probe[1]);
            const Rgba expected = ToRgba(
                BumpFragment(Interpolated(*mesh, p, light, &truth), texel.data(), Unlit(), true));
            EXPECT_TRUE(q5test::PixelMatches(probe[0], probe[1], expected))
                << (side == 0 ? "lit from the lean's side" : "lit from the other side");
        }
        shades[side] = Brightness(q5test::ReadPixel(30, 22));
        EXPECT_TRUE(DriverErrors().empty()) << ::testing::PrintToString(DriverErrors());
        scene->RemoveLight(record);
        NextFrame();
    }
    EXPECT_GT(shades[0], shades[1] + 60) << "lit from the lean's side, then from the other";
}

INSTANTIATE_TEST_SUITE_P(Directions, ReadyLean, ::testing::ValuesIn(kLeans));

// The normal map the driver derives from a height field, given back as a
// ready map (red x = -green, green y = red, blue z), is held as it was
// derived, within one step, and paints the same pixels.
TEST_F(ReadyMaps, AReadyMapOfADerivedNormalMapPaintsWhatItsHeightFieldPaints) {
    host::Ref<host::Material> derived = BumpMaterial(HeightField(16, [](int x, int y) {
        return uint8_t(std::lround(120 + 60 * std::sin(x * 0.7) * std::cos(y * 0.45)));
    }));
    derived->SetSpecular({0, 0, 0});
    const ProgramLight light = PointAt({2.0, -1.5, 3.0});
    scene->AddLight(PointRecord(light));

    host::Ref<host::Mesh> first = Plane(*derived, 1);
    StartFrame();
    ASSERT_EQ(PaintAll(*first), 1);
    int w = 0, h = 0;
    const std::vector<uint8_t> held = NormalTexture(*derived, &w, &h);
    ASSERT_EQ(w, 16);
    ASSERT_EQ(h, 16);
    std::vector<Rgba> seen;
    for (int y = 10; y < 38; y += 3)
        for (int x = 18; x < 46; x += 3)
            seen.push_back(q5test::ReadPixel(x, y));
    NextFrame();

    // Texture row t is picture row 15 - t from the top; pictures of three
    // and of four bytes a pixel.
    for (const int bits : {24, 32}) {
        host::Ref<host::Picture> ready = host::Picture::Create(16, 16, bits);
        for (int t = 0; t < 16; ++t)
            for (int s = 0; s < 16; ++s) {
                const uint8_t* texel = &held[(std::size_t(t) * 16 + std::size_t(s)) * 4];
                ready->SetPixel(s, 15 - t,
                                host::Colour8{uint8_t(256 - texel[1]), texel[0], texel[2], 255});
            }
        host::Ref<host::Material> m = ReadyMaterial(ready, 1.0f, 0);
        host::Ref<host::Mesh> second = Plane(*m, 1);
        StartFrame();
        ASSERT_EQ(PaintAll(*second), 1);
        const std::vector<uint8_t> again = NormalTexture(*m, &w, &h);
        ASSERT_EQ(again.size(), held.size()) << bits << " bits";
        for (std::size_t i = 0; i < held.size(); i += 4)
            for (int k = 0; k < 3; ++k)
                ASSERT_LE(std::abs(int(again[i + k]) - int(held[i + k])), 1)
                    << bits << " bits, texel " << i / 4 << " channel " << k;
        std::size_t i = 0;
        for (int y = 10; y < 38; y += 3)
            for (int x = 18; x < 46; x += 3)
                EXPECT_TRUE(q5test::PixelMatches(x, y, seen[i++]))
                    << bits << " bits, pixel " << x << ", " << y;
        NextFrame();
    }
    EXPECT_TRUE(DriverErrors().empty()) << ::testing::PrintToString(DriverErrors());
}

// The amount scales x and y before the normal is made unit again: 1 keeps
// the authored bytes, 0 is flat. A change of amount or of the green flag
// uploads the map again at the next paint.
TEST_F(ReadyMaps, TheAmountAndTheGreenFlagAreReadAgainWhenTheyChange) {
    const Authored authored{200, 90, 232};
    host::Ref<host::Picture> map = Uniform(authored);
    host::Ref<host::Material> m = ReadyMaterial(map, 1.0f, 0);
    host::Ref<host::Mesh> mesh = Plane(*m, 1);
    scene->AddLight(PointRecord(PointAt({0.0, 0.0, 5.0})));

    // The rule for amount a: (a x, a y, z) made unit, each component c
    // stored as round((c + 1) 127.5).
    auto scaled = [&](double a, bool greenDown) {
        auto c = [](uint8_t b) { return 2.0 * b / 255.0 - 1.0; };
        const double x = a * c(authored.x);
        const double y = a * (greenDown ? -c(authored.y) : c(authored.y));
        const double z = c(authored.z);
        const double l = std::sqrt(x * x + y * y + z * z);
        auto b = [](double v) { return uint8_t(std::lround((v + 1.0) * 127.5)); };
        return std::array<uint8_t, 3>{b(y / l), b(-x / l), b(z / l)};
    };
    const struct {
        float amount;
        uint32_t flags;
        std::array<uint8_t, 3> texel;
    } steps[] = {
        {1.0f, 0, {90, 55, 232}},
        {0.5f, 0, scaled(0.5, false)},
        {0.0f, 0, {128, 128, 255}},
        {1.0f, kGreenDown, {165, 55, 232}},
        {0.5f, kGreenDown, scaled(0.5, true)},
    };
    for (const auto& step : steps) {
        m->SetMap(kMapBump, map.get(), step.amount, kReady | step.flags);
        StartFrame();
        ASSERT_EQ(PaintAll(*mesh), 1);
        const std::array<uint8_t, 3> texel = NormalTexel(*m, 0.5, 0.5);
        for (int k = 0; k < 3; ++k)
            EXPECT_LE(std::abs(int(texel[k]) - int(step.texel[k])), step.amount == 1.0f ? 0 : 1)
                << "amount " << step.amount << " flags " << step.flags << " channel " << k << ": "
                << int(texel[k]) << " for " << int(step.texel[k]);
        NextFrame();
    }
    EXPECT_TRUE(DriverErrors().empty()) << ::testing::PrintToString(DriverErrors());
}

// A bump amount that is not finite counts as 0, as a NaN shininess counts
// as 0: a height field and a ready map both give the flat normal map, lit
// as a plane without bumps, and the map is made once, not on every paint.
TEST_F(ReadyMaps, AnAmountThatIsNotFiniteDrawsFlat) {
    const float kNaN = std::numeric_limits<float>::quiet_NaN();
    const float kInfinity = std::numeric_limits<float>::infinity();
    const ProgramLight light = PointAt({2.0, -1.5, 3.0});
    scene->AddLight(PointRecord(light));
    for (const bool ready : {false, true}) {
        for (const float amount : {kNaN, kInfinity, -kInfinity}) {
            SCOPED_TRACE(std::string(ready ? "ready map" : "height field") + ", amount " +
                         std::to_string(amount));
            host::Ref<host::Material> m =
                ready ? ReadyMaterial(Uniform({200, 90, 232}), amount, 0)
                      : BumpMaterial(HeightField(16, [](int x, int) { return uint8_t(12 * x); }),
                                     amount);
            m->SetSpecular({0, 0, 0});
            host::Ref<host::Mesh> mesh = Plane(*m, 1);
            for (int paint = 0; paint < 2; ++paint) {
                StartFrame();
                ASSERT_EQ(PaintAll(*mesh), 1);
                int w = 0, h = 0;
                const std::vector<uint8_t> held = NormalTexture(*m, &w, &h);
                ASSERT_EQ(held.size(), 16u * 16u * 4u);
                for (std::size_t i = 0; i < held.size(); i += 4)
                    ASSERT_EQ((std::array<int, 3>{held[i], held[i + 1], held[i + 2]}),
                              (std::array<int, 3>{kFlatTexel[0], kFlatTexel[1], kFlatTexel[2]}))
                        << "texel " << i / 4;
                EXPECT_EQ(m->Record()->driverCache->normalBumpAmount, 0.0f)
                    << "made for amount 0, so the next bind keeps it";
                for (const auto& probe : {std::array<int, 2>{30, 22}, {20, 14}, {42, 34}}) {
                    const Vec3 p = WorldOf(probe[0], probe[1]);
                    const Rgba expected = ToRgba(
                        BumpFragment(Interpolated(*mesh, p, light), kFlatTexel, Unlit(), true));
                    EXPECT_TRUE(q5test::PixelMatches(probe[0], probe[1], expected));
                }
                NextFrame();
            }
        }
    }
    EXPECT_TRUE(DriverErrors().empty()) << ::testing::PrintToString(DriverErrors());
}

} // namespace
