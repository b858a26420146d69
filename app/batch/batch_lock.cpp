/*
 * Takes an exclusive flock on a file in the folder and writes into it who holds it. A run that
 * finds the lock taken reads that text for its message. The lock lives as long as the object's
 * open descriptor; the file stays behind afterwards, so its presence alone does not mean that the
 * folder is in use.
 */
#include "app/batch/batch_lock.h"

#include <cerrno>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace q5view {
namespace {

// What the file says without its final newline; an empty or unreadable file gives "another run".
std::string Holder(int fd) {
    char text[512];
    const ssize_t n = pread(fd, text, sizeof text - 1, 0);
    std::string holder(text, std::size_t(std::max<ssize_t>(n, 0)));
    while (!holder.empty() && (holder.back() == '\n' || holder.back() == 0))
        holder.pop_back();
    return holder.empty() ? std::string("another run") : holder;
}

// "q5view --batch, process 1234 on render1, since 2027-01-05 10:00:00".
std::string Description(const std::string& what) {
    char host[256] = "";
    gethostname(host, sizeof host - 1);
    char since[32] = "";
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    std::strftime(since, sizeof since, "%Y-%m-%d %H:%M:%S", &local);
    return what + ", process " + std::to_string(getpid()) + " on " + host + ", since " + since +
           "\n";
}

} // namespace

std::unique_ptr<FolderLock> FolderLock::Take(const std::string& folder, const std::string& what,
                                             bool mustExist, std::string* error) {
    const std::string path = folder + "/" + kFileName;
    // Not blocking and not followed: a FIFO or a link put under the name is
    // no lock file.
    const int flags = O_RDWR | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY;
    const int fd =
        mustExist ? open(path.c_str(), flags) : open(path.c_str(), flags | O_CREAT, 0644);
    error->clear();
    if (fd < 0) {
        if (!(mustExist && errno == ENOENT))
            *error = path + ": " + std::strerror(errno);
        return nullptr;
    }
    struct stat info {};
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        close(fd);
        *error = path + ": not a regular file";
        return nullptr;
    }
    // Does not wait. The description is written only after this succeeds, since truncating earlier
    // would wipe the text of the run that holds the lock.
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
        *error = errno == EWOULDBLOCK ? folder + " is in use by " + Holder(fd)
                                      : path + ": " + std::strerror(errno);
        close(fd);
        return nullptr;
    }
    const std::string holder = Description(what);
    if (ftruncate(fd, 0) != 0 || pwrite(fd, holder.data(), holder.size(), 0) < 0) {
        // The lock holds without its description.
    }
    return std::unique_ptr<FolderLock>(new FolderLock(fd));
}

// Closing the descriptor lets the lock go. The file is not removed: a run could then lock a new
// file of that name while another still holds the old one.
FolderLock::~FolderLock() { close(fd_); }

} // namespace q5view
