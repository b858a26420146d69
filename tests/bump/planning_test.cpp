// The passes a bump-mapped material is planned with: one per light up to the
// driver's limit and the pass records' room, then the bump reflection; no
// program pass at all without a light.
#include "tests/bump/bump_fixture.h"

#include <ostream>

namespace {

struct PlanCase {
    const char* name;
    int lights;
    int maxLights;
    bool reflection;
    std::vector<int> types; // of the planned passes
    bool vertexPrograms = true;
};

void PrintTo(const PlanCase& c, std::ostream* os) { *os << c.name; }

constexpr int kBump = MTLPASS::kBump;
constexpr int kBumpReflection = MTLPASS::kBumpReflection;

const PlanCase kPlans[] = {
    {"one light", 1, 8, false, {kBump}},
    {"two lights and a reflection", 2, 8, true, {kBump, kBump, kBumpReflection}},
    {"lights past the driver's limit are left out", 3, 2, true, {kBump, kBump, kBumpReflection}},
    {"ten lights fill the records", 12, 12, false, std::vector<int>(10, kBump)},
    {"ten lights leave room for the reflection",
     12,
     12,
     true,
     {kBump, kBump, kBump, kBump, kBump, kBump, kBump, kBump, kBump, kBumpReflection}},
    {"no light: the fixed-function passes, reflection and all", 0, 8, true, {}},
    {"no light and no reflection", 0, 8, false, {}},
    {"fragment programs without vertex programs: the fixed-function passes", 2, 8, true, {}, false},
};

class BumpPlanning : public bumptest::BumpProgramTest,
                     public ::testing::WithParamInterface<PlanCase> {};

TEST_P(BumpPlanning, PlansLightPassesThatFitThenTheReflection) {
    const PlanCase& c = GetParam();
    gl().mMaxLights = c.maxLights;
    if (!c.vertexPrograms)
        gl().mExtFlags &= ~Q5GL::kExtVertexProgram;
    for (int i = 0; i < c.lights; ++i)
        AddLight(host::PointLight({float(i), 0.0f, 5.0f}, {1.0f, 1.0f, 1.0f}));
    UseMap(kMapBump);
    if (c.reflection)
        UseMap(kMapReflection);
    MATERIAL_DATA& md = Cache(*material);

    EXPECT_EQ(gl().UpdateMTLInfo(&md), int(c.types.size()));
    ASSERT_EQ(md.numPasses, int(c.types.size()));
    for (int i = 0; i < md.numPasses; ++i) {
        const MTLPASS& p = md.passes[i];
        EXPECT_EQ(p.type, c.types[std::size_t(i)]) << "pass " << i;
        EXPECT_EQ(p.light, p.type == kBump ? i : -1) << "pass " << i;
        EXPECT_NE(p.vertexProgram, nullptr) << "pass " << i;
        EXPECT_NE(p.fragmentProgram, nullptr) << "pass " << i;
    }
    EXPECT_TRUE(HostMessages().empty()) << ::testing::PrintToString(HostMessages());
}

INSTANTIATE_TEST_SUITE_P(Cases, BumpPlanning, ::testing::ValuesIn(kPlans));

// A pass whose maps, phong table and coordinate sets exceed what the GL
// offers gets no programs, and the material takes the fixed-function passes.
struct LimitCase {
    const char* name;
    int imageUnits;
    int coordSets;
    std::vector<int> maps; // beside the bump map
    uint16_t diffuseChannel;
    int passes;
};

void PrintTo(const LimitCase& c, std::ostream* os) { *os << c.name; }

const LimitCase kLimits[] = {
    {"bump, diffuse, specular and the phong table on four units",
     4,
     8,
     {kMapDiffuse, kMapSpecular},
     0,
     1},
    {"an opacity map would need a fifth unit",
     4,
     8,
     {kMapDiffuse, kMapSpecular, kMapOpacity},
     0,
     0},
    {"one shared set and the light and half vectors in three sets", 8, 3, {kMapDiffuse}, 0, 1},
    {"a diffuse map on its own channel would need a fourth set", 8, 3, {kMapDiffuse}, 1, 0},
    {"the reflection writes seven sets", 8, 7, {kMapReflection}, 0, 2},
    {"the reflection with six sets", 8, 6, {kMapReflection}, 0, 0},
};

class BumpLimits : public bumptest::BumpProgramTest,
                   public ::testing::WithParamInterface<LimitCase> {};

TEST_P(BumpLimits, PassesPastTheGlLimitsFallBackToTheFixedPasses) {
    const LimitCase& c = GetParam();
    gl().mMaxTextureImageUnits = c.imageUnits;
    gl().mMaxTextureCoords = c.coordSets;
    AddLight(host::PointLight({0.0f, 0.0f, 5.0f}, {1.0f, 1.0f, 1.0f}));
    UseMap(kMapBump);
    for (int kind : c.maps)
        UseMap(kind);
    material->SetChannel(kMapDiffuse, c.diffuseChannel);
    MATERIAL_DATA& md = Cache(*material);

    EXPECT_EQ(gl().UpdateMTLInfo(&md), c.passes);
    EXPECT_EQ(md.numPasses, c.passes);
    EXPECT_TRUE(HostMessages().empty()) << ::testing::PrintToString(HostMessages());
}

INSTANTIATE_TEST_SUITE_P(Cases, BumpLimits, ::testing::ValuesIn(kLimits));

} // namespace
