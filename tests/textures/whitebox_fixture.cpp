// gtest before the X11 headers, whose macros clash with its names.
#include <gtest/gtest.h>

#include "tests/textures/whitebox_fixture.h"

namespace textest {

namespace {
constexpr int kWindowSize = 64;
} // namespace

void WhiteBoxTest::SetUp() {
    ASSERT_TRUE(q5test::InitGtk()) << "no display";
    window = std::make_unique<q5test::TestWindow>(kWindowSize, kWindowSize);
    inProcess = std::make_unique<q5test::InProcessDriver>();
    ASSERT_EQ(gl().Attach(window->area(), scene.viewport->Record(), nullptr, 0), 1)
        << "no GL context";
    // Attaching may leave messages behind; dropping them lets DriverErrors and HostMessages report
    // only what comes after set-up.
    ClearMessages();
}

void WhiteBoxTest::TearDown() {
    // A failed assertion in SetUp returns at once and gtest still runs TearDown, so inProcess is
    // null when there was no display.
    if (inProcess != nullptr)
        UnloadTracked(inProcess->gl());
    // The driver goes while the window and scene it was attached to still exist.
    inProcess.reset();
}

std::vector<std::string> WhiteBoxTest::DriverErrors() {
    return inProcess->services().GetMessages().Texts(host::Message::kDriverError);
}

std::vector<std::string> WhiteBoxTest::HostMessages() {
    return inProcess->services().GetMessages().Texts(host::Message::kFormatted);
}

void WhiteBoxTest::ClearMessages() { services().GetMessages().Clear(); }

} // namespace textest
