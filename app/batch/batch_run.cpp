// Running a batch: one render process per model file, N at a time, with a
// progress line, the index brought up to date as files finish, then a
// summary. A signal ends the renders and keeps what was done.
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <glib.h>
#include <map>
#include <poll.h>
#include <set>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "app/batch/batch.h"
#include "app/batch/batch_inputs.h"
#include "app/batch/batch_lock.h"
#include "app/batch/batch_resources.h"
#include "app/batch/batch_scratch.h"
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

bool StartsWith(const std::string& text, const std::string& start) {
    return text.compare(0, start.size(), start) == 0;
}

// Whether `made` was written after `source` was last changed.
bool NotOlder(const std::string& made, const std::string& source) {
    struct stat a {
    }, b{};
    if (stat(made.c_str(), &a) != 0 || stat(source.c_str(), &b) != 0)
        return false;
    return a.st_mtim.tv_sec != b.st_mtim.tv_sec ? a.st_mtim.tv_sec > b.st_mtim.tv_sec
                                                : a.st_mtim.tv_nsec >= b.st_mtim.tv_nsec;
}

// The last non-empty line of a child's error output.
std::string LastLine(const std::string& text) {
    std::size_t end = text.size();
    while (end > 0 && text[end - 1] == '\n')
        --end;
    const std::size_t start = text.rfind('\n', end == 0 ? 0 : end - 1);
    const std::size_t from = start == std::string::npos ? 0 : start + 1;
    return end > from ? text.substr(from, end - from) : std::string();
}

// The reason alone: the line without q5view's prefix and the model's name.
std::string Reason(std::string line, const std::string& source) {
    if (StartsWith(line, "q5view: "))
        line.erase(0, 8);
    if (StartsWith(line, source + ": "))
        line.erase(0, source.size() + 2);
    return line;
}

// The signal that asked the batch to stop, 0 while none has.
volatile sig_atomic_t stopSignal = 0;
void AskToStop(int signal) { stopSignal = signal; }

// SIGINT, SIGTERM and SIGHUP stop the batch between two steps, for as long
// as it runs.
class StopSignals {
public:
    StopSignals() {
        stopSignal = 0;
        struct sigaction action {};
        action.sa_handler = AskToStop;
        sigemptyset(&action.sa_mask);
        for (std::size_t i = 0; i < kCount; ++i)
            sigaction(kSignals[i], &action, &old_[i]);
    }
    ~StopSignals() {
        for (std::size_t i = 0; i < kCount; ++i)
            sigaction(kSignals[i], &old_[i], nullptr);
    }
    StopSignals(const StopSignals&) = delete;
    StopSignals& operator=(const StopSignals&) = delete;
    // In a render: as a process starts.
    static void Default() {
        for (int s : kSignals)
            signal(s, SIG_DFL);
    }

private:
    static constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP};
    static constexpr std::size_t kCount = sizeof kSignals / sizeof kSignals[0];
    struct sigaction old_[kCount];
};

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
    // `otherShards`: the files of the other shards, whose last results the
    // index keeps.
    BatchRun(const BatchOptions& options, std::vector<BatchSource> sources,
             std::vector<std::string> otherShards, BatchIndex last)
        : options_(options), sources_(std::move(sources)), otherShards_(std::move(otherShards)),
          entries_(sources_.size()), done_(sources_.size(), false),
          stamps_(options.outDir, options.alsoRead), terminal_(isatty(STDERR_FILENO) != 0) {
        for (BatchEntry& e : last.entries)
            last_[e.source] = std::move(e);
        for (BatchSettingsSet& set : last.settings)
            lastSettings_[set.digest] = std::move(set);
        const std::vector<BatchSettingsSet> sets = SettingsSets(options.settings);
        settingsDigest_ = sets[0].digest;
        limitsDigest_ = sets[1].digest;
        for (const BatchSettingsSet& set : sets)
            lastSettings_[set.digest] = set;
    }

    int Run() {
        std::string error;
        scratch_ = ScratchFolder::Make(&error);
        if (scratch_ == nullptr) {
            std::fprintf(stderr, "q5view: batch: %s\n", error.c_str());
            return 2;
        }
        StopSignals signals;
        start_ = lastWrite_ = Clock::now();
        const int jobs = std::max(1, options_.jobs);
        std::size_t next = 0;
        std::vector<Job> running;
        while ((next < sources_.size() || !running.empty()) && stopSignal == 0) {
            while (next < sources_.size() && int(running.size()) < jobs && stopSignal == 0) {
                if (!TakeUpToDate(next)) {
                    Job job;
                    if (Start(next, &job))
                        running.push_back(std::move(job));
                }
                ++next;
            }
            Wait(&running);
            // A large index takes a while to write: at most a tenth of the time.
            if (changed_ && SecondsSince(lastWrite_) >=
                                std::max(options_.indexInterval, 10.0 * lastWriteSeconds_))
                WriteIndex(&error);
        }
        const int stoppedBy = stopSignal;
        if (stoppedBy != 0)
            EndAll(&running);
        if (terminal_ && !sources_.empty())
            std::fprintf(stderr, "\r\033[K");
        scratch_.reset();
        return Finish(stoppedBy, sources_.size() - next + running.size());
    }

