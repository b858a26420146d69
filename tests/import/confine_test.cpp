// Files a model names outside its folder: followed as viewers do, or with
// --confine refused, whether named with "../", an absolute path or through a
// link out of the folder. Inside the folder tree nothing changes.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>

#include "host/import/model_import.h"
#include "tests/app/run_q5view.h"

namespace {

const std::string kOutside = ": outside the model's folder";

// A square facing +z from -1 to 1: positions, texture coordinates, indices.
std::string SquareBuffer() {
    const float data[] = {-1, -1, 0, 1, -1, 0, 1, 1, 0, -1, 1, 0, 0, 0, 1, 0, 1, 1, 0, 1};
    const uint16_t indices[] = {0, 1, 2, 0, 2, 3};
    return std::string(reinterpret_cast<const char*>(data), sizeof data) +
           std::string(reinterpret_cast<const char*>(indices), sizeof indices);
}

std::string GltfWithBuffer(const std::string& uri) {
    return R"({"asset":{"version":"2.0"},"scene":0,"scenes":[{"nodes":[0]}],"nodes":[{"mesh":0}],)"
           R"("meshes":[{"primitives":[{"attributes":{"POSITION":0},"indices":1}]}],)"
           R"("buffers":[{"byteLength":92,"uri":")" +
           uri +
           R"("}],"bufferViews":[{"buffer":0,"byteOffset":0,"byteLength":48},)"
           R"({"buffer":0,"byteOffset":80,"byteLength":12}],"accessors":[{"bufferView":0,)"
           R"("componentType":5126,"count":4,"type":"VEC3","min":[-1,-1,0],"max":[1,1,0]},)"
           R"({"bufferView":1,"componentType":5123,"count":6,"type":"SCALAR"}]})";
}

// base/model/ holds the models, base/outside/ what they must not reach when
// confined: a red picture, a buffer and a material library.
class Confine : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(mkdir(dir_.Path("model").c_str(), 0700), 0);
        ASSERT_EQ(mkdir(dir_.Path("model/sub").c_str(), 0700), 0);
        ASSERT_EQ(mkdir(dir_.Path("outside").c_str(), 0700), 0);
        dir_.WritePicture("outside/red.png", 8, 8, {255, 0, 0, 255});
        dir_.WritePicture("model/sub/red.png", 8, 8, {255, 0, 0, 255});
        ASSERT_EQ(symlink("../outside/red.png", dir_.Path("model/link.png").c_str()), 0);
        dir_.Write("outside/square.bin", SquareBuffer());
        dir_.Write("model/sub/square.bin", SquareBuffer());
        dir_.Write("outside/lib.mtl", "newmtl m\nKd 1 1 1\n");
    }
    // An OBJ square whose material "m" has the diffuse picture `texture`.
    std::string TexturedSquare(const std::string& name, const std::string& texture) {
        dir_.Write("model/" + name + ".mtl", "newmtl m\nKd 1 1 1\nmap_Kd " + texture + "\n");
        return dir_.Write("model/" + name + ".obj", q5test::QuadObj(name + ".mtl"));
    }
    q5test::TempDir dir_;
};

struct Reference {
    const char* what;
    std::string model;   // its path
    std::string refusal; // with --confine: a problem or the import's error
    bool importFails;    // the model is unusable without the file
};

TEST_F(Confine, FilesOutsideTheModelsFolderAreReadOnlyUnconfined) {
    const Reference cases[] = {
        {"texture up and out", TexturedSquare("up", "../outside/red.png"),
         "texture ../outside/red.png" + kOutside, false},
        {"texture by absolute path", TexturedSquare("abs", dir_.Path("outside/red.png")),
         "texture " + dir_.Path("outside/red.png") + kOutside, false},
        {"texture through a link out", TexturedSquare("link", "link.png"),
         "texture link.png" + kOutside, false},
        {"material library up and out",
         dir_.Write("model/lib.obj", q5test::QuadObj("../outside/lib.mtl")),
         "file ../outside/lib.mtl" + kOutside, false},
        {"glTF buffer up and out",
         dir_.Write("model/up.gltf", GltfWithBuffer("../outside/square.bin")),
         "file ../outside/square.bin" + kOutside, true},
        {"texture in a subfolder", TexturedSquare("sub", "sub/red.png"), "", false},
        {"glTF buffer in a subfolder",
         dir_.Write("model/sub.gltf", GltfWithBuffer("sub/square.bin")), "", false},
    };
    for (const Reference& c : cases) {
        for (const bool confine : {false, true}) {
            SCOPED_TRACE(std::string(c.what) + (confine ? ", confined" : ""));
            host::ImportOptions options;
            options.confine = confine;
            host::ImportedModel model;
            std::string error;
            const bool imported = host::ImportModel(c.model, options, &model, &error);
            const bool refused = confine && !c.refusal.empty();
            ASSERT_EQ(imported, !(refused && c.importFails)) << error;
            if (!imported) {
                EXPECT_EQ(error, c.refusal);
                continue;
            }
            EXPECT_EQ(model.triangles, 2u);
            const std::vector<std::string> problems =
                refused ? std::vector<std::string>{c.refusal} : std::vector<std::string>{};
            EXPECT_EQ(model.problems, problems);
        }
    }
}

TEST_F(Confine, TheOptionKeepsAPictureFromOutsideOutOfTheFrame) {
    const std::string model = TexturedSquare("link", "link.png");
    const std::string view = " --up z --view 0,0,1 --ortho --size 64x64 --colour 000000 "
                             "--gradient 000000 --no-head-light --light dir:0,0,-1:ffffff --out ";
    // A refused texture is a warning like a missing one: the frame is drawn
    // without it, and only --strict makes it an error.
    struct Run {
        const char* option;
        int status;
        bool red; // the outside picture in the middle of the frame
    } runs[] = {{"", 0, true}, {" --confine", 0, false}, {" --confine --strict", 2, false}};
    for (const Run& run : runs) {
        SCOPED_TRACE(run.option);
        const std::string frame = dir_.Path(run.red ? "followed.png" : "confined.png");
        std::remove(frame.c_str());
        std::string output;
        EXPECT_EQ(q5test::RunQ5View(model + run.option + view + frame, &output), run.status)
            << output;
        if (!run.red) {
            EXPECT_NE(output.find("q5view: " + model + ": texture link.png" + kOutside),
                      std::string::npos)
                << output;
        }
        std::string error;
        host::Ref<host::Picture> picture = host::Picture::Load(frame, &error);
        ASSERT_TRUE(picture) << error;
        const host::Colour8 middle = picture->Pixel(32, 32);
        EXPECT_EQ(middle.r > 200 && middle.g < 60, run.red)
            << int(middle.r) << "," << int(middle.g) << "," << int(middle.b);
    }
}

} // namespace
