// q5view's many-model modes as people run them: a batch over a small tree
// (good models, a broken one, one with a missing texture) and the run after
// it, the thumbnailer as a file manager runs it from its entry, the README's
// GNU parallel recipe on the local machine, and the man page against --help.
#include <gtest/gtest.h>

#include <fstream>
#include <glib.h>
#include <sys/stat.h>
#include <unistd.h>

#include "app/batch/batch.h"
#include "app/options.h"
#include "host/picture.h"
#include "host/platform/paths.h"
#include "tests/app/run_q5view.h"

namespace {

using q5test::Quoted;

// Width and height of a PNG, 0 x 0 when it is none.
std::pair<int, int> PictureSize(const std::string& path) {
    std::string error;
    host::Ref<host::Picture> picture = host::Picture::Load(path, &error);
    if (!picture)
        return {0, 0};
    return {picture->Width(), picture->Height()};
}

long ModifiedNanoseconds(const std::string& path) {
    struct stat info {};
    if (stat(path.c_str(), &info) != 0)
        return -1;
    return info.st_mtim.tv_sec * 1000000000L + info.st_mtim.tv_nsec;
}

const q5view::BatchEntry* Find(const std::vector<q5view::BatchEntry>& entries,
                               const std::string& source) {
    for (const auto& e : entries)
        if (e.source == source)
            return &e;
    return nullptr;
}

// A tetrahedron in ASCII STL: four facets.
const char kTetrahedron[] = "solid t\n"
                            "facet normal 0 0 -1\nouter loop\nvertex 0 0 0\nvertex 0 1 0\n"
                            "vertex 1 0 0\nendloop\nendfacet\n"
                            "facet normal 0 -1 0\nouter loop\nvertex 0 0 0\nvertex 1 0 0\n"
                            "vertex 0 0 1\nendloop\nendfacet\n"
                            "facet normal -1 0 0\nouter loop\nvertex 0 0 0\nvertex 0 0 1\n"
                            "vertex 0 1 0\nendloop\nendfacet\n"
                            "facet normal 1 1 1\nouter loop\nvertex 1 0 0\nvertex 0 1 0\n"
                            "vertex 0 0 1\nendloop\nendfacet\nendsolid t\n";

class Batch : public ::testing::Test {
protected:
    void SetUp() override {
        dir_.Write("lib/quad.mtl", "newmtl m\nKd 0.8 0.2 0.2\n");
        dir_.Write("lib/quad.obj", q5test::QuadObj("quad.mtl"));
        dir_.Write("lib/shapes/tetra.stl", kTetrahedron);
        dir_.Write("lib/shapes/gone.mtl", "newmtl m\nKd 1 1 1\nmap_Kd gone.png\n");
        dir_.Write("lib/shapes/textured.obj", q5test::QuadObj("gone.mtl"));
        // Cut inside its first facet.
        dir_.Write("lib/broken.stl", "solid x\nfacet normal 0 0 1\nouter loop\nvertex 0 0\n");
        dir_.Write("lib/readme.txt", "not a model\n");
    }
    int RunBatch(const std::string& extra, std::string* output) {
        return q5test::RunQ5ViewWithin(120,
                                       "--batch " + Quoted(dir_.Path("lib")) + " --out-dir " +
                                           Quoted(dir_.Path("out")) +
                                           " --size 48x32 --jobs 2 --batch-time-limit 30" + extra,
                                       output);
    }
    q5test::TempDir dir_;
};

TEST_F(Batch, RendersEveryModelRecordsEachAndRendersNothingTheSecondTime) {
    std::string output;
    EXPECT_EQ(RunBatch("", &output), 1) << output; // broken.stl fails
    EXPECT_NE(output.find("3 rendered (1 with warnings), 1 failed"), std::string::npos) << output;

    q5view::BatchIndex index;
    std::string error;
    ASSERT_TRUE(q5view::ReadBatchIndex(dir_.Path("out"), &index, &error)) << error;
    const std::vector<q5view::BatchEntry>& entries = index.entries;
    ASSERT_EQ(entries.size(), 4u);
    struct Row {
        const char* source;
        long triangles; // -1: failed
        long materials; // assimp gives an OBJ file its default material besides its own
        std::size_t warnings;
    };
    const Row rows[] = {{"quad.obj", 2, 2, 0},
                        {"shapes/tetra.stl", 4, 1, 0},
                        {"shapes/textured.obj", 2, 2, 1},
                        {"broken.stl", -1, -1, 0}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.source);
        const q5view::BatchEntry* e = Find(entries, row.source);
        ASSERT_NE(e, nullptr);
        const std::string picture = dir_.Path("out/") + row.source + ".png";
        EXPECT_EQ(e->triangles, row.triangles);
        EXPECT_EQ(e->warnings.size(), row.warnings);
        if (row.triangles < 0) {
            EXPECT_EQ(e->status, 2);
            EXPECT_NE(e->error, "");
            EXPECT_NE(access(picture.c_str(), F_OK), 0);
        } else {
            EXPECT_EQ(e->status, 0);
            EXPECT_EQ(e->materials, row.materials);
            EXPECT_EQ(PictureSize(picture), std::make_pair(48, 32));
        }
    }
    EXPECT_NE(Find(entries, "shapes/textured.obj")->warnings[0].find("gone.png"),
              std::string::npos);
    const std::string html = q5test::ReadFile(dir_.Path("out/index.html"));
    EXPECT_NE(html.find("src=\"shapes/tetra.stl.png\""), std::string::npos);
    EXPECT_NE(html.find("<span class=\"source\">broken.stl</span>: "), std::string::npos);

