// A folder taken by one run at a time: an flock on a file in it, which the
// kernel lets go when the run ends however it ends. The file says who holds
// it, for the run that finds it taken.
#pragma once

#include <memory>
#include <string>

namespace q5view {

class FolderLock {
public:
    // The lock of `folder` for the run described by `what` ("q5view
    // --batch"); null when another run holds it (`error` names that run)
    // or the lock file cannot be made. With `mustExist`, a folder without
    // a lock file is not taken (`error` empty then).
    static std::unique_ptr<FolderLock> Take(const std::string& folder, const std::string& what,
                                            bool mustExist, std::string* error);
    ~FolderLock();
    FolderLock(const FolderLock&) = delete;
    FolderLock& operator=(const FolderLock&) = delete;

    static constexpr char kFileName[] = ".q5view-lock";

private:
    explicit FolderLock(int fd) : fd_(fd) {}
    int fd_;
};

} // namespace q5view
