/*
 * Dates the files a render could read and judges the picture it made. A stamp is the greatest
 * modification or status change time in the model's folder tree and the extra folders, 0 when
 * nothing there can be examined. Walked trees are remembered by device and inode, so a change made
 * after the walk is not seen by the same object.
 */
#include "app/batch/batch_inputs.h"

#include <algorithm>
#include <sys/stat.h>

#include "host/picture.h"
#include "host/platform/paths.h"

namespace q5view {
namespace {

int64_t Nanoseconds(const struct timespec& t) { return int64_t(t.tv_sec) * 1000000000 + t.tv_nsec; }

// A file moved into place keeps its modification time; its status change
// time is the move's.
int64_t ChangedAt(const struct stat& info) {
    return std::max(Nanoseconds(info.st_mtim), Nanoseconds(info.st_ctim));
}

} // namespace

InputStamps::InputStamps(const std::string& outDir, std::vector<std::string> alsoRead)
    : alsoRead_(std::move(alsoRead)) {
    struct stat info {};
    if (stat(outDir.c_str(), &info) == 0)
        outDir_ = {info.st_dev, info.st_ino};
}

int64_t InputStamps::ForModel(const std::string& path) {
    int64_t stamp = OfTree(host::FolderOf(path));
    for (const std::string& folder : alsoRead_)
        stamp = std::max(stamp, OfTree(folder));
    return stamp;
}

int64_t InputStamps::OfTree(const std::string& folder) {
    struct stat info {};
    if (lstat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode))
        return 0;
    const std::pair<dev_t, ino_t> id{info.st_dev, info.st_ino};
    // An output folder inside a model's tree would otherwise make the inputs look changed after
    // each run.
    if (id == outDir_)
        return 0;
    auto known = trees_.find(id);
    if (known != trees_.end())
        return known->second;
    trees_[id] = 0; // a tree met again below itself (a bind mount) counts once
    // The folder's own times count too, so a file added or removed raises the stamp though no
    // remaining file changed.
    int64_t stamp = ChangedAt(info);
    for (const std::string& name : host::FolderEntries(folder)) {
        const std::string path = folder + "/" + name;
        struct stat entry {};
        if (lstat(path.c_str(), &entry) != 0)
            continue;
        stamp = std::max(stamp, S_ISDIR(entry.st_mode) ? OfTree(path) : ChangedAt(entry));
    }
    trees_[id] = stamp;
    return stamp;
}

bool ShowsBackgroundAlone(const std::string& path) {
    std::string error;
    host::Ref<host::Picture> picture = host::Picture::Load(path, &error, 24);
    if (!picture)
        return false;
    // Each pixel is compared with the first of its own row, so a gradient from row to row passes.
    for (int32_t y = 0; y < picture->Height(); ++y)
        for (int32_t x = 1; x < picture->Width(); ++x)
            if (!(picture->Pixel(x, y) == picture->Pixel(0, y)))
                return false;
    return true;
}

} // namespace q5view
