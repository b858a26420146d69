// Input a user can hand q5view by mistake: each must end with one line
// naming the file and the reason, at once, never a hang or a frame that
// looks right but is not. Bad input exits 2; a texture or material library
// that cannot be used is a warning (the frame without it, exit 0, or 2 with
// --strict).
#include <gtest/gtest.h>

#include <algorithm>
#include <sys/stat.h>
#include <unistd.h>

#include "app/viewer.h"
#include "tests/app/run_q5view.h"

namespace {

using q5test::RunQ5ViewWithin;

// Long enough for a loaded machine, far short of the test's own timeout.
constexpr int kSeconds = 60;

// One row of a case table. `what` only labels failures, `arguments` is the command line before the
// size and output options, and `message` is matched as the start of what follows "q5view: ", so a
// row may leave out the tail of a message.
struct BadInput {
    const char* what;
    std::string arguments;
    std::string message;
    bool writesFrame; // a warning: the frame without the map
};

// Runs a case once, or twice when it is only a warning: first plain, then with --strict. It adds
// its own --size and --out, so a row's arguments must not hold either.
void ExpectRefused(const q5test::TempDir& dir, const BadInput& c) {
    SCOPED_TRACE(c.what);
    for (const bool strict : {false, true}) {
        // A hard error already has to exit 2 in the plain run, so a --strict run would show
        // nothing new.
        if (strict && !c.writesFrame)
            continue;
        const std::string out = dir.Path("frame.png");
        // Every case and both runs share this path. A frame left by the run before would pass for
        // this one's, or make a refused input look as if it had been rendered.
        std::remove(out.c_str());
        std::string output;
        const std::string arguments =
            c.arguments + (strict ? " --strict" : "") + " --size 32x32 --out " + out;
        // Exit 0 is right in one combination only, a warning without --strict; a warning with
        // --strict and every hard error expect 2.
        EXPECT_EQ(RunQ5ViewWithin(kSeconds, arguments, &output), c.writesFrame && !strict ? 0 : 2)
            << output;
        EXPECT_NE(output.find("q5view: " + c.message), std::string::npos) << output;
        // The expectation ignores `strict`: --strict changes the exit code of a warning, but the
        // frame is still written.
        EXPECT_EQ(access(out.c_str(), F_OK) == 0, c.writesFrame) << output;
    }
}

// Writes a library whose material m maps `texture`, and a model that uses it, and returns the
// model's path. The texture name goes in verbatim, so a bare name means a file beside the model.
std::string TexturedTriangle(const q5test::TempDir& dir, const std::string& name,
                             const std::string& texture) {
    dir.Write(name + ".mtl", "newmtl m\nKd 1 1 1\nmap_Kd " + texture + "\n");
    return dir.Write(name + ".obj", q5test::QuadObj(name + ".mtl"));
}

TEST(BadInput, PipesAndDevicesAreRefusedWithoutWaiting) {
    q5test::TempDir dir;
    const std::string pipe = dir.Path("pipe.png");
    // Opening a pipe for reading blocks until somebody opens it for writing, and nobody does here.
    // A reader that opened the path before checking its kind would hang until the time limit.
    ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
    const std::string pipeModel = dir.Path("pipe.obj");
    ASSERT_EQ(mkfifo(pipeModel.c_str(), 0600), 0);
    const std::string texture = TexturedTriangle(dir, "t", "pipe.png");
    // A good model, so that in the background and environment cases the option's file is the only
    // thing to complain about.
    const std::string plain = dir.Write("plain.obj", "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n");
    const std::string notRegular = ": not a regular file";
    // /dev/zero opens at once but never ends, so reading it whole would not finish. The texture
    // row alone is a warning, and its message names the model first, then the texture as the
    // library spells it.
    const BadInput cases[] = {
        {"model", pipeModel, pipeModel + notRegular, false},
        {"device as model", "/dev/zero", "/dev/zero" + notRegular, false},
        {"texture", texture, texture + ": texture pipe.png" + notRegular, true},
        {"background", plain + " --background " + pipe, pipe + notRegular, false},
        {"environment", plain + " --env " + pipe, pipe + notRegular, false},
    };
    for (const BadInput& c : cases)
        ExpectRefused(dir, c);
}

TEST(BadInput, AFileTheModelNamesThatCannotBeOpenedIsReported) {
    q5test::TempDir dir;
    const std::string pipe = dir.Path("pipe.mtl");
    ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
    const std::string missing = dir.Write("missing.obj", q5test::QuadObj("nowhere.mtl"));
    const std::string piped = dir.Write("piped.obj", q5test::QuadObj("pipe.mtl"));
    // The model shows without its materials, as without a missing texture.
    const BadInput cases[] = {
        {"missing library", missing, missing + ": file nowhere.mtl: no such file", true},
        {"library is a pipe", piped, piped + ": file pipe.mtl: not a regular file", true},
    };
    for (const BadInput& c : cases)
        ExpectRefused(dir, c);
}

TEST(BadInput, PositionsNoCameraCanFrame) {
    q5test::TempDir dir;
    auto triangle = [&](const char* name, const char* x) {
        return dir.Write(name, std::string("v ") + x + " 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n");
    };
    const std::string notANumber = triangle("nan.obj", "nan");
    const std::string infinite = triangle("inf.obj", "inf");
    // Each coordinate fits a float, whose largest value is about 3.4e38, but the width from -3e38
    // to 3e38 is 6e38 and does not. The numbers are therefore valid one by one, and the message is
    // about size instead of corruption.
    const std::string huge =
        dir.Write("huge.obj", "v 3e38 0 0\nv -3e38 0 0\nv 0 3e38 0\nf 1 2 3\n");
    const BadInput cases[] = {
        {"not a number", notANumber, notANumber + ": corrupt model", false},
        {"infinite", infinite, infinite + ": corrupt model", false},
        {"overflowing size", huge, huge + ": the model is too large to view", false},
    };
    for (const BadInput& c : cases)
        ExpectRefused(dir, c);
}

// CAD exchange files no reader of this build takes: STEP's physical file
// would reach the IFC reader, which calls it corrupt.
TEST(BadInput, StepAndIgesFilesAreFormatsThisBuildDoesNotRead) {
    q5test::TempDir dir;
    const std::string step = "ISO-10303-21;\nHEADER;\nFILE_DESCRIPTION((''),'2;1');\n"
                             "FILE_NAME('part.stp','2024-01-01',(''),(''),'','','');\n"
                             "FILE_SCHEMA(('AUTOMOTIVE_DESIGN'));\nENDSEC;\nDATA;\n"
                             "#1=CARTESIAN_POINT('',(0.,0.,0.));\nENDSEC;\nEND-ISO-10303-21;\n";
    // An IGES line has 80 columns: 72 of content, then the section letter and a right-aligned
    // sequence number. The 72 blanks plus the 8 characters "S      1" make one such line.
    const std::string iges(72, ' ');
    const struct {
        const char* name;
        std::string text;
        const char* format;
    } files[] = {
        {"part.stp", step, "STEP"},
        {"part.STEP", step, "STEP"},
        {"part.igs", iges + "S      1\n", "IGES"},
        {"part.iges", iges + "S      1\n", "IGES"},
    };
    for (const auto& f : files) {
        const std::string path = dir.Write(f.name, f.text);
        ExpectRefused(dir,
                      {f.name, path,
                       path + ": unknown model format (" + f.format + " is not read by this build)",
                       false});
    }
}

// No model is given, so the option's value is the only thing that can be refused. The colour
// values are all six characters long, like a real rrggbb, but hold a sign or an 0x prefix that a
// general number parser would accept; checking the length alone would let them through.
TEST(BadInput, OptionsThatCannotBeMeant) {
    q5test::TempDir dir;
    const struct {
        const char* option;
        const char* value;
        const char* what;
    } cases[] = {
        {"--view", "nan,0,1", "view direction"}, {"--view", "1,inf,0", "view direction"},
        {"--light", "point:nan,0,0", "light"},   {"--light", "dir:0,0,0", "light"},
        {"--colour", "0x1234", "colour"},        {"--colour", "-00001", "colour"},
        {"--gradient", "+12345", "colour"},      {"--light", "point:1,1,1:0xffff", "light"},
    };
    for (const auto& c : cases) {
        const std::string arguments = std::string(c.option) + " " + c.value;
        ExpectRefused(
            dir, {c.value, arguments, std::string("bad ") + c.what + " '" + c.value + "'", false});
        // One line says it all.
        std::string output;
        // Run again because ExpectRefused keeps its output to itself; the newline count then rules
        // out a second message or a usage text after the first.
        RunQ5ViewWithin(kSeconds, arguments + " --out " + dir.Path("f.png"), &output);
        EXPECT_EQ(std::count(output.begin(), output.end(), '\n'), 1) << output;
    }
}

// Calls q5view directly, since ExpectRefused would add an --out of its own. The message for the
// missing folder stops after the colon, which leaves the wording of the reason open.
TEST(BadInput, AnOutputFileThatCannotBeWritten) {
    q5test::TempDir dir;
    const struct {
        std::string out;
        std::string message;
    } cases[] = {
        {"''", "bad output file ''"},
        {dir.Path("nowhere/frame.png"), dir.Path("nowhere/frame.png") + ": "},
        {dir.Path("frame"), dir.Path("frame") + ": unknown image type"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.out);
        std::string output;
        EXPECT_EQ(RunQ5ViewWithin(kSeconds, "--size 32x32 --out " + c.out, &output), 2) << output;
        EXPECT_NE(output.find("q5view: " + c.message), std::string::npos) << output;
    }
}

TEST(BadInput, ThousandsOfMissingTexturesDoNotBuryTheOutput) {
    q5test::TempDir dir;
    std::string mtl, obj = "mtllib many.mtl\nvt 0 0\nvt 1 0\nvt 0 1\n";
    const int materials = 2000;
    // Each material gets its own missing texture, so no two warnings are alike, and its own
    // triangle. OBJ indices count from 1 through the whole file: for i = 2 the corners are
    // vertices 7, 8 and 9, at (2,0), (2.5,0) and (2,1), while the three texture coordinates are
    // shared.
    for (int i = 0; i < materials; ++i) {
        const std::string n = std::to_string(i);
        mtl += "newmtl m" + n + "\nKd 1 1 1\nmap_Kd missing" + n + ".png\n";
        obj += "v " + n + " 0 0\nv " + n + ".5 0 0\nv " + n + " 1 0\nusemtl m" + n + "\nf " +
               std::to_string(3 * i + 1) + "/1 " + std::to_string(3 * i + 2) + "/2 " +
               std::to_string(3 * i + 3) + "/3\n";
    }
    dir.Write("many.mtl", mtl);
    const std::string model = dir.Write("many.obj", obj);
    std::string output;
    ASSERT_EQ(
        RunQ5ViewWithin(kSeconds, model + " --size 32x32 --out " + dir.Path("f.png"), &output), 0)
        << output.substr(0, 2000);
    std::size_t lines = 0;
    // Counts the message prefix, stepping one character past each match so that the search moves
    // on.
    for (std::size_t at = output.find("q5view: "); at != std::string::npos;
         at = output.find("q5view: ", at + 1))
        ++lines;
    // The extra line is the closing summary. Only the start of the output is printed on failure,
    // so that a broken limit does not flood the test log.
    EXPECT_EQ(lines, q5view::kProblemLines + 1) << output.substr(0, 2000);
    EXPECT_NE(output.find("q5view: " + model + ": texture missing0.png: no such file"),
              std::string::npos);
    // The lines shown and the number in the summary must add up to all 2000 warnings, so none is
    // dropped without being counted.
    EXPECT_NE(output.find("q5view: " + model + ": and " +
                          std::to_string(materials - q5view::kProblemLines) + " more warnings\n"),
              std::string::npos)
        << output.substr(0, 2000);
}

} // namespace
