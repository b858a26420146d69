// The files a model may make the viewer read: only regular files, and when
// confined only those of the model's folder tree, links resolved.
#include <gtest/gtest.h>

#include <climits>
#include <fstream>
#include <sys/stat.h>
#include <unistd.h>

#include "host/import/path_policy.h"
#include "tests/support/temp_dir.h"

namespace {

// The refusals are compared word for word, so a change of wording in the policy has to be made
// here too.
const char kOutside[] = "outside the model's folder";
const char kNotRegular[] = "not a regular file (a pipe, socket or device)";

class PathPolicy : public ::testing::Test {
protected:
    // base/model/{m.obj, sub/in.png, fifo, in.png -> sub/in.png,
    // out.png -> ../outside/s.png}, base/outside/s.png and base/model2/x.png,
    // a sibling whose name starts with the model folder's.
    void SetUp() override {
        // The empty name comes first because it makes the base folder itself, and mkdir doesn't
        // create missing parents.
        for (const char* folder : {"", "/model", "/model/sub", "/outside", "/model2"})
            ASSERT_EQ(mkdir((base_ + folder).c_str(), 0700), 0);
        for (const char* file :
             {"/model/m.obj", "/model/sub/in.png", "/outside/s.png", "/model2/x.png"})
            std::ofstream(base_ + file) << "x";
        ASSERT_EQ(mkfifo(Model("fifo").c_str(), 0600), 0);
        // A relative link target is resolved from the folder holding the link, so these two lead
        // to base/model/sub/in.png and base/outside/s.png whatever the current folder is.
        ASSERT_EQ(symlink("sub/in.png", Model("in.png").c_str()), 0);
        ASSERT_EQ(symlink("../outside/s.png", Model("out.png").c_str()), 0);
    }
    std::string Model(const std::string& name) const { return base_ + "/model/" + name; }

    // Must stay declared before base_, whose initialiser calls it: members are initialised in the
    // order of their declaration.
    q5test::TempDir dir_;
    const std::string base_ = dir_.Path("base");
};

struct PathCase {
    const char* what;
    std::string path;
    std::string free, confined; // the refusals; "" admitted
};

// Each path is put to both policies. The sibling case guards against comparing names as plain
// text: base/model2/x.png begins with base/model but isn't in that folder. /dev/zero lies outside
// the folder too, yet the confined policy names its kind as the reason, so that refusal takes
// precedence over the one for the place.
TEST_F(PathPolicy, ConfinedOnlyTheModelsFolderTreeIsRead) {
    const PathCase cases[] = {
        {"in a subfolder", Model("sub/in.png"), "", ""},
        {"a link to a file inside", Model("in.png"), "", ""},
        {"up and out", Model("../outside/s.png"), "", kOutside},
        {"up and back in", Model("../model/sub/in.png"), "", ""},
        {"absolute, outside", base_ + "/outside/s.png", "", kOutside},
        {"a system file", "/etc/passwd", "", kOutside},
        {"a link out of the folder", Model("out.png"), "", kOutside},
        {"a sibling folder named like the model's", Model("../model2/x.png"), "", kOutside},
        {"a pipe", Model("fifo"), kNotRegular, kNotRegular},
        {"a device", "/dev/zero", kNotRegular, kNotRegular},
        {"a folder", Model("sub"), "is a directory", "is a directory"},
        {"missing", Model("none.png"), "no such file", "no such file"},
    };
    const host::PathPolicy free;
    const host::PathPolicy confined = host::PathPolicy::ConfinedToFolderOf(Model("m.obj"));
    EXPECT_FALSE(free.Confined());
    EXPECT_TRUE(confined.Confined());
    for (const PathCase& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(free.WhyRefused(c.path), c.free);
        EXPECT_EQ(confined.WhyRefused(c.path), c.confined);
    }
}

TEST_F(PathPolicy, WhatIsOpenedIsWhatWasChecked) {
    char real[PATH_MAX];
    // The expected name goes through realpath as well, since the temporary folder's own path may
    // contain links.
    ASSERT_NE(realpath(Model("sub/in.png").c_str(), real), nullptr);
    std::string opened;
    EXPECT_EQ(
        host::PathPolicy::ConfinedToFolderOf(Model("m.obj")).WhyRefused(Model("in.png"), &opened),
        "");
    EXPECT_EQ(opened, real) << "the link resolved";
    // Reuses the same string, so the unconfined call has to overwrite the resolved path left by
    // the first.
    EXPECT_EQ(host::PathPolicy().WhyRefused(Model("in.png"), &opened), "");
    EXPECT_EQ(opened, Model("in.png")) << "unconfined, the path as given";
}

// The name m.obj has no folder part, so the root is the current folder at the time the policy is
// made, which is why chdir comes first. No m.obj is written: the root follows from the name alone.
TEST(PathPolicyRoot, AModelNamedWithoutAFolderIsConfinedToTheCurrentOne) {
    q5test::TempDir dir;
    ASSERT_EQ(mkdir(dir.Path("model").c_str(), 0700), 0);
    dir.Write("model/t.png", "x");
    dir.Write("s.png", "x");
    char previous[PATH_MAX];
    ASSERT_NE(getcwd(previous, sizeof previous), nullptr);
    ASSERT_EQ(chdir(dir.Path("model").c_str()), 0);
    const host::PathPolicy confined = host::PathPolicy::ConfinedToFolderOf("m.obj");
    EXPECT_EQ(confined.WhyRefused("t.png"), "");
    EXPECT_EQ(confined.WhyRefused("../s.png"), kOutside);
    // The current folder belongs to the whole process, so it is put back for the tests that follow
    // and before the temporary folder goes away.
    ASSERT_EQ(chdir(previous), 0);
}

} // namespace
