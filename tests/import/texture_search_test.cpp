// q5view finding a model's textures where users keep them, and what it says
// and answers when a texture or material library cannot be used.
#include <gtest/gtest.h>

#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>

#include "tests/app/run_q5view.h"

namespace {

// Runs q5view on small quad models in a temporary folder and judges it by exit status, printed
// text and the colour at the frame's centre. The tests write pictures, material libraries and
// models, then call RunOn, which adds the view options below and fills an Outcome. The textures
// are pure red and the material colours behind them are not, so Red tells a texture that was drawn
// from one that was not. The leading space matters, since the string is appended straight to the
// caller's arguments.
const char kQuadView[] = " --up z --view 0,0,1 --ortho --size 32x32 --colour 000000 "
                         "--gradient 000000 --no-head-light --light dir:0,0,-1:ffffff";

struct Outcome {
    int status;
    std::string output;
    // Alpha 0 stands for a frame that could not be loaded.
    host::Colour8 centre;
};

Outcome RunOn(const q5test::TempDir& dir, const std::string& arguments) {
    Outcome run;
    const std::string out = dir.Path("frame.png");
    // Runs in one folder share frame.png, so without this a run that draws nothing would be judged
    // by the frame of the run before.
    std::remove(out.c_str());
    run.status = q5test::RunQ5View(arguments + kQuadView + " --out " + out, &run.output);
    std::string error;
    auto frame = host::Picture::Load(out, &error, 24);
    run.centre = frame ? frame->Pixel(16, 16) : host::Colour8{0, 0, 0, 0};
    return run;
}

std::size_t Count(const std::string& text, const std::string& part) {
    std::size_t n = 0;
    // Moves on by one character, so overlapping matches count: "aa" is in "aaa" twice.
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++n;
    return n;
}

// White fails on green and blue, and the zeros of a missing frame fail on red.
bool Red(host::Colour8 c) { return c.r > 200 && c.g < 80 && c.b < 80; }

TEST(TextureSearch, FindsTexturesWhereUsersKeepThem) {
    q5test::TempDir dir;
    ASSERT_EQ(mkdir(dir.Path("elsewhere").c_str(), 0700), 0);
    ASSERT_EQ(mkdir(dir.Path("more").c_str(), 0700), 0);
    dir.WritePicture("test.png", 4, 4, {255, 0, 0, 255});
    dir.WritePicture("more/far.png", 4, 4, {255, 0, 0, 255});
    dir.Write("case.mtl", "newmtl m\nKd 1 1 1\nmap_Kd TEST.PNG\n");
    dir.Write("far.mtl", "newmtl m\nKd 1 1 1\nmap_Kd C:\\art\\far.png\n");
    const std::string byCase = dir.Write("case.obj", q5test::QuadObj("case.mtl"));
    const std::string far = dir.Write("far.obj", q5test::QuadObj("far.mtl"));
    const std::string folders =
        " --texture-path " + dir.Path("elsewhere") + " --texture-path " + dir.Path("more");

    // From a DOS tool: the name differs in case. Quiet, unless asked.
    Outcome run = RunOn(dir, byCase);
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_TRUE(Red(run.centre)) << run.output;
    EXPECT_EQ(run.output.find("TEST.PNG"), std::string::npos) << run.output;
    run = RunOn(dir, byCase + " --verbose");
    EXPECT_NE(run.output.find("texture TEST.PNG: using " + dir.Path("test.png")), std::string::npos)
        << run.output;

    // From another machine, kept in a folder of the search path: the second
    // --texture-path folder, or one of the environment's.
    run = RunOn(dir, far);
    EXPECT_EQ(run.status, 0);
    // The library writes backslashes; the warning shows the name with forward slashes.
    EXPECT_NE(run.output.find("texture C:/art/far.png: no such file"), std::string::npos)
        << run.output;
    EXPECT_FALSE(Red(run.centre)); // the material colour, white
    // The first folder, elsewhere, is empty, so the search must go on to the second.
    run = RunOn(dir, far + folders);
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_TRUE(Red(run.centre)) << run.output;
    ASSERT_EQ(
        setenv("Q5VIEW_TEXTURE_PATH", (dir.Path("elsewhere") + ":" + dir.Path("more")).c_str(), 1),
        0);
    run = RunOn(dir, far + " --strict");
    // Unset before the checks, so that the variable does not reach later runs of this process.
    unsetenv("Q5VIEW_TEXTURE_PATH");
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_TRUE(Red(run.centre)) << run.output;
}

TEST(TextureSearch, WhatCannotBeUsedIsAWarningOnceAndStrictFails) {
    q5test::TempDir dir;
    // Names gone.png three times, in two materials and as two kinds of map, to show that one
    // warning covers them.
    dir.Write("two.mtl",
              "newmtl a\nKd 0 1 0\nmap_Kd gone.png\nnewmtl m\nKd 0 1 0\nmap_Kd gone.png\n"
              "map_Ks gone.png\n");
    dir.Write("broken.png", "not a picture");
    dir.Write("broken.mtl", "newmtl m\nKd 0 1 0\nmap_Kd broken.png\n");
    const struct {
        const char* what;
        std::string model;
        std::string warning;
    } cases[] = {
        {"missing texture", dir.Write("gone.obj", q5test::QuadObj("two.mtl")),
         "gone.obj: texture gone.png: no such file"},
        {"unreadable texture", dir.Write("broken.obj", q5test::QuadObj("broken.mtl")),
         "broken.obj: texture broken.png: "},
        {"missing library", dir.Write("nolib.obj", q5test::QuadObj("nowhere.mtl")),
         "nolib.obj: file nowhere.mtl: no such file"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Outcome run = RunOn(dir, c.model);
        EXPECT_EQ(run.status, 0) << run.output;
        // Together with the next check: the expected warning comes once, and no second line with
        // the program's prefix comes beside it.
        EXPECT_EQ(Count(run.output, c.warning), 1u) << run.output;
        EXPECT_EQ(Count(run.output, "q5view: "), 1u) << run.output;
        // Drawn with the material colour: green, or the default grey without
        // the library.
        EXPECT_NE(run.centre.a, 0) << "no frame";
        EXPECT_FALSE(Red(run.centre));
        run = RunOn(dir, c.model + " --strict");
        // The same warning as before, but now the exit status is 2 instead of 0.
        EXPECT_EQ(run.status, 2) << run.output;
        EXPECT_EQ(Count(run.output, c.warning), 1u) << run.output;
    }
}

} // namespace
