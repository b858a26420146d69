// Where a texture a model names is found: the order of the candidates, and
// the reasons when none is.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include "host/import/texture_lookup.h"
#include "tests/app/run_q5view.h"

namespace {

using host::TextureFoundBy;

class TextureLookup : public ::testing::Test {
protected:
    // The model's folder holds a.png, sub/b.png, Textures/c.png, maps/D.PNG,
    // images/e.png, both.png and textures/both.png; two more folders hold
    // f.png each, and far/g.png lies outside the model's folder.
    void SetUp() override {
        for (const char* folder : {"model", "model/sub", "model/Textures", "model/maps",
                                   "model/images", "model/textures", "one", "two", "far"})
            ASSERT_EQ(mkdir(dir_.Path(folder).c_str(), 0700), 0) << folder;
        for (const char* file : {"model/a.png", "model/sub/b.png", "model/Textures/c.png",
                                 "model/maps/D.PNG", "model/images/e.png", "model/both.png",
                                 "model/textures/both.png", "one/f.png", "two/f.png", "far/g.png"})
            dir_.Write(file, "x");
        search_.modelDirectory = dir_.Path("model/");
        search_.extraFolders = {dir_.Path("one"), dir_.Path("two")};
    }

    q5test::TempDir dir_;
    host::TextureSearch search_;
};

TEST_F(TextureLookup, TriesTheCandidatesInOrder) {
    const struct {
        const char* name;
        const char* found; // under the temporary folder
        TextureFoundBy by;
    } cases[] = {
        {"a.png", "model/a.png", TextureFoundBy::kAsWritten},
        {"sub/b.png", "model/sub/b.png", TextureFoundBy::kAsWritten},
        // each component ignoring case
        {"SUB/B.PNG", "model/sub/b.png", TextureFoundBy::kIgnoringCase},
        // the name as written wins over the same name in textures/
        {"both.png", "model/both.png", TextureFoundBy::kAsWritten},
        // the last component in the usual sub-folders, ignoring case
        {"D:/work/C.png", "model/Textures/c.png", TextureFoundBy::kBesideModel},
        {"/home/someone/maps/d.png", "model/maps/D.PNG", TextureFoundBy::kBesideModel},
        {"elsewhere/e.png", "model/images/e.png", TextureFoundBy::kBesideModel},
        {"gone/A.PNG", "model/a.png", TextureFoundBy::kBesideModel},
        // the search path in its order: the first folder's f.png
        {"f.png", "one/f.png", TextureFoundBy::kSearchPath},
        {"D:/x/F.PNG", "one/f.png", TextureFoundBy::kSearchPath},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        host::TextureFound found;
        std::string error;
        ASSERT_TRUE(host::FindTexture(c.name, search_, &found, &error)) << error;
        EXPECT_EQ(found.path, dir_.Path(c.found));
        EXPECT_EQ(int(found.by), int(c.by));
    }
}

TEST_F(TextureLookup, SaysWhyNothingWasFound) {
    ASSERT_EQ(symlink(dir_.Path("far/g.png").c_str(), dir_.Path("model/link.png").c_str()), 0);
    ASSERT_EQ(mkdir(dir_.Path("model/folder.png").c_str(), 0700), 0);
    host::TextureSearch confined = search_;
    confined.confineRoot = dir_.Path("model");
    const std::string longComponent(300, 'n');
    const struct {
        std::string name;
        const host::TextureSearch& search;
        std::string error;
    } cases[] = {
        {"nowhere.png", search_, "no such file"},
        {longComponent + ".png", search_, "name too long to look up (304 characters)"},
        {"", search_, "no file name"},
        {"folder.png", search_, "is a directory"},
        // a link out of the confinement root, and a path out of it
        {"link.png", confined, "outside the model's folder"},
        {"../far/g.png", confined, "outside the model's folder"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        host::TextureFound found;
        std::string error;
        EXPECT_FALSE(host::FindTexture(c.name, c.search, &found, &error)) << found.path;
        EXPECT_NE(error.find(c.error), std::string::npos) << error;
    }
    // Inside the root, the link is followed.
    host::TextureFound found;
    std::string error;
    EXPECT_TRUE(host::FindTexture("link.png", search_, &found, &error)) << error;
    EXPECT_TRUE(host::FindTexture("sub/b.png", confined, &found, &error)) << error;
}

TEST(TextureNames, AreCleanedAndOverlongOnesFound) {
    EXPECT_EQ(host::CleanTextureName("\".\\maps\\a.png\""), "maps/a.png");
    EXPECT_EQ(host::CleanTextureName("./././b.png"), "b.png");
    EXPECT_EQ(host::CleanTextureName("D:\\x\\c.png"), "D:/x/c.png");

    const std::string overlong = std::string(1100, 'q') + ".PNG";
    const std::string text = "map_Kd short.png\nmap_Ks " + overlong + "\n<init_from>" +
                             std::string(1200, 'r') + ".txt</init_from>\n\"uri\":\"" + overlong +
                             "\"";
    const std::vector<std::string> names = host::OverlongPictureNames(text, 1024);
    // Twice the same picture name, no short name, no name of another type.
    ASSERT_EQ(names.size(), 2u);
    EXPECT_EQ(names[0], overlong);
    EXPECT_EQ(names[1], overlong);

    const std::vector<std::string> folders = host::SplitSearchPath("/a::/b/c:");
    EXPECT_EQ(folders, (std::vector<std::string>{"/a", "/b/c"}));
}

} // namespace
