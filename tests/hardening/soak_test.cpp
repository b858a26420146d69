// Ten thousand frames (after a warm-up) of a textured, lit scene of five materials (plain,
// diffuse map, program pass, reflection, bump) painted with PaintSolid in a
// small window: the resident set grows by less than 1 % after warm-up, the
// heap by less than a byte a frame, every
// frame draws what the first drew, and once the scene is done no GL program
// or texture of the material caches is left.
#include "tests/painting/paint_fixture.h"

#include <GL/glext.h>
#include <GL/glx.h>

#include <algorithm>
#include <cstdint>
#include <malloc.h>
#include <set>
#include <string>

#include "host/shapes.h"
#include "tests/hardening/resident_set.h"

namespace {

using painting::PaintTest;

// Mesa's software rasteriser settles its own memory over the first few
// thousand frames (the heap is flat long before); the measured frames come
// after that.
constexpr int kWarmUp = 5000;
constexpr int kFrames = kWarmUp + 10000;
// Frames whose pixels are compared with the first frame's.
constexpr int kCheckEvery = 1000;
constexpr int kHeapWindow = 200;
constexpr GLuint kNamesProbed = 256;
constexpr int kColumns = 5;

host::Ref<host::Picture> Pattern(int bits) {
    host::Ref<host::Picture> picture = host::Picture::Create(8, 8, bits);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
            picture->SetPixel(x, y, {uint8_t(30 * x), uint8_t(30 * y), 120, 255});
    return picture;
}

host::Ref<host::Picture> Cube() {
    const host::Colour8 c = {200, 120, 40, 255};
    return host::Picture::CubeFaces(4, {c, c, c, c, c, c});
}

// Bytes the allocator has handed out and not got back (all arenas).
std::size_t HeapInUse() {
    const struct mallinfo2 info = mallinfo2();
    return info.uordblks + info.hblkhd;
}

class Soak : public PaintTest {
protected:
    struct Names {
        std::set<GLuint> textures, programs;
    };
    Names LiveNames() {
        auto isProgram = reinterpret_cast<PFNGLISPROGRAMARBPROC>(
            glXGetProcAddressARB(reinterpret_cast<const GLubyte*>("glIsProgramARB")));
        Names names;
        for (GLuint name = 1; name < kNamesProbed; ++name) {
            if (glIsTexture(name) == GL_TRUE)
                names.textures.insert(name);
            if (isProgram != nullptr && isProgram(name) == GL_TRUE)
                names.programs.insert(name);
        }
        return names;
    }

