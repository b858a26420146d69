// The coordinate-set table of a bump pass: which UV channels are sent,
// which maps need a texture matrix, which maps share an output.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "drvOpenGL/glOptimize.h"
#include "host/material.h"

namespace {

// One map to add to the table; its place in the case's list is the order of adding, which decides
// who claims an output first.
struct MapSpec {
    int kind;
    uint16_t channel;
    host::Placement placement;
    uint32_t flags = 0;
};

// What one entry should hold. uv is an index into uvChannels and matrix an index into matrixMaps,
// with -1 for a map that needs no matrix. owner is 1 for the entry that first claims its output
// and 0 for one that reuses it.
struct Expected {
    int uv, matrix, output, owner;
};

// The entries follow the order of maps and must be as many. uvChannels holds channel numbers and
// matrixMaps holds map kinds, both in the order in which they were claimed.
struct Case {
    const char* name;
    std::vector<MapSpec> maps;
    std::vector<Expected> entries;
    std::vector<int> uvChannels;
    std::vector<int> matrixMaps;
    int outputCount;
};

// The values are the u and v scales, the u and v offsets and the angle. Apart from kScaledTaller,
// which differs from kScaled only in its v scale, each placement below departs from the identity
// in one respect, so a case shows which value matters.
const host::Placement kIdentity{};
const host::Placement kScaled{2.0f, 2.0f, 0.0f, 0.0f, 0.0f};
const host::Placement kScaledTaller{2.0f, 3.0f, 0.0f, 0.0f, 0.0f};
const host::Placement kShifted{1.0f, 1.0f, 0.25f, 0.0f, 0.0f};
const host::Placement kRotated{1.0f, 1.0f, 0.0f, 0.0f, 0.5f};

// In the second case map 1 takes coordinate set 0 and output 0 without a matrix. Map 0 reuses set
// 0, but its scale needs output 1 and matrix slot 0, so matrixMaps is {0}. Kind 1 is added before
// kind 0 throughout, so a kind mistaken for an entry index shows up.
const Case kCases[] = {
    {"same channel, both identity: one set, one output, no matrix",
     {{1, 0, kIdentity}, {0, 0, kIdentity}},
     {{0, -1, 0, 1}, {0, -1, 0, 0}},
     {0},
     {},
     1},
    {"same channel, identity then scaled: two outputs, the scaled map's matrix",
     {{1, 0, kIdentity}, {0, 0, kScaled}},
     {{0, -1, 0, 1}, {0, 0, 1, 1}},
     {0},
     {0},
     2},
    {"scaled then identity on one channel do not share",
     {{1, 0, kScaled}, {0, 0, kIdentity}},
     {{0, 0, 0, 1}, {0, -1, 1, 1}},
     {0},
     {1},
     2},
    {"different channels, both identity: two sets and two outputs",
     {{1, 0, kIdentity}, {0, 1, kIdentity}},
     {{0, -1, 0, 1}, {1, -1, 1, 1}},
     {0, 1},
     {},
     2},
    {"equal placements on one channel share one output and one matrix",
     {{1, 2, kScaled}, {0, 2, kScaled}},
     {{0, 0, 0, 1}, {0, 0, 0, 0}},
     {2},
     {1},
     1},
    {"equal placement on another channel does not share",
     {{1, 0, kScaled}, {0, 1, kScaled}},
     {{0, 0, 0, 1}, {1, 1, 1, 1}},
     {0, 1},
     {1, 0},
     2},
    {"a different vscale alone keeps outputs apart",
     {{1, 0, kScaled}, {0, 0, kScaledTaller}},
     {{0, 0, 0, 1}, {0, 1, 1, 1}},
     {0},
     {1, 0},
     2},
    {"an offset alone is a placement",
     {{1, 0, kIdentity}, {0, 0, kShifted}},
     {{0, -1, 0, 1}, {0, 0, 1, 1}},
     {0},
     {0},
     2},
    {"a rotation with unit scales is a placement",
     {{1, 0, kIdentity}, {0, 0, kRotated}},
     {{0, -1, 0, 1}, {0, 0, 1, 1}},
     {0},
     {0},
     2},
    {"the shared-placement flag must agree",
     {{1, 0, kScaled}, {0, 0, kScaled, MAP3D::kSharedPlacement}},
     {{0, 0, 0, 1}, {0, 1, 1, 1}},
     {0},
     {1, 0},
     2},
    {"other flags do not matter",
     {{1, 0, kScaled, MAP3D::kInvert}, {0, 0, kScaled, MAP3D::kMultiplyColour}},
     {{0, 0, 0, 1}, {0, 0, 0, 0}},
     {0},
     {1},
     1},
    {"identity maps share whatever their flags",
     {{1, 0, kIdentity}, {0, 0, kIdentity, MAP3D::kSharedPlacement}},
     {{0, -1, 0, 1}, {0, -1, 0, 0}},
     {0},
     {},
     1},
    {"A, B on channel 1 and C, D on channel 2, pairwise equal: outputs 0, 0, 1, 1",
     {{1, 1, kScaled}, {0, 1, kScaled}, {5, 2, kShifted}, {2, 2, kShifted}},
     {{0, 0, 0, 1}, {0, 0, 0, 0}, {1, 1, 1, 1}, {1, 1, 1, 0}},
     {1, 2},
     {1, 5},
     2},
    {"a later map finds the first match among several outputs",
     {{1, 0, kIdentity}, {0, 0, kScaled}, {5, 0, kScaled}, {2, 0, kIdentity}},
     {{0, -1, 0, 1}, {0, 0, 1, 1}, {0, 0, 1, 0}, {0, -1, 0, 0}},
     {0},
     {0},
     2},
    {"the channel number of a set is kept, not its rank",
     {{1, 7, kIdentity}, {0, 3, kIdentity}, {5, 7, kIdentity}},
     {{0, -1, 0, 1}, {1, -1, 1, 1}, {0, -1, 0, 0}},
     {7, 3},
     {},
     2},
};

// gtest finds this by argument-dependent lookup and shows the case's name instead of the raw bytes
// of the struct.
void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

class Optimiser : public ::testing::TestWithParam<Case> {};

// Lists the filled entries only, for the trace printed with a failure.
std::string Describe(const TOPTIMIZE& t) {
    std::string s;
    for (int i = 0; i < t.count; ++i) {
        const TOPTIMIZE::ENTRY& e = t.entries[i];
        s += "  entry " + std::to_string(i) + ": map " + std::to_string(e.map) + " uv " +
             std::to_string(e.uv) + " matrix " + std::to_string(e.matrix) + " output " +
             std::to_string(e.output) + " owner " + std::to_string(e.owner) + "\n";
    }
    return s;
}

TEST_P(Optimiser, FindsSharedSetsOutputsAndMatrices) {
    const Case& c = GetParam();
    host::Ref<host::Material> material = host::Material::Create();
    // The flags are assigned outright after the two setters, so the record ends up with exactly
    // the flags of the case.
    for (const MapSpec& m : c.maps) {
        material->SetPlacement(m.kind, m.placement);
        material->SetChannel(m.kind, m.channel);
        material->Map(m.kind).flags = m.flags;
    }

    TOPTIMIZE t;
    // All maps are set up before the first is added, because Add reads the material's record.
    for (const MapSpec& m : c.maps)
        t.Add(material->Record(), m.kind);

    SCOPED_TRACE(c.name);
    SCOPED_TRACE("table:\n" + Describe(t));
    // Stops here on a wrong count, since the loop below would otherwise compare entries that were
    // not filled.
    ASSERT_EQ(t.count, int(c.maps.size()));
    for (std::size_t i = 0; i < c.entries.size(); ++i) {
        const TOPTIMIZE::ENTRY& e = t.entries[i];
        const Expected& x = c.entries[i];
        EXPECT_EQ(e.map, c.maps[i].kind) << "entry " << i;
        EXPECT_EQ(e.uv, x.uv) << "entry " << i;
        EXPECT_EQ(e.matrix, x.matrix) << "entry " << i;
        EXPECT_EQ(e.output, x.output) << "entry " << i;
        EXPECT_EQ(e.owner, x.owner) << "entry " << i;
    }
    // Building a vector from the used part of the array checks the count and the order together.
    EXPECT_EQ(std::vector<int>(t.uvChannels, t.uvChannels + t.uvCount), c.uvChannels);
    EXPECT_EQ(std::vector<int>(t.matrixMaps, t.matrixMaps + t.matrixCount), c.matrixMaps);
    EXPECT_EQ(t.outputCount, c.outputCount);
}

INSTANTIATE_TEST_SUITE_P(Cases, Optimiser, ::testing::ValuesIn(kCases));

// AddUV returns a position in the list, not the channel: 4 and 9 get 0 and 1, and asking for 4
// again gives 0 without growing the list. The next new channel, 2, then takes position 2, so the
// repeat used up no slot.
TEST(OptimiserChannels, AChannelAlreadyPresentKeepsItsFirstPosition) {
    TOPTIMIZE t;
    EXPECT_EQ(t.AddUV(4), 0);
    EXPECT_EQ(t.AddUV(9), 1);
    EXPECT_EQ(t.AddUV(4), 0);
    EXPECT_EQ(t.uvCount, 2);
    EXPECT_EQ(t.AddUV(2), 2);
    EXPECT_EQ(t.uvCount, 3);
}

// Offers twelve maps, which must be more than kMaxEntries for the refusal to be reached. A refused
// map must leave the entries and all three lists as they were.
TEST(OptimiserCapacity, AFullTableTakesNoFurtherEntry) {
    host::Ref<host::Material> material = host::Material::Create();
    TOPTIMIZE t;
    // Every map on its own channel and with its own placement: each claims
    // an entry, a channel, an output and a matrix.
    for (int kind = 0; kind < 12; ++kind) {
        material->SetChannel(kind, uint16_t(kind));
        // The u scales run from 2 to 13. Starting at 2 keeps kind 0 from having the identity
        // placement, which would claim no matrix.
        material->SetPlacement(kind, {2.0f + float(kind), 1.0f, 0.0f, 0.0f, 0.0f});
        t.Add(material->Record(), kind);
    }
    EXPECT_EQ(t.count, TOPTIMIZE::kMaxEntries);
    EXPECT_EQ(t.uvCount, TOPTIMIZE::kMaxEntries);
    EXPECT_EQ(t.outputCount, TOPTIMIZE::kMaxEntries);
    EXPECT_EQ(t.matrixCount, TOPTIMIZE::kMaxEntries);
    // Kind and index are equal here, so the last slot must still name the last map accepted, not a
    // later one written over it.
    EXPECT_EQ(t.entries[TOPTIMIZE::kMaxEntries - 1].map, TOPTIMIZE::kMaxEntries - 1);

    // A fresh table filled through AddUV alone tests the channel limit apart from the entry limit.
    TOPTIMIZE channels;
    for (int c = 0; c < TOPTIMIZE::kMaxChannels; ++c)
        ASSERT_EQ(channels.AddUV(c), c);
    // A new channel offered to a full list gets -1, and the count stays.
    EXPECT_EQ(channels.AddUV(100), -1);
    EXPECT_EQ(channels.uvCount, TOPTIMIZE::kMaxChannels);
}

} // namespace
