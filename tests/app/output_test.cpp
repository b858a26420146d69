// What q5view prints: by default what it wrote and its warnings, the
// plug-in's identity with --verbose and --info, with --quiet errors only.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "tests/app/run_q5view.h"

namespace {

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

bool StartsWith(const std::string& text, const std::string& start) {
    return text.compare(0, start.size(), start) == 0;
}

// A square whose material names a missing texture: one warning.
std::string QuadWithAWarning(const q5test::TempDir& dir) {
    dir.Write("n.mtl", "newmtl m\nKd 1 1 1\nmap_Kd n.png\n");
    return dir.Write("n.obj", q5test::QuadObj("n.mtl"));
}

std::string Warning(const std::string& model) {
    return "q5view: " + model + ": texture n.png: no such file";
}

TEST(Output, AFrameByDefaultSaysWhatItWroteAndItsWarningsOnly) {
    q5test::TempDir dir;
    const std::string model = QuadWithAWarning(dir), out = dir.Path("f.png");
    std::string output;
    ASSERT_EQ(q5test::RunQ5View(model + " --size 32x32 --out " + out, &output), 0) << output;
    const std::vector<std::string> lines = Lines(output);
    ASSERT_EQ(lines.size(), 2u) << output;
    EXPECT_EQ(lines[0], Warning(model)) << output;
    EXPECT_TRUE(StartsWith(lines[1], "frame          " + out + " (32x32, solid, ")) << output;
}

TEST(Output, QuietPrintsNothingButErrors) {
    q5test::TempDir dir;
    const std::string model = QuadWithAWarning(dir);
    std::string output;
    ASSERT_EQ(q5test::RunQ5View(model + " -q --size 32x32 --out " + dir.Path("f.png"), &output), 0);
    EXPECT_EQ(output, "");
    // With --strict a warning is an error.
    ASSERT_EQ(
        q5test::RunQ5View(model + " -q --strict --size 32x32 --out " + dir.Path("f.png"), &output),
        2);
    EXPECT_EQ(output, Warning(model) + "\n");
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
    EXPECT_NE(output.find(" 10:0 11:0 12:"), std::string::npos) << output;
    EXPECT_EQ(output.find("fatal"), std::string::npos) << output;
    EXPECT_NE(output.find("plug-in        "), std::string::npos) << output;
}

} // namespace