    // Nothing changed: nothing is rendered again, the pictures stay.
    const long before = ModifiedNanoseconds(dir_.Path("out/quad.obj.png"));
    EXPECT_EQ(RunBatch("", &output), 1) << output;
    EXPECT_NE(output.find("0 rendered (0 with warnings), 0 failed, 4 up to date (1 of them "
                          "failed before)"),
              std::string::npos)
        << output;
    EXPECT_EQ(ModifiedNanoseconds(dir_.Path("out/quad.obj.png")), before);
    // Another pose is another picture, of still files too (which show as
    // they are): every file again, then nothing.
    for (const char* pose : {" --animation-time 0.5", " --animation-index 1"}) {
        SCOPED_TRACE(pose);
        EXPECT_EQ(RunBatch(pose, &output), 1) << output;
        EXPECT_NE(output.find("3 rendered (1 with warnings), 1 failed, 0 up to date"),
                  std::string::npos)
            << output;
        EXPECT_EQ(RunBatch(pose, &output), 1) << output;
        EXPECT_NE(output.find("0 rendered (0 with warnings), 0 failed, 4 up to date"),
                  std::string::npos)
            << output;
    }
    EXPECT_EQ(RunBatch(" --force", &output), 1) << output;
    EXPECT_NE(output.find("3 rendered (1 with warnings), 1 failed, 0 up to date"),
              std::string::npos)
        << output;
}

// A Latin-1 material library naming a missing texture, and a model whose
// name is not UTF-8: pictures, warnings as UTF-8, an index the next run reads.
TEST_F(Batch, TextThatIsNotUtf8KeepsTheIndexValid) {
    q5test::TempDir dir;
    dir.Write("lib/l.mtl", "newmtl m\nKd 1 1 1\nmap_Kd caf\xe9.png\n");
    dir.Write("lib/l.obj", q5test::QuadObj("l.mtl"));
    dir.Write("lib/t\xe9tra\xff.stl", kTetrahedron);
    const std::string run = "--batch " + Quoted(dir.Path("lib")) + " --out-dir " +
                            Quoted(dir.Path("out")) + " --size 32x32 --jobs 2";
    std::string output;
    EXPECT_EQ(q5test::RunQ5ViewWithin(60, run, &output), 0) << output;
    EXPECT_NE(output.find("2 rendered (1 with warnings), 0 failed"), std::string::npos) << output;
    const std::string json = q5test::ReadFile(dir.Path("out/index.json"));
    EXPECT_TRUE(g_utf8_validate(json.data(), gssize(json.size()), nullptr)) << json;
    q5view::BatchIndex index;
    std::string error;
    ASSERT_TRUE(q5view::ReadBatchIndex(dir.Path("out"), &index, &error)) << error;
    const q5view::BatchEntry* l = Find(index.entries, "l.obj");
    ASSERT_NE(l, nullptr);
    EXPECT_EQ(l->status, 0);
    EXPECT_EQ(l->error, "");
    ASSERT_EQ(l->warnings.size(), 1u);
    EXPECT_NE(l->warnings[0].find(".png: no such file"), std::string::npos) << l->warnings[0];
    const q5view::BatchEntry* tetra = Find(index.entries, "t\xe9tra\xff.stl");
    ASSERT_NE(tetra, nullptr) << json;
    EXPECT_EQ(PictureSize(dir.Path("out/") + tetra->picture), std::make_pair(32, 32));
    EXPECT_EQ(q5test::RunQ5ViewWithin(60, run, &output), 0) << output;
    EXPECT_NE(output.find("0 failed, 2 up to date"), std::string::npos) << output;
}

