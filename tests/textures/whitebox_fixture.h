// White-box tests: the driver's objects linked into the test program,
// attached to a window like the plug-in's drivers.
#pragma once

#include "tests/textures/texture_fixture.h"

#include "tests/textures/in_process_driver.h"

namespace textest {

// The driver's objects linked into the test program, attached the same way;
// for members that no host path reaches.
class WhiteBoxTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    Q5GL& gl() { return inProcess->gl(); }
    host::Services& services() { return inProcess->services(); }
    std::vector<std::string> DriverErrors();
    std::vector<std::string> HostMessages();
    void ClearMessages();

    std::unique_ptr<q5test::TestWindow> window;
    TestScene scene;
    std::unique_ptr<q5test::InProcessDriver> inProcess;
};

} // namespace textest
