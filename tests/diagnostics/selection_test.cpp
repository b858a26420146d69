// Choosing and removing drivers through the reference host: the plug-in's
// driver comes through its entry, the host's software driver and the test
// drivers are the host's own stand-ins.
#include <algorithm>
#include <clocale>
#include <iterator>
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "dialog_watch.h"
#include "host/host_list.h"
#include "host/slot_table.h"
#include "host/software_driver.h"
#include "plugin/diagnostics.h"
#include "plugin/q5_driver.h"
#include "plugin/records/scene.h"
#include "tests/support/gtk_view.h"
#include "tests/support/plugin_fixture.h"

namespace {

const char kVersionNotValid[] = "Driver version not valid, please recompile driver;";
const char kSoftware[] = "Corvane (Z Buffer)";

// A scene that records its driver-change notifications.
struct NotifiedScene {
    struct Tag {
        static constexpr const char kName[] = "scene";
    };
    struct Notice {
        int32_t a;
        int32_t b;
        q5_DRIVER* driverField; // the scene's driver field when notified
    };

    // Must stay the first member: DriverChanged gets the address of the record and casts it back
    // to the whole NotifiedScene.
    TSCENE3D record{};
    std::vector<Notice> notices;

    // The table is built once, on the first construction, and shared by all scenes of this type.
    // The driver-change slot is the one pointed at a function of this test.
    NotifiedScene() {
        static const host::SlotTable<Tag, 206> table = [] {
            host::SlotTable<Tag, 206> t;
            t.Set(TSCENE3D::kDriverChanged, &NotifiedScene::DriverChanged);
            return t;
        }();
        record.vtable = table.Table();
    }
    static void DriverChanged(const void* self, int32_t a, int32_t b) {
        auto* scene = reinterpret_cast<NotifiedScene*>(const_cast<void*>(self));
        // The driver field is copied at the moment of the call, because removal clears it
        // afterwards and the order of the two steps is what a test checks.
        scene->notices.push_back({a, b, scene->record.driver});
    }
    // Links both directions, as removal has to find the scene from the driver and then clear the
    // scene's field. No reference is added here.
    void Attach(DRIVER3D* driver) {
        driver->scene = &record;
        record.driver = driver;
    }
};

// The defaults, 145 and 812, are values the selection accepts, so a caller changes just the one it
// wants to be wrong. layout[1] is the value asked for with code 19.
host::StandInProfile Profile(const char* name, int32_t version = 145, int32_t layout19 = 812) {
    host::StandInProfile profile;
    profile.name = name;
    profile.version = version;
    profile.layout[1] = layout19;
    return profile;
}

// Gives each test its own plug-in, host services and dialog watch. The watch lives as long as the
// test, so a dialog raised at an unexpected place is closed and recorded instead of blocking the
// run.
class Selection : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_NE(std::setlocale(LC_ALL, ""), nullptr);
        ASSERT_TRUE(q5test::InitGtk()) << "no display";
    }
    host::Services& services() { return plugin.services(); }
    // Replaces the host's own drivers. The plug-in's driver can still be chosen afterwards, as the
    // row for it shows with only the software driver passed in.
    void UseDrivers(const std::vector<host::StandInProfile>& drivers) {
        services().ClearDriverFactories();
        for (const host::StandInProfile& p : drivers)
            services().AddDriverFactory(host::StandInFactory(p));
    }

    q5test::LoadedPlugin plugin;
    // Constructed before SetUp initializes GTK, which works because the constructor only adds a
    // GLib timeout; polling starts when a main loop runs.
    q5test::DialogWatch dialogs;
};

// One call of ChooseDriver with an empty slot and everything it should leave behind. creations
// counts attempts, including those that yield no driver: "Nowhere" without a software driver
// expects 2, one for the name and one for the fallback.
struct ChooseRow {
    const char* description;
    std::vector<host::StandInProfile> drivers; // the host's, besides the plug-in's
    const char* name;
    bool result;
    const char* chosen; // null: the slot stays null
    int creations;
    std::vector<std::string> selectionMessages;
    std::vector<std::string> dialogs;
};