// A picture that could not be written is tried again in the next run; a
// glTF whose buffer is missing stays failed until the buffer arrives.
TEST_F(Batch, FailuresOfTheDiskAreRetriedAndAMissingBufferWhenItArrives) {
    q5test::TempDir dir;
    dir.Write("lib/sub/quad.mtl", "newmtl m\nKd 0.8 0.2 0.2\n");
    dir.Write("lib/sub/quad.obj", q5test::QuadObj("quad.mtl"));
    dir.Write("lib/tri/tri.gltf",
              R"({"asset":{"version":"2.0"},"scenes":[{"nodes":[0]}],"scene":0,)"
              R"("nodes":[{"mesh":0}],"meshes":[{"primitives":[{"attributes":{"POSITION":0}}]}],)"
              R"("buffers":[{"uri":"tri.bin","byteLength":36}],)"
              R"("bufferViews":[{"buffer":0,"byteOffset":0,"byteLength":36}],)"
              R"("accessors":[{"bufferView":0,"componentType":5126,"count":3,"type":"VEC3",)"
              R"("min":[0,0,0],"max":[1,1,0]}]})");
    // A file where the picture's folder goes: it cannot be written.
    dir.Write("out/sub", "in the way");
    const std::string run = "--batch " + Quoted(dir.Path("lib")) + " --out-dir " +
                            Quoted(dir.Path("out")) + " --size 32x32 --jobs 2";
    std::string output;
    EXPECT_EQ(q5test::RunQ5ViewWithin(60, run, &output), 1) << output;
    EXPECT_NE(output.find("0 rendered (0 with warnings), 2 failed"), std::string::npos) << output;
    ASSERT_EQ(std::remove(dir.Path("out/sub").c_str()), 0);
    EXPECT_EQ(q5test::RunQ5ViewWithin(60, run, &output), 1) << output;
    EXPECT_NE(output.find("1 rendered (0 with warnings), 0 failed, 1 up to date (1 of them "
                          "failed before)"),
              std::string::npos)
        << output;
    const float triangle[9] = {0, 0, 0, 1, 0, 0, 0, 1, 0};
    dir.Write("lib/tri/tri.bin", std::string(reinterpret_cast<const char*>(triangle), 36));
    EXPECT_EQ(q5test::RunQ5ViewWithin(60, run, &output), 0) << output;
    EXPECT_NE(output.find("1 rendered (0 with warnings), 0 failed, 1 up to date"),
              std::string::npos)
        << output;
}

TEST_F(Batch, BadArgumentsExitTwo) {
    const std::string lib = Quoted(dir_.Path("lib"));
    const std::string cases[] = {
        "--batch " + lib,                                        // no --out-dir
        "--batch --out-dir " + Quoted(dir_.Path("out")),         // nothing to render
        "--batch " + lib + " --out-dir x --out y.png",           // --out with --batch
        "--batch " + lib + " --out-dir x --jobs 0",              // no jobs
        "--merge-index --out-dir x " + Quoted(dir_.Path("lib")), // no index there
        "--thumbnail 64 " + lib,                                 // no output file
        "--batch " + lib + " --out-dir x --animation-frames 3",  // one picture a file
        "--thumbnail 64 " + Quoted(dir_.Path("lib/quad.obj")) + " " + Quoted(dir_.Path("x.png")) +
            " --animation-frames 3", // one picture
    };
    for (const std::string& arguments : cases) {
        std::string output;
        EXPECT_EQ(q5test::RunQ5ViewWithin(60, arguments, &output), 2) << arguments << "\n"
                                                                      << output;
    }
}

