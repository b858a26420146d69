// The batch's scratch folder, for the renders' reports: under TMPDIR,
// locked while the batch runs, removed when it ends; one that a batch left
// (killed) is removed by the next.
#pragma once

#include <memory>
#include <string>

#include "app/batch/batch_lock.h"

namespace q5view {

class ScratchFolder {
public:
    // Null with the reason in `error` when none can be made.
    static std::unique_ptr<ScratchFolder> Make(std::string* error);
    ~ScratchFolder();
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    const std::string& Path() const { return path_; }

    // Removes the scratch folders of batches that ended without removing
    // theirs: those whose lock nobody holds.
    static void RemoveStale();

private:
    ScratchFolder(std::string path, std::unique_ptr<FolderLock> lock)
        : path_(std::move(path)), lock_(std::move(lock)) {}
    std::string path_;
    std::unique_ptr<FolderLock> lock_;
};

} // namespace q5view