// Runs the choice by name, the fallback and the version and layout checks. "Old Driver" with
// version 144 costs two creations, its own and the software driver's, and one message. A software
// driver of version 144 is tried once and not reported when no name is given, but tried twice and
// reported once when asked for in another case.
TEST_F(Selection, ChooseDriverIntoAnEmptySlot) {
    const host::StandInProfile software = host::SoftwareDriverProfile();
    const host::StandInProfile oldSoftware = Profile(kSoftware, 144);
    const ChooseRow rows[] = {
        {"no name: the software driver", {software}, nullptr, true, kSoftware, 1, {}, {}},
        {"empty name: the software driver", {software}, "", true, kSoftware, 1, {}, {}},
        {"the plug-in's driver", {software}, "viewport_OPENGL", true, "viewport_OPENGL", 1, {}, {}},
        {"a name in another case",
         {software},
         "VIEWPORT_opengl",
         true,
         "viewport_OPENGL",
         1,
         {},
         {}},
        {"a missing driver falls back", {software}, "Nowhere", true, kSoftware, 2, {}, {}},
        {"version 144 falls back and is reported once",
         {software, Profile("Old Driver", 144)},
         "Old Driver",
         true,
         kSoftware,
         2,
         {kVersionNotValid},
         {}},
        {"layout value 813 is reported and the driver kept",
         {software, Profile("Odd Build", 145, 813)},
         "Odd Build",
         true,
         "Odd Build",
         1,
         {},
         {"Driver (Odd Build) was not properly compiled.\nPlease recompile it, using correct "
          "compiler settings"}},
        {"the software driver with a wrong version",
         {oldSoftware},
         nullptr,
         false,
         nullptr,
         1,
         {},
         {}},
        {"the same asked in another case: its version is reported",
         {oldSoftware},
         "corvane (z buffer)",
         false,
         nullptr,
         2,
         {kVersionNotValid},
         {}},
        {"no software driver",
         {},
         "Nowhere",
         false,
         nullptr,
         2,
         {},
         {"Software driver not found!"}},
        {"no software driver, no name",
         {},
         nullptr,
         false,
         nullptr,
         2,
         {},
         {"Software driver not found!"}},
    };
    for (const ChooseRow& r : rows) {
        UseDrivers(r.drivers);
        // Messages are cleared for each row, while the creation count and the dialog list keep
        // growing, so those two are compared with their values from before the call.
        services().GetMessages().Clear();
        const int creationsBefore = services().DriverCreationCount();
        const std::size_t dialogsBefore = dialogs.Shown().size();

        DRIVER3D* slot = nullptr;
        EXPECT_EQ(ChooseDriver(&slot, r.name), r.result) << r.description;
        if (r.chosen == nullptr) {
            EXPECT_EQ(slot, nullptr) << r.description;
        } else if (slot == nullptr) {
            // Records the failure without leaving the test, so that the null slot is not used and
            // the remaining rows still run.
            ADD_FAILURE() << r.description << ": the slot is empty";
        } else {
            EXPECT_STREQ(slot->GetInterfaceName(), r.chosen) << r.description;
            // The slot holds the one reference, which is given back at the end of the row.
            EXPECT_EQ(slot->refCount, 1u) << r.description;
        }
        EXPECT_EQ(services().DriverCreationCount() - creationsBefore, r.creations) << r.description;
        EXPECT_EQ(services().GetMessages().Texts(host::Message::kSelectionProblem),
                  r.selectionMessages)
            << r.description;
        std::vector<std::string> shown;
        for (std::size_t i = dialogsBefore; i < dialogs.Shown().size(); ++i)
            shown.push_back(dialogs.Shown()[i].text);
        EXPECT_EQ(shown, r.dialogs) << r.description;
        // Drivers that were not kept are released.
        const bool standIn =
            slot != nullptr && std::string(slot->GetInterfaceName()) != "viewport_OPENGL";
        EXPECT_EQ(host::LiveStandInDrivers(), standIn ? 1 : 0) << r.description;
        if (slot != nullptr)
            slot->Release();
        // After the slot's reference is gone nothing may be left over, or the next row would start
        // with a wrong count.
        EXPECT_EQ(host::LiveStandInDrivers(), 0) << r.description;
    }
}

// The three layout values are all asked, in order, before they are compared.
TEST_F(Selection, AllThreeLayoutValuesAreAskedEvenWhenTheFirstIsWrong) {
    // 312, 812 and 336 are the accepted values. Each of the other rows breaks one or all of them,
    // to show that any single mismatch is enough for a report.
    const struct {
        const char* description;
        int32_t layout[3];
        bool reported;
    } rows[] = {
        {"first wrong", {311, 812, 336}, true}, {"second wrong", {312, 813, 336}, true},
        {"third wrong", {312, 812, 0}, true},   {"all wrong", {0, 0, 0}, true},
        {"all right", {312, 812, 336}, false},
    };
    for (const auto& r : rows) {
        host::StandInProfile odd = Profile("Odd Build");
        std::copy(std::begin(r.layout), std::end(r.layout), odd.layout);
        UseDrivers({host::SoftwareDriverProfile(), odd});
        // Cleared so that the record holds the questions of this one call.
        host::ClearStandInCapsAsked();
        const std::size_t dialogsBefore = dialogs.Shown().size();
        DRIVER3D* slot = nullptr;
        EXPECT_TRUE(ChooseDriver(&slot, "Odd Build")) << r.description;
        // Codes 18, 19 and 20 match layout[0] to layout[2]. One run of the three also means that
        // no value was asked twice.
        EXPECT_EQ(host::StandInCapsAsked(), (std::vector<int32_t>{18, 19, 20})) << r.description;
        // A mismatch raises a dialog but does not change the outcome: the call returns true and
        // the driver stays.
        EXPECT_EQ(dialogs.Shown().size() - dialogsBefore, r.reported ? 1u : 0u) << r.description;
        ASSERT_NE(slot, nullptr) << r.description;
        EXPECT_STREQ(slot->GetInterfaceName(), "Odd Build") << r.description << ": kept";
        slot->Release();
    }
}

