// A model read from its bytes in memory (as the fuzz target reads them):
// the same records as from a file, only embedded textures, and a reason
// for every refusal.
#include <gtest/gtest.h>

#include <string>

#include "host/mesh.h"
#include "host/import/model_import.h"

namespace {

// A red triangle whose base colour texture is a file beside the model.
const std::string kGltfNamingAFile =
    R"({"asset":{"version":"2.0"},"scenes":[{"nodes":[0]}],"nodes":[{"mesh":0}],)"
    R"("meshes":[{"primitives":[{"attributes":{"POSITION":0,"TEXCOORD_0":1},"material":0}]}],)"
    R"("materials":[{"pbrMetallicRoughness":{"baseColorTexture":{"index":0}}}],)"
    R"("textures":[{"source":0}],"images":[{"uri":"beside.png"}],)"
    R"("buffers":[{"byteLength":60,"uri":"data:application/octet-stream;base64,)"
    R"(AAAAAAAAAAAAAAAAAACAPwAAAAAAAAAAAAAAAAAAgD8AAAAAAAAAAAAAAAAAAIA/AAAAAAAAAAAAAIA/"}],)"
    R"("bufferViews":[{"buffer":0,"byteLength":36},{"buffer":0,"byteOffset":36,"byteLength":24}],)"
    R"("accessors":[{"bufferView":0,"componentType":5126,"count":3,"type":"VEC3",)"
    R"("min":[0,0,0],"max":[1,1,0]},{"bufferView":1,"componentType":5126,"count":3,"type":"VEC2"}]})";

// Both imports fill the same model and error, so the second block also needs the import to replace
// what the first left: one triangle, not three, and a single problem.
TEST(ImportFromMemory, ReadsTheModelAndOnlyItsEmbeddedTextures) {
    const std::string obj = "v 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\nf 1 2 3 4\n";
    host::ImportedModel model;
    std::string error;
    host::ImportOptions zUp;
    zUp.up = 'z';
    // An assertion, not an expectation, because model.mesh is dereferenced below.
    ASSERT_TRUE(
        host::ImportModelFromMemory(obj.data(), obj.size(), "square.obj", zUp, &model, &error))
        << error;
    // The one face has four corners, and is split into 4 - 2 = 2 triangles.
    EXPECT_EQ(model.triangles, 2u);
    EXPECT_EQ(model.mesh->FaceCount(), 2u);

    // The geometry is a data URI of 60 bytes (three positions of 12, three coordinates of 8), so
    // the picture is the one thing outside the buffer. Its absence is a problem to report, not a
    // reason to fail.
    ASSERT_TRUE(host::ImportModelFromMemory(kGltfNamingAFile.data(), kGltfNamingAFile.size(),
                                            "m.gltf", {}, &model, &error))
        << error;
    EXPECT_EQ(model.triangles, 1u);
    ASSERT_EQ(model.problems.size(), 1u);
    EXPECT_EQ(model.problems[0], "texture beside.png: not embedded in the model");
}

TEST(ImportFromMemory, RefusesWithAReason) {
    // The PNG case is the eight-byte signature alone; its hex escape ends at the P, which is no
    // hex digit.
    struct Case {
        const char* what;
        std::string bytes;
        const char* name;
        std::string error;
    } cases[] = {
        {"no bytes", "", "m.obj", "empty file"},
        {"nothing to draw", "solid nothing\nendsolid nothing\n", "m.stl", "the model has no faces"},
        {"not a model", "\x89PNG\r\n\x1a\n", "m.png", "unknown model format"},
    };
    for (const Case& c : cases) {
        // Fresh for each case, so a reason left by an earlier refusal cannot pass for this one's.
        host::ImportedModel model;
        std::string error;
        // An expectation lets the remaining cases run after one fails.
        EXPECT_FALSE(
            host::ImportModelFromMemory(c.bytes.data(), c.bytes.size(), c.name, {}, &model, &error))
            << c.what;
        EXPECT_EQ(error, c.error) << c.what;
    }
}

} // namespace
