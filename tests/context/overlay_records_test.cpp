// The overlay's per-widget records are given back: when their widget goes,
// and when the plug-in is unloaded while the widget lives on. This program
// replaces the global operator new and delete and exports them, so that the
// plug-in's allocations come here and the blocks it makes inside
// SetDynamicsUp can be followed to their release.
#include <gtest/gtest.h>

#include <cstdlib>
#include <dlfcn.h>
#include <new>

#include "tests/context/context_fixture.h"

namespace {

// Blocks allocated while armed, and whether each was freed since.
constexpr int kMaxFollowed = 64;
struct Followed {
    void* block;
    bool freed;
};
Followed gFollowed[kMaxFollowed];
int gFollowedCount = 0;
bool gArmed = false;

void* Allocate(std::size_t size) {
    void* block = std::malloc(size == 0 ? 1 : size);
    if (block == nullptr)
        throw std::bad_alloc();
    if (gArmed && gFollowedCount < kMaxFollowed)
        gFollowed[gFollowedCount++] = {block, false};
    return block;
}

void Release(void* block) {
    if (block == nullptr)
        return;
    for (int i = 0; i < gFollowedCount; ++i) {
        if (gFollowed[i].block == block && !gFollowed[i].freed) {
            gFollowed[i].freed = true;
            break;
        }
    }
    std::free(block);
}

} // namespace

void* operator new(std::size_t size) { return Allocate(size); }
void operator delete(void* block) noexcept { Release(block); }
void operator delete(void* block, std::size_t) noexcept { Release(block); }

namespace {

using q5test::TestWindow;

// The blocks that SetDynamicsUp allocates for `widget`, from index `first`
// of the followed list on.
struct Records {
    int first = 0, count = 0;
    bool AllFreed() const {
        for (int i = first; i < first + count; ++i)
            if (!gFollowed[i].freed)
                return false;
        return true;
    }
    bool NoneFreed() const {
        for (int i = first; i < first + count; ++i)
            if (gFollowed[i].freed)
                return false;
        return true;
    }
};

Records SetUpOverlay(DRIVER3D* driver, GtkWidget* widget) {
    Records records;
    records.first = gFollowedCount;
    gArmed = true;
    const int32_t result = driver->SetDynamicsUp(widget);
    gArmed = false;
    EXPECT_EQ(result, 1);
    records.count = gFollowedCount - records.first;
    return records;
}

class OverlayRecordsTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(q5test::InitGtk()) << "no display";
        plugin_ = std::make_unique<q5test::LoadedPlugin>();
        ASSERT_NE(plugin_->module().Handle(), nullptr);
    }
    std::unique_ptr<q5test::LoadedPlugin> plugin_;
};

TEST_F(OverlayRecordsTest, RecordGoesWithItsWidget) {
    auto one = std::make_unique<TestWindow>(20, 20);
    TestWindow two(20, 20);
    ctx::Driver d(plugin_->NewDriver());
    const Records ofOne = SetUpOverlay(d.get(), one->area());
    const Records ofTwo = SetUpOverlay(d.get(), two.area());
    ASSERT_GE(ofOne.count, 1) << "the record was not made with operator new";
    ASSERT_GE(ofTwo.count, 1);
    // A second call finds the record it made.
    EXPECT_EQ(SetUpOverlay(d.get(), one->area()).count, 0);

    one.reset();
    EXPECT_TRUE(ofOne.AllFreed());
    EXPECT_TRUE(ofTwo.NoneFreed()) << "another widget's record went";
    EXPECT_TRUE(d->DynamicsValid(two.area()));

    // A new widget (usually made where the old one was) starts without lines
    // on screen.
    TestWindow three(20, 20);
    EXPECT_FALSE(d->DynamicsValid(three.area()));
}

TEST_F(OverlayRecordsTest, RecordsOfLiveWidgetsGoWithThePlugin) {
    auto one = std::make_unique<TestWindow>(20, 20);
    auto two = std::make_unique<TestWindow>(20, 20);
    Records ofOne, ofTwo;
    {
        ctx::Driver d(plugin_->NewDriver());
        ofOne = SetUpOverlay(d.get(), one->area());
        ofTwo = SetUpOverlay(d.get(), two->area());
    }
    ASSERT_GE(ofOne.count, 1) << "the record was not made with operator new";
    ASSERT_GE(ofTwo.count, 1);
    EXPECT_TRUE(ofOne.NoneFreed()) << "the records outlive the driver";

    plugin_.reset();
    ASSERT_EQ(dlopen(q5test::PluginPath().c_str(), RTLD_NOW | RTLD_NOLOAD), nullptr)
        << "the plug-in stayed loaded";
    EXPECT_TRUE(ofOne.AllFreed());
    EXPECT_TRUE(ofTwo.AllFreed());
    // The widgets go after the plug-in: nothing of it may be called then.
    one.reset();
    two.reset();
}

} // namespace
