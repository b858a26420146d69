// What q5view prints: by default what it wrote and its warnings, the
// plug-in's identity with --verbose and --info, with --quiet errors only.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "tests/app/run_q5view.h"

namespace {

using q5test::Lines;

// compare() clips the count to the length of `text`, so a text shorter than `start` compares
// unequal and gives false rather than throwing.
bool StartsWith(const std::string& text, const std::string& start) {
    return text.compare(0, start.size(), start) == 0;
}

// A square whose material names a missing texture: one warning.
std::string QuadWithAWarning(const q5test::TempDir& dir) {
    // n.png is named here but never written, which is what raises the warning. Warning() repeats
    // that texture name, so the two must change together.
    dir.Write("n.mtl", "newmtl m\nKd 1 1 1\nmap_Kd n.png\n");
    return dir.Write("n.obj", q5test::QuadObj("n.mtl"));
}

// The line comes without its newline: it matches an element of Lines() as it is, while a
// comparison with the whole output has to add "\n".
std::string Warning(const std::string& model) {
    return "q5view: " + model + ": texture n.png: no such file";
}

TEST(Output, AFrameByDefaultSaysWhatItWroteAndItsWarningsOnly) {
    q5test::TempDir dir;
    const std::string model = QuadWithAWarning(dir), out = dir.Path("f.png");
    std::string output;
    ASSERT_EQ(q5test::RunQ5View(model + " --size 32x32 --out " + out, &output), 0) << output;
    const std::vector<std::string> lines = Lines(output);
    // Fatal on purpose: the checks below index lines[0] and lines[1], which must exist.
    ASSERT_EQ(lines.size(), 2u) << output;
    EXPECT_EQ(lines[0], Warning(model)) << output;
    // Only the start is compared; whatever follows "solid, " in the line is left open.
    EXPECT_TRUE(StartsWith(lines[1], "frame          " + out + " (32x32, solid, ")) << output;
}

TEST(Output, QuietPrintsNothingButErrors) {
    q5test::TempDir dir;
    const std::string model = QuadWithAWarning(dir);
    std::string output;
    // The warning still arises in this run, yet the status stays 0 and the output must be empty.
    ASSERT_EQ(q5test::RunQ5View(model + " -q --size 32x32 --out " + dir.Path("f.png"), &output), 0);
    EXPECT_EQ(output, "");
    // With --strict a warning is an error.
    ASSERT_EQ(
        q5test::RunQ5View(model + " -q --strict --size 32x32 --out " + dir.Path("f.png"), &output),
        2);
    EXPECT_EQ(output, Warning(model) + "\n");
    // none.obj is never written to the folder, so this is a plain error without --strict, and the
    // long spelling of -q is covered too.
    ASSERT_EQ(
        q5test::RunQ5View(dir.Path("none.obj") + " --quiet --out " + dir.Path("g.png"), &output),
        2);
    EXPECT_EQ(output, "q5view: " + dir.Path("none.obj") + ": no such file\n");
}

TEST(Output, VerboseAddsThePluginItsCapabilitiesAndTheModelsSize) {
    q5test::TempDir dir;
    const std::string model = QuadWithAWarning(dir);
    std::string output;
    ASSERT_EQ(
        q5test::RunQ5View(model + " --verbose --size 32x32 --out " + dir.Path("f.png"), &output),
        0);
    // Each piece is searched for on its own, so neither their order nor further lines between them
    // matter. The square counts as 2 triangles.
    for (const char* line :
         {"plug-in        ", "version        8.1.6", "driver         viewport_OPENGL",
          "capabilities   ", "model          n.obj, 2 triangles", "frame          "})
        EXPECT_NE(output.find(line), std::string::npos) << line << "\n" << output;
    EXPECT_NE(output.find(Warning(model)), std::string::npos) << output;
}

TEST(Output, InfoAsksTheCapabilitiesOfTheContextNotBeforeIt) {
    std::string output;
    ASSERT_EQ(q5test::RunQ5View("--info", &output), 0) << output;
    // Mesa lists multi-texturing: code 11 (the driver cannot run) is 0 and
    // the driver has no fatal error to report.
    ASSERT_NE(output.find("    GL_ARB_multitexture\n"), std::string::npos) << output;
    // The neighbours pin the match to code 11 with exactly the value 0: "11:0" alone would also be
    // found in "111:0" or "11:05". The value of code 12 is left open.
    EXPECT_NE(output.find(" 10:0 11:0 12:"), std::string::npos) << output;
    EXPECT_EQ(output.find("fatal"), std::string::npos) << output;
    EXPECT_NE(output.find("plug-in        "), std::string::npos) << output;
}

} // namespace

