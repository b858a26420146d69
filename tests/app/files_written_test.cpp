// What q5view writes, the frame and its configuration, survives a full disk
// and a kill during the write: the older file stays under its name, and a
// write that failed is reported.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <sys/stat.h>

#include "app/viewer.h"
#include "host/picture.h"
#include "tests/app/run_q5view.h"
#include "tests/support/file_size_limit.h"

namespace {

std::string Contents(const std::string& path) {
    std::ifstream file(path);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

// q5view keeps its configuration in $XDG_CONFIG_HOME/q5view/config; Mesa's
// shader cache would be written on the way.
// The configuration file's path.
std::string UseConfigurationIn(const q5test::TempDir& dir) {
    setenv("XDG_CONFIG_HOME", dir.Path("home").c_str(), 1);
    setenv("MESA_SHADER_CACHE_DISABLE", "true", 1);
    mkdir(dir.Path("home").c_str(), 0700);
    mkdir(dir.Path("home/q5view").c_str(), 0700);
    return dir.Path("home/q5view/config");
}

TEST(FilesWritten, AConfigurationThatCannotBeSavedIsReportedAndKept) {
    q5test::TempDir dir;
    const std::string config = UseConfigurationIn(dir);
    std::string old = "Render\\OpenGLVendor=Mesa\n";
    for (int i = 0; i < 200; ++i)
        old += "Viewer\\Recent" + std::to_string(i) + "=" + std::string(40, 'm') + "\n";
    dir.Write("home/q5view/config", old);
    ASSERT_EQ(Contents(config), old);

    std::string output;
    int status = 0;
    {
        q5test::FileSizeLimit full(4096);
        status = q5test::RunQ5View("--empty --size 16x16 --out " + dir.Path("f.png"), &output);
    }
    EXPECT_EQ(status, q5view::kExitNotSaved) << output;
    EXPECT_NE(output.find("q5view: the configuration was not saved: cannot write " + config +
                          ": File too large"),
              std::string::npos)
        << output;
    EXPECT_TRUE(Contents(config) == old) << "the configuration file changed";
}

struct FrameCase {
    const char* what;
    bool killed; // the limit's signal ends q5view mid-write
};

TEST(FilesWritten, AFrameThatCannotBeWrittenKeepsTheOlderFile) {
    const FrameCase cases[] = {{"full disk", false}, {"killed while writing", true}};
    for (const FrameCase& c : cases) {
        SCOPED_TRACE(c.what);
        q5test::TempDir dir;
        UseConfigurationIn(dir);
        const std::string frame = dir.WritePicture("frame.png", 4, 4, {10, 20, 30, 255});
        std::string output;
        int status = 0;
        {
            // The demo scene's frame takes some 80 kB.
            q5test::FileSizeLimit full(16384, c.killed);
            status = q5test::RunQ5View("--size 256x256 --out " + frame, &output);
        }
        if (!c.killed) {
            EXPECT_EQ(status, q5view::kExitBadInput) << output;
            EXPECT_NE(
                output.find("q5view: " + frame + ": cannot write " + frame + ": File too large"),
                std::string::npos)
                << output;
        } else {
            EXPECT_NE(status, 0) << output;
        }
        std::string error;
        host::Ref<host::Picture> kept = host::Picture::Load(frame, &error);
        ASSERT_TRUE(kept) << error;
        EXPECT_EQ(kept->Width(), 4);
    }
}

} // namespace
