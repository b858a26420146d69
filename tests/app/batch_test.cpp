// The batch runner on its own: which files it finds, what it records of each
// render process (done, failed, crashed, stopped), what a second run renders
// again, and the merged index. The renders here are small functions run in
// the batch's child processes; tests/app/batch_q5view_test.cpp runs q5view.
#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <fstream>
#include <glib.h>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>
#include <utime.h>

#include "app/batch/batch.h"
#include "app/render_report.h"
#include "tests/app/run_q5view.h"

namespace {

using q5view::BatchEntry;
using q5view::BatchOptions;

void Touch(const std::string& path, long secondsAgo) {
    const time_t when = time(nullptr) - secondsAgo;
    utimbuf times{when, when};
    ASSERT_EQ(utime(path.c_str(), &times), 0) << path;
}

std::vector<std::string> Relatives(const std::vector<q5view::BatchSource>& sources) {
    std::vector<std::string> names;
    for (const auto& s : sources)
        names.push_back(s.relative);
    return names;
}

TEST(BatchSources, FoldersAreWalkedInNameOrderByExtensionWithoutLinksOrOtherFiles) {
    q5test::TempDir dir;
    dir.Write("lib/b.obj", "");
    dir.Write("lib/a.PLY", ""); // the extension's case does not matter
    dir.Write("lib/notes.txt", "");
    dir.Write("lib/deep/er/c.stl", "");
    ASSERT_EQ(symlink(dir.Path("lib/deep").c_str(), dir.Path("lib/loop").c_str()), 0);
    ASSERT_EQ(symlink(dir.Path("lib/b.obj").c_str(), dir.Path("lib/link.obj").c_str()), 0);
    ASSERT_EQ(mkfifo(dir.Path("lib/pipe.obj").c_str(), 0600), 0);
    dir.Write("single.dat", ""); // named on its own: taken whatever it is called
    std::vector<std::string> problems;
    const auto found =
        q5view::FindModelFiles({dir.Path("lib") + "/", dir.Path("single.dat"), dir.Path("missing")},
                               "*.obj;*.ply;*.stl", &problems);
    EXPECT_EQ(Relatives(found), (std::vector<std::string>{"a.PLY", "b.obj", "deep/er/c.stl",
                                                          "link.obj", "single.dat"}));
    EXPECT_EQ(found[2].path, dir.Path("lib") + "/deep/er/c.stl");
    ASSERT_EQ(problems.size(), 1u);
    EXPECT_NE(problems[0].find("missing: no such file or folder"), std::string::npos);
}

// Each "model" says what its render does: "ok", "warn", "fail", "crash",
// "hang". The render counts its calls in `calls`.
int FakeRender(const std::string& source, const std::string& picture, const std::string& report,
               const std::string& calls) {
    std::ofstream(calls, std::ios::app) << source << "\n";
    const std::string what = q5test::ReadFile(source);
    if (what == "crash")
        std::abort();
    if (what == "hang")
        pause();
    if (what == "fail") {
        std::fprintf(stderr, "q5view: %s: corrupt model (bad header)\n", source.c_str());
        return 2;
    }
    std::ofstream(picture) << "picture of " << source;
    q5view::RenderReport r;
    r.triangles = 12;
    r.materials = 1;
    if (what == "warn")
        r.warnings = {"texture a.png: no such file"};
    std::string error;
    q5view::WriteRenderReport(report, r, &error);
    return 0;
}

class BatchRun : public ::testing::Test {
protected:
    void SetUp() override {
        dir_.Write("in/good.obj", "ok");
        dir_.Write("in/sub/warned.obj", "warn");
        dir_.Write("in/broken.obj", "fail");
        dir_.Write("in/crashes.obj", "crash");
        dir_.Write("in/hangs.obj", "hang");
        options_.inputs = {dir_.Path("in")};
        options_.outDir = dir_.Path("out");
        options_.jobs = 3;
        options_.timeLimit = 2.0;
        const std::string calls = dir_.Path("calls");
        options_.render = [calls](const std::string& s, const std::string& p,
                                  const std::string& r) { return FakeRender(s, p, r, calls); };
    }
    std::vector<BatchEntry> Index() {
        std::vector<BatchEntry> entries;
        std::string error;
        EXPECT_TRUE(q5view::ReadBatchIndex(options_.outDir, &entries, &error)) << error;
        return entries;
    }
    std::string TakeCalls() {
        const std::string calls = q5test::ReadFile(dir_.Path("calls"));
        std::remove(dir_.Path("calls").c_str());
        return calls;
    }
    q5test::TempDir dir_;
    BatchOptions options_;
};

const BatchEntry* Find(const std::vector<BatchEntry>& entries, const std::string& source) {
    for (const BatchEntry& e : entries)
        if (e.source == source)
            return &e;
    return nullptr;
}

TEST_F(BatchRun, RecordsEachOutcomeAndGoesOnPastFailures) {
    EXPECT_EQ(q5view::RunBatch(options_), 1);
    const auto entries = Index();
    ASSERT_EQ(entries.size(), 5u);
    struct Expected {
        const char* source;
        int status;
        const char* error; // part of it; null: rendered
        std::size_t warnings;
    };
    const Expected rows[] = {
        {"good.obj", 0, nullptr, 0},
        {"sub/warned.obj", 0, nullptr, 1},
        {"broken.obj", 2, "corrupt model (bad header)", 0},
        {"crashes.obj", 128 + SIGABRT, "ended by signal", 0},
        {"hangs.obj", 128 + SIGKILL, "stopped after 2 s", 0},
    };
    for (const Expected& row : rows) {
        SCOPED_TRACE(row.source);
        const BatchEntry* e = Find(entries, row.source);
        ASSERT_NE(e, nullptr);
        EXPECT_EQ(e->status, row.status);
        EXPECT_EQ(e->warnings.size(), row.warnings);
        const std::string picture = options_.outDir + "/" + row.source + ".png";
        if (row.error == nullptr) {
            EXPECT_EQ(e->error, "");
            EXPECT_EQ(e->picture, std::string(row.source) + ".png");
            EXPECT_EQ(e->triangles, 12);
            EXPECT_EQ(q5test::ReadFile(picture), "picture of " + dir_.Path("in/") + row.source);
        } else {
            EXPECT_NE(e->error.find(row.error), std::string::npos) << e->error;
            EXPECT_EQ(e->picture, "");
            EXPECT_NE(access(picture.c_str(), F_OK), 0);
        }
    }
    EXPECT_EQ(Find(entries, "broken.obj")->error, "corrupt model (bad header)");
    const std::string html = q5test::ReadFile(options_.outDir + "/index.html");
    EXPECT_NE(html.find("<img src=\"good.obj.png\""), std::string::npos);
    EXPECT_NE(html.find("<li>broken.obj: corrupt model (bad header)"), std::string::npos);
}

TEST_F(BatchRun, ASecondRunRendersOnlyWhatChangedUnlessForced) {
    EXPECT_EQ(q5view::RunBatch(options_), 1);
    EXPECT_NE(TakeCalls(), "");
    // Nothing changed: nothing is rendered, the failures are still failures.
    EXPECT_EQ(q5view::RunBatch(options_), 1);
    EXPECT_EQ(TakeCalls(), "");
    EXPECT_EQ(Index().size(), 5u);
    // A mended source is newer than its record: it alone is rendered.
    dir_.Write("in/broken.obj", "ok");
    Touch(dir_.Path("in/broken.obj"), -5);
    EXPECT_EQ(q5view::RunBatch(options_), 1); // crashes.obj and hangs.obj still fail
    EXPECT_EQ(TakeCalls(), dir_.Path("in/broken.obj") + "\n");
    EXPECT_EQ(Find(Index(), "broken.obj")->status, 0);
    // --force renders everything again.
    options_.force = true;
    q5view::RunBatch(options_);
    const std::string calls = TakeCalls();
    EXPECT_EQ(std::count(calls.begin(), calls.end(), '\n'), 5);
}

TEST(BatchArguments, MissingOutputFolderOrInputsIsABadArgument) {
    q5test::TempDir dir;
    BatchOptions options;
    options.render = [](const std::string&, const std::string&, const std::string&) { return 0; };
    options.inputs = {dir.Path(".")};
    EXPECT_EQ(q5view::RunBatch(options), 2); // no --out-dir
    options.outDir = dir.Path("out");
    options.inputs = {dir.Path("nothing-here")};
    EXPECT_EQ(q5view::RunBatch(options), 2);
}

TEST(BatchIndex, NamesAreEscapedAndMergedPicturesNamedFromTheNewFolder) {
    q5test::TempDir dir;
    BatchEntry odd;
    odd.source = "a <b> & \"c\".obj";
    odd.picture = "a <b> & \"c\".obj.png";
    odd.warnings = {"w<1>"};
    BatchEntry failed;
    failed.source = "x.ply";
    failed.error = "corrupt & cut";
    failed.status = 2;
    const std::string html = q5view::BatchIndexHtml({odd, failed});
    EXPECT_NE(html.find("a &lt;b&gt; &amp; &quot;c&quot;.obj"), std::string::npos) << html;
    EXPECT_NE(html.find("src=\"a%20%3Cb%3E%20%26%20%22c%22.obj.png\""), std::string::npos) << html;
    EXPECT_NE(html.find("<li>x.ply: corrupt &amp; cut (status 2)</li>"), std::string::npos);

    std::string error;
    ASSERT_EQ(mkdir(dir.Path("m1").c_str(), 0755), 0);
    ASSERT_EQ(mkdir(dir.Path("m2").c_str(), 0755), 0);
    ASSERT_TRUE(q5view::WriteBatchIndex(dir.Path("m1"), {odd}, &error)) << error;
    ASSERT_TRUE(q5view::WriteBatchIndex(dir.Path("m2"), {failed, odd}, &error)) << error;
    EXPECT_EQ(q5view::MergeBatchIndexes({dir.Path("m1"), dir.Path("m2")}, dir.Path("all/x")), 1);
    std::vector<BatchEntry> merged;
    ASSERT_TRUE(q5view::ReadBatchIndex(dir.Path("all/x"), &merged, &error)) << error;
    ASSERT_EQ(merged.size(), 2u); // the model listed twice is kept once
    EXPECT_EQ(merged[0].picture, "../../m1/a <b> & \"c\".obj.png");
    EXPECT_EQ(merged[0].warnings, std::vector<std::string>{"w<1>"});
    EXPECT_EQ(merged[1].error, "corrupt & cut");
    EXPECT_EQ(q5view::MergeBatchIndexes({dir.Path("none")}, dir.Path("all")), 2);
}

} // namespace