namespace {

// F_OK asks for existence alone, so an empty file or a folder counts as well; nothing here looks
// at the picture.
bool Exists(const std::string& path) { return access(path.c_str(), F_OK) == 0; }

TEST(Output, SeveralModelsWriteAFrameEachIntoAFolderOrAPattern) {
    q5test::TempDir dir;
    const std::string a = dir.Write("a.obj", "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n");
    // Two dots in the name show that only the last extension is dropped: b.model.obj has to give
    // b.model.png, not b.png.
    const std::string b = dir.Write("b.model.obj", "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n");
    // The folder must exist before the first case, which names it without a trailing '/'.
    ASSERT_EQ(mkdir(dir.Path("frames").c_str(), 0700), 0);
    const struct {
        std::string out;
        std::string first, second; // the frames written, by the base names
    } cases[] = {
        {dir.Path("frames"), dir.Path("frames/a.png"), dir.Path("frames/b.model.png")},
        {dir.Path("frames/"), dir.Path("frames/a.png"), dir.Path("frames/b.model.png")},
        {dir.Path("%n-wire.png"), dir.Path("a-wire.png"), dir.Path("b.model-wire.png")},
        // A folder named with its '/' is made when missing, with its parents.
        {dir.Path("new/frames/"), dir.Path("new/frames/a.png"), dir.Path("new/frames/b.model.png")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.out);
        // The cases share one folder and the first two expect the same files, so frames left by
        // the first would let the second pass without writing any. A file not there yet makes
        // remove() fail, which is of no matter.
        std::remove(c.first.c_str());
        std::remove(c.second.c_str());
        std::string output;
        ASSERT_EQ(q5test::RunQ5View(a + " " + b + " --size 16x16 --out " + c.out, &output), 0)
            << output;
        EXPECT_TRUE(Exists(c.first)) << output;
        EXPECT_TRUE(Exists(c.second)) << output;
        // One line for each model, in the order of the command line: a's frame first, then b's.
        const std::vector<std::string> lines = Lines(output);
        ASSERT_EQ(lines.size(), 2u) << output;
        EXPECT_TRUE(StartsWith(lines[0], "frame          " + c.first + " (16x16")) << output;
        EXPECT_TRUE(StartsWith(lines[1], "frame          " + c.second + " (16x16")) << output;
    }
}

TEST(Output, SeveralModelsCannotShareOneFileAndABadOneDoesNotStopTheRest) {
    q5test::TempDir dir;
    const std::string a = dir.Write("a.obj", "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n");
    const std::string b = dir.Write("b.obj", "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n");
    std::string output;
    EXPECT_EQ(q5test::RunQ5View(a + " " + b + " --out " + dir.Path("one.png"), &output), 2);
    // The whole output is compared, so the refusal is said once and no frame line comes with it.
    EXPECT_EQ(output, "q5view: bad output file '" + dir.Path("one.png") +
                          "' (expected a folder or a pattern with %n for several models)\n");
    EXPECT_FALSE(Exists(dir.Path("one.png")));
    // The missing model is said and counted in the status; the next is written.
    EXPECT_EQ(q5test::RunQ5View(dir.Path("none.obj") + " " + b + " --size 16x16 --out " +
                                    dir.Path("%n.png"),
                                &output),
              2);
    // Searched for rather than compared whole, as the run goes on to b.obj and may print about
    // that too.
    EXPECT_NE(output.find("q5view: " + dir.Path("none.obj") + ": no such file"), std::string::npos)
        << output;
    EXPECT_TRUE(Exists(dir.Path("b.png"))) << output;
}

TEST(Output, ModelsOfOneBaseNameKeepTheirExtensionsOrAreRefusedNamingBoth) {
    q5test::TempDir dir;
    const std::string triangle = "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n";
    const std::string stl = dir.Write("a.stl", "solid a\nfacet normal 0 0 1\nouter loop\n"
                                               "vertex 0 0 0\nvertex 1 0 0\nvertex 0 1 0\n"
                                               "endloop\nendfacet\nendsolid a\n");
    const std::string obj = dir.Write("a.obj", triangle);
    // In a subfolder, so that two different paths end in the same a.obj and keeping the extension
    // cannot tell them apart.
    const std::string other = dir.Write("x/a.obj", triangle);
    ASSERT_EQ(mkdir(dir.Path("frames").c_str(), 0700), 0);
    std::string output;
    EXPECT_EQ(
        q5test::RunQ5View(stl + " " + obj + " --size 16x16 --out " + dir.Path("frames/"), &output),
        0)
        << output;
    // Both models keep their extension, not just the second: a.stl and a.obj share the base name
    // a, and a plain a.png must not appear.
    EXPECT_TRUE(Exists(dir.Path("frames/a.stl.png"))) << output;
    EXPECT_TRUE(Exists(dir.Path("frames/a.obj.png"))) << output;
    EXPECT_FALSE(Exists(dir.Path("frames/a.png"))) << output;
    // One name even with the extension: nothing is written.
    EXPECT_EQ(q5test::RunQ5View(obj + " " + other + " --size 16x16 --out " + dir.Path("%n-x.png"),
                                &output),
              2);
    // The name in the message already holds the extension: %n stands for a.obj here, which turns
    // %n-x.png into a.obj-x.png for both models.
    EXPECT_EQ(output, "q5view: " + obj + " and " + other + " would both be written to " +
                          dir.Path("a.obj-x.png") + "\n");
    EXPECT_FALSE(Exists(dir.Path("a-x.png")));
}

// Under a terminal (script gives q5view one) the load keeps one line on
// stderr up to date and wipes it; --quiet and a pipe have none.
TEST(Output, ALoadOnATerminalShowsOneUpdatingLine) {
    q5test::TempDir dir;
    const std::string model = dir.Write("a.obj", "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n");
    for (const char* quiet : {"", " --quiet"}) {
        SCOPED_TRACE(quiet);
        // With -e script returns the status of q5view instead of its own, which the check for 0
        // relies on; -q drops script's own messages, and the typescript goes to /dev/null.
        const std::string command = "script -qec \"" + q5test::Q5View() + " " + model + quiet +
                                    " --size 16x16 --out " + dir.Path("f.png") + "\" /dev/null";
        std::string output;
        ASSERT_EQ(q5test::RunCommand(command, &output), 0) << output;
        // Both searches below are compared with this flag, so the same line demands the text in
        // one run and forbids it in the other.
        const bool shown = quiet[0] == 0;
        EXPECT_EQ(output.find("\rloading " + model + " 100%") != std::string::npos, shown)
            << output;
        // Carriage return, then the terminal's erase to the end of the line: this is the wiping.
        EXPECT_EQ(output.find("\r\033[K") != std::string::npos, shown) << output;
        // First and last newline are the same one when there is just one; with none, as under
        // --quiet, both are npos and equal too.
        EXPECT_EQ(output.find("\n"), output.rfind("\n")) << output; // one line ends: the frame's
    }
}

} // namespace