private:
    std::string PicturePath(std::size_t i) const {
        return options_.outDir + "/" + sources_[i].relative + ".png";
    }

    bool UpToDate(std::size_t i, const BatchEntry& last) {
        if (last.settings != settingsDigest_)
            return false;
        if (last.error.empty())
            return last.picture == sources_[i].relative + ".png" &&
                   NotOlder(PicturePath(i), sources_[i].path);
        // A failure stands while the same file would meet the same: same
        // limits, nothing it could read changed, and not its surroundings.
        return !last.environment && last.limits == limitsDigest_ && last.inputsStamp != 0 &&
               stamps_.ForModel(sources_[i].path) <= last.inputsStamp;
    }

    bool TakeUpToDate(std::size_t i) {
        auto last = last_.find(sources_[i].relative);
        if (options_.force || last == last_.end() || !UpToDate(i, last->second))
            return false;
        entries_[i] = last->second;
        entries_[i].skipped = true;
        done_[i] = true;
        ++upToDate_;
        if (!entries_[i].error.empty())
            ++failedBefore_;
        Progress();
        return true;
    }

    bool Start(std::size_t i, Job* job) {
        job->index = i;
        job->start = Clock::now();
        job->report = scratch_->Path() + "/" + std::to_string(i) + ".json";
        if (!MakeFolders(host::FolderOf(PicturePath(i)))) {
            Fail(i, "cannot make the folder for " + PicturePath(i) + ": " + std::strerror(errno), 2,
                 0.0, true);
            return false;
        }
        int pipeFds[2];
        if (pipe2(pipeFds, O_CLOEXEC) != 0) {
            Fail(i, std::string("no pipe: ") + std::strerror(errno), 2, 0.0, true);
            return false;
        }
        std::fflush(nullptr);
        const pid_t batch = getpid();
        const pid_t pid = fork();
        if (pid == 0)
            RenderInChild(i, job->report, pipeFds[1], batch);
        close(pipeFds[1]);
        if (pid < 0) {
            close(pipeFds[0]);
            Fail(i, std::string("cannot start a render: ") + std::strerror(errno), 2, 0.0, true);
            return false;
        }
        // Here too: the batch may end the group before the child made it.
        setpgid(pid, pid);
        job->pid = pid;
        job->errFd = pipeFds[0];
        return true;
    }

    // The child's output goes nowhere but its errors to the parent; its
    // exit status is the render's. It leads a process group of its own, so
    // that the import child it starts ends with it, and it ends with the
    // batch, however the batch ends.
    [[noreturn]] void RenderInChild(std::size_t i, const std::string& report, int errFd,
                                    pid_t batch) {
        setpgid(0, 0);
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (getppid() != batch)
            _exit(128 + SIGKILL);
        StopSignals::Default();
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

    static void Kill(const Job& job) {
        kill(-job.pid, SIGKILL);
        kill(job.pid, SIGKILL);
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
                Kill(job);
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

    // The renders still running when the batch was stopped: ended, and not
    // recorded, so that the next run renders them.
    void EndAll(std::vector<Job>* running) {
        for (const Job& job : *running)
            Kill(job);
        for (Job& job : *running) {
            while (waitpid(job.pid, nullptr, 0) < 0 && errno == EINTR) {
            }
            close(job.errFd);
            unlink(job.report.c_str());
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
        RenderReport report;
        std::string reportError;
        const bool reported = ReadRenderReport(job.report, &report, &reportError);
        unlink(job.report.c_str());
        struct stat picture {};
        if (WIFEXITED(status) && WEXITSTATUS(status) == 0 &&
            stat(PicturePath(i).c_str(), &picture) == 0) {
            if (!reported)
                report.warnings.push_back("the render's report could not be read: " + reportError);
            Rendered(i, report, seconds);
            return;
        }
        std::string why;
        int code = 0;
        bool environment = false;
        if (job.killed) {
            why = "stopped after " + std::to_string(int(options_.timeLimit)) + " s";
            code = 128 + SIGKILL;
        } else if (WIFSIGNALED(status)) {
            why = std::string("ended by signal ") + strsignal(WTERMSIG(status));
            code = 128 + WTERMSIG(status);
        } else {
            code = WEXITSTATUS(status);
            const std::string line = LastLine(job.stderrText);
            // What could not be written is the disk's fault, not the model's.
            environment = StartsWith(line, "q5view: " + PicturePath(i) + ": ") ||
                          StartsWith(line, "q5view: " + job.report + ": ") || code == 0;
            why = code == 0 ? "the render wrote no picture" : Reason(line, sources_[i].path);
            if (why.empty())
                why = "failed with status " + std::to_string(code);
        }
        Fail(i, why, code, seconds, environment);
    }

    void Rendered(std::size_t i, const RenderReport& report, double seconds) {
        BatchEntry& entry = Record(i, seconds);
        entry.status = 0;
        entry.picture = sources_[i].relative + ".png";
        entry.triangles = report.triangles;
        entry.materials = report.materials;
        entry.warnings = report.warnings;
        entry.blank = ShowsBackgroundAlone(PicturePath(i));
        ++rendered_;
        if (!entry.warnings.empty())
            ++withWarnings_;
        Line("done", i,
             entry.warnings.empty() ? std::string()
                                    : std::to_string(entry.warnings.size()) +
                                          (entry.warnings.size() == 1 ? " warning" : " warnings"));
        Progress();
    }

    void Fail(std::size_t i, const std::string& why, int status, double seconds, bool environment) {
        BatchEntry& entry = Record(i, seconds);
        entry.error = host::DisplayName(why);
        entry.status = status;
        entry.environment = environment;
        entry.inputsStamp = stamps_.ForModel(sources_[i].path);
        ++failed_;
        Line("FAILED", i, entry.error);
        Progress();
    }

    // A fresh entry for source i, as this run made it.
    BatchEntry& Record(std::size_t i, double seconds) {
        BatchEntry& entry = entries_[i];
        entry = BatchEntry();
        entry.source = sources_[i].relative;
        entry.seconds = seconds;
        entry.finished = g_get_real_time();
        entry.settings = settingsDigest_;
        entry.limits = limitsDigest_;
        done_[i] = true;
        changed_ = true;
        return entry;
    }

    // Without a terminal, one line per file; on one, the failures, above
    // the progress line.
    void Line(const char* what, std::size_t i, const std::string& detail) const {
        const bool failed = std::strcmp(what, "FAILED") == 0;
        if (terminal_ && !failed)
            return;
        std::fprintf(stderr, "%sq5view: batch: %s %s%s%s\n", terminal_ ? "\r\033[K" : "", what,
                     host::DisplayName(sources_[i].relative).c_str(), detail.empty() ? "" : ": ",
                     detail.c_str());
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

    // What is known now: this run's entries, and the last run's for the
    // files this one has not reached (yet, or because it was stopped) or
    // leaves to another shard.
    BatchIndex Index() const {
        BatchIndex index;
        std::set<std::string> digests;
        const auto add = [&](const BatchEntry& e) {
            index.entries.push_back(e);
            digests.insert(e.settings);
            digests.insert(e.limits);
        };
        const auto addLast = [&](const std::string& source) {
            auto last = last_.find(source);
            if (last != last_.end())
                add(last->second);
        };
        for (std::size_t i = 0; i < sources_.size(); ++i) {
            if (done_[i])
                add(entries_[i]);
            else
                addLast(sources_[i].relative);
        }
        for (const std::string& source : otherShards_)
            addLast(source);
        for (const std::string& digest : digests) {
            auto set = lastSettings_.find(digest);
            if (set != lastSettings_.end())
                index.settings.push_back(set->second);
        }
        return index;
    }

    bool WriteIndex(std::string* error) {
        const Clock::time_point start = Clock::now();
        changed_ = false;
        const bool written = WriteBatchIndex(options_.outDir, Index(), error);
        lastWrite_ = Clock::now();
        lastWriteSeconds_ = SecondsSince(start);
        return written;
    }

    int Finish(int stoppedBy, std::size_t left) {
        std::string error;
        if (!WriteIndex(&error)) {
            std::fprintf(stderr, "q5view: batch: %s\n", error.c_str());
            return stoppedBy != 0 ? 128 + stoppedBy : 1;
        }
        std::string upToDate = std::to_string(upToDate_) + " up to date";
        if (failedBefore_ != 0)
            upToDate += " (" + std::to_string(failedBefore_) + " of them failed before)";
        const std::string stopped = stoppedBy == 0
                                        ? std::string()
                                        : std::string("stopped by ") + sigabbrev_np(stoppedBy) +
                                              ", " + std::to_string(left) + " left; ";
        std::fprintf(stderr,
                     "q5view: batch: %s%zu rendered (%zu with warnings), %zu failed, %s; "
                     "%s/index.html\n",
                     stopped.c_str(), rendered_, withWarnings_, failed_, upToDate.c_str(),
                     options_.outDir.c_str());
        if (stoppedBy != 0)
            return 128 + stoppedBy;
        return failed_ + failedBefore_ == 0 ? 0 : 1;
    }

    const BatchOptions& options_;
    const std::vector<BatchSource> sources_;
    const std::vector<std::string> otherShards_;
    std::map<std::string, BatchEntry> last_;
    std::map<std::string, BatchSettingsSet> lastSettings_;
    std::string settingsDigest_, limitsDigest_;
    std::vector<BatchEntry> entries_;
    std::vector<bool> done_;
    InputStamps stamps_;
    const bool terminal_;
    std::unique_ptr<ScratchFolder> scratch_;
    Clock::time_point start_, lastWrite_;
    double lastWriteSeconds_ = 0.0;
    bool changed_ = false;
    std::size_t rendered_ = 0, withWarnings_ = 0, failed_ = 0, upToDate_ = 0, failedBefore_ = 0;
};

// The last run's index; none when there is none, or when it cannot be
// trusted (said in one line: every file is rendered again).
BatchIndex LastRun(const std::string& outDir) {
    BatchIndex index;
    struct stat info {};
    if (lstat((outDir + "/index.json").c_str(), &info) != 0)
        return index;
    std::string error;
    if (!ReadBatchIndex(outDir, &index, &error)) {
        std::fprintf(stderr, "q5view: batch: %s; rendering every file\n", error.c_str());
        index = BatchIndex();
    }
    return index;
}

// The model files of the batch, named apart, this shard's only (the other
// shards' in `others`); false with a message when there are none to take.
bool Sources(const BatchOptions& options, std::vector<BatchSource>* sources,
             std::vector<std::string>* others) {
    std::vector<std::string> problems;
    *sources = FindModelFiles(options.inputs, host::ImportableExtensions(), &problems);
    std::string clash;
    if (problems.empty() && !DistinctNames(sources, &clash))
        problems.push_back(clash);
    for (const std::string& p : problems)
        std::fprintf(stderr, "q5view: %s\n", p.c_str());
    if (!problems.empty())
        return false;
    std::vector<BatchSource> mine;
    for (BatchSource& s : *sources) {
        if (InShard(s.relative, options.shard, options.shards))
            mine.push_back(std::move(s));
        else
            others->push_back(s.relative);
    }
    *sources = std::move(mine);
    return true;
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
    std::vector<BatchSource> sources;
    std::vector<std::string> otherShards;
    if (!Sources(options, &sources, &otherShards))
        return 2;
    if (!MakeFolders(options.outDir)) {
        std::fprintf(stderr, "q5view: cannot make %s: %s\n", options.outDir.c_str(),
                     std::strerror(errno));
        return 2;
    }
    std::string error;
    std::unique_ptr<FolderLock> lock =
        FolderLock::Take(options.outDir, "q5view --batch", false, &error);
    if (lock == nullptr) {
        std::fprintf(stderr, "q5view: batch: %s\n", error.c_str());
        return 2;
    }
    BatchOptions resolved = options;
    if (resolved.jobs <= 0)
        resolved.jobs = UsableCpus();
    BatchRun run(resolved, std::move(sources), std::move(otherShards), LastRun(options.outDir));
    return run.Run();
}

} // namespace q5view
