// The two callbacks every driver carries, called through the fields of a
// driver the plug-in created, as the driver itself calls them.
#include <gtest/gtest.h>
#include <vector>

#include "plugin/q5_driver.h"
#include "plugin/records/scene.h"
#include "tests/support/plugin_fixture.h"

namespace {

// Each test gets its own plug-in and a driver from NewDriver, whose one reference TearDown gives
// back. TearDown runs before the members are destroyed, so the driver is released while the
// plug-in object still exists.
class DriverCallbacks : public ::testing::Test {
protected:
    void SetUp() override { driver = plugin.NewDriver(); }
    void TearDown() override {
        // A failed ASSERT_NE on the driver ends the test body, but TearDown still runs, so it has
        // to accept null.
        if (driver != nullptr)
            driver->Release();
    }
    q5test::LoadedPlugin plugin;
    DRIVER3D* driver = nullptr;
};

TEST_F(DriverCallbacks, ErrorsGoToTheHostsMessageServiceAtLevel0) {
    ASSERT_NE(driver, nullptr);
    ASSERT_NE(driver->errorProc, nullptr);
    // The callback receives just the text, no driver. The comparison below checks that both texts
    // arrive unchanged and in call order.
    driver->errorProc("OpenGL error code: 0x500 (x at line 1) drvOpenGL/gl");
    driver->errorProc("second");
    EXPECT_EQ(plugin.services().GetMessages().Texts(host::Message::kDriverError),
              (std::vector<std::string>{"OpenGL error code: 0x500 (x at line 1) drvOpenGL/gl",
                                        "second"}));
    EXPECT_TRUE(plugin.services().GetMessages().Texts(host::Message::kSelectionProblem).empty());
}

TEST_F(DriverCallbacks, SceneDataByCode) {
    ASSERT_NE(driver, nullptr);
    ASSERT_NE(driver->getDataProc, nullptr);
    // The values differ from the answers expected without a record (2048 against 4096, 0 against
    // 1, 7 against 32), so a default cannot pass for a value that was read.
    SceneSettings settings{};
    settings.maxTextureSize = 2048;
    settings.textureSmoothing = 0;
    settings.code4 = 7;
    // Two bits are set and code 8 must return 3, which shows that the whole field comes back and
    // not bit 0 alone.
    settings.options = 0x03;
    settings.code9 = 9;
    SecondSceneSettings second{};
    second.code3 = 0xABCD;

    TSCENE3D bare{};       // no settings records
    TSCENE3D secondOnly{}; // code 3 needs only the scene and its second record
    secondOnly.settings2 = &second;
    TSCENE3D full{};
    full.settings = &settings;
    full.settings2 = &second;

    // The columns are the answers for no scene, a scene without records, one with the second
    // record and one with both. The codes are unsigned, so 0xFFFFFFFF is a large code above 9 and
    // not -1.
    const struct {
        uint32_t code;
        uint32_t nullScene, bareScene, secondOnlyScene, fullScene;
    } rows[] = {
        {0, 0, 0, 0, 0},           {1, 4096, 4096, 4096, 2048}, // maximum texture size
        {2, 1, 1, 1, 0},                                        // texture smoothing
        {3, 0, 0, 0xABCD, 0xABCD},                              // second settings record
        {4, 32, 32, 32, 7},                                     //
        {5, 0, 0, 0, 0},                                        //
        {6, 0, 0, 0, 0},                                        //
        {7, 0, 0, 0, 0},                                        //
        {8, 0, 0, 0, 3},                                        // two-sided lighting in bit 0
        {9, 0, 0, 0, 9},                                        //
        {10, 0, 0, 0, 0},                                       // above 9
        {0xFFFFFFFFu, 0, 0, 0, 0},                              //
    };
    for (const auto& r : rows) {
        EXPECT_EQ(driver->getDataProc(nullptr, r.code), r.nullScene) << "code " << r.code;
        EXPECT_EQ(driver->getDataProc(&bare, r.code), r.bareScene) << "code " << r.code;
        EXPECT_EQ(driver->getDataProc(&secondOnly, r.code), r.secondOnlyScene) << "code " << r.code;
        EXPECT_EQ(driver->getDataProc(&full, r.code), r.fullScene) << "code " << r.code;
    }
}

} // namespace
