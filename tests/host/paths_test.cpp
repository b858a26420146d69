// The path helpers: the answers their callers rely on, where GLib's own
// would differ (a name ending in '/', an empty path, repeated slashes).
#include <gtest/gtest.h>

#include "host/platform/paths.h"
#include "tests/support/temp_dir.h"

namespace {

struct PathCase {
    const char* path;
    const char* folder;    // FolderOf
    const char* prefix;    // FolderPrefixOf
    const char* name;      // NameOf
    const char* extension; // ExtensionOf
    const char* withoutIt; // WithoutExtension
};

TEST(Paths, FoldersNamesAndExtensions) {
    const PathCase cases[] = {
        {"", ".", "", "", "", ""},
        {"a.OBJ", ".", "", "a.OBJ", "obj", "a"},
        {"d/a.tar.gz", "d", "d/", "a.tar.gz", "gz", "d/a.tar"},
        {"/a.obj", "/", "/", "a.obj", "obj", "/a"},
        {"d.x/a", "d.x", "d.x/", "a", "", "d.x/a"},
        {"d/", "d", "d/", "", "", "d/"},
        {"d//a", "d", "d//", "a", "", "d//a"},
        {"d/.obj", "d", "d/", ".obj", "obj", "d/"},
    };
    for (const PathCase& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(host::FolderOf(c.path), c.folder);
        EXPECT_EQ(host::FolderPrefixOf(c.path), c.prefix);
        EXPECT_EQ(host::NameOf(c.path), c.name);
        EXPECT_EQ(host::ExtensionOf(c.path), c.extension);
        EXPECT_EQ(host::WithoutExtension(c.path), c.withoutIt);
    }
}

TEST(Paths, ExtensionListsAndNames) {
    // Only ASCII letters change case: a name's other bytes stay as they are.
    EXPECT_EQ(host::LowerCase("A\xC3\x89.OBJ"), "a\xC3\x89.obj");
    const std::set<std::string> set = host::ExtensionSet("*.obj;*.3DS;;*");
    EXPECT_EQ(set, (std::set<std::string>{".obj", ".3ds"}));
    EXPECT_TRUE(host::HasExtensionIn("m.OBJ", set));
    EXPECT_TRUE(host::HasExtensionIn("m.x.3ds", set));
    EXPECT_FALSE(host::HasExtensionIn(".obj", set)); // a hidden file, no extension
    EXPECT_FALSE(host::HasExtensionIn("m.objx", set));
    EXPECT_FALSE(host::HasExtensionIn("obj", set));
}

TEST(Paths, FolderEntriesAreSortedWithoutDots) {
    q5test::TempDir dir;
    for (const char* name : {"b", "a", ".hidden", "C"})
        dir.Write(name, "x");
    EXPECT_EQ(host::FolderEntries(dir.Path("")),
              (std::vector<std::string>{".hidden", "C", "a", "b"}));
    EXPECT_TRUE(host::FolderEntries(dir.Path("missing")).empty());
}

} // namespace
