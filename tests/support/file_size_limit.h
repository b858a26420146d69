// A real write failure for tests: a file size limit (RLIMIT_FSIZE) makes
// every write past it fail, as a full disk does, in this process and in the
// programs it starts. With `kill` false the limit's signal is ignored, so the
// write fails with EFBIG; with `kill` true the writer dies mid-write, leaving
// no core file.
#pragma once

#include <csignal>
#include <sys/resource.h>

namespace q5test {

class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes, bool kill = false) {
        getrlimit(RLIMIT_FSIZE, &saved_);
        getrlimit(RLIMIT_CORE, &savedCore_);
        savedSignal_ = std::signal(SIGXFSZ, kill ? SIG_DFL : SIG_IGN);
        rlimit limit = saved_;
        limit.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limit);
        rlimit noCore = savedCore_;
        noCore.rlim_cur = 0;
        setrlimit(RLIMIT_CORE, &noCore);
    }
    ~FileSizeLimit() {
        setrlimit(RLIMIT_FSIZE, &saved_);
        setrlimit(RLIMIT_CORE, &savedCore_);
        std::signal(SIGXFSZ, savedSignal_);
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    rlimit saved_{}, savedCore_{};
    void (*savedSignal_)(int) = SIG_DFL;
};

} // namespace q5test
