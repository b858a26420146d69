// What q5view writes, the frame and its configuration, survives a full disk
// and a kill during the write: the older file stays under its name, and a
// write that failed is reported.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <glib.h>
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

// Only the window saves the configuration (a one-shot run writes none).
TEST(FilesWritten, AConfigurationThatCannotBeSavedIsReportedAndKept) {
    q5test::TempDir dir;
    const std::string config = UseConfigurationIn(dir);
    std::string old = "[Render]\nOpenGLVendor=Mesa\n\n[Viewer]\n";
    for (int i = 0; i < 200; ++i)
        old += "Recent" + std::to_string(i) + "=" + std::string(40, 'm') + "\n";
    dir.Write("home/q5view/config", old);
    ASSERT_EQ(Contents(config), old);

    // The disk fills for q5view alone (its X server writes a keymap): 8
    // blocks of 512 bytes, the limit's signal ignored.
    std::string output;
    EXPECT_EQ(
        q5test::RunQ5ViewWindow("trap '' XFSZ && ulimit -f 8 && ", "--empty --size 16x16", &output),
        q5view::kExitNotSaved)
        << output;
    EXPECT_NE(output.find("q5view: the configuration was not saved: cannot write " + config +
                          ": File too large"),
              std::string::npos)
        << output;
    EXPECT_TRUE(Contents(config) == old) << "the configuration file changed";
}

// What the window learnt is saved as a key file that GLib reads: the GL
// vendor the driver remembers, under [Render], beside the keys of an older
// file of "key=value" lines, which is read as before. A relative
// XDG_CONFIG_HOME is not a place: the file goes to HOME's .config.
TEST(FilesWritten, TheWindowSavesAKeyFileWhereTheXdgRulesSay) {
    q5test::TempDir dir;
    setenv("MESA_SHADER_CACHE_DISABLE", "true", 1);
    const std::string work = dir.Path("work"), home = dir.Path("home");
    g_mkdir_with_parents(work.c_str(), 0700);
    dir.Write("home/.config/q5view/config", "Viewer\\Size=640x480\nPlain=with = sign\n");
    std::string info;
    ASSERT_EQ(q5test::RunQ5View("--info", &info), 0) << info;
    const std::string vendorLine = "GL vendor      ";
    const std::size_t at = info.find(vendorLine);
    ASSERT_NE(at, std::string::npos) << info;
    const std::string vendor =
        info.substr(at + vendorLine.size(), info.find('\n', at) - at - vendorLine.size());

    std::string output;
    EXPECT_EQ(q5test::RunQ5ViewWindow("cd " + work + " && HOME=" + home + " XDG_CONFIG_HOME=rel ",
                                      "--empty --size 16x16", &output),
              0)
        << output;
    EXPECT_EQ(Contents(work + "/rel/q5view/config"), "");
    GKeyFile* file = g_key_file_new();
    GError* error = nullptr;
    ASSERT_TRUE(g_key_file_load_from_file(file, (home + "/.config/q5view/config").c_str(),
                                          G_KEY_FILE_NONE, &error))
        << error->message;
    const auto value = [file](const char* group, const char* key) {
        gchar* text = g_key_file_get_string(file, group, key, nullptr);
        const std::string result = text != nullptr ? text : "(none)";
        g_free(text);
        return result;
    };
    EXPECT_EQ(value("Render", "OpenGLVendor"), vendor);
    EXPECT_EQ(value("Viewer", "Size"), "640x480");
    EXPECT_EQ(value("General", "Plain"), "with = sign");
    g_key_file_free(file);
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
