#include "host/platform/atomic_file.h"

#include <atomic>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "host/platform/paths.h"

namespace host {
namespace {

// A name of its own beside the target: hidden, and in the same folder so
// that the rename stays within one file system. Created with 0666, which
// open(2) reduces by the umask, as for any new file.
int CreateTemporary(const std::string& path, std::string* name) {
    static std::atomic<unsigned> counter{0};
    const std::string stem = FolderOf(path) + "/." + NameOf(path) + "." + std::to_string(getpid());
    for (int attempt = 0; attempt < 100; ++attempt) {
        *name = stem + "." + std::to_string(++counter);
        const int fd = open(name->c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0 || errno != EEXIST)
            return fd;
    }
    return -1;
}

// A file that is replaced keeps its permissions.
bool KeepMode(int fd, const std::string& path) {
    struct stat info {};
    if (lstat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode))
        return true;
    return fchmod(fd, info.st_mode & 07777) == 0;
}

// The rename is only durable once the folder's entry is on the disk too. The
// file is complete under its name either way, so a failure here is not one
// of the write.
void SyncFolder(const std::string& folder) {
    const int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        fsync(fd);
        close(fd);
    }
}

} // namespace

AtomicFile::AtomicFile(const std::string& path) : path_(path) {
    std::string name;
    fd_ = CreateTemporary(path, &name);
    if (fd_ < 0) {
        Fail("cannot create a file in " + FolderOf(path));
        return;
    }
    temporary_ = name;
    if (!KeepMode(fd_, path))
        Fail("cannot set the mode of " + temporary_);
}

AtomicFile::~AtomicFile() { Discard(); }

void AtomicFile::Fail(const std::string& what) {
    if (failure_.empty())
        failure_ = what + ": " + std::strerror(errno);
}

void AtomicFile::Discard() {
    if (fd_ >= 0)
        close(fd_);
    fd_ = -1;
    if (!temporary_.empty())
        unlink(temporary_.c_str());
    temporary_.clear();
}

bool AtomicFile::Write(const void* data, std::size_t size) {
    if (!failure_.empty() || fd_ < 0)
        return false;
    const char* bytes = static_cast<const char*>(data);
    while (size > 0) {
        const ssize_t n = write(fd_, bytes, size);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            if (n == 0)
                errno = EIO;
            Fail("cannot write " + path_);
            return false;
        }
        bytes += n;
        size -= std::size_t(n);
    }
    return true;
}

bool AtomicFile::Commit(std::string* error) {
    if (failure_.empty() && fsync(fd_) != 0)
        Fail("cannot write " + path_);
    if (failure_.empty()) {
        const int fd = fd_;
        fd_ = -1;
        if (close(fd) != 0)
            Fail("cannot write " + path_);
    }
    if (failure_.empty() && rename(temporary_.c_str(), path_.c_str()) != 0)
        Fail("cannot replace " + path_);
    if (!failure_.empty()) {
        Discard();
        if (error != nullptr)
            *error = failure_;
        return false;
    }
    temporary_.clear();
    SyncFolder(FolderOf(path_));
    return true;
}

bool WriteFileAtomically(const std::string& path, const std::string& bytes, std::string* error) {
    AtomicFile file(path);
    file.Write(bytes.data(), bytes.size());
    return file.Commit(error);
}

} // namespace host
