// The main job end to end: q5view run as a user runs it, its PNG read back.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <set>
#include <string>
#include <unistd.h>

#include "host/picture.h"
#include "tests/app/run_q5view.h"

namespace {

using q5test::Q5View;
using q5test::RunQ5View;

struct TempFile {
    std::string path;
    explicit TempFile(const char* suffix) {
        char name[] = "/tmp/q5viewXXXXXX";
        const int fd = mkstemp(name);
        close(fd);
        std::remove(name);
        path = std::string(name) + suffix;
    }
    ~TempFile() { std::remove(path.c_str()); }
};

TEST(Q5View, InfoNamesTheDriverAndItsLayoutAnswers) {
    std::string output;
    ASSERT_EQ(RunQ5View("--info", &output), 0) << output;
    EXPECT_NE(output.find("version        8.1.6"), std::string::npos) << output;
    EXPECT_NE(output.find("driver         viewport_OPENGL, interface version 145"),
              std::string::npos);
    EXPECT_NE(output.find(" 18:312 19:812 20:336 "), std::string::npos);
}

TEST(Q5View, InfoReportsTheContextsCapabilitiesAndThePaintModes) {
    std::string output;
    ASSERT_EQ(RunQ5View("--info", &output), 0) << output;
    for (const char* line :
         {"OpenGL version string: ", "GL_MAX_TEXTURE_SIZE", "OpenGL extensions:\n",
          "    GL_ARB_multitexture\n", "    GL_ARB_fragment_program\n",
          "  solid  (PaintSolid)     offered\n", "  wire   (PaintWired)     offered\n",
          "  points (PaintVertexes)  offered\n", "  lines  (PaintLines)     offered\n"})
        EXPECT_NE(output.find(line), std::string::npos) << line << "\n" << output;
}

TEST(Q5View, WritesTheGradientFrameItReadsBack) {
    TempFile out(".png");
    std::string output;
    ASSERT_EQ(RunQ5View("--empty --size 120x90 --colour 102030 --gradient F0C080 --text Hi --out " +
                            out.path,
                        &output),
              0)
        << output;
    EXPECT_EQ(output.find("OpenGL error"), std::string::npos) << output;
    std::string error;
    auto frame = host::Picture::Load(out.path, &error);
    ASSERT_TRUE(frame) << error;
    ASSERT_EQ(frame->Width(), 120);
    ASSERT_EQ(frame->Height(), 90);
    // Top row near the clear colour, bottom row near the second colour.
    const host::Colour8 top = frame->Pixel(100, 0), bottom = frame->Pixel(100, 89);
    EXPECT_NEAR(top.r, 0x10, 3);
    EXPECT_NEAR(top.g, 0x20, 3);
    EXPECT_NEAR(top.b, 0x30, 3);
    EXPECT_NEAR(bottom.r, 0xF0, 3);
    EXPECT_NEAR(bottom.g, 0xC0, 3);
    EXPECT_NEAR(bottom.b, 0x80, 3);
    // The text is white, at the top left.
    int white = 0;
    for (int y = 0; y < 24; ++y)
        for (int x = 0; x < 30; ++x) {
            const host::Colour8 c = frame->Pixel(x, y);
            white += c.r == 255 && c.g == 255 && c.b == 255;
        }
    EXPECT_GT(white, 10);
}

// The white pixels of a black frame with `text` at the top left, as one
// string of 0s and 1s.
std::string TextPixels(const std::string& text) {
    TempFile out(".png");
    std::string output;
    const int status = RunQ5View("--empty --size 48x24 --colour 000000 --gradient 000000 --text '" +
                                     text + "' --out " + out.path,
                                 &output);
    EXPECT_EQ(status, 0) << output;
    EXPECT_EQ(output.find("OpenGL error"), std::string::npos) << output;
    std::string error;
    auto frame = host::Picture::Load(out.path, &error);
    EXPECT_TRUE(frame) << error;
    std::string pixels;
    for (int y = 0; frame && y < frame->Height(); ++y)
        for (int x = 0; x < frame->Width(); ++x)
            pixels += frame->Pixel(x, y).r > 128 ? '1' : '0';
    return pixels;
}

TEST(Q5View, TextBeyondAsciiShowsOrBecomesAQuestionMark) {
    const std::string blank = TextPixels(" ");
    const std::string plain = TextPixels("e");
    // Latin-1 letters are drawn, each its own glyph.
    for (const char* letter : {"é", "ü", "ß"}) {
        SCOPED_TRACE(letter);
        const std::string drawn = TextPixels(letter);
        EXPECT_NE(drawn, blank);
        EXPECT_NE(drawn, plain);
    }
    // A character the font has not is shown as '?', not left out.
    EXPECT_EQ(TextPixels("✓"), TextPixels("?"));
}

TEST(Q5View, DrawsABackgroundPictureFromAnImageFile) {
    TempFile image(".png"), out(".png");
    auto picture = host::Picture::Filled(16, 8, 24, {250, 200, 10, 255});
    std::string error;
    ASSERT_TRUE(picture->Save(image.path, &error)) << error;
    std::string output;
    ASSERT_EQ(RunQ5View("--empty --size 64x48 --colour 000000 --gradient 000000 --background " +
                            image.path + " --layout centre --nearest --no-object --text x --out " +
                            out.path,
                        &output),
              0)
        << output;
    auto frame = host::Picture::Load(out.path, &error);
    ASSERT_TRUE(frame) << error;
    // Centred: x 24..39, y 20..27; the rest the plain background.
    EXPECT_EQ(frame->Pixel(32, 24), (host::Colour8{250, 200, 10, 255}));
    EXPECT_EQ(frame->Pixel(24, 20), (host::Colour8{250, 200, 10, 255}));
    EXPECT_EQ(frame->Pixel(60, 44), (host::Colour8{0, 0, 0, 255}));
    EXPECT_EQ(frame->Pixel(23, 24), (host::Colour8{0, 0, 0, 255}));
}

TEST(Q5View, PaintsALitTexturedObjectInTheMiddle) {
    TempFile out(".png");
    std::string output;
    ASSERT_EQ(
        RunQ5View("--size 160x120 --colour 000000 --gradient 000000 --text x --out " + out.path,
                  &output),
        0)
        << output;
    EXPECT_EQ(output.find("OpenGL error"), std::string::npos) << output;
    EXPECT_EQ(output.find("not painted"), std::string::npos) << output;
    std::string error;
    auto frame = host::Picture::Load(out.path, &error);
    ASSERT_TRUE(frame) << error;
    // Both colours of the checker show, warm (red over blue) and cool, in
    // more than one shade each: textured and lit.
    int warm = 0, cool = 0;
    std::set<int> warmShades, coolShades;
    for (int y = 30; y < 90; ++y)
        for (int x = 40; x < 120; ++x) {
            const host::Colour8 c = frame->Pixel(x, y);
            if (c.r > c.b + 40) {
                ++warm;
                warmShades.insert(c.r);
            } else if (c.b > c.r + 40) {
                ++cool;
                coolShades.insert(c.b);
            }
        }
    EXPECT_GT(warm, 200);
    EXPECT_GT(cool, 200);
    EXPECT_GT(warmShades.size(), 10u);
    EXPECT_GT(coolShades.size(), 10u);
    // The corners keep the background.
    EXPECT_EQ(frame->Pixel(159, 119), (host::Colour8{0, 0, 0, 255}));
    EXPECT_EQ(frame->Pixel(0, 119), (host::Colour8{0, 0, 0, 255}));
}

TEST(Q5View, RunsOnItsOwnServerWithoutADisplay) {
    TempFile out(".png");
    const std::string command = "env -u DISPLAY " + Q5View() + " --size 32x32 --out " + out.path;
    ASSERT_EQ(std::system(command.c_str()), 0);
    std::string error;
    EXPECT_TRUE(host::Picture::Load(out.path, &error)) << error;
}

// The window is for someone to see: without a display it says so at once
// and starts no server of its own (where no one would see it).
TEST(Q5View, TheWindowWithoutADisplaySaysSoAndEnds) {
    std::string output;
    EXPECT_EQ(
        q5test::RunCommand("env -u DISPLAY timeout 20 " + Q5View() + " --empty 2>&1", &output), 1)
        << output;
    EXPECT_EQ(output, "q5view: no display to show the window on (set DISPLAY or --display; "
                      "--out, --info and --thumbnail need none)\n");
}

TEST(Q5View, UsesTheDisplayGivenWithGtksOption) {
    // Without DISPLAY but with --display: that server, no Xvfb of its own.
    TempFile out(".png");
    const char* display = std::getenv("DISPLAY");
    ASSERT_NE(display, nullptr);
    const std::string command = "env -u DISPLAY " + Q5View() + " --display=" + display +
                                " --verbose --size 32x32 --out " + out.path + " 2>&1";
    std::string output;
    EXPECT_EQ(q5test::RunCommand(command, &output), 0) << output;
    EXPECT_EQ(output.find("own Xvfb"), std::string::npos) << output;
    std::string error;
    EXPECT_TRUE(host::Picture::Load(out.path, &error)) << error;
}

TEST(Q5View, RefusesBadOptions) {
    for (const char* arguments : {"--size 0x10", "--colour 12345", "--layout diagonal", "--bogus"})
        EXPECT_EQ(RunQ5View(arguments), 2) << arguments;
}

TEST(Q5View, TheObjectShowsItsBumps) {
    // The same frame with and without the bump map.
    host::Ref<host::Picture> frames[2];
    for (int bumps = 0; bumps < 2; ++bumps) {
        TempFile out(".png");
        std::string output;
        ASSERT_EQ(
            RunQ5View(std::string("--size 160x120 --colour 000000 --gradient 000000 --text x ") +
                          (bumps ? "" : "--no-bumps ") + "--out " + out.path,
                      &output),
            0)
            << output;
        EXPECT_EQ(output.find("OpenGL error"), std::string::npos) << output;
        std::string error;
        frames[bumps] = host::Picture::Load(out.path, &error);
        ASSERT_TRUE(frames[bumps]) << error;
    }
    // Brightness steps between neighbours inside the object: the checker's
    // edges and the smooth shading show in both frames, the bumps only in
    // one.
    long steps[2] = {0, 0};
    for (int f = 0; f < 2; ++f)
        for (int y = 20; y < 120; ++y)
            for (int x = 0; x + 1 < 160; ++x) {
                const host::Colour8 a = frames[f]->Pixel(x, y), b = frames[f]->Pixel(x + 1, y);
                steps[f] += std::abs((a.r + a.g + a.b) - (b.r + b.g + b.b));
            }
    // The demo's ground has checker edges of its own in both frames; the
    // bumps add a tenth at least (a fifth, through the light passes and the
    // reflection pass alike).
    EXPECT_GT(steps[1], steps[0] * 11 / 10)
        << "without bumps " << steps[0] << ", with " << steps[1];
    for (const auto& frame : frames)
        EXPECT_EQ(frame->Pixel(159, 119), (host::Colour8{0, 0, 0, 255}));
}

} // namespace
