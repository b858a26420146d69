// The portability layer: library loading, the tick count and the global
// critical sections, through the plug-in's exports.
#include <cerrno>
#include <clocale>
#include <cmath>
#include <ctime>
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <string>
#include <unistd.h>

#include "plugin/portability.h"
#include "tests/support/plugin_fixture.h"

namespace {

// The C library's math library, found by the loader's usual search.
const wchar_t kMathLibrary[] = L"libm.so.6";

std::string LoadedPathOf(void* handle) {
    Dl_info info{};
    void* cosine = dlsym(handle, "cos");
    return cosine != nullptr && dladdr(cosine, &info) != 0 ? info.dli_fname : "";
}

// A scratch folder with links to the math library under chosen names.
class LinkFolder {
public:
    LinkFolder() {
        char pattern[] = "/tmp/q5loadXXXXXX";
        folder_ = mkdtemp(pattern) != nullptr ? pattern : "";
        void* math = dlopen("libm.so.6", RTLD_NOW);
        target_ = LoadedPathOf(math);
        dlclose(math);
    }
    ~LinkFolder() {
        for (const std::string& link : links_)
            unlink(link.c_str());
        rmdir(folder_.c_str());
    }
    // Folder + '/' + name, linked to the math library.
    std::string Link(const std::string& name) {
        const std::string path = folder_ + "/" + name;
        if (symlink(target_.c_str(), path.c_str()) == 0)
            links_.push_back(path);
        return path;
    }
    const std::string& folder() const { return folder_; }

private:
    std::string folder_;
    std::string target_;
    std::vector<std::string> links_;
};

std::wstring Wide(const std::string& ascii) { return std::wstring(ascii.begin(), ascii.end()); }

TEST(Portability, LoadsALibraryAndFindsItsFunctions) {
    void* handle = q5_LoadLibrary(kMathLibrary, false);
    ASSERT_NE(handle, nullptr);
    auto cosine = reinterpret_cast<double (*)(double)>(q5_GetProcAddress(handle, "cos"));
    ASSERT_NE(cosine, nullptr);
    EXPECT_DOUBLE_EQ(cosine(0.0), 1.0);
    EXPECT_EQ(q5_GetProcAddress(handle, "no_such_function"), nullptr);
    EXPECT_EQ(q5_GetProcAddress(handle, nullptr), nullptr);
    EXPECT_EQ(q5_GetProcAddress(nullptr, "cos"), nullptr);
    EXPECT_EQ(q5_FreeLibrary(handle), 1);
    EXPECT_EQ(q5_FreeLibrary(nullptr), 0);
}

TEST(Portability, RefusesPathsItCannotPassOnUnchanged) {
    EXPECT_EQ(q5_LoadLibrary(nullptr, true), nullptr);
    EXPECT_EQ(q5_LoadLibrary(L"", true), nullptr) << "dlopen(\"\") would be the program itself";
    EXPECT_EQ(q5_LoadLibrary(L"/no/such/library.so", true), nullptr);

    LinkFolder links;
    ASSERT_FALSE(links.folder().empty());
    // A path of exactly 259 bytes is passed whole.
    const std::string fits = links.Link(std::string(259 - links.folder().size() - 1, 'l'));
    ASSERT_EQ(fits.size(), 259u);
    void* handle = q5_LoadLibrary(Wide(fits).c_str(), false);
    EXPECT_NE(handle, nullptr) << fits;
    q5_FreeLibrary(handle);
    // One byte more: cut to 259 it would name the link above.
    EXPECT_EQ(q5_LoadLibrary(Wide(fits + "x").c_str(), false), nullptr);

    // In the C locale 'é' has no byte; as '?' it would name another file.
    links.Link("lib?.so");
    ASSERT_NE(std::setlocale(LC_ALL, "C"), nullptr);
    EXPECT_EQ(q5_LoadLibrary((Wide(links.folder()) + L"/lib\u00E9.so").c_str(), false), nullptr);
    handle = q5_LoadLibrary((Wide(links.folder()) + L"/lib?.so").c_str(), false);
    EXPECT_NE(handle, nullptr);
    q5_FreeLibrary(handle);
}

TEST(Portability, TickCountIsInSeconds) {
    const std::time_t before = std::time(nullptr);
    const uint32_t ticks = q5GetTickCount();
    const std::time_t after = std::time(nullptr);
    EXPECT_GE(ticks, uint32_t(before));
    EXPECT_LE(ticks, uint32_t(after));
}

TEST(Portability, TheFourGlobalLocksAreExportedAndIdle) {
    q5test::LoadedPlugin plugin;
    for (const char* name : {"lockTesselate", "lockBase", "lockTMP", "lockQUEUE"}) {
        auto* lock = plugin.Symbol<CCritSec*>(name);
        ASSERT_NE(lock, nullptr) << name;
        EXPECT_EQ(lock->state, 0) << name;
        lock->Enter();
        lock->Enter(); // no locking: entering twice does not block
        lock->Leave();
        lock->Leave();
        EXPECT_EQ(lock->state, 0) << name;
    }
}

} // namespace
