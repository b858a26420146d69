// The batch runner on its own: which files it finds and what it names their
// pictures, what it records of each render process (done, failed, crashed,
// stopped), what a later run renders again (changed files, settings,
// retried failures), a batch stopped or killed part-way, shards and the
// merged index, hostile indexes, the locked folder. The renders here are
// small functions run in the batch's child processes;
// tests/app/batch_q5view_test.cpp runs q5view.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <fstream>
#include <glib.h>
#include <pty.h>
#include <sched.h>
#include <sstream>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <utime.h>

#include "app/batch/batch.h"
#include "app/batch/batch_inputs.h"
#include "app/batch/batch_lock.h"
#include "app/batch/batch_resources.h"
#include "app/render_report.h"
#include "host/platform/paths.h"
#include "tests/app/run_q5view.h"

namespace {

using q5view::BatchEntry;
using q5view::BatchIndex;
using q5view::BatchOptions;

// Sets both the access and the modification time. The age is counted back from now, so a negative
// one lies ahead: Touch(p, 3600) makes a file an hour old, Touch(p, -5) dates it five seconds into
// the future. A failed ASSERT here returns from this helper alone; the calling test goes on.
void Touch(const std::string& path, long secondsAgo) {
    const time_t when = time(nullptr) - secondsAgo;
    utimbuf times{when, when};
    ASSERT_EQ(utime(path.c_str(), &times), 0) << path;
}

// Keeps the order the sources came in, so a comparison with the result checks the order of the
// walk as well as the names.
std::vector<std::string> Relatives(const std::vector<q5view::BatchSource>& sources) {
    std::vector<std::string> names;
    for (const auto& s : sources)
        names.push_back(s.relative);
    return names;
}

using q5test::Lines;

TEST(BatchSources, FoldersAreWalkedInNameOrderByExtensionWithoutLinksOrOtherFiles) {
    q5test::TempDir dir;
    dir.Write("lib/b.obj", "");
    dir.Write("lib/a.PLY", ""); // the extension's case does not matter
    dir.Write("lib/notes.txt", "");
    dir.Write("lib/deep/er/c.stl", "");
    // A walk that followed this link would reach c.stl by a second path, loop/er/c.stl.
    ASSERT_EQ(symlink(dir.Path("lib/deep").c_str(), dir.Path("lib/loop").c_str()), 0);
    ASSERT_EQ(symlink(dir.Path("lib/b.obj").c_str(), dir.Path("lib/link.obj").c_str()), 0);
    // The name matches *.obj, so only a look at the file's type can keep it out. Opening a FIFO
    // for reading blocks until something writes to it, which would hang a render.
    ASSERT_EQ(mkfifo(dir.Path("lib/pipe.obj").c_str(), 0600), 0);
    dir.Write("single.dat", ""); // named on its own: taken whatever it is called
    // An input that cannot be found adds a line here and does not end the search: the other inputs
    // are still returned.
    std::vector<std::string> problems;
    // b.obj named again and reached through link.obj: taken once.
    const auto found = q5view::FindModelFiles(
        {dir.Path("lib") + "/", dir.Path("single.dat"), dir.Path("lib/b.obj"), dir.Path("missing")},
        "*.obj;*.ply;*.stl", &problems);
    // The folder's files come first, sorted, then the file named on its own, whose relative name
    // is just its base name. A file under a folder keeps its path below that folder.
    EXPECT_EQ(Relatives(found),
              (std::vector<std::string>{"a.PLY", "b.obj", "deep/er/c.stl", "single.dat"}));
    // The input was given with a slash at its end; the path found must hold one slash there, not
    // two.
    EXPECT_EQ(found[2].path, dir.Path("lib") + "/deep/er/c.stl");
    ASSERT_EQ(problems.size(), 1u);
    EXPECT_NE(problems[0].find("missing: no such file or folder"), std::string::npos);
}

// Each clash of the issue: sources that would share a picture get distinct,
// readable names from their folders; the others keep theirs.
TEST(BatchSources, SourcesThatWouldShareAPictureAreNamedByTheirFolders) {
    q5test::TempDir dir;
    dir.Write("one/lib/x.obj", "");
    dir.Write("one/lib/y.obj", "");
    dir.Write("two/lib/x.obj", "");
    dir.Write("p/z.stl", "");
    dir.Write("q/z.stl", "");
    struct Case {
        const char* what;
        std::vector<std::string> inputs;
        std::vector<std::string> names;
    };
    // In the first case one folder level is not enough: both would be lib/x.obj, so the names
    // reach back to one/ and two/. y.obj is in one folder only and stays short. In the second case
    // the parent folder, p or q, already tells the two apart.
    const Case cases[] = {
        {"two folders with the same relative file",
         {dir.Path("one/lib"), dir.Path("two/lib")},
         {"one/lib/x.obj", "y.obj", "two/lib/x.obj"}},
        {"two absolute paths with the same base name",
         {dir.Path("p/z.stl"), dir.Path("q/z.stl")},
         {"p/z.stl", "q/z.stl"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::string> problems;
        auto sources = q5view::FindModelFiles(c.inputs, "*.obj;*.stl", &problems);
        std::string error;
        // Renames in place: the `relative` of each clashing source is rewritten in the vector
        // passed in, which is why the names are read from `sources` afterwards.
        ASSERT_TRUE(q5view::DistinctNames(&sources, &error)) << error;
        EXPECT_EQ(Relatives(sources), c.names);
    }
    // A picture that would be another's folder cannot be given a name.
    std::vector<q5view::BatchSource> sources = {
        {"/m/a", "a", "/m/a"}, {"/n/a.png/b.obj", "a.png/b.obj", "/n/a.png/b.obj"}};
    std::string error;
    // The picture of "a" would be the file a.png, while that of "a.png/b.obj" needs a folder a.png
    // to lie in. One name cannot be both, so the call fails and its error gives the two source
    // paths.
    EXPECT_FALSE(q5view::DistinctNames(&sources, &error));
    EXPECT_NE(error.find("/m/a and /n/a.png/b.obj"), std::string::npos) << error;
}

TEST(BatchSources, ShardsSplitTheFilesOnceEachAndKeepAFileInItsShard) {
    std::vector<std::string> names;
    for (int i = 0; i < 300; ++i)
        names.push_back("set" + std::to_string(i % 7) + "/model" + std::to_string(i) + ".obj");
    constexpr int kShards = 4;
    std::vector<int> sizes(kShards, 0);
    // The shard is worked out from the name and the number of shards, not from a place in the
    // list, so files added or removed do not move the others to another shard.
    for (const std::string& name : names) {
        int in = 0;
        for (int k = 1; k <= kShards; ++k)
            if (q5view::InShard(name, k, kShards)) {
                ++in;
                // Shards count from 1, as the user gives them; the vector counts from 0.
                ++sizes[k - 1];
            }
        EXPECT_EQ(in, 1) << name;
    }
    // With 300 names in 4 shards the average is 75. The bound is half of it, 300 / 4 / 2 = 37 in
    // whole numbers, so a somewhat uneven hash still passes.
    for (int size : sizes) // a hash spreads them: none near empty
        EXPECT_GT(size, 300 / kShards / 2);
}

TEST(BatchResources, JobsFollowTheAffinityMaskAndMemoryIsSharedAcrossThem) {
    // In a child: the mask is the process's.
    const pid_t child = fork();
    // The child must leave through _exit: returning would run the rest of the tests a second time
    // in the copy.
    if (child == 0) {
        cpu_set_t one;
        CPU_ZERO(&one);
        // The mask is read first because CPU 0 may not be among those this process is allowed, for
        // instance in a container. The loop then takes the lowest CPU that is, and the mask is cut
        // down to that one.
        sched_getaffinity(0, sizeof one, &one);
        int first = 0;
        while (!CPU_ISSET(first, &one))
            ++first;
        CPU_ZERO(&one);
        CPU_SET(first, &one);
        // The count travels back as the exit status. 99 stands for a mask that could not be set,
        // so that case fails the comparison with 1 below instead of passing by chance.
        _exit(sched_setaffinity(0, sizeof one, &one) == 0 ? q5view::UsableCpus() : 99);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_EQ(WEXITSTATUS(status), 1);
    struct Row {
        int jobs;
        unsigned long long budget, memory;
        int expectJobs;
        unsigned long long expectBudget;
    };
    // The second row: 8 jobs of 2048 would need 16384, so each gets 8192 / 8 = 1024. The third:
    // 8192 / 32 = 256 is below the least share of 512, so the jobs drop to 8192 / 512 = 16 with
    // 512 each.
    const Row rows[] = {
        {4, 2048, 16384, 4, 2048}, // fits as it is
        {8, 2048, 8192, 8, 1024},  // each its share
        {32, 2048, 8192, 16, 512}, // a share below the least: fewer jobs
        {4, 2048, 0, 4, 2048},     // memory unknown: as asked
    };
    for (const Row& r : rows) {
        const q5view::MemoryShare share = q5view::ShareMemory(r.jobs, r.budget, r.memory, 512);
        EXPECT_EQ(share.jobs, r.expectJobs) << r.jobs << " jobs in " << r.memory;
        EXPECT_EQ(share.budget, r.expectBudget) << r.jobs << " jobs in " << r.memory;
        // Whatever the split, the jobs together must stay within the memory. Where it is unknown
        // (0) there is no bound to check, so the largest unsigned value takes its place.
        EXPECT_LE(share.budget * (unsigned long long)(share.jobs),
                  r.memory == 0 ? ~0ULL : r.memory);
    }
    EXPECT_GT(q5view::UsableMemoryMegabytes(), 0u);
}

TEST(BatchInputs, APictureOfTheBackgroundAloneIsToldFromOneWithAnythingOnIt) {
    q5test::TempDir dir;
    // The background's gradient runs from top to bottom: each row one colour.
    auto frame = host::Picture::Create(24, 16, 24);
    // 16 * y runs from 0 to 240 over the 16 rows, so both changing channels stay within a byte and
    // every row differs from the next. Along a row nothing changes, which is what marks it as
    // background.
    for (int32_t y = 0; y < 16; ++y)
        for (int32_t x = 0; x < 24; ++x)
            frame->SetPixel(x, y, {uint8_t(16 * y), 32, uint8_t(255 - 16 * y), 255});
    std::string error;
    ASSERT_TRUE(frame->Save(dir.Path("background.png"), &error)) << error;
    // The last column of the last row: a check that skipped pixels or stopped one short of an edge
    // would miss it.
    frame->SetPixel(23, 15, {255, 255, 255, 255}); // one pixel of a line in a corner
    ASSERT_TRUE(frame->Save(dir.Path("line.png"), &error)) << error;
    EXPECT_TRUE(q5view::ShowsBackgroundAlone(dir.Path("background.png")));
    EXPECT_FALSE(q5view::ShowsBackgroundAlone(dir.Path("line.png")));
    // A file that cannot be read as a picture is not reported as empty; the answer is false, the
    // same as for a picture with something on it.
    EXPECT_FALSE(q5view::ShowsBackgroundAlone(dir.Write("text.png", "not a picture")));
}

// Each "model" says what its render does: "ok", "warn", "fail", "crash",
// "hang", "slow" (ok after a fifth of a second), "nospace" (the picture
// cannot be written). The render notes its source and process in `calls`.
int FakeRender(const std::string& source, const std::string& picture, const std::string& report,
               const std::string& calls) {
    // Noted before anything else, so renders that crash or hang are counted too. The temporary
    // stream is closed at the end of the statement, which writes the line out before abort() can
    // lose it. Appending lets several render processes share the file.
    std::ofstream(calls, std::ios::app) << source << " " << getpid() << "\n";
    const std::string what = q5test::ReadFile(source);
    if (what == "crash")
        std::abort();
    // Sleeps until a signal arrives, so this render ends only when it is killed: by the time limit
    // or along with its batch.
    if (what == "hang")
        pause();
    if (what == "slow")
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
    // The message has the form "q5view: SOURCE: reason". The batch records the reason alone, which
    // RecordsEachOutcomeAndGoesOnPastFailures compares exactly.
    if (what == "fail") {
        std::fprintf(stderr, "q5view: %s: corrupt model (bad header)\n", source.c_str());
        return 2;
    }
    // Same exit status as a corrupt model, so the status cannot tell them apart; only the message,
    // which names the picture and the full device, does. The index must mark this failure as the
    // environment's.
    if (what == "nospace") {
        std::fprintf(stderr, "q5view: %s: No space left on device\n", picture.c_str());
        return 2;
    }
    // Not an image but a text naming its source, so that a test can read a picture back and see
    // that it belongs to the right model, also after a merge.
    std::ofstream(picture) << "picture of " << source;
    q5view::RenderReport r;
    r.triangles = 12;
    r.materials = 1;
    // The second text holds the byte e9, an é in Latin-1 but no valid UTF-8 here, to follow such a
    // name through the report into the index.
    if (what == "warn")
        r.warnings = {"texture a.png: no such file", "texture caf\xe9.png: no such file"};
    std::string error;
    q5view::WriteRenderReport(report, r, &error);
    return 0;
}

// A folder with one model for each outcome and the options to render it with FakeRender. A test
// changes files or `options_`, runs the batch, here or through RunApart, and then compares Index()
// with TakeCalls(): what was recorded against what was really rendered. RunBatch gives 0 when
// nothing failed, 1 when some file did and 2 when it could not start.
class BatchRun : public ::testing::Test {
protected:
    void SetUp() override {
        // The scratch folders go here, where the test can see them.
        setenv("TMPDIR", dir_.Path("tmp").c_str(), 1);
        mkdir(dir_.Path("tmp").c_str(), 0755);
        dir_.Write("in/good.obj", "ok");
        dir_.Write("in/sub/warned.obj", "warn");
        dir_.Write("in/broken.obj", "fail");
        dir_.Write("in/crashes.obj", "crash");
        dir_.Write("in/hangs.obj", "hang");
        options_.inputs = {dir_.Path("in")};
        options_.outDir = dir_.Path("out");
        options_.jobs = 3;
        // Seconds. Long enough for a "slow" render of 0.2 s, while a "hang" is stopped after 1 s.
        options_.timeLimit = 1.0;
        // The third field tells a limit from a setting. A changed setting such as the size renders
        // everything again; a changed limit renders only the failures.
        options_.settings = {{"size", "64x64", false}, {"max triangles", "100", true}};
        // Copied into the lambda below, since the render runs long after SetUp has returned and
        // its locals are gone.
        const std::string calls = dir_.Path("calls");
        options_.render = [calls](const std::string& s, const std::string& p,
                                  const std::string& r) { return FakeRender(s, p, r, calls); };
    }
    // Uses EXPECT because ASSERT needs a function returning void. After a failed read the test
    // goes on with whatever the index then holds, so tests that go on to use single entries check
    // the size or the entry first.
    BatchIndex Index() {
        BatchIndex index;
        std::string error;
        EXPECT_TRUE(q5view::ReadBatchIndex(options_.outDir, &index, &error)) << error;
        return index;
    }
    // The sources rendered since the last call, in order.
    std::vector<std::string> TakeCalls() {
        // The process id is cut off at the last space, so a path with spaces stays whole. Parallel
        // renders write their lines in no fixed order, hence the sort. The file is removed so that
        // the next call sees only later renders; with no file the result is empty.
        std::vector<std::string> sources;
        for (const std::string& line : Lines(q5test::ReadFile(dir_.Path("calls"))))
            sources.push_back(line.substr(0, line.rfind(' ')));
        std::remove(dir_.Path("calls").c_str());
        std::sort(sources.begin(), sources.end());
        return sources;
    }
    // RunBatch in a process of its own, its errors in `errors`; `during`
    // runs meanwhile with the process's id. Its exit status.
    int RunApart(std::string* errors, const std::function<void(pid_t)>& during = nullptr) {
        // The fork copies `options_` as they stand now; nothing the child changes in memory comes
        // back, only its exit status, the log and the files it wrote.
        const std::string log = dir_.Path("errors");
        const pid_t child = fork();
        if (child == 0) {
            const int fd = open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            dup2(fd, STDERR_FILENO);
            _exit(q5view::RunBatch(options_));
        }
        // Runs before waitpid, and the order matters: until the child is waited for, its process
        // id cannot be given to another process, so a kill from `during` cannot hit a stranger.
        if (during)
            during(child);
        int status = 0;
        waitpid(child, &status, 0);
        // Read after the child has ended, so its messages are all there.
        if (errors != nullptr)
            *errors = q5test::ReadFile(log);
        // A death by signal is given as a shell gives it, 128 plus the number: SIGKILL, 9, becomes
        // 137.
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }
    std::string In(const std::string& name) { return dir_.Path("in/" + name); }
    // Whatever lies in the TMPDIR of SetUp. It should be empty once a batch has cleaned up after
    // itself.
    std::vector<std::string> ScratchFolders() { return host::FolderEntries(dir_.Path("tmp")); }
    q5test::TempDir dir_;
    BatchOptions options_;
};

// The pointer goes into `index` and lasts only as long as it does. Find(Index(), ...)->status
// works because the temporary lives to the end of the full expression; keeping the pointer would
// not. Null when the source has no entry.
const BatchEntry* Find(const BatchIndex& index, const std::string& source) {
    for (const BatchEntry& e : index.entries)
        if (e.source == source)
            return &e;
    return nullptr;
}

TEST_F(BatchRun, RecordsEachOutcomeAndGoesOnPastFailures) {
    EXPECT_EQ(q5view::RunBatch(options_), 1);
    const auto index = Index();
    ASSERT_EQ(index.entries.size(), 5u);
    struct Expected {
        const char* source;
        int status;
        const char* error; // part of it; null: rendered
        std::size_t warnings;
    };
    // A status comes from the render's own return (2) or from the signal that ended it: abort
    // gives 128 + 6 = 134, the batch's kill at the time limit 128 + 9 = 137.
    const Expected rows[] = {
        {"good.obj", 0, nullptr, 0},
        {"sub/warned.obj", 0, nullptr, 2},
        {"broken.obj", 2, "corrupt model (bad header)", 0},
        {"crashes.obj", 128 + SIGABRT, "ended by signal", 0},
        {"hangs.obj", 128 + SIGKILL, "stopped after 1 s", 0},
    };
    for (const Expected& row : rows) {
        SCOPED_TRACE(row.source);
        const BatchEntry* e = Find(index, row.source);
        ASSERT_NE(e, nullptr);
        EXPECT_EQ(e->status, row.status);
        EXPECT_EQ(e->warnings.size(), row.warnings);
        EXPECT_GT(e->finished, 0);
        const std::string picture = options_.outDir + "/" + row.source + ".png";
        if (row.error == nullptr) {
            EXPECT_EQ(e->error, "");
            EXPECT_EQ(e->picture, std::string(row.source) + ".png");
            EXPECT_EQ(e->triangles, 12);
            EXPECT_EQ(q5test::ReadFile(picture), "picture of " + In(row.source));
        } else {
            EXPECT_NE(e->error.find(row.error), std::string::npos) << e->error;
            EXPECT_EQ(e->picture, "");
            // A failed render must leave no picture under the final name, or the folder would show
            // one that the index does not know.
            EXPECT_NE(access(picture.c_str(), F_OK), 0);
        }
    }
    EXPECT_EQ(Find(index, "broken.obj")->error, "corrupt model (bad header)");
    // The Latin-1 warning arrives, as UTF-8 (its é not a character there).
    EXPECT_EQ(Find(index, "sub/warned.obj")->warnings[1],
              "texture caf\xef\xbf\xbd.png: no such file");
    // The index names the settings it was rendered with.
    ASSERT_EQ(index.settings.size(), 2u);
    // An entry holds only the digest of its settings; the values stand once in the index under
    // that digest. The limits form the second set, which is why the set found here has the size
    // and not the triangle limit.
    const auto& set =
        *std::find_if(index.settings.begin(), index.settings.end(),
                      [&](const auto& s) { return s.digest == Find(index, "good.obj")->settings; });
    ASSERT_EQ(set.settings.size(), 1u);
    EXPECT_EQ(set.settings[0].name, "size");
    EXPECT_EQ(set.settings[0].value, "64x64");
    // Holds even though one render aborted and another was killed, neither of which could clean up
    // its own scratch files.
    EXPECT_TRUE(ScratchFolders().empty());
}

TEST_F(BatchRun, ASecondRunRendersOnlyWhatChangedUnlessForced) {
    EXPECT_EQ(q5view::RunBatch(options_), 1);
    EXPECT_EQ(TakeCalls().size(), 5u);
    // Nothing changed: nothing is rendered, the failures are still failures.
    EXPECT_EQ(q5view::RunBatch(options_), 1);
    EXPECT_EQ(TakeCalls(), std::vector<std::string>{});
    EXPECT_EQ(Index().entries.size(), 5u);
    // A mended source is newer than its record: it is rendered; so are the
    // failures beside it (which could have read it), not the pictures.
    dir_.Write("in/broken.obj", "ok");
    // Five seconds ahead, so the source is newer than its record whatever the resolution of the
    // clock or the file system. Written within the same second, it could otherwise seem unchanged.
    Touch(In("broken.obj"), -5);
    EXPECT_EQ(q5view::RunBatch(options_), 1); // crashes.obj and hangs.obj still fail
    EXPECT_EQ(TakeCalls(),
              (std::vector<std::string>{In("broken.obj"), In("crashes.obj"), In("hangs.obj")}));
    EXPECT_EQ(Find(Index(), "broken.obj")->status, 0);
    // --force renders everything again.
    options_.force = true;
    q5view::RunBatch(options_);
    EXPECT_EQ(TakeCalls().size(), 5u);
}

TEST_F(BatchRun, AChangedSettingRendersEveryFileAgainAndAChangedLimitTheFailures) {
    // Leaves four models, two of which fail. Each run that rendered hangs.obj would also wait out
    // its one-second limit.
    std::remove(In("hangs.obj").c_str());
    EXPECT_EQ(q5view::RunBatch(options_), 1);
    TakeCalls();
    options_.settings[0].value = "32x32"; // --size
    EXPECT_EQ(q5view::RunBatch(options_), 1);
    EXPECT_EQ(TakeCalls().size(), 4u);
    // The run before has recorded the new size, so the same options now find everything up to
    // date.
    EXPECT_EQ(q5view::RunBatch(options_), 1);
    EXPECT_EQ(TakeCalls(), std::vector<std::string>{});
    options_.settings[1].value = "1000"; // --max-triangles
    EXPECT_EQ(q5view::RunBatch(options_), 1);
    // good.obj and sub/warned.obj keep their pictures: a render that succeeded under the old limit
    // does not depend on the new one.
    EXPECT_EQ(TakeCalls(), (std::vector<std::string>{In("broken.obj"), In("crashes.obj")}));
}

TEST_F(BatchRun, AFailureIsRetriedWhenAFileBesideItChangesAndAWriteFailureAlways) {
    std::remove(In("hangs.obj").c_str());
    std::remove(In("crashes.obj").c_str());
    dir_.Write("in/sub/full.obj", "nospace");
    EXPECT_EQ(q5view::RunBatch(options_), 1);
    EXPECT_EQ(TakeCalls().size(), 4u);
    // This flag decides the retry: a failure of the environment is tried again in each run, one of
    // the model only when something near it or a limit has changed.
    EXPECT_TRUE(Find(Index(), "sub/full.obj")->environment);
    EXPECT_FALSE(Find(Index(), "broken.obj")->environment);
    // The disk is still full; broken.obj met nothing new.
    EXPECT_EQ(q5view::RunBatch(options_), 1);
    EXPECT_EQ(TakeCalls(), std::vector<std::string>{In("sub/full.obj")});
    // The file a model names arrives (a glTF's buffer, moved into place
    // with its old time): the model beside it is tried again; the one in
    // the folder below was not beside it.
    dir_.Write("elsewhere/broken.bin", "");
    // rename keeps a file's modification time, so the new file looks an hour old and older than
    // the failure's record. Comparing that time alone would miss its arrival.
    Touch(dir_.Path("elsewhere/broken.bin"), 3600);
    ASSERT_EQ(rename(dir_.Path("elsewhere/broken.bin").c_str(), In("broken.bin").c_str()), 0);
    dir_.Write("in/sub/full.obj", "ok");
    // Still 1: the new file leads to another try of broken.obj, but its own content is as corrupt
    // as before.
    EXPECT_EQ(q5view::RunBatch(options_), 1);
    EXPECT_EQ(TakeCalls(), (std::vector<std::string>{In("broken.obj"), In("sub/full.obj")}));
    EXPECT_EQ(Find(Index(), "sub/full.obj")->status, 0);
}

TEST_F(BatchRun, AStoppedBatchKeepsWhatItDidAndTheNextRendersTheRest) {
    for (const char* name : {"good.obj", "sub/warned.obj", "broken.obj", "crashes.obj"})
        std::remove(In(name).c_str());
    // With the eight written below this makes nine models of 0.2 s. Two at a time they take about
    // a second, which leaves time to stop the batch part-way.
    dir_.Write("in/hangs.obj", "slow");
    for (int i = 0; i < 8; ++i)
        dir_.Write("in/slow" + std::to_string(i) + ".obj", "slow");
    options_.jobs = 2;
    options_.indexInterval = 0.0; // the index after every file
    std::string errors;
    const int status = RunApart(&errors, [this](pid_t batch) {
        // Stopped once four renders began (two done, two running).
        for (int i = 0; i < 300 && Lines(q5test::ReadFile(dir_.Path("calls"))).size() < 4; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        // The wait above gives up after 300 x 10 ms = 3 s, so a batch that never starts four
        // renders fails the checks below instead of hanging the test.
        kill(batch, SIGTERM);
    });
    // 128 + 15 = 143. A batch that simply died of the signal would give the same number through
    // RunApart, so the message checked next shows that it stopped in order.
    EXPECT_EQ(status, 128 + SIGTERM) << errors;
    EXPECT_NE(errors.find("stopped by TERM"), std::string::npos) << errors;
    const std::vector<std::string> first = TakeCalls();
    const BatchIndex stopped = Index();
    EXPECT_GE(stopped.entries.size(), 1u);
    // Fewer than nine, or the batch had finished before the signal came and nothing was stopped.
    EXPECT_LT(stopped.entries.size(), 9u);
    for (const BatchEntry& e : stopped.entries) {
        EXPECT_EQ(e.status, 0) << e.source; // the renders it ended are not failures
        EXPECT_EQ(q5test::ReadFile(options_.outDir + "/" + e.picture),
                  "picture of " + In(e.source));
    }
    EXPECT_TRUE(ScratchFolders().empty());
    // The next run renders what the index does not hold, and only that.
    EXPECT_EQ(RunApart(&errors), 0) << errors;
    const std::vector<std::string> second = TakeCalls();
    // The renders cut off by the signal are among these: they are in the first list of calls but
    // not in the index, so they run again.
    EXPECT_EQ(second.size(), 9u - stopped.entries.size());
    for (const BatchEntry& e : stopped.entries)
        EXPECT_EQ(std::count(second.begin(), second.end(), In(e.source)), 0) << e.source;
    EXPECT_EQ(Index().entries.size(), 9u);
    EXPECT_LE(first.size(), 9u);
}

// /proc/PID/stat's state: a zombie has ended all but its record.
bool Alive(pid_t pid) {
    // The line reads "PID (name) state ...", and the name may itself hold spaces and parentheses,
    // so the last ')' is sought; the state is two characters after it. Once the process is gone
    // there is no such line, and the answer is false.
    const std::string stat = q5test::ReadFile("/proc/" + std::to_string(pid) + "/stat");
    const std::size_t paren = stat.rfind(')');
    return paren != std::string::npos && paren + 2 < stat.size() && stat[paren + 2] != 'Z';
}

TEST_F(BatchRun, AKilledBatchTakesItsRendersWithItAndLeavesItsIndexWhole) {
    // Leaves good.obj and hangs.obj; with hangs2.obj that makes three models for three jobs, so
    // all of them start without waiting for one another.
    for (const char* name : {"sub/warned.obj", "broken.obj", "crashes.obj"})
        std::remove(In(name).c_str());
    dir_.Write("in/hangs2.obj", "hang");
    options_.jobs = 3;
    options_.indexInterval = 0.0;
    // Far longer than the two seconds each render is given below to disappear, so one that ends
    // cannot have been ended by its time limit.
    options_.timeLimit = 60.0;
    RunApart(nullptr, [this](pid_t batch) {
        for (int i = 0; i < 300 && Lines(q5test::ReadFile(dir_.Path("calls"))).size() < 3; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        std::this_thread::sleep_for(std::chrono::milliseconds(100)); // good.obj written down
        // SIGKILL cannot be caught, so the batch gets no chance to stop its renders or tidy up.
        // That they end all the same must have been arranged beforehand.
        kill(batch, SIGKILL);
    });
    std::vector<pid_t> renders;
    // The number after the last space of each line is the render's process id, as FakeRender wrote
    // it.
    for (const std::string& line : Lines(q5test::ReadFile(dir_.Path("calls"))))
        renders.push_back(pid_t(std::stol(line.substr(line.rfind(' ') + 1))));
    ASSERT_EQ(renders.size(), 3u);
    for (pid_t render : renders) {
        for (int i = 0; i < 200 && Alive(render); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        EXPECT_FALSE(Alive(render)) << render;
    }
    // The index of the files done before the kill, whole.
    const BatchIndex index = Index();
    ASSERT_EQ(index.entries.size(), 1u);
    EXPECT_EQ(index.entries[0].source, "good.obj");
    // The killed batch's scratch folder stays until the next batch.
    EXPECT_EQ(ScratchFolders().size(), 1u);
    std::remove(In("hangs.obj").c_str());
    std::remove(In("hangs2.obj").c_str());
    // 0, since the hanging models are gone and their cut-off renders were never recorded as
    // failures.
    EXPECT_EQ(RunApart(nullptr), 0);
    EXPECT_TRUE(ScratchFolders().empty());
}

TEST_F(BatchRun, OnATerminalFailuresAreNamedAboveTheProgressLine) {
    std::remove(In("hangs.obj").c_str());
    std::remove(In("crashes.obj").c_str());
    int terminal = -1;
    // Makes the new terminal the child's standard input, output and error, so the batch behaves as
    // it would in front of a user. The parent reads the screen from `terminal`.
    const pid_t child = forkpty(&terminal, nullptr, nullptr, nullptr);
    ASSERT_GE(child, 0);
    if (child == 0)
        _exit(q5view::RunBatch(options_));
    std::string screen;
    char buffer[4096];
    // Reads to the end before waiting for the child: a terminal's buffer is small, and a child
    // blocked on a full one would never exit. On Linux the read fails once the child's side is
    // closed, so an error ends the loop just as 0 does.
    for (ssize_t n; (n = read(terminal, buffer, sizeof buffer)) > 0;)
        screen.append(buffer, std::size_t(n));
    int status = 0;
    waitpid(child, &status, 0);
    close(terminal);
    EXPECT_EQ(WEXITSTATUS(status), 1) << screen;
    // "\r\033[K" goes to the start of the line and clears it, so no rest of the progress line
    // stays behind the message. The terminal turns the "\n" written into "\r\n".
    const std::size_t failure = screen.find("\r\033[Kq5view: batch: FAILED broken.obj: corrupt "
                                            "model (bad header)\r\n");
    ASSERT_NE(failure, std::string::npos) << screen;
    // The line cleared for it, the progress line drawn again below it.
    EXPECT_NE(screen.find("\r\033[K[", failure + 1), std::string::npos) << screen;
    EXPECT_NE(screen.find("1 failed", failure + 1), std::string::npos) << screen;
    // Finished files are not listed on a terminal; they only move the progress line on.
    EXPECT_EQ(screen.find("done good.obj"), std::string::npos) << screen;
}

TEST_F(BatchRun, ASecondRunIntoTheSameFolderIsRefusedNamingTheFirst) {
    std::remove(In("hangs.obj").c_str());
    ASSERT_EQ(mkdir(options_.outDir.c_str(), 0755), 0);
    std::string error;
    // Held by the test's own process, so the refusal must name getpid() as seen here, not the
    // process of the second batch.
    auto first = q5view::FolderLock::Take(options_.outDir, "q5view --batch", false, &error);
    ASSERT_NE(first, nullptr) << error;
    std::string errors;
    EXPECT_EQ(RunApart(&errors), 2);
    EXPECT_NE(errors.find(options_.outDir + " is in use by q5view --batch, process " +
                          std::to_string(getpid())),
              std::string::npos)
        << errors;
    // The refusal comes before the first render, not after work has been done.
    EXPECT_EQ(TakeCalls(), std::vector<std::string>{});
    // A merge writes into the folder too and is turned away by the same lock, even in the process
    // that holds it.
    EXPECT_EQ(q5view::MergeBatchIndexes({options_.outDir}, options_.outDir), 2);
    // Destroying the lock object frees the folder. The next run then gives 1 for the two broken
    // models, not 2.
    first.reset();
    EXPECT_EQ(RunApart(&errors), 1) << errors;
}

// The entries as a merge gives them: sorted, pictures by what they hold.
std::vector<std::string> Outcomes(const BatchIndex& index, const std::string& dir) {
    // A picture's path is relative to its index's folder, so the same picture has another path
    // after a merge. What the file holds is compared in its place. The rows keep the order of the
    // index.
    std::vector<std::string> rows;
    for (const BatchEntry& e : index.entries)
        rows.push_back(e.source + " | " + std::to_string(e.status) + " | " + e.error + " | " +
                       std::to_string(e.triangles) + " | " +
                       (e.picture.empty() ? "" : q5test::ReadFile(dir + "/" + e.picture)));
    return rows;
}

TEST_F(BatchRun, ShardsMergedGiveTheIndexOfOneRun) {
    // Four models stay; the twelve written below bring them to 16, the number the checks count on.
    std::remove(In("hangs.obj").c_str());
    for (int i = 0; i < 12; ++i)
        dir_.Write("in/set" + std::to_string(i % 3) + "/m" + std::to_string(i) + ".obj", "ok");
    options_.outDir = dir_.Path("whole");
    q5view::RunBatch(options_);
    constexpr int kShards = 3;
    std::vector<std::string> parts;
    for (int k = 1; k <= kShards; ++k) {
        options_.outDir = dir_.Path("part" + std::to_string(k));
        options_.shard = k;
        options_.shards = kShards;
        q5view::RunBatch(options_);
        parts.push_back(options_.outDir);
        EXPECT_LT(Index().entries.size(), 16u);
    }
    // 1 and not 0: the merge takes over the failures of its parts and reports them as a run does.
    EXPECT_EQ(q5view::MergeBatchIndexes(parts, dir_.Path("merged")), 1);
    // The shards one after the other into one folder add up to the whole.
    options_.outDir = dir_.Path("one-by-one");
    // `shards` is still kShards from the loop above. Each run must keep the entries the earlier
    // shards left in the folder, though their files are not in its own share.
    for (int k = 1; k <= kShards; ++k) {
        options_.shard = k;
        q5view::RunBatch(options_);
    }
    EXPECT_EQ(Index().entries.size(), 16u);
    BatchIndex whole, merged;
    std::string error;
    ASSERT_TRUE(q5view::ReadBatchIndex(dir_.Path("whole"), &whole, &error)) << error;
    ASSERT_TRUE(q5view::ReadBatchIndex(dir_.Path("merged"), &merged, &error)) << error;
    std::vector<std::string> one = Outcomes(whole, dir_.Path("whole"));
    std::sort(one.begin(), one.end());
    EXPECT_EQ(one.size(), 16u);
    // Only the rows of the whole run were sorted; the merged ones are taken as they come, so this
    // also checks that a merge sorts.
    EXPECT_EQ(Outcomes(merged, dir_.Path("merged")), one);
}

TEST(BatchIndex, AMergeSortsBySourceAndKeepsTheNewestResultOfASourceInTwo) {
    q5test::TempDir dir;
    BatchEntry older, newer, other;
    older.source = newer.source = "cars/a.obj";
    older.error = "no buffer";
    older.status = 2;
    older.finished = 2000000;
    newer.picture = "cars/a.obj.png";
    newer.finished = 3000000;
    other.source = "b.obj";
    other.picture = "b.obj.png";
    std::string error;
    ASSERT_EQ(mkdir(dir.Path("m1").c_str(), 0755), 0);
    ASSERT_EQ(mkdir(dir.Path("m2").c_str(), 0755), 0);
    // The newer result in the first folder and in the second.
    ASSERT_TRUE(q5view::WriteBatchIndex(dir.Path("m1"), {{newer, other}, {}}, &error)) << error;
    ASSERT_TRUE(q5view::WriteBatchIndex(dir.Path("m2"), {{older}, {}}, &error)) << error;
    // Both orders, so a merge that simply kept the first or the last result it met would fail one
    // of them.
    for (const auto& dirs : {std::vector<std::string>{dir.Path("m1"), dir.Path("m2")},
                             std::vector<std::string>{dir.Path("m2"), dir.Path("m1")}}) {
        // 0 although m2 holds a failure: the newer success has replaced it. The output folder and
        // its parent do not exist before the first merge, which makes them.
        EXPECT_EQ(q5view::MergeBatchIndexes(dirs, dir.Path("all/x")), 0);
        BatchIndex merged;
        ASSERT_TRUE(q5view::ReadBatchIndex(dir.Path("all/x"), &merged, &error)) << error;
        ASSERT_EQ(merged.entries.size(), 2u);
        EXPECT_EQ(merged.entries[0].source, "b.obj");
        EXPECT_EQ(merged.entries[1].source, "cars/a.obj");
        EXPECT_EQ(merged.entries[1].error, "");
        // Pictures are not copied but pointed to: from all/x two levels up, then down into m1.
        EXPECT_EQ(merged.entries[1].picture, "../../m1/cars/a.obj.png");
    }
    EXPECT_EQ(q5view::MergeBatchIndexes({dir.Path("none")}, dir.Path("all")), 2);
}

TEST(BatchIndex, NamesThatAreNotUtf8AreShownAsUtf8AndKeptAsTheirBytes) {
    BatchEntry e;
    // e9 starts a longer UTF-8 sequence that "/" breaks off; ff and fe occur in no UTF-8 text at
    // all.
    e.source = "caf\xe9/\xff\xfe.obj";
    e.picture = e.source + ".png";
    e.warnings = {"texture \xe9t\xe9.png: no such file"};
    e.error = "";
    const std::string json = q5view::BatchIndexJson({{e}, {}});
    EXPECT_TRUE(g_utf8_validate(json.data(), gssize(json.size()), nullptr)) << json;
    // Each bad byte becomes one U+FFFD, written ef bf bd, so the two bytes of the file name show
    // as two marks.
    EXPECT_NE(json.find("\"caf\xef\xbf\xbd/\xef\xbf\xbd\xef\xbf\xbd.obj\""), std::string::npos)
        << json;
    BatchIndex back;
    std::string error;
    ASSERT_TRUE(q5view::ParseBatchIndex(json, "index.json", &back, &error)) << error;
    ASSERT_EQ(back.entries.size(), 1u);
    // The shown name alone could not give this back, since different bytes look the same in it.
    // The JSON must carry the bytes as well, or the next run would not find its file.
    EXPECT_EQ(back.entries[0].source, e.source);
    EXPECT_EQ(back.entries[0].picture, e.picture);
    // A warning is only read by people, so it stays in its shown form and its bytes are lost.
    EXPECT_EQ(back.entries[0].warnings[0], "texture \xef\xbf\xbdt\xef\xbf\xbd.png: no such file");
}

TEST(BatchIndex, AHostileIndexIsRefusedInOneLineWithoutHangingOrOverflowing) {
    q5test::TempDir dir;
    struct Case {
        const char* what;
        std::function<void(const std::string& path)> make;
        const char* says;
    };
    // The deep nesting would exhaust the stack of a parser that calls itself for each level. The
    // FIFO would block an open for ever, as nobody writes to it, so the file's type must be looked
    // at before reading.
    const Case cases[] = {
        {"80,000 nested arrays",
         [](const std::string& path) {
             std::ofstream(path) << "{\"files\":" << std::string(80000, '[')
                                 << std::string(80000, ']') << "}";
         },
         "nested deeper than a batch index"},
        {"a FIFO", [](const std::string& path) { mkfifo(path.c_str(), 0600); },
         "not a regular file"},
        {"a folder", [](const std::string& path) { mkdir(path.c_str(), 0755); },
         "not a regular file"},
        {"not an index", [](const std::string& path) { std::ofstream(path) << "[1, 2]"; },
         "not a batch index"},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string folder = dir.Path("i" + std::to_string(n++));
        ASSERT_EQ(mkdir(folder.c_str(), 0755), 0);
        c.make(folder + "/index.json");
        BatchIndex index;
        std::string error;
        EXPECT_FALSE(q5view::ReadBatchIndex(folder, &index, &error));
        EXPECT_NE(error.find(c.says), std::string::npos) << error;
        EXPECT_EQ(error.find('\n'), std::string::npos) << error;
        // A merge cannot leave out an index it was told to read: one bad part ends it with 2. A
        // batch treats its own old index differently and goes on without it.
        EXPECT_EQ(q5view::MergeBatchIndexes({folder}, dir.Path("merged")), 2);
    }
}

TEST_F(BatchRun, ABatchOverAHostileIndexRendersEveryFileAndReplacesIt) {
    std::remove(In("hangs.obj").c_str());
    ASSERT_EQ(mkdir(options_.outDir.c_str(), 0755), 0);
    ASSERT_EQ(mkfifo((options_.outDir + "/index.json").c_str(), 0600), 0);
    std::string errors;
    EXPECT_EQ(RunApart(&errors), 1);
    EXPECT_NE(errors.find("index.json: not a regular file; rendering every file"),
              std::string::npos)
        << errors;
    EXPECT_EQ(TakeCalls().size(), 4u);
    // Index() refuses a FIFO, as the test above shows, so reading it here proves that a regular
    // file has taken its place.
    EXPECT_EQ(Index().entries.size(), 4u);
}

TEST(BatchArguments, MissingOutputFolderOrInputsIsABadArgument) {
    q5test::TempDir dir;
    BatchOptions options;
    // Would succeed for any file, so the 2 below can only come from the arguments.
    options.render = [](const std::string&, const std::string&, const std::string&) { return 0; };
    options.inputs = {dir.Path(".")};
    EXPECT_EQ(q5view::RunBatch(options), 2); // no --out-dir
    options.outDir = dir.Path("out");
    // The one input does not exist, so there is nothing to render. That counts as a bad argument,
    // not as an empty batch that went well.
    options.inputs = {dir.Path("nothing-here")};
    EXPECT_EQ(q5view::RunBatch(options), 2);
}

} // namespace
