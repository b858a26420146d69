// Running a batch: one render process per model file, N at a time, with a
// progress line, then the index and a summary.
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <glib.h>
#include <map>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "app/batch/batch.h"
#include "app/render_report.h"
#include "host/import/model_import.h"
#include "host/platform/paths.h"

namespace q5view {
namespace {

using Clock = std::chrono::steady_clock;

double SecondsSince(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

bool MakeFolders(const std::string& path) { return g_mkdir_with_parents(path.c_str(), 0755) == 0; }

std::time_t ModifiedAt(const std::string& path, long* nanoseconds) {
    struct stat info {};
    if (stat(path.c_str(), &info) != 0)
        return -1;
    *nanoseconds = info.st_mtim.tv_nsec;
    return info.st_mtim.tv_sec;
}

// Whether `made` was written after `source` was last changed.
bool NotOlder(const std::string& made, const std::string& source) {
    long madeNs = 0, sourceNs = 0;
    const std::time_t a = ModifiedAt(made, &madeNs), b = ModifiedAt(source, &sourceNs);
    if (a < 0 || b < 0)
        return false;
    return a != b ? a > b : madeNs >= sourceNs;
}

// A file is up to date when the last run rendered it and its picture is not
// older than it, or when the last run failed on it and it has not changed
// since that run's index was written.
bool UpToDate(const BatchSource& source, const std::string& picture, const std::string& index,
              const BatchEntry* last) {
    if (last == nullptr)
        return false;
    if (!last->error.empty())
        return NotOlder(index, source.path);
    return !last->picture.empty() && NotOlder(picture, source.path);
}

// The last non-empty line of a child's error output, without q5view's
// prefix and the model's name: the reason alone.
std::string Reason(const std::string& text, const std::string& source) {
    std::size_t end = text.size();
    while (end > 0 && text[end - 1] == '\n')
        --end;
    const std::size_t start = text.rfind('\n', end == 0 ? 0 : end - 1);
    std::string line = text.substr(start == std::string::npos ? 0 : start + 1,
                                   end - (start == std::string::npos ? 0 : start + 1));
    if (line.rfind("q5view: ", 0) == 0)
        line.erase(0, 8);
    if (line.rfind(source + ": ", 0) == 0)
        line.erase(0, source.size() + 2);
    return line;
}

struct Job {
    std::size_t index = 0; // into the sources
    pid_t pid = -1;
    int errFd = -1;
    std::string stderrText;
    std::string report;
    Clock::time_point start;
    bool killed = false;
};

class BatchRun {
public:
    BatchRun(const BatchOptions& options, std::vector<BatchSource> sources,
             std::map<std::string, BatchEntry> last)
        : options_(options), sources_(std::move(sources)), last_(std::move(last)),
          entries_(sources_.size()), terminal_(isatty(STDERR_FILENO) != 0) {}

    int Run() {
        char scratch[] = "/tmp/q5view-batch-XXXXXX";
        if (mkdtemp(scratch) == nullptr) {
            std::fprintf(stderr, "q5view: batch: no scratch folder: %s\n", std::strerror(errno));
            return 2;
        }
        scratch_ = scratch;
        start_ = Clock::now();
        const int jobs = std::max(1, options_.jobs);
        std::size_t next = 0;
        std::vector<Job> running;
        while (next < sources_.size() || !running.empty()) {
            while (next < sources_.size() && int(running.size()) < jobs) {
                if (TakeUpToDate(next)) {
                    ++next;
                    continue;
                }
                Job job;
                if (Start(next, &job))
                    running.push_back(std::move(job));
                ++next;
            }
            Wait(&running);
        }
        if (terminal_ && !sources_.empty())
            std::fprintf(stderr, "\r\033[K");
        rmdir(scratch_.c_str());
        return Finish();
    }

private:
    std::string PicturePath(std::size_t i) const {
        return options_.outDir + "/" + sources_[i].relative + ".png";
    }

    bool TakeUpToDate(std::size_t i) {
        if (options_.force)
            return false;
        auto last = last_.find(sources_[i].relative);
        if (!UpToDate(sources_[i], PicturePath(i), options_.outDir + "/index.json",
                      last == last_.end() ? nullptr : &last->second))
            return false;
        entries_[i] = last->second;
        entries_[i].skipped = true;
        ++upToDate_;
        if (!entries_[i].error.empty())
            ++failedBefore_;
        Progress();
        return true;
    }

    bool Start(std::size_t i, Job* job) {
        job->index = i;
        job->start = Clock::now();
        job->report = scratch_ + "/" + std::to_string(i) + ".json";
        BatchEntry& entry = entries_[i];
        entry.source = sources_[i].relative;
        if (!MakeFolders(host::FolderOf(PicturePath(i)))) {
            Fail(i, "cannot make the folder for " + PicturePath(i), 2, 0.0);
            return false;
        }
        int pipeFds[2];
        if (pipe2(pipeFds, O_CLOEXEC) != 0) {
            Fail(i, std::string("no pipe: ") + std::strerror(errno), 2, 0.0);
            return false;
        }
        std::fflush(nullptr);
        const pid_t pid = fork();
        if (pid == 0)
            RenderInChild(i, job->report, pipeFds[1]);
        close(pipeFds[1]);
        if (pid < 0) {
            close(pipeFds[0]);
            Fail(i, std::string("cannot start a render: ") + std::strerror(errno), 2, 0.0);
            return false;
        }
        job->pid = pid;
        job->errFd = pipeFds[0];
        return true;
    }

    // The child's output goes nowhere but its errors to the parent; its
    // exit status is the render's.
    [[noreturn]] void RenderInChild(std::size_t i, const std::string& report, int errFd) {
        const int null = open("/dev/null", O_RDWR);
        dup2(null, STDIN_FILENO);
        dup2(null, STDOUT_FILENO);
        dup2(errFd, STDERR_FILENO);
        int status = 70; // an exception escaped the render
        try {
            status = options_.render(sources_[i].path, PicturePath(i), report);
        } catch (...) {
        }
        std::fflush(nullptr);
        _exit(status);
    }

    // Reads what the children say until one ends or a tenth of a second
    // passes; ends children past their time.
    void Wait(std::vector<Job>* running) {
        if (running->empty())
            return;
        std::vector<pollfd> fds;
        for (const Job& job : *running)
            fds.push_back({job.errFd, POLLIN, 0});
        poll(fds.data(), fds.size(), 100);
        for (std::size_t k = 0; k < running->size();) {
            Job& job = (*running)[k];
            if (fds[k].revents != 0)
                Drain(&job);
            if (!job.killed && SecondsSince(job.start) > options_.timeLimit) {
                kill(job.pid, SIGKILL);
                job.killed = true;
            }
            int status = 0;
            if (waitpid(job.pid, &status, WNOHANG) == job.pid) {
                Drain(&job);
                close(job.errFd);
                Finished(job, status);
                fds.erase(fds.begin() + long(k));
                running->erase(running->begin() + long(k));
                continue;
            }
            ++k;
        }
    }

    static void Drain(Job* job) {
        char buffer[4096];
        for (;;) {
            pollfd fd{job->errFd, POLLIN, 0};
            if (poll(&fd, 1, 0) <= 0 || !(fd.revents & (POLLIN | POLLHUP)))
                return;
            const ssize_t n = read(job->errFd, buffer, sizeof buffer);
            if (n <= 0)
                return;
            // A child that floods its error output is cut, not kept whole.
            if (job->stderrText.size() < (1u << 16))
                job->stderrText.append(buffer, std::size_t(n));
        }
    }

    void Finished(const Job& job, int status) {
        const double seconds = SecondsSince(job.start);
        const std::size_t i = job.index;
        BatchEntry& entry = entries_[i];
        entry.seconds = seconds;
        RenderReport report;
        std::string ignored;
        const bool reported = ReadRenderReport(job.report, &report, &ignored);
        unlink(job.report.c_str());
        entry.triangles = report.triangles;
        entry.materials = report.materials;
        entry.warnings = report.warnings;
        if (WIFEXITED(status) && WEXITSTATUS(status) == 0 && reported) {
            entry.status = 0;
            entry.picture = sources_[i].relative + ".png";
            ++rendered_;
            if (!entry.warnings.empty())
                ++withWarnings_;
            Line("done", i,
                 entry.warnings.empty()
                     ? std::string()
                     : std::to_string(entry.warnings.size()) +
                           (entry.warnings.size() == 1 ? " warning" : " warnings"));
            Progress();
            return;
        }
        std::string why;
        int code = 0;
        if (job.killed) {
            why = "stopped after " + std::to_string(int(options_.timeLimit)) + " s";
            code = 128 + SIGKILL;
        } else if (WIFSIGNALED(status)) {
            why = std::string("ended by signal ") + strsignal(WTERMSIG(status));
            code = 128 + WTERMSIG(status);
        } else {
            code = WEXITSTATUS(status);
            why = Reason(job.stderrText, sources_[i].path);
            if (why.empty())
                why = "failed with status " + std::to_string(code);
        }
        Fail(i, why, code, seconds);
    }

    void Fail(std::size_t i, const std::string& why, int status, double seconds) {
        BatchEntry& entry = entries_[i];
        entry.source = sources_[i].relative;
        entry.picture.clear();
        entry.error = why;
        entry.status = status;
        entry.seconds = seconds;
        ++failed_;
        Line("FAILED", i, why);
        Progress();
    }

    // Without a terminal, one line per file.
    void Line(const char* what, std::size_t i, const std::string& detail) const {
        if (terminal_)
            return;
        std::fprintf(stderr, "q5view: batch: %s %s%s%s\n", what, sources_[i].relative.c_str(),
                     detail.empty() ? "" : ": ", detail.c_str());
    }

    // On a terminal, one line that is drawn again: done/total, failures,
    // rate and time left.
    void Progress() const {
        if (!terminal_)
            return;
        const std::size_t done = rendered_ + failed_ + upToDate_;
        const std::size_t total = sources_.size();
        const double elapsed = SecondsSince(start_);
        const std::size_t made = rendered_ + failed_;
        const double rate = elapsed > 0.0 ? double(made) / elapsed : 0.0;
        const double left = rate > 0.0 ? double(total - done) / rate : 0.0;
        constexpr int kBar = 24;
        const int filled = total == 0 ? kBar : int(kBar * done / total);
        std::fprintf(stderr, "\r\033[K[%.*s%*s] %zu/%zu  %zu failed  %.1f files/s  %d:%02d left",
                     filled, "########################", kBar - filled, "", done, total, failed_,
                     rate, int(left) / 60, int(left) % 60);
    }

    int Finish() {
        std::string error;
        if (!WriteBatchIndex(options_.outDir, entries_, &error)) {
            std::fprintf(stderr, "q5view: batch: %s\n", error.c_str());
            return 1;
        }
        std::string upToDate = std::to_string(upToDate_) + " up to date";
        if (failedBefore_ != 0)
            upToDate += " (" + std::to_string(failedBefore_) + " of them failed before)";
        std::fprintf(stderr,
                     "q5view: batch: %zu rendered (%zu with warnings), %zu failed, %s; "
                     "%s/index.html\n",
                     rendered_, withWarnings_, failed_, upToDate.c_str(), options_.outDir.c_str());
        return failed_ + failedBefore_ == 0 ? 0 : 1;
    }

    const BatchOptions& options_;
    const std::vector<BatchSource> sources_;
    const std::map<std::string, BatchEntry> last_;
    std::vector<BatchEntry> entries_;
    const bool terminal_;
    std::string scratch_;
    Clock::time_point start_;
    std::size_t rendered_ = 0, withWarnings_ = 0, failed_ = 0, upToDate_ = 0, failedBefore_ = 0;
};

std::map<std::string, BatchEntry> LastRun(const std::string& outDir) {
    std::vector<BatchEntry> entries;
    std::string ignored; // no index yet: nothing is up to date
    ReadBatchIndex(outDir, &entries, &ignored);
    std::map<std::string, BatchEntry> bySource;
    for (BatchEntry& e : entries)
        bySource[e.source] = std::move(e);
    return bySource;
}

} // namespace

int RunBatch(const BatchOptions& options) {
    if (options.outDir.empty()) {
        std::fprintf(stderr, "q5view: --batch needs --out-dir DIR\n");
        return 2;
    }
    if (!options.render) {
        std::fprintf(stderr, "q5view: --batch has nothing to render with\n");
        return 2;
    }
    if (options.inputs.empty()) {
        std::fprintf(stderr, "q5view: --batch needs files or folders to render\n");
        return 2;
    }
    std::vector<std::string> problems;
    std::vector<BatchSource> sources =
        FindModelFiles(options.inputs, host::ImportableExtensions(), &problems);
    for (const std::string& p : problems)
        std::fprintf(stderr, "q5view: %s\n", p.c_str());
    if (!problems.empty())
        return 2;
    if (!MakeFolders(options.outDir)) {
        std::fprintf(stderr, "q5view: cannot make %s: %s\n", options.outDir.c_str(),
                     std::strerror(errno));
        return 2;
    }
    BatchOptions resolved = options;
    if (resolved.jobs <= 0)
        resolved.jobs = int(std::max(1L, sysconf(_SC_NPROCESSORS_ONLN)));
    BatchRun run(resolved, std::move(sources), LastRun(options.outDir));
    return run.Run();
}

} // namespace q5view