// The command line of the thumbnailer entry, as a file manager fills it in:
// %s the size, %i the input, %o the output.
std::vector<std::string> ThumbnailerCommand(const std::string& input, const std::string& output) {
    // Read as file managers read it: a GLib key file.
    GKeyFile* entry = g_key_file_new();
    gchar* exec = nullptr;
    if (g_key_file_load_from_file(entry, Q5_TEST_THUMBNAILER, G_KEY_FILE_NONE, nullptr))
        exec = g_key_file_get_string(entry, "Thumbnailer Entry", "Exec", nullptr);
    g_key_file_free(entry);
    gchar** argv = nullptr;
    std::vector<std::string> command;
    const bool parsed = exec != nullptr && g_shell_parse_argv(exec, nullptr, &argv, nullptr);
    g_free(exec);
    if (!parsed)
        return command;
    for (gchar** a = argv; *a != nullptr; ++a) {
        std::string arg = *a;
        if (arg == "%s")
            arg = "64";
        else if (arg == "%i")
            arg = input;
        else if (arg == "%o")
            arg = output;
        command.push_back(arg);
    }
    g_strfreev(argv);
    return command;
}

int RunThumbnailer(const std::vector<std::string>& command, std::string* output) {
    std::string line;
    for (const std::string& a : command)
        line += Quoted(a) + " ";
    // TryExec and Exec name q5view: the built one comes first on the path.
    const std::string folder = host::FolderOf(q5test::Q5View());
    return q5test::RunCommand(
        "PATH=" + Quoted(folder) + ":\"$PATH\" timeout 60 " + line + " </dev/null 2>&1", output);
}

TEST_F(Batch, TheThumbnailerEntryWritesASquareThumbnailAndNothingForABrokenModel) {
    const std::string thumbnail = dir_.Path("thumb.png");
    const std::vector<std::string> command =
        ThumbnailerCommand(dir_.Path("lib/shapes/tetra.stl"), thumbnail);
    ASSERT_GE(command.size(), 5u);
    EXPECT_EQ(command[0], "q5view");
    std::string output;
    EXPECT_EQ(RunThumbnailer(command, &output), 0) << output;
    EXPECT_EQ(output, ""); // quiet
    EXPECT_EQ(PictureSize(thumbnail), std::make_pair(64, 64));

    const std::string broken = dir_.Path("broken.png");
    EXPECT_NE(RunThumbnailer(ThumbnailerCommand(dir_.Path("lib/broken.stl"), broken), &output), 0);
    EXPECT_NE(access(broken.c_str(), F_OK), 0) << output;
}

// A glTF square facing the file's front (+z), with a camera 4 to its right
// looking down -x: through the camera it shows edge on.
std::string SideCameraSquare(const q5test::TempDir& dir) {
    return dir.Write("views/square.gltf",
                     q5test::SquareGltf({R"({"camera":0,"translation":[4,0,0],)"
                                         R"("rotation":[0,0.70710678,0,0.70710678]})"},
                                        R"({"type":"perspective","perspective":{"yfov":0.6,)"
                                        R"("znear":0.1}})"));
}

// A thumbnail and a batch picture show the framed front view, as --view
// 0,-1,0.3 does (the eye in front, slightly above), never the file's
// camera, on a plain 0x333333 background: pixel for pixel the frame that
// --out paints with those options said outright.
TEST_F(Batch, ThumbnailsAndBatchPicturesShowTheFrontOnAPlainBackground) {
    const std::string model = SideCameraSquare(dir_);
    std::string output;
    ASSERT_EQ(
        q5test::RunQ5ViewWithin(
            60, "--thumbnail 64 " + Quoted(model) + " " + Quoted(dir_.Path("thumb.png")), &output),
        0)
        << output;
    ASSERT_EQ(q5test::RunQ5ViewWithin(60,
                                      "--batch " + Quoted(model) + " --out-dir " +
                                          Quoted(dir_.Path("batch")) + " --size 64x64",
                                      &output),
              0)
        << output;
    ASSERT_EQ(q5test::RunQ5ViewWithin(60,
                                      Quoted(model) +
                                          " --size 64x64 --view 0,-1,0.3 --colour "
                                          "333333 --gradient 333333 --out " +
                                          Quoted(dir_.Path("front.png")),
                                      &output),
              0)
        << output;
    std::string error;
    host::Ref<host::Picture> front = host::Picture::Load(dir_.Path("front.png"), &error);
    ASSERT_TRUE(front) << error;
    const host::Colour8 plain{0x33, 0x33, 0x33, 255};
    // The square covers the middle of the front view, its corners are plain.
    int square = 0;
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x)
            square += !(front->Pixel(x, y) == plain);
    EXPECT_GT(square, 64 * 64 / 4);
    for (const std::string& name :
         {std::string("thumb.png"), std::string("batch/square.gltf.png")}) {
        SCOPED_TRACE(name);
        host::Ref<host::Picture> picture = host::Picture::Load(dir_.Path(name), &error);
        ASSERT_TRUE(picture) << error;
        ASSERT_EQ(PictureSize(dir_.Path(name)), std::make_pair(64, 64));
        for (const auto& [x, y] : {std::make_pair(0, 0), {63, 0}, {0, 63}, {63, 63}})
            EXPECT_TRUE(picture->Pixel(x, y) == plain) << x << "," << y;
        int differing = 0;
        for (int y = 0; y < 64; ++y)
            for (int x = 0; x < 64; ++x)
                differing += !(picture->Pixel(x, y) == front->Pixel(x, y));
        EXPECT_EQ(differing, 0);
    }
}