    // The colour at the middle of each column.
    std::vector<q5test::Rgba> Columns() {
        std::vector<q5test::Rgba> colours;
        for (int i = 0; i < kColumns; ++i)
            colours.push_back(q5test::ReadPixel(Column(i).first, Column(i).second));
        return colours;
    }
    ::testing::AssertionResult SameColumns(const std::vector<q5test::Rgba>& expected) {
        for (int i = 0; i < kColumns; ++i) {
            ::testing::AssertionResult same =
                q5test::PixelMatches(Column(i).first, Column(i).second, expected[i]);
            if (!same)
                return same << " (column " << i << ")";
        }
        return ::testing::AssertionSuccess();
    }
    std::pair<int, int> Column(int i) {
        return PixelOf({-4.0f + 8.0f * (float(i) + 0.5f) / kColumns, 0.0f, 0.0f});
    }
};

TEST_F(Soak, TenThousandFramesOfFiveMaterialsKeepMemoryAndLeaveNoNames) {
    std::vector<host::Ref<host::Material>> m;
    for (int i = 0; i < kColumns; ++i)
        m.push_back(NewMaterial({0.3f + 0.1f * float(i), 0.5f, 0.7f}));
    host::Ref<host::Picture> diffuse = Loaded(Pattern(24), kMapDiffuse);
    m[1]->SetMap(kMapDiffuse, diffuse.get(), 1.0f, MAP3D::kDiffuseModulatesSpecular);
    m[2]->SetMap(kMapDiffuse, diffuse.get(), 0.5f);
    m[2]->SetMap(kMapSpecular, Loaded(Pattern(24), kMapSpecular).get(), 1.0f);
    m[3]->SetMap(kMapDiffuse, diffuse.get(), 1.0f, MAP3D::kDiffuseModulatesSpecular);
    m[3]->SetMap(kMapReflection, Loaded(Cube(), kMapReflection).get(), 0.5f);
    m[4]->SetSpecular({0.5f, 0.5f, 0.5f}).SetShininess(20.0f);
    m[4]->SetMap(kMapBump, Loaded(Pattern(24), kMapBump).get(), 1.0f);
    host::MeshBuilder builder = host::shapes::Plane(8.0f, 4.0f, kColumns, 2);
    builder.SetDefaultMaterial(m[0].get());
    for (uint32_t p = 0; p < 2 * kColumns; ++p)
        builder.SetPolygonMaterial(p, m[p % kColumns].get());
    host::Ref<host::Mesh> mesh = builder.Build();
    ASSERT_TRUE(mesh);
    scene->AddLight(host::PointLight({-3.0f, 1.0f, 6.0f}, {0.7f, 0.7f, 0.7f}));
    scene->AddLight(host::DirectionalLight({0.3f, 0.0f, -1.0f}, {0.4f, 0.4f, 0.4f}));
    const Names before = LiveNames();

    StartFrame();
    ASSERT_EQ(PaintAll(*mesh), 1);
    const std::vector<q5test::Rgba> first = Columns();
    const Names painting = LiveNames();
    ASSERT_FALSE(painting.programs.empty()) << "no program pass was drawn";

    // The heap is sampled every frame of the first and of the last window of
    // frames after the warm-up, and the lowest sample of each is compared: a
    // leak raises every sample, while the software rasteriser's buffers of
    // frames in flight (more of them on a loaded machine) come and go.
    long warm = 0;
    std::size_t warmHeap = SIZE_MAX, lateHeap = SIZE_MAX;
    for (int frame = 1; frame < kFrames; ++frame) {
        NextFrame();
        StartFrame();
        ASSERT_EQ(PaintAll(*mesh), 1) << "frame " << frame;
        // A host waits for its frame to be shown; without it the software
        // rasteriser's queue of frames not yet drawn is what grows.
        glFinish();
        if (frame % kCheckEvery == 0) {
            ASSERT_TRUE(SameColumns(first)) << "frame " << frame;
        }
        if (frame == kWarmUp)
            warm = hardening::ResidentBytes();
        if (frame >= kWarmUp && frame < kWarmUp + kHeapWindow)
            warmHeap = std::min(warmHeap, HeapInUse());
        if (frame >= kFrames - kHeapWindow)
            lateHeap = std::min(lateHeap, HeapInUse());
    }
    const long grown = hardening::ResidentBytes() - warm;
    const long heapGrown = long(lateHeap) - long(warmHeap);
    RecordProperty("resident_after_warm_up_bytes", std::to_string(warm));
    RecordProperty("resident_growth_bytes", std::to_string(grown));
    RecordProperty("heap_growth_bytes", std::to_string(heapGrown));
    if (hardening::kResidentSetMeaningful) {
        // On a loaded machine the rasteriser makes blocks for more frames in
        // flight once (1.1 MB seen with six runs at once) and keeps them: a
        // step, not growth; a leak of 512 bytes a frame is past the bound.
        constexpr double kInFlightBlocks = 2.0 * 1024 * 1024;
        EXPECT_LT(double(grown), 0.01 * double(warm) + kInFlightBlocks)
            << "resident set grew by " << grown << " of " << warm << " bytes over "
            << kFrames - kWarmUp << " frames";
        constexpr long kFramesBetween = kFrames - kWarmUp - kHeapWindow;
        // A byte a frame, and the blocks a loaded GL driver makes once (10 KB
        // seen in a loaded suite): a 32-byte block lost every tenth frame is
        // past it.
        constexpr long kOnceBlocks = 16 * 1024;
        EXPECT_LT(heapGrown, kFramesBetween + kOnceBlocks)
            << "heap grew by " << heapGrown << " bytes over " << kFramesBetween << " frames";
    }
    const Names after = LiveNames();
    EXPECT_EQ(after.textures, painting.textures) << "frames made or dropped textures";
    EXPECT_EQ(after.programs, painting.programs) << "frames made or dropped programs";

    driver->Notify(DNOTIFY_SCENE_DONE, 0);
    const Names done = LiveNames();
    EXPECT_EQ(done.programs, before.programs) << "programs left after scene done";
    // The map textures stay with their pictures; the caches' own go.
    EXPECT_EQ(done.textures, before.textures) << "cache textures left after scene done";
    EXPECT_EQ(DriverErrors(), std::vector<std::string>{});
}

} // namespace
