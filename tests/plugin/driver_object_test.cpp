// The driver object as the host sees it without GL: identity, reference
// counts, the header fields at their offsets, the background picture counts
// and destruction.
#include <cstring>
#include <gtest/gtest.h>

#include "host/host_list.h"
#include "host/slot_table.h"
#include "plugin/diagnostics.h"
#include "plugin/layout.h"
#include "plugin/q5_driver.h"
#include "plugin/records/picture.h"
#include "tests/support/plugin_fixture.h"

namespace {

// A picture that only counts references; enough for SetBkImage.
struct CountingPicture {
    struct Tag {
        static constexpr const char kName[] = "counting picture";
    };

    TPicture record{};
    int addRefs = 0;
    int releases = 0;

    static CountingPicture* From(const void* p) {
        return reinterpret_cast<CountingPicture*>(const_cast<void*>(p));
    }
    static int32_t AddRef(const void* p) { return ++From(p)->addRefs; }
    static int32_t Release(const void* p) { return ++From(p)->releases; }

    CountingPicture() {
        static host::SlotTable<Tag, 48> table = [] {
            host::SlotTable<Tag, 48> t;
            t.Set(TPicture::kAddRef, &CountingPicture::AddRef)
                .Set(TPicture::kRelease, &CountingPicture::Release);
            return t;
        }();
        record.vtable = table.Table();
    }
};

template <typename T> T FieldAt(const void* object, std::size_t offset) {
    T value;
    std::memcpy(&value, static_cast<const unsigned char*>(object) + offset, sizeof value);
    return value;
}

class DriverObject : public ::testing::Test {
protected:
    q5test::LoadedPlugin plugin;
};

TEST_F(DriverObject, AnswersItsIdentity) {
    DRIVER3D* d = plugin.NewDriver();
    EXPECT_EQ(d->GetInterfaceVersion(), 145);
    EXPECT_STREQ(d->GetInterfaceName(), "viewport_OPENGL");
    EXPECT_TRUE(d->IsTypeOf("q5_extension"));
    EXPECT_TRUE(d->IsTypeOf("Q5_Extension"));
    EXPECT_FALSE(d->IsTypeOf("viewport_OPENGL"));
    EXPECT_EQ(d->QueryInfo(nullptr, 0), -4);
    EXPECT_EQ(d->Invoke(0, nullptr, nullptr), -4);
    EXPECT_EQ(d->PaintClipSolid(nullptr, nullptr), -4);
    EXPECT_EQ(d->PaintClipWired(nullptr, 0, 0), -4);
    d->Release();
}

TEST_F(DriverObject, ReferenceCountDestroysAtZero) {
    const int listsBefore = host::HostList::LiveCount();
    DRIVER3D* d = plugin.NewDriver();
    // The constructor took a list from the host for its program cache.
    EXPECT_EQ(host::HostList::LiveCount(), listsBefore + 1);
    EXPECT_EQ(d->AddRef(), 2);
    EXPECT_EQ(d->Release(), 1);
    EXPECT_EQ(host::HostList::LiveCount(), listsBefore + 1);
    EXPECT_EQ(d->Release(), 0);
    EXPECT_EQ(host::HostList::LiveCount(), listsBefore) << "destruction kept the host list";
}

TEST_F(DriverObject, HeaderFieldsSitAtTheirInterfaceOffsets) {
    DRIVER3D* d = plugin.NewDriver();
    const void* p = d;
    // The host reads the header by offset, not through our declarations.
    EXPECT_EQ(FieldAt<int32_t>(p, Q5_OFF(4, 1)), 0);   // reserved
    EXPECT_EQ(FieldAt<uint32_t>(p, Q5_OFF(8, 1)), 1u); // refCount
    for (std::size_t i = 0; i < 5; ++i) // widget, scene, bkImage, viewport, hostContext
        EXPECT_EQ(FieldAt<void*>(p, Q5_OFF(12 + 4 * i, 1 + i)), nullptr) << "pointer " << i;
    EXPECT_EQ(FieldAt<int32_t>(p, Q5_OFF(32, 6)), 0);
    EXPECT_EQ(FieldAt<int32_t>(p, Q5_OFF(36, 6)), 0);
    EXPECT_EQ(FieldAt<float>(p, Q5_OFF(40, 6)), 0.0f);
    EXPECT_EQ(FieldAt<float>(p, Q5_OFF(44, 6)), 0.0f);
    EXPECT_EQ(FieldAt<float>(p, Q5_OFF(48, 6)), 1.0f);
    EXPECT_EQ(FieldAt<float>(p, Q5_OFF(52, 6)), 1.0f);
    for (int k = 0; k < 16; ++k)
        EXPECT_EQ(FieldAt<double>(p, Q5_OFF(56, 6) + 8 * std::size_t(k)), k % 5 == 0 ? 1.0 : 0.0)
            << "objectMatrix element " << k;
    EXPECT_EQ(FieldAt<uint32_t>(p, Q5_OFF(184, 6)), 0u);

    // The two callbacks are the defaults: errors reach the host's message
    // service at level 0; scene data without a scene answer the defaults.
    auto error = FieldAt<void (*)(const char*)>(p, Q5_OFF(188, 6));
    auto getData = FieldAt<uint32_t (*)(TSCENE3D*, uint32_t)>(p, Q5_OFF(192, 7));
    ASSERT_NE(error, nullptr);
    ASSERT_NE(getData, nullptr);
    error("probe");
    EXPECT_EQ(plugin.services().GetMessages().Texts(0), std::vector<std::string>{"probe"});
    EXPECT_EQ(getData(nullptr, 1), 4096u);
    EXPECT_EQ(getData(nullptr, 2), 1u);
    d->Release();
}

TEST_F(DriverObject, SetBkImageTwiceKeepsOneUseAndOneMoreReference) {
    DRIVER3D* d = plugin.NewDriver();
    CountingPicture picture;
    EXPECT_EQ(d->SetBkImage(&picture.record), 1);
    EXPECT_EQ(d->SetBkImage(&picture.record), 1);
    EXPECT_EQ(picture.record.driverUseCount, 1);
    EXPECT_EQ(picture.addRefs - picture.releases, 1);
    EXPECT_EQ(d->bkImage, &picture.record);
    EXPECT_EQ(d->SetBkImage(nullptr), 1);
    EXPECT_EQ(picture.record.driverUseCount, 0);
    EXPECT_EQ(picture.addRefs - picture.releases, 0);
    EXPECT_EQ(d->bkImage, nullptr);
    d->Release();
}

TEST_F(DriverObject, SetBkImageOfAChangedPictureOnlyUpdatesIt) {
    DRIVER3D* d = plugin.NewDriver();
    CountingPicture picture;
    d->SetBkImage(&picture.record);
    // The first showing loaded the picture and hung a texture record on it.
    TEXTURE_DATA* record = picture.record.textureData;
    ASSERT_NE(record, nullptr);
    // A changed rectangle: the same picture again is re-uploaded in place
    // and its counts stay as they are.
    picture.record.changed = {1, 2, 3, 4};
    EXPECT_EQ(d->SetBkImage(&picture.record), 1);
    EXPECT_EQ(picture.record.driverUseCount, 1);
    EXPECT_EQ(picture.addRefs - picture.releases, 1);
    EXPECT_EQ(picture.record.textureData, record);
    d->SetBkImage(nullptr);
    EXPECT_EQ(picture.record.textureData, nullptr) << "the unload kept the record";
    EXPECT_EQ(picture.addRefs - picture.releases, 0);
    d->Release();
}

TEST_F(DriverObject, SetBkImageNullWithoutBackgroundDoesNothing) {
    DRIVER3D* d = plugin.NewDriver();
    EXPECT_EQ(d->SetBkImage(nullptr), 1);
    EXPECT_EQ(d->bkImage, nullptr);
    d->Release();
}

TEST_F(DriverObject, ReleasingABackgroundPictureOnDestruction) {
    DRIVER3D* d = plugin.NewDriver();
    CountingPicture picture;
    d->SetBkImage(&picture.record);
    d->Release();
    EXPECT_EQ(picture.record.driverUseCount, 0);
    EXPECT_EQ(picture.addRefs - picture.releases, 0);
}

TEST(DriverWithoutDisplay, NeverAttachedDriverTouchesNoXResource) {
    // Without any display the driver is created and destroyed cleanly: it
    // opens no X connection and makes no GL call that would need one.
    unsetenv("DISPLAY");
    q5test::LoadedPlugin plugin;
    const int listsBefore = host::HostList::LiveCount();
    DRIVER3D* d = plugin.NewDriver();
    EXPECT_EQ(d->Release(), 0);
    EXPECT_EQ(host::HostList::LiveCount(), listsBefore);
}

} // namespace
