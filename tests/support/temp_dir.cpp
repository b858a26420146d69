/*
 * Makes a folder under /tmp in the constructor, builds every path below it, and deletes the whole
 * tree in the destructor. If no folder can be made, path_ is /tmp itself, which the destructor
 * must not remove.
 */
#include "tests/support/temp_dir.h"

#include <cstdlib>
#include <fstream>
#include <glib.h>
#include <sstream>
#include <unistd.h>

#include "host/platform/paths.h"

namespace q5test {

TempDir::TempDir() {
    // mkdtemp replaces the six X in place, so this has to be a writable array and not a pointer to
    // a literal.
    char name[] = "/tmp/q5viewXXXXXX";
    path_ = mkdtemp(name) != nullptr ? name : "/tmp";
}

TempDir::~TempDir() {
    // A folder left behind below /tmp is not worth failing the test for.
    if (path_ != "/tmp" && std::system(("rm -rf '" + path_ + "'").c_str()) != 0)
        return;
}

std::string TempDir::Write(const std::string& name, const std::string& text) const {
    const std::string path = Path(name);
    g_mkdir_with_parents(host::FolderOf(path).c_str(), 0755);
    std::ofstream(path) << text;
    return path;
}

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

std::string TempDir::WritePicture(const std::string& name, int width, int height,
                                  host::Colour8 colour) const {
    std::string error;
    host::Picture::Filled(width, height, 24, colour)->Save(Path(name), &error);
    return Path(name);
}

} // namespace q5test
