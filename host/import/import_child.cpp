/*
 * Runs a piece of work in a forked copy of the process and turns whatever becomes of it into a
 * mapped result or one line of text. Start makes the memfd and the progress page before it forks,
 * so that both sides hold the same ones; the child limits itself, runs the work on a thread and
 * leaves its result, or the reason it refused, in the memfd. Finish polls until the child ends or
 * publishes its exit code, then maps the memfd or words the failure. The section functions frame
 * the bytes written there and walk them again.
 */
#include "host/import/import_child.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <malloc.h>
#include <new>
#include <pthread.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <valgrind/valgrind.h>

namespace host {
namespace {

// The child's exit codes besides 0.
enum ChildExit { kRefused = 3, kOutOfMemory = 4 };

// 268,435,456 bytes. The stack is mapped after RLIMIT_AS is set, so its full size counts against
// the child's budget.
constexpr std::size_t kChildStack = std::size_t(256) << 20;

// Under the sanitizers and valgrind the address space holds shadow memory
// many times the heap: the budget is then left to the importer's own checks.
bool AddressSpaceLimitWorks() {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    return false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(memory_sanitizer) ||                         \
    __has_feature(thread_sanitizer)
    return false;
#endif
#endif
    return RUNNING_ON_VALGRIND == 0;
}

void Limit(int resource, rlim_t value) {
    struct rlimit limit {};
    if (getrlimit(resource, &limit) != 0)
        return;
    // Sets the soft limit, which may not exceed the hard one: 11 s asked under a hard limit of 5 s
    // becomes 5 s.
    limit.rlim_cur = limit.rlim_max == RLIM_INFINITY ? value : std::min(value, limit.rlim_max);
    setrlimit(resource, &limit);
}

// The address space the child starts with (the viewer's libraries and
// mappings, inherited): the budget comes on top of it.
rlim_t InheritedAddressSpace() {
    // The first field of statm is the total size in pages: 50,000 pages of 4096 bytes are
    // 204,800,000 bytes. It stays 0 when the file cannot be read, and the limit is then the budget
    // alone.
    unsigned long long pages = 0;
    FILE* statm = std::fopen("/proc/self/statm", "r");
    if (statm != nullptr) {
        if (std::fscanf(statm, "%llu", &pages) != 1)
            pages = 0;
        std::fclose(statm);
    }
    return rlim_t(pages) * rlim_t(sysconf(_SC_PAGESIZE));
}

// What BeChild and the thread in RunWork share. It lives on BeChild's stack, so the thread must be
// joined before the outcome is read.
struct ChildRun {
    const ChildWork* work;
    int fd;
    ChildProgress* progress;
    int exitCode = kRefused;
    std::string error;
};

void* RunWork(void* argument) {
    ChildRun& child = *static_cast<ChildRun*>(argument);
    // An exception leaving a thread's function would end the process through std::terminate, and
    // the viewer would see an abort in place of a reason. bad_alloc is caught first because it is
    // a std::exception too.
    try {
        child.exitCode = (*child.work)(child.fd, *child.progress, &child.error) ? 0 : kRefused;
    } catch (const std::bad_alloc&) {
        child.exitCode = kOutOfMemory;
    } catch (const std::exception& e) {
        child.error = e.what();
        child.exitCode = kRefused;
    }
    return nullptr;
}

bool WriteAll(int fd, const void* bytes, std::size_t size) {
    const char* at = static_cast<const char*>(bytes);
    while (size > 0) {
        const ssize_t n = write(fd, at, size);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        at += n;
        size -= std::size_t(n);
    }
    return true;
}

// In the child: never returns.
[[noreturn]] void BeChild(const ChildLimits& limits, const ChildWork& work, int fd,
                          ChildProgress* progress, pid_t viewer) {
    // The import goes with the viewer: a viewer killed (a batch's render at
    // its time limit) leaves no import running. It may have gone already.
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    // Asked after the prctl: a viewer that died before it sends no signal, but the parent's pid
    // has changed by then.
    if (getppid() != viewer)
        _exit(kRefused);
    if (AddressSpaceLimitWorks())
        Limit(RLIMIT_AS, InheritedAddressSpace() + (rlim_t(limits.megabytes) << 20));
    // CPU time adds up over threads, so this can strike before the viewer's deadline; Finish words
    // SIGXCPU as a time-out too.
    Limit(RLIMIT_CPU, rlim_t(limits.seconds) + 1);
    Limit(RLIMIT_CORE, 0);
    // The importer grows and frees many arrays: kept in the heap, not
    // mapped and unmapped each time, their pages are not faulted in again
    // (0.06 s at 4M triangles). The process ends with the import.
    mallopt(M_MMAP_THRESHOLD, 256 << 20);
    mallopt(M_TRIM_THRESHOLD, 1 << 30);
    mallopt(M_TOP_PAD, 64 << 20);
    ChildRun child{&work, fd, progress, kRefused, {}};
    pthread_attr_t attributes;
    pthread_attr_init(&attributes);
    pthread_attr_setstacksize(&attributes, kChildStack);
    pthread_t thread;
    if (pthread_create(&thread, &attributes, &RunWork, &child) == 0)
        pthread_join(thread, nullptr);
    else
        RunWork(&child); // no room for the large stack: run on this one
    // Without the seek the reason would land at the old offset, behind a gap of zero bytes. After
    // kOutOfMemory a partial result may stay, since Finish then goes by the exit code alone.
    if (child.exitCode == kRefused) {
        // The reason replaces whatever was written.
        if (ftruncate(fd, 0) != 0 || lseek(fd, 0, SEEK_SET) != 0 ||
            !WriteAll(fd, child.error.data(), child.error.size()))
            _exit(kRefused);
    }
    // From this store on the viewer may map the file, so nothing may be written after it.
    progress->Finished(child.exitCode);
    _exit(child.exitCode);
}

// A SIGKILL sent by WaitFor does not get here, because Finish looks at `ending` first; one from
// elsewhere reads "stopped by signal 9 (Killed)".
std::string SignalReason(int signal) {
    switch (signal) {
    case SIGSEGV:
    case SIGBUS:
        return "the importer crashed on it (a memory fault; a file nested too deeply overflows "
               "its stack)";
    case SIGABRT:
        return "the importer aborted on it (an internal check failed on the file's data)";
    case SIGFPE:
        return "the importer crashed on it (an arithmetic fault)";
    default:
        return std::string("the importer was stopped by signal ") + std::to_string(signal) + " (" +
               strsignal(signal) + ")";
    }
}

std::string TimeReason(const ChildLimits& limits) {
    return "the import took longer than its " + std::to_string(limits.seconds) + " s limit";
}

std::string MemoryReason(const ChildLimits& limits) {
    return "the import needs more memory than its " + std::to_string(limits.megabytes) +
           " MB budget";
}

double Now() {
    // The monotonic clock keeps the deadline in place when the system time is set.
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return double(t.tv_sec) + 1e-9 * double(t.tv_nsec);
}

// kDone also stands for "still running": WaitFor starts from it and leaves it only when it kills
// the child, so that happens once.
enum class Ending { kDone, kTimedOut, kStopped };

// The child's wait status, or a status made from the exit code it put in
// `shared` (then `*reaped` is false: it is still ending). Kills it at the
// deadline or when `progress` answers false (`ending` says which). Relays
// the shares it reports.
int WaitFor(pid_t child, double deadline, ChildProgress& shared,
            const std::function<bool(float)>& progress, Ending* ending, bool* reaped) {
    // Equal to the share's starting value, so `progress` is not called before the child's first
    // report.
    float reported = -1.0f;
    int status = 0;
    *reaped = false;
    for (;;) {
        const pid_t done = waitpid(child, &status, WNOHANG);
        if (done == child || (done < 0 && errno != EINTR)) {
            *reaped = true;
            return status;
        }
        // Skipped once the child has been killed, so a late finish cannot undo a cancel. The
        // made-up status reads like a real one: exit code 3 becomes 3 << 8 = 768, from which
        // WEXITSTATUS gives 3 again.
        if (*ending == Ending::kDone && shared.ExitCode() >= 0)
            return W_EXITCODE(shared.ExitCode(), 0);
        const float share = shared.Share();
        if (*ending == Ending::kDone && progress && share != reported) {
            reported = share;
            if (!progress(std::max(share, 0.0f))) {
                *ending = Ending::kStopped;
                shared.Stop();
                kill(child, SIGKILL);
            }
        }
        if (*ending == Ending::kDone && Now() > deadline) {
            *ending = Ending::kTimedOut;
            kill(child, SIGKILL);
        }
        // 2 ms between polls, which is also about the longest delay before an ending is noticed.
        const timespec pause{0, 2000000};
        nanosleep(&pause, nullptr);
    }
}

std::string TextOf(int fd) {
    struct stat info {};
    if (fstat(fd, &info) != 0 || info.st_size <= 0)
        return {};
    std::string text(std::size_t(info.st_size), '\0');
    // Reads from offset 0 explicitly: the file offset is shared with the child across the fork and
    // stands behind the text it wrote.
    if (pread(fd, text.data(), text.size(), 0) != ssize_t(text.size()))
        return {};
    return text;
}

bool MapResult(int fd, const uint8_t** data, std::size_t* size, std::string* error) {
    struct stat info {};
    if (fstat(fd, &info) != 0 || info.st_size <= 0) {
        *error = "the import gave no result";
        return false;
    }
    // The mapping keeps the memory alive by itself, so Finish can close the descriptor right
    // after.
    void* mapped = mmap(nullptr, std::size_t(info.st_size), PROT_READ, MAP_PRIVATE, fd, 0);
    if (mapped == MAP_FAILED) {
        *error = std::string("cannot map the import's result (") + std::strerror(errno) + ")";
        return false;
    }
    *data = static_cast<const uint8_t*>(mapped);
    *size = std::size_t(info.st_size);
    return true;
}

} // namespace

SharedBytes::SharedBytes(SharedBytes&& other) noexcept : data_(other.data_), size_(other.size_) {
    other.data_ = nullptr;
    other.size_ = 0;
}

SharedBytes& SharedBytes::operator=(SharedBytes&& other) noexcept {
    // Without this test, moving an object onto itself would unmap the bytes it should keep.
    if (this != &other) {
        this->~SharedBytes();
        data_ = other.data_;
        size_ = other.size_;
        other.data_ = nullptr;
        other.size_ = 0;
    }
    return *this;
}

SharedBytes::~SharedBytes() {
    if (data_ != nullptr)
        munmap(const_cast<uint8_t*>(data_), size_);
    data_ = nullptr;
    size_ = 0;
}

IsolatedChild::~IsolatedChild() {
    if (pid_ > 0) {
        // Killed when not waited for; a child that handed over its result
        // has ended by now, or ends soon.
        if (shared_ == nullptr || shared_->ExitCode() < 0)
            kill(pid_, SIGKILL);
        // Blocks until the kernel has let the child go, so no zombie is left, also for a child
        // whose result was taken before it had ended.
        while (waitpid(pid_, nullptr, 0) < 0 && errno == EINTR) {
        }
    }
    Close();
}

void IsolatedChild::Close() {
    if (shared_ != nullptr)
        munmap(shared_, sizeof(ChildProgress));
    if (fd_ >= 0)
        close(fd_);
    shared_ = nullptr;
    fd_ = -1;
}

bool IsolatedChild::Start(const ChildLimits& limits, const ChildWork& work, std::string* error) {
    limits_ = limits;
    fd_ = memfd_create("q5-import", MFD_CLOEXEC);
    // Shared, not private: a private page would be copied at the first write after the fork, and
    // neither side would see the other's stores.
    void* page = mmap(nullptr, sizeof(ChildProgress), PROT_READ | PROT_WRITE,
                      MAP_SHARED | MAP_ANONYMOUS, -1, 0);
    if (page != MAP_FAILED)
        shared_ = new (page) ChildProgress();
    if (fd_ < 0 || shared_ == nullptr) {
        *error =
            std::string("cannot make shared memory for the import (") + std::strerror(errno) + ")";
        Close();
        return false;
    }
    deadline_ = Now() + double(limits.seconds);
    // Taken before the fork, so the child can compare its parent with it.
    const pid_t viewer = getpid();
    const pid_t child = fork();
    if (child < 0) {
        *error = std::string("cannot start the import (") + std::strerror(errno) + ")";
        Close();
        return false;
    }
    if (child == 0)
        BeChild(limits, work, fd_, shared_, viewer);
    pid_ = child;
    return true;
}

bool IsolatedChild::Finish(const std::function<bool(float)>& progress, SharedBytes* result,
                           std::string* error) {
    if (pid_ <= 0 || shared_ == nullptr) {
        *error = "the import was not started";
        return false;
    }
    Ending ending = Ending::kDone;
    bool reaped = false;
    const int status = WaitFor(pid_, deadline_, *shared_, progress, &ending, &reaped);
    // A child that is still ending keeps its pid here, for the destructor to wait on.
    if (reaped)
        pid_ = -1;
    bool ok = false;
    limitPassed_ = ChildLimit::kNone;
    // `ending` is tested before the status, since a child killed by WaitFor would otherwise read
    // as stopped by a signal.
    if (ending == Ending::kStopped) {
        *error = "load cancelled";
    } else if (ending == Ending::kTimedOut ||
               (WIFSIGNALED(status) && WTERMSIG(status) == SIGXCPU)) {
        *error = TimeReason(limits_);
        limitPassed_ = ChildLimit::kTime;
    } else if (WIFSIGNALED(status)) {
        *error = SignalReason(WTERMSIG(status));
    } else if (WIFEXITED(status) && WEXITSTATUS(status) == kOutOfMemory) {
        *error = MemoryReason(limits_);
        limitPassed_ = ChildLimit::kMemory;
    } else if (WIFEXITED(status) && WEXITSTATUS(status) == kRefused) {
        *error = TextOf(fd_).empty() ? "the import failed" : TextOf(fd_);
    } else if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        *error = "the import failed (exit " + std::to_string(WEXITSTATUS(status)) + ")";
    } else {
        *result = SharedBytes();
        // MapResult overwrites both fields directly, so an earlier mapping had to be released by
        // the assignment before it.
        ok = MapResult(fd_, &result->data_, &result->size_, error);
    }
    // The progress page stays mapped until the destructor, because Refusal reads it after Finish.
    if (fd_ >= 0)
        close(fd_);
    fd_ = -1;
    return ok;
}

bool WriteSection(int fd, const void* bytes, std::size_t size) {
    // Eight bytes of length go first: 12 bytes of data take 20 in the file. An empty section is
    // its length alone, and its data pointer is not read.
    const uint64_t length = size;
    return WriteAll(fd, &length, sizeof length) && WriteAll(fd, bytes, size);
}

bool SectionReader::Next(const uint8_t** data, std::size_t* size) {
    uint64_t length = 0;
    if (std::size_t(end_ - at_) < sizeof length)
        return false;
    std::memcpy(&length, at_, sizeof length);
    at_ += sizeof length;
    // Compared with what is left, not added to `at_`, so a huge length cannot overflow the
    // pointer. `at_` is already past the length here, so a reader that answered false is not to be
    // read on.
    if (length > uint64_t(end_ - at_))
        return false;
    *data = at_;
    *size = std::size_t(length);
    at_ += length;
    return true;
}

} // namespace host
