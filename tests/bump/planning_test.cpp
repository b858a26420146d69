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
    // The length is checked as well: it is both the value the planner must return and the
    // numPasses it must store, so an empty list stands for zero passes.
    std::vector<int> types; // of the planned passes
};

void PrintTo(const PlanCase& c, std::ostream* os) { *os << c.name; }

constexpr int kBump = MTLPASS::kBump;
constexpr int kBumpReflection = MTLPASS::kBumpReflection;

// The rows with 12 lights show that the records hold ten passes: ten lights alone, or nine lights
// and the reflection in the tenth. With 3 lights and a limit of 2, the reflection still follows as
// a third pass, so the driver's limit counts lights and not passes.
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
};

class BumpPlanning : public bumptest::BumpProgramTest,
                     public ::testing::WithParamInterface<PlanCase> {};

TEST_P(BumpPlanning, PlansLightPassesThatFitThenTheReflection) {
    const PlanCase& c = GetParam();
    gl().mMaxLights = c.maxLights;
    for (int i = 0; i < c.lights; ++i)
        AddLight(host::PointLight({float(i), 0.0f, 5.0f}, {1.0f, 1.0f, 1.0f}));
    UseMap(kMapBump);
    if (c.reflection)
        UseMap(kMapReflection);
    MATERIAL_DATA& md = Cache(*material);

    EXPECT_EQ(gl().UpdateMTLInfo(&md), int(c.types.size()));
    // Fatal on a mismatch, because the loop indexes c.types by pass and would read past its end if
    // more passes were planned.
    ASSERT_EQ(md.numPasses, int(c.types.size()));
    for (int i = 0; i < md.numPasses; ++i) {
        const MTLPASS& p = md.passes[i];
        EXPECT_EQ(p.type, c.types[std::size_t(i)]) << "pass " << i;
        // Light passes come first, so the index of a pass is also that of its light; the
        // reflection belongs to no light and holds -1.
        EXPECT_EQ(p.light, p.type == kBump ? i : -1) << "pass " << i;
        EXPECT_NE(p.vertexProgram, nullptr) << "pass " << i;
        EXPECT_NE(p.fragmentProgram, nullptr) << "pass " << i;
    }
    EXPECT_TRUE(HostMessages().empty()) << ::testing::PrintToString(HostMessages());
}

INSTANTIATE_TEST_SUITE_P(Cases, BumpPlanning, ::testing::ValuesIn(kPlans));

} // namespace