// The recipe's lines from the README, run with the local machine (":") as
// the only ssh login.
TEST_F(Batch, TheReadmesParallelRecipeRunsOnTheLocalMachine) {
    if (q5test::RunCommand("command -v parallel >/dev/null") != 0)
        GTEST_SKIP() << "GNU parallel is not installed (scripts/bootstrap.sh installs it)";
    const std::string readme = q5test::ReadFile(std::string(Q5_SOURCE_DIR) + "/README.md");
    const std::size_t marker = readme.find("<!-- parallel recipe");
    ASSERT_NE(marker, std::string::npos);
    const std::size_t start = readme.find("```sh\n", marker) + 6;
    const std::string recipe = readme.substr(start, readme.find("```", start) - start);
    std::string script = recipe;
    const std::string logins = "--sshlogin 8/render1,8/render2,:";
    ASSERT_NE(script.find(logins), std::string::npos) << recipe;
    script.replace(script.find(logins), logins.size(), "--sshlogin :");
    // The models folder of the recipe is the test's.
    script.replace(script.find("cd models"), 9, "cd " + Quoted(dir_.Path("lib")));
    dir_.Write("recipe.sh", script);
    const std::string folder = host::FolderOf(q5test::Q5View());
    std::string output;
    // As typed at a prompt: the merge runs after parallel, which reports the
    // job that failed; the merged index holds that failure (exit 1).
    EXPECT_EQ(q5test::RunCommand("PARALLEL=--will-cite PATH=" + Quoted(folder) +
                                     ":\"$PATH\" timeout 120 sh " + Quoted(dir_.Path("recipe.sh")) +
                                     " </dev/null 2>&1",
                                 &output),
              1)
        << output;
    q5view::BatchIndex index;
    std::string error;
    ASSERT_TRUE(q5view::ReadBatchIndex(dir_.Path("lib"), &index, &error)) << error << output;
    const std::vector<q5view::BatchEntry>& entries = index.entries;
    // The recipe's find takes the OBJ, PLY, STL and GLB files, the broken
    // STL among them.
    ASSERT_EQ(entries.size(), 4u) << output;
    for (const char* source : {"quad.obj", "shapes/tetra.stl", "shapes/textured.obj"}) {
        const q5view::BatchEntry* e = Find(entries, source);
        ASSERT_NE(e, nullptr) << source;
        EXPECT_EQ(e->error, "") << source;
        EXPECT_EQ(PictureSize(dir_.Path("lib/") + e->picture).first, 256) << e->picture;
    }
    EXPECT_NE(Find(entries, "broken.stl")->error, "");
}

TEST(ManPage, NamesEveryOptionOfTheHelp) {
    const std::string page = q5test::ReadFile(std::string(Q5_SOURCE_DIR) + "/data/q5view.1");
    ASSERT_NE(page, "");
    for (const GOptionEntry* e = q5view::OptionEntries(); e->long_name != nullptr; ++e) {
        if ((e->flags & G_OPTION_FLAG_HIDDEN) != 0 || e->long_name[0] == 0)
            continue;
        std::string name;
        for (const char* c = e->long_name; *c != 0; ++c)
            name += *c == '-' ? std::string("\\-") : std::string(1, *c);
        const std::string head = "\\-\\-" + name;
        EXPECT_TRUE(page.find(head + "\\fR") != std::string::npos ||
                    page.find(head + "=") != std::string::npos)
            << e->long_name << ": run scripts/man-page.py build/bin/q5view > data/q5view.1";
    }
}

} // namespace
