// Which plug-in q5view runs: never one of the current folder unless named,
// and never one of another interface version.
#include <gtest/gtest.h>

#include <cstdlib>
#include <unistd.h>

#include "host/platform/plugin_module.h"
#include "tests/app/run_q5view.h"
#include "tests/support/sanitizers.h"

namespace {

using q5test::RunCommand;

TEST(PluginSearch, APluginOfAnotherInterfaceVersionIsRefused) {
    q5test::TempDir dir;
    const std::string frame = dir.Path("f.png");
    std::string output;
    EXPECT_EQ(q5test::RunQ5View(std::string("--plugin ") + Q5_TEST_STAND_IN_7 +
                                    " --empty --size 16x16 --out " + frame,
                                &output),
              1)
        << output;
    EXPECT_NE(output.find(std::string("q5view: cannot load ") + Q5_TEST_STAND_IN_7 +
                          ": the plug-in answers interface version 7, this host speaks 145"),
              std::string::npos)
        << output;
    EXPECT_NE(access(frame.c_str(), F_OK), 0) << "a frame was drawn";
}

// q5view in `folder` with /proc hidden, so that it cannot tell its own
// folder (the sanitizers' runtime cannot start without /proc).
int RunWithoutProc(const std::string& folder, const std::string& arguments, std::string* output) {
    return RunCommand("cd '" + folder +
                          "' && unshare --mount --propagation private sh -c "
                          "'mount -t tmpfs none /proc && exec " +
                          q5test::Q5View() + " " + arguments + "' 2>&1",
                      output);
}

TEST(PluginSearch, NoPluginOfTheCurrentFolderRunsUnlessNamed) {
#if Q5_TEST_UNDER_ASAN
    GTEST_SKIP() << "the sanitizers' runtime needs /proc";
#endif
    if (RunCommand("unshare --mount --propagation private sh -c 'mount -t tmpfs none /proc'") != 0)
        GTEST_SKIP() << "no mount namespace to hide /proc in (needs root)";
    q5test::TempDir dir;
    ASSERT_EQ(
        RunCommand(std::string("cp ") + Q5_TEST_STAND_IN_145 + " " + dir.Path("drvOpenGL.so")), 0);
    const std::string mark = dir.Path("ran");
    setenv("Q5_STAND_IN_MARK", mark.c_str(), 1);
    unsetenv("Q5_PLUGIN");

    std::string output;
    EXPECT_NE(RunWithoutProc(dir.Path(""), "--info", &output), 0) << output;
    EXPECT_NE(access(mark.c_str(), F_OK), 0) << "the planted plug-in ran\n" << output;
    EXPECT_NE(output.find(host::InstalledFolder() + "drvOpenGL.so"), std::string::npos)
        << "not the installed plug-in\n"
        << output;

    // Named, it is loaded: the mark shows a plug-in that ran.
    RunWithoutProc(dir.Path(""), "--plugin ./drvOpenGL.so --info", &output);
    EXPECT_EQ(access(mark.c_str(), F_OK), 0) << output;
}

} // namespace
