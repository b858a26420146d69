// A file replaced whole or not at all. The bytes go to a temporary file in
// the target's folder, which is flushed to the disk and renamed over the
// target only when every write succeeded: until then, and after any failure
// (a full disk, a kill), the old file stays as it was under its name.
//
// A new file gets the usual permissions (0666 less the umask); a file that is
// replaced keeps its own. A symbolic link at the target is replaced by the
// file, not followed.
#pragma once

#include <cstddef>
#include <string>

namespace host {

class AtomicFile {
public:
    // Creates the temporary file; a failure shows in Commit.
    explicit AtomicFile(const std::string& path);
    // Removes the temporary file unless it was committed.
    ~AtomicFile();
    AtomicFile(const AtomicFile&) = delete;
    AtomicFile& operator=(const AtomicFile&) = delete;

    // False once any write failed; later writes do nothing.
    bool Write(const void* data, std::size_t size);
    // Syncs, closes and renames the temporary file over the target. False,
    // with the failure in `error`, when anything failed.
    bool Commit(std::string* error);
    // The first failure ("cannot write PATH: reason"), or "".
    const std::string& Failure() const { return failure_; }

private:
    void Fail(const std::string& what);
    void Discard();

    const std::string path_;
    std::string temporary_;
    int fd_ = -1;
    std::string failure_; // the first failure, "" while all went well
};

// The whole file in one go.
bool WriteFileAtomically(const std::string& path, const std::string& bytes, std::string* error);

} // namespace host
