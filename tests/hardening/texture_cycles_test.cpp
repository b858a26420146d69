// A thousand load/unload cycles of each kind of texture the driver makes from
// host pictures, each cycle with a new picture: no GL texture name seen along
// the way is left, no picture the driver made (height fields) outlives its
// map, the records hung on the pictures go, and the resident set does not
// grow beyond noise.
#include <set>
#include <vector>
#include <string>

#include "tests/hardening/resident_set.h"
#include "tests/textures/texture_fixture.h"

namespace {

constexpr int kCycles = 1000;
constexpr int kWarmUp = 50;

struct CycleCase {
    const char* name;
    int kind;
    bool direct;
    host::Ref<host::Picture> (*make)();
    int cycles = kCycles;
    // A bump map loaded directly has no height field, and its unload says so.
    bool unloadReports = false;
};

void PrintTo(const CycleCase& c, std::ostream* os) { *os << c.name; }

host::Ref<host::Picture> Colour() { return host::Picture::Filled(32, 16, 24, {200, 20, 90, 255}); }
host::Ref<host::Picture> WithAlpha() {
    return host::Picture::Filled(16, 16, 32, {10, 20, 30, 128});
}
// Untracked pictures: the fixture's tracking would keep them alive.
host::Ref<host::Picture> Pattern(int width, int height, int bits) {
    std::vector<host::Colour8> pixels;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            pixels.push_back(textest::Pattern(x, y));
    return host::Picture::FromPixels(width, height, bits, pixels);
}

host::Ref<host::Picture> Heights() { return Pattern(16, 16, 8); }

// Six named faces chained after one another, as the host hands a cube map.
host::Ref<host::Picture> CubeFaces() {
    std::array<host::Colour8, 6> colours;
    for (std::size_t i = 0; i < colours.size(); ++i)
        colours[i] = {uint8_t(40 * i), 100, 200, 255};
    return host::Picture::CubeFaces(8, colours);
}

// One picture of no face name: the driver projects it onto six faces.
host::Ref<host::Picture> Panorama() { return Pattern(32, 16, 24); }

class TextureCycles : public textest::PluginTest,
                      public ::testing::WithParamInterface<CycleCase> {};

TEST_P(TextureCycles, LeaveNoTextureNamePictureOrMemory) {
    const CycleCase& c = GetParam();
    std::set<GLuint> seen;
    const int picturesBefore = host::Picture::LiveCount();
    long warm = 0;
    for (int i = 0; i < c.cycles; ++i) {
        host::Ref<host::Picture> picture = c.make();
        TPicture* record = picture->Record();
        ASSERT_TRUE(driver->LoadTexture(record, true, c.kind, c.direct)) << "cycle " << i;
        ASSERT_NE(record->textureData, nullptr) << "cycle " << i;
        for (const TEXTURE_DATA::Slot& slot : record->textureData->texture)
            if (slot.name != 0)
                seen.insert(slot.name);
        ASSERT_TRUE(driver->LoadTexture(record, false, c.kind, c.direct)) << "cycle " << i;
        ASSERT_EQ(record->textureData, nullptr) << "cycle " << i << ": the record stayed";
        if (i == kWarmUp)
            warm = hardening::ResidentBytes();
    }
    const long grown = hardening::ResidentBytes() - warm;
    RecordProperty("texture_names_seen", std::to_string(seen.size()));
    RecordProperty("resident_growth_bytes", std::to_string(grown));

    driver->RenderPhase(RPHASE_BEGIN); // the textures live in the driver's context
    for (GLuint name : seen)
        EXPECT_EQ(glIsTexture(name), GL_FALSE) << "texture " << name << " left";
    if (c.kind != kMapBump || c.direct) {
        EXPECT_FALSE(seen.empty()) << "no texture was made";
    }
    EXPECT_EQ(host::Picture::LiveCount(), picturesBefore) << "pictures left behind";
    if (hardening::kResidentSetMeaningful) {
        EXPECT_LT(grown, hardening::kResidentNoise)
            << "resident set grew by " << grown << " bytes over " << c.cycles - kWarmUp
            << " cycles";
    }
    if (!c.unloadReports) {
        EXPECT_TRUE(DriverErrors().empty());
    }
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, TextureCycles,
    ::testing::Values(CycleCase{"colour_map", kMapDiffuse, false, Colour},
                      CycleCase{"colour_map_direct", kMapDiffuse, true, Colour},
                      CycleCase{"opacity_map", kMapOpacity, false, WithAlpha},
                      CycleCase{"bump_height_field", kMapBump, false, Heights},
                      CycleCase{"bump_direct", kMapBump, true, Heights, kCycles, true},
                      CycleCase{"cube_map_faces", kMapReflection, false, CubeFaces},
                      // Six faces of 128 projected each time: fewer cycles.
                      CycleCase{"cube_map_panorama", kMapReflection, false, Panorama, 150}),
    [](const ::testing::TestParamInfo<CycleCase>& info) { return std::string(info.param.name); });

} // namespace