// The held driver's name is compared without regard to case, so asking again for the same driver
// must leave the slot as it is.
TEST_F(Selection, ASlotHoldingTheNamedDriverInAnotherCaseIsKept) {
    const struct {
        const char* created;
        const char* asked;
    } rows[] = {
        {"viewport_OPENGL", "Viewport_OpenGL"},
        {kSoftware, "CORVANE (z BUFFER)"},
    };
    for (const auto& r : rows) {
        DRIVER3D* slot = services().CreateDriver(r.created);
        ASSERT_NE(slot, nullptr) << r.created;
        // The address is kept for comparison, since a new driver of the same name would pass a
        // check by name.
        DRIVER3D* const held = slot;
        const int creations = services().DriverCreationCount();
        EXPECT_TRUE(ChooseDriver(&slot, r.asked)) << r.asked;
        EXPECT_EQ(slot, held) << r.asked;
        EXPECT_EQ(slot->refCount, 1u) << r.asked << ": nothing released or added";
        EXPECT_EQ(services().DriverCreationCount(), creations) << r.asked << ": nothing created";
        slot->Release();
    }
    EXPECT_TRUE(dialogs.Shown().empty());
}

TEST_F(Selection, ASlotHoldingAnotherDriverIsRemovedWithNotification) {
    // Taken before the plug-in's driver is created, so an equal count at the end means that no
    // list made for that driver is left.
    const int listsBefore = host::HostList::LiveCount();
    DRIVER3D* slot = plugin.NewDriver();
    ASSERT_NE(slot, nullptr);
    NotifiedScene scene;
    scene.Attach(slot);
    // Used below only as an address to compare. The slot held the sole reference, so the driver is
    // gone after the call and must not be read through this pointer.
    DRIVER3D* const previous = slot;

    // A null name asks for the software driver, which is not the one in the slot, so the old
    // driver is removed before the new one takes its place.
    EXPECT_TRUE(ChooseDriver(&slot, nullptr));
    ASSERT_NE(slot, nullptr);
    EXPECT_STREQ(slot->GetInterfaceName(), kSoftware);
    ASSERT_EQ(scene.notices.size(), 1u);
    EXPECT_EQ(scene.notices[0].a, 0);
    EXPECT_EQ(scene.notices[0].b, 0);
    EXPECT_EQ(scene.notices[0].driverField, previous) << "notified before it was detached";
    EXPECT_EQ(scene.record.driver, nullptr);
    EXPECT_EQ(host::HostList::LiveCount(), listsBefore) << "the plug-in's driver was not destroyed";
    slot->Release();
}

TEST_F(Selection, RemoveDriver) {
    // With nothing to remove the result is false, whatever the notify flag says.
    DRIVER3D* none = nullptr;
    EXPECT_FALSE(RemoveDriver(none, true));
    EXPECT_FALSE(RemoveDriver(none, false));

    // Notification needs both the flag and a scene. Detaching and releasing do not depend on the
    // flag.
    const struct {
        bool notify;
        bool inScene;
        std::size_t notices;
    } rows[] = {
        {true, true, 1},   // notified, detached, released
        {false, true, 0},  // detached without notification
        {true, false, 0},  // no scene: only released
        {false, false, 0}, //
    };
    for (const auto& r : rows) {
        DRIVER3D* driver = host::CreateStandInDriver(Profile("Other"));
        // Raises the count to 2, so that after the removal the driver still exists and its count
        // can be read as 1.
        driver->AddRef(); // the test's own reference, to look at it afterwards
        NotifiedScene scene;
        if (r.inScene)
            scene.Attach(driver);
        // RemoveDriver sets the variable it is given to null, so it gets a second one and driver
        // keeps the address.
        DRIVER3D* reference = driver;
        EXPECT_TRUE(RemoveDriver(reference, r.notify)) << r.notify << r.inScene;
        EXPECT_EQ(reference, nullptr);
        EXPECT_EQ(driver->refCount, 1u) << "one reference released";
        EXPECT_EQ(scene.notices.size(), r.notices) << r.notify << r.inScene;
        // Cleared by the removal in the rows with a scene; in the others it was null from the
        // start.
        EXPECT_EQ(scene.record.driver, nullptr) << r.notify << r.inScene;
        driver->Release();
    }
    EXPECT_EQ(host::LiveStandInDrivers(), 0);
}

} // namespace
