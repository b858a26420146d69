#include "app/batch/batch_scratch.h"

#include <cerrno>
#include <cstring>
#include <ctime>
#include <glib.h>
#include <sys/stat.h>
#include <unistd.h>

#include "host/platform/paths.h"

namespace q5view {
namespace {

constexpr char kPrefix[] = "q5view-batch-";
// A folder without a lock file is a batch's between its mkdtemp and its
// lock, or one of a q5view before the locks: the second when it is old.
constexpr std::time_t kUnlockedAge = 3600;

// The scratch folder holds files only (reports, the lock).
void RemoveFolder(const std::string& path) {
    for (const std::string& name : host::FolderEntries(path))
        unlink((path + "/" + name).c_str());
    rmdir(path.c_str());
}

} // namespace

std::unique_ptr<ScratchFolder> ScratchFolder::Make(std::string* error) {
    RemoveStale();
    std::string pattern = std::string(g_get_tmp_dir()) + "/" + kPrefix + "XXXXXX";
    if (mkdtemp(&pattern[0]) == nullptr) {
        *error =
            "no scratch folder in " + std::string(g_get_tmp_dir()) + ": " + std::strerror(errno);
        return nullptr;
    }
    std::unique_ptr<FolderLock> lock = FolderLock::Take(pattern, "q5view --batch", false, error);
    if (lock == nullptr) {
        rmdir(pattern.c_str());
        return nullptr;
    }
    return std::unique_ptr<ScratchFolder>(new ScratchFolder(pattern, std::move(lock)));
}

ScratchFolder::~ScratchFolder() {
    RemoveFolder(path_);
    lock_.reset();
}

void ScratchFolder::RemoveStale() {
    const std::string tmp = g_get_tmp_dir();
    for (const std::string& name : host::FolderEntries(tmp)) {
        if (name.rfind(kPrefix, 0) != 0)
            continue;
        const std::string path = tmp + "/" + name;
        struct stat info {};
        if (lstat(path.c_str(), &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != getuid())
            continue;
        std::string error;
        std::unique_ptr<FolderLock> lock = FolderLock::Take(path, "q5view --batch", true, &error);
        const bool unlocked = lock == nullptr && error.empty();
        if (lock != nullptr || (unlocked && std::time(nullptr) - info.st_mtime > kUnlockedAge))
            RemoveFolder(path);
    }
}

} // namespace q5view
