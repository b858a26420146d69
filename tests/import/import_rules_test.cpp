// What the import makes of faces wound against their normals, physically
// based materials, normal maps and textures it cannot use.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <utility>
#include <vector>

#include "host/import/model_import.h"
#include "host/services.h"
#include "host/vec_math.h"
#include "tests/app/run_q5view.h"

namespace {

// A closed box from -1 to 1 as an ASCII STL, each facet's stored normal
// outward; `reversed` winds every facet against it.
std::string BoxStl(bool reversed) {
    const int quads[6][4][3] = {{{-1, -1, 1}, {1, -1, 1}, {1, 1, 1}, {-1, 1, 1}},
                                {{-1, -1, -1}, {-1, 1, -1}, {1, 1, -1}, {1, -1, -1}},
                                {{1, -1, -1}, {1, 1, -1}, {1, 1, 1}, {1, -1, 1}},
                                {{-1, -1, -1}, {-1, -1, 1}, {-1, 1, 1}, {-1, 1, -1}},
                                {{-1, 1, -1}, {-1, 1, 1}, {1, 1, 1}, {1, 1, -1}},
                                {{-1, -1, -1}, {1, -1, -1}, {1, -1, 1}, {-1, -1, 1}}};
    const int normals[6][3] = {{0, 0, 1}, {0, 0, -1}, {1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}};
    std::string stl = "solid box\n";
    auto vertex = [](const int* v) {
        return "   vertex " + std::to_string(v[0]) + " " + std::to_string(v[1]) + " " +
               std::to_string(v[2]) + "\n";
    };
    for (int q = 0; q < 6; ++q)
        for (const int* second : {quads[q][1], quads[q][2]}) {
            const int* third = second == quads[q][1] ? quads[q][2] : quads[q][3];
            if (reversed)
                std::swap(second, third);
            stl += " facet normal " + std::to_string(normals[q][0]) + " " +
                   std::to_string(normals[q][1]) + " " + std::to_string(normals[q][2]) +
                   "\n  outer loop\n" + vertex(quads[q][0]) + vertex(second) + vertex(third) +
                   "  endloop\n endfacet\n";
        }
    return stl + "endsolid box\n";
}

bool Import(const std::string& path, const host::ImportOptions& options,
            host::ImportedModel* model) {
    std::string error;
    const bool done = host::ImportModel(path, options, model, &error);
    EXPECT_TRUE(done) << path << ": " << error;
    return done;
}

TEST(ImportRules, FacesWoundAgainstTheirStoredNormalsAreTurned) {
    q5test::TempDir dir;
    for (const bool reversed : {false, true}) {
        SCOPED_TRACE(reversed ? "reversed" : "as stored");
        host::ImportedModel model;
        ASSERT_TRUE(Import(dir.Write("box.stl", BoxStl(reversed)), {}, &model));
        const host::Mesh& mesh = *model.mesh;
        const TOBJ3D* record = mesh.Record();
        ASSERT_EQ(mesh.FaceCount(), 12u);
        for (uint32_t f = 0; f < mesh.FaceCount(); ++f) {
            // The face's corners, counter-clockwise, give its outward normal:
            // it points away from the box's centre.
            const POINT3D a = record->vertices[mesh.FaceVertex(f, 0)],
                          b = record->vertices[mesh.FaceVertex(f, 1)],
                          c = record->vertices[mesh.FaceVertex(f, 2)];
            const POINT3D winding = host::Cross(host::Sub(b, a), host::Sub(c, a));
            const POINT3D centre = host::Scale(host::Add(host::Add(a, b), c), 1.0f / 3.0f);
            EXPECT_GT(host::Dot(winding, centre), 0.0f) << "face " << f;
        }
        // Closed and outward once turned: one side is enough.
        EXPECT_FALSE(model.twoSided);
    }
    // Forced either way.
    host::ImportOptions both, front;
    both.sides = host::ImportOptions::Sides::kBoth;
    front.sides = host::ImportOptions::Sides::kFront;
    host::ImportedModel model;
    ASSERT_TRUE(Import(dir.Path("box.stl"), both, &model));
    EXPECT_TRUE(model.twoSided);
    const std::string sheet = dir.Write("sheet.obj", "v 0 0 0\nv 1 0 0\nv 1 1 0\nf 1 2 3\n");
    ASSERT_TRUE(Import(sheet, {}, &model));
    EXPECT_TRUE(model.twoSided); // open
    ASSERT_TRUE(Import(sheet, front, &model));
    EXPECT_FALSE(model.twoSided);
}

// A glTF square (positions, normals, coordinates in square.bin) with one
// material, `material` (JSON), and the pictures `images` as files.
std::string GltfSquare(const q5test::TempDir& dir, const std::string& material,
                       const std::vector<std::string>& images = {}) {
    const float data[] = {-1, -1, 0, 1, -1, 0, 1, 1, 0, -1, 1, 0, // positions
                          0,  0,  1, 0, 0,  1, 0, 0, 1, 0,  0, 1, // normals
                          0,  0,  1, 0, 1,  1, 0, 1};             // coordinates
    const uint16_t indices[] = {0, 1, 2, 0, 2, 3};
    std::ofstream bin(dir.Path("square.bin"), std::ios::binary);
    bin.write(reinterpret_cast<const char*>(data), sizeof data);
    bin.write(reinterpret_cast<const char*>(indices), sizeof indices);
    bin.close();
    std::string imageList, textureList;
    for (std::size_t i = 0; i < images.size(); ++i) {
        imageList += std::string(i ? "," : "") + "{\"uri\":\"" + images[i] + "\"}";
        textureList += std::string(i ? "," : "") + "{\"source\":" + std::to_string(i) + "}";
    }
    return dir.Write(
        "square.gltf",
        R"({"asset":{"version":"2.0"},"scene":0,"scenes":[{"nodes":[0]}],"nodes":[{"mesh":0}],)"
        R"("meshes":[{"primitives":[{"attributes":{"POSITION":0,"NORMAL":1,"TEXCOORD_0":2},)"
        R"("indices":3,"material":0}]}],"materials":[)" +
            material + R"(],"images":[)" + imageList + R"(],"textures":[)" + textureList +
            R"(],"buffers":[{"byteLength":140,"uri":"square.bin"}],"bufferViews":[)"
            R"({"buffer":0,"byteOffset":0,"byteLength":48},{"buffer":0,"byteOffset":48,)"
            R"("byteLength":48},{"buffer":0,"byteOffset":96,"byteLength":32},{"buffer":0,)"
            R"("byteOffset":128,"byteLength":12}],"accessors":[{"bufferView":0,)"
            R"("componentType":5126,"count":4,"type":"VEC3","min":[-1,-1,0],"max":[1,1,0]},)"
            R"({"bufferView":1,"componentType":5126,"count":4,"type":"VEC3"},{"bufferView":2,)"
            R"("componentType":5126,"count":4,"type":"VEC2"},{"bufferView":3,)"
            R"("componentType":5123,"count":6,"type":"SCALAR"}]})");
}

// A 3DS chunk: its id, its length with the six bytes of its head, its body.
std::string Chunk3ds(uint16_t id, const std::string& body) {
    std::string chunk(6, '\0');
    const uint32_t length = uint32_t(body.size() + 6);
    std::memcpy(&chunk[0], &id, 2);
    std::memcpy(&chunk[2], &length, 4);
    return chunk + body;
}

template <typename T> std::string Bytes(const T& value) {
    return std::string(reinterpret_cast<const char*>(&value), sizeof value);
}

// One triangle in a 3DS file that carries no material at all (as glmark2's
// asteroid-high.3ds).
std::string TriangleWithoutMaterial3ds() {
    std::string vertices = Bytes(uint16_t(3));
    for (const float v : {0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f})
        vertices += Bytes(v);
    std::string faces = Bytes(uint16_t(1));
    for (const uint16_t i : {0, 1, 2, 0})
        faces += Bytes(i);
    const std::string mesh = Chunk3ds(0x4110, vertices) + Chunk3ds(0x4120, faces);
    const std::string object = Chunk3ds(0x4000, std::string("tri", 4) + Chunk3ds(0x4100, mesh));
    return Chunk3ds(0x4D4D, Chunk3ds(0x0002, Bytes(uint32_t(3))) + Chunk3ds(0x3D3D, object));
}

// The normal at corner `corner` of face `f` (packed records: read copies).
POINT3D CornerNormal(const host::Mesh& mesh, uint32_t f, int corner) {
    const TOBJ3D* record = mesh.Record();
    FaceRecord face;
    std::memcpy(&face, &record->faces[f], sizeof face);
    NormalEntry entry;
    std::memcpy(&entry, &record->normalEntries[face.normal[corner]], sizeof entry);
    return *entry.normal;
}

// Two triangles at a right angle sharing an edge, with no smoothing groups
// (group 0 for both: flat).
std::string RightAngle3ds() {
    std::string vertices = Bytes(uint16_t(4));
    for (const float v : {0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 1.0f})
        vertices += Bytes(v);
    std::string faces = Bytes(uint16_t(2));
    for (const uint16_t i : {0, 1, 2, 0, 0, 3, 1, 0})
        faces += Bytes(i);
    const std::string mesh = Chunk3ds(0x4110, vertices) + Chunk3ds(0x4120, faces);
    const std::string object = Chunk3ds(0x4000, std::string("box", 4) + Chunk3ds(0x4100, mesh));
    return Chunk3ds(0x4D4D, Chunk3ds(0x0002, Bytes(uint32_t(3))) + Chunk3ds(0x3D3D, object));
}

TEST(ImportRules, A3dsFileWithoutSmoothingGroupsKeepsItsEdgesSharp) {
    // Every corner's normal is its own face's: the faces stand at 90 degrees.
    q5test::TempDir dir;
    host::ImportedModel model;
    ASSERT_TRUE(Import(dir.Write("edge.3ds", RightAngle3ds()), {}, &model));
    ASSERT_EQ(model.mesh->FaceCount(), 2u);
    const TOBJ3D* record = model.mesh->Record();
    for (uint32_t f = 0; f < 2; ++f) {
        const POINT3D a = record->vertices[model.mesh->FaceVertex(f, 0)];
        const POINT3D b = record->vertices[model.mesh->FaceVertex(f, 1)];
        const POINT3D c = record->vertices[model.mesh->FaceVertex(f, 2)];
        const POINT3D u{b.x - a.x, b.y - a.y, b.z - a.z}, v{c.x - a.x, c.y - a.y, c.z - a.z};
        POINT3D n{u.y * v.z - u.z * v.y, u.z * v.x - u.x * v.z, u.x * v.y - u.y * v.x};
        const float length = std::sqrt(n.x * n.x + n.y * n.y + n.z * n.z);
        for (int corner = 0; corner < 3; ++corner) {
            const POINT3D m = CornerNormal(*model.mesh, f, corner);
            EXPECT_NEAR((m.x * n.x + m.y * n.y + m.z * n.z) / length, 1.0f, 1e-3)
                << "face " << f << " corner " << corner;
        }
    }
}

TEST(ImportRules, A3dsFileWithoutMaterialsShowsTheLightGreyOfOtherFormats) {
    // assimp gives its faces a stand-in material of 0.3 grey, darker than
    // the 0.6 of its stand-in for an STL or an OBJ without MTL.
    q5test::TempDir dir;
    host::ImportedModel model;
    ASSERT_TRUE(Import(dir.Write("tri.3ds", TriangleWithoutMaterial3ds()), {}, &model));
    ASSERT_EQ(model.mesh->FaceCount(), 1u);
    const TOBJ3D* record = model.mesh->Record();
    const MATERIAL3D* used = record->polygonMaterials != nullptr
                                 ? record->polygonMaterials[model.mesh->Face(0).polygon]
                                 : record->defaultMaterial;
    ASSERT_NE(used, nullptr);
    EXPECT_NEAR(used->diffuse.x, 0.6f, 1e-5);
    EXPECT_NEAR(used->diffuse.y, 0.6f, 1e-5);
    EXPECT_NEAR(used->diffuse.z, 0.6f, 1e-5);
    EXPECT_NEAR(used->ambient.x, 0.6f, 1e-5);
}

TEST(ImportRules, AMetallicRoughnessMaterialBecomesTheDriversColours) {
    q5test::TempDir dir;
    dir.WritePicture("base.png", 4, 4, {255, 255, 255, 255});
    const std::string path = GltfSquare(
        dir,
        R"({"pbrMetallicRoughness":{"baseColorFactor":[0.2,0.5,1,1],"metallicFactor":0,)"
        R"("roughnessFactor":0.5,"baseColorTexture":{"index":0}},"emissiveFactor":[0.5,0,0],)"
        R"("emissiveTexture":{"index":0}})",
        {"base.png"});
    host::ImportedModel model;
    ASSERT_TRUE(Import(path, {}, &model));
    const TOBJ3D* record = model.mesh->Record();
    const MATERIAL3D* used = record->polygonMaterials != nullptr
                                 ? record->polygonMaterials[model.mesh->Face(0).polygon]
                                 : record->defaultMaterial;
    std::size_t index = 0;
    while (index < model.materials.size() && model.materials[index]->Record() != used)
        ++index;
    ASSERT_LT(index, model.materials.size());
    const MATERIAL3D& m = *used;
    // The linear factors as display values (sRGB encoding).
    EXPECT_NEAR(m.diffuse.x, 0.48453f, 1e-3);
    EXPECT_NEAR(m.diffuse.y, 0.73536f, 1e-3);
    EXPECT_NEAR(m.diffuse.z, 1.0f, 1e-3);
    EXPECT_NEAR(m.emissive.x, 0.73536f, 1e-3);
    // 128^0.5, and a dielectric's 0.04 at strength (11.31 + 8) / 8.
    EXPECT_NEAR(m.shininess, 11.3137f, 1e-3);
    EXPECT_NEAR(m.specular.x, 0.09657f, 1e-4);
    EXPECT_NEAR(m.fixedSpecular.x, 0.09657f, 1e-4);
    ASSERT_EQ(model.reflection.size(), model.materials.size());
    EXPECT_NEAR(model.reflection[index], 0.01f, 1e-5);
    // The base colour and the emission are the factor times the texel (an
    // emissive texture without a factor gives no light: the factor is 0).
    for (const int kind : {int(kMapDiffuse), int(kMapEmission)}) {
        ASSERT_NE(m.maps[kind].picture, nullptr) << kind;
        EXPECT_EQ(m.maps[kind].flags & MAP3D::kMultiplyColour, uint32_t(MAP3D::kMultiplyColour))
            << kind;
    }
}

TEST(ImportRules, NormalMapsAreReadyNormalBumpMaps) {
    q5test::TempDir dir;
    dir.WritePicture("normal.png", 8, 8, {128, 128, 255, 255});
    dir.WritePicture("height.png", 8, 8, {90, 90, 90, 255});
    using Reading = host::ImportOptions::BumpReading;
    const std::string gltf =
        GltfSquare(dir, R"({"normalTexture":{"index":0,"scale":0.5}})", {"normal.png"});
    const struct {
        const char* what;
        std::string model;
        Reading reading;
        bool greenDown;
        const char* picture; // the bump map's, "" for none
        bool ready;
        float amount;
    } cases[] = {
        {"glTF normal texture and its scale", gltf, Reading::kGuess, false, "normal.png", true,
         0.5f},
        {"green down", gltf, Reading::kGuess, true, "normal.png", true, 0.5f},
        {"MTL norm", "norm normal.png", Reading::kGuess, false, "normal.png", true, 1.0f},
        {"MTL map_Kn", "map_Kn normal.png", Reading::kGuess, false, "normal.png", true, 1.0f},
        // a bump picture that is clearly a normal map, and one of heights
        {"bump of normals", "bump -bm 0.25 normal.png", Reading::kGuess, false, "normal.png", true,
         0.25f},
        {"bump of heights", "bump height.png", Reading::kGuess, false, "height.png", false, 1.0f},
        // the switch forces either reading
        {"heights forced", "bump normal.png", Reading::kHeights, false, "normal.png", false, 1.0f},
        {"normals forced", "bump height.png", Reading::kNormals, false, "height.png", true, 1.0f},
        // given both, the normal map is the bump map
        {"both", "bump height.png\nnorm normal.png", Reading::kGuess, false, "normal.png", true,
         1.0f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::string path = c.model;
        if (c.model.find(".gltf") == std::string::npos) {
            dir.Write("m.mtl", "newmtl m\nKd 1 1 1\n" + c.model + "\n");
            path = dir.Write("quad.obj", q5test::QuadObj("m.mtl"));
        }
        host::ImportOptions options;
        options.bumpReading = c.reading;
        options.normalGreenDown = c.greenDown;
        host::ImportedModel model;
        ASSERT_TRUE(Import(path, options, &model));
        EXPECT_TRUE(model.problems.empty()) << model.problems[0];
        const host::Material* material = nullptr;
        for (const auto& m : model.materials)
            if (m->MapPicture(kMapBump) != nullptr)
                material = m.get();
        ASSERT_NE(material, nullptr);
        EXPECT_EQ(host::ToUtf8(material->MapPicture(kMapBump)->Name()), c.picture);
        const MAP3D& bump = material->Map(kMapBump);
        const uint32_t expected = (c.ready ? uint32_t(MAP3D::kReadyNormalMap) : 0u) |
                                  (c.ready && c.greenDown ? uint32_t(MAP3D::kNormalGreenDown) : 0u);
        EXPECT_EQ(bump.flags & (MAP3D::kReadyNormalMap | MAP3D::kNormalGreenDown), expected);
        EXPECT_FLOAT_EQ(bump.amount, c.amount);
    }
}

TEST(ImportRules, TexturesItCannotUseAreWarnedOfOnceEach) {
    q5test::TempDir dir;
    dir.Write("two.mtl", "newmtl a\nKd 1 1 1\nmap_Kd gone.png\nmap_Ks gone.png\n"
                         "newmtl b\nKd 1 1 1\nmap_Kd gone.png\nmap_Ka TEST.PNG\n");
    dir.WritePicture("test.png", 2, 2, {0, 255, 0, 255});
    const std::string path = dir.Write("two.obj", "mtllib two.mtl\nv 0 0 0\nv 1 0 0\nv 0 1 0\n"
                                                  "usemtl a\nf 1 2 3\nusemtl b\nf 1 3 2\n");
    host::ImportedModel model;
    ASSERT_TRUE(Import(path, {}, &model));
    EXPECT_EQ(model.problems, std::vector<std::string>{"texture gone.png: no such file"});
    // The case-blind match is used, and said.
    ASSERT_EQ(model.notes.size(), 1u);
    EXPECT_EQ(model.notes[0], "texture TEST.PNG: using " + dir.Path("test.png"));

    // All fully transparent: nothing would show.
    dir.Write("clear.mtl", "newmtl m\nKd 1 1 1\nd 0\n");
    ASSERT_TRUE(Import(dir.Write("clear.obj", q5test::QuadObj("clear.mtl")), {}, &model));
    ASSERT_EQ(model.problems.size(), 1u);
    EXPECT_NE(model.problems[0].find("fully transparent"), std::string::npos) << model.problems[0];

    // A name assimp cannot hold, and one the file system cannot.
    const std::string huge(1500, 'h'), large(300, 'l');
    dir.Write("long.mtl",
              "newmtl m\nKd 1 1 1\nmap_Kd " + huge + ".png\nmap_Ks " + large + ".png\n");
    ASSERT_TRUE(Import(dir.Write("long.obj", q5test::QuadObj("long.mtl")), {}, &model));
    // Each named whole: the end of a name is the file's own.
    std::vector<std::string> expected = {
        "texture " + huge + ".png: name too long to look up (1504 characters)",
        "texture " + large + ".png: name too long to look up (304 characters)"};
    std::vector<std::string> problems = model.problems;
    std::sort(problems.begin(), problems.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(problems, expected);
}

namespace look {

using host::Colour8;

// One frame of q5view as a picture; null when it wrote none.
host::Ref<host::Picture> Render(const q5test::TempDir& dir, const std::string& arguments) {
    std::string output;
    const std::string out = dir.Path("frame.png");
    EXPECT_EQ(q5test::RunQ5View(arguments + " --out " + out, &output), 0) << output;
    std::string error;
    return host::Picture::Load(out, &error, 24);
}

TEST(ImportedLook, AnStlWoundAgainstItsNormalsLooksAsOneWoundWithThem) {
    q5test::TempDir dir;
    const std::string view = " --view 1,-0.7,0.5 --size 96x96";
    dir.Write("stored.stl", BoxStl(false));
    dir.Write("reversed.stl", BoxStl(true));
    auto stored = Render(dir, dir.Path("stored.stl") + view);
    auto reversed = Render(dir, dir.Path("reversed.stl") + view);
    ASSERT_TRUE(stored && reversed);
    // Lit and shaded: three faces seen, each its own grey, none black.
    const Colour8 faces[3] = {stored->Pixel(30, 50), stored->Pixel(66, 50), stored->Pixel(48, 26)};
    for (const Colour8& c : faces)
        EXPECT_GT(int(c.r), 40) << int(c.r);
    EXPECT_NE(faces[0].r, faces[1].r);
    int differing = 0;
    for (int y = 0; y < 96; ++y)
        for (int x = 0; x < 96; ++x) {
            const Colour8 a = stored->Pixel(x, y), b = reversed->Pixel(x, y);
            differing +=
                std::abs(a.r - b.r) > 1 || std::abs(a.g - b.g) > 1 || std::abs(a.b - b.b) > 1;
        }
    EXPECT_EQ(differing, 0);
}

// A sphere of radius 1 about the origin, its own normals, as a glTF with
// one blue dielectric material of `roughness`.
std::string Sphere(const q5test::TempDir& dir, float roughness) {
    const int stacks = 64, slices = 128;
    std::vector<float> positions;
    std::vector<uint32_t> indices;
    const double pi = 3.14159265358979323846;
    for (int i = 0; i <= stacks; ++i)
        for (int j = 0; j <= slices; ++j) {
            const double t = pi * i / stacks, p = 2 * pi * j / slices;
            positions.insert(positions.end(),
                             {float(std::sin(t) * std::cos(p)), float(std::sin(t) * std::sin(p)),
                              float(std::cos(t))});
        }
    for (uint32_t i = 0; i < uint32_t(stacks); ++i)
        for (uint32_t j = 0; j < uint32_t(slices); ++j) {
            const uint32_t a = i * (slices + 1) + j, b = a + slices + 1;
            indices.insert(indices.end(), {a, b, a + 1, a + 1, b, b + 1});
        }
    const std::size_t n = positions.size() / 3, bytes = n * 24 + indices.size() * 4;
    std::ofstream bin(dir.Path("sphere.bin"), std::ios::binary);
    for (int copy = 0; copy < 2; ++copy) // positions, and the same as normals
        bin.write(reinterpret_cast<const char*>(positions.data()),
                  std::streamsize(positions.size() * sizeof(float)));
    bin.write(reinterpret_cast<const char*>(indices.data()),
              std::streamsize(indices.size() * sizeof(uint32_t)));
    bin.close();
    const std::string count = std::to_string(n);
    return dir.Write(
        "sphere.gltf",
        R"({"asset":{"version":"2.0"},"scene":0,"scenes":[{"nodes":[0]}],"nodes":[{"mesh":0}],)"
        R"("meshes":[{"primitives":[{"attributes":{"POSITION":0,"NORMAL":1},"indices":2,)"
        R"("material":0}]}],"materials":[{"pbrMetallicRoughness":{"baseColorFactor":[0,0,1,1],)"
        R"("metallicFactor":0,"roughnessFactor":)" +
            std::to_string(roughness) + R"(}}],"buffers":[{"byteLength":)" + std::to_string(bytes) +
            R"(,"uri":"sphere.bin"}],"bufferViews":[{"buffer":0,)"
            R"("byteOffset":0,"byteLength":)" +
            std::to_string(n * 12) + R"(},{"buffer":0,"byteOffset":)" + std::to_string(n * 12) +
            R"(,"byteLength":)" + std::to_string(n * 12) + R"(},{"buffer":0,"byteOffset":)" +
            std::to_string(n * 24) + R"(,"byteLength":)" + std::to_string(indices.size() * 4) +
            R"(}],"accessors":[{"bufferView":0,"componentType":5126,"count":)" + count +
            R"(,"type":"VEC3","min":[-1,-1,-1],"max":[1,1,1]},{"bufferView":1,)"
            R"("componentType":5126,"count":)" +
            count + R"(,"type":"VEC3"},{"bufferView":2,"componentType":5125,"count":)" +
            std::to_string(indices.size()) + R"(,"type":"SCALAR"}]})");
}

// A square from -1 to 1 at z = 0, wound counter-clockwise seen from +z, in
// each format that gives its faces no material. (assimp turns a 3DS file's
// z up into y up, which q5view's default up axis turns back.)
struct Square {
    std::string name, text, up;
};
std::vector<Square> SquaresWithoutMaterial() {
    std::string vertices = Bytes(uint16_t(4));
    for (const float v :
         {-1.0f, -1.0f, 0.0f, 1.0f, -1.0f, 0.0f, 1.0f, 1.0f, 0.0f, -1.0f, 1.0f, 0.0f})
        vertices += Bytes(v);
    std::string faces = Bytes(uint16_t(2));
    for (const uint16_t i : {0, 1, 2, 0, 0, 2, 3, 0})
        faces += Bytes(i);
    const std::string mesh = Chunk3ds(0x4110, vertices) + Chunk3ds(0x4120, faces);
    const std::string object = Chunk3ds(0x4000, std::string("sq", 3) + Chunk3ds(0x4100, mesh));
    const std::string square3ds =
        Chunk3ds(0x4D4D, Chunk3ds(0x0002, Bytes(uint32_t(3))) + Chunk3ds(0x3D3D, object));
    const std::string facet = " facet normal 0 0 1\n  outer loop\n";
    return {
        {"square.stl",
         "solid q\n" + facet +
             "   vertex -1 -1 0\n   vertex 1 -1 0\n   vertex 1 1 0\n"
             "  endloop\n endfacet\n" +
             facet +
             "   vertex -1 -1 0\n   vertex 1 1 0\n   vertex -1 1 0\n"
             "  endloop\n endfacet\nendsolid q\n",
         "z"},
        {"square.ply",
         "ply\nformat ascii 1.0\nelement vertex 4\nproperty float x\n"
         "property float y\nproperty float z\nelement face 1\n"
         "property list uchar int vertex_indices\nend_header\n"
         "-1 -1 0\n1 -1 0\n1 1 0\n-1 1 0\n4 0 1 2 3\n",
         "z"},
        {"square.off", "OFF\n4 1 0\n-1 -1 0\n1 -1 0\n1 1 0\n-1 1 0\n4 0 1 2 3\n", "z"},
        {"square.obj", "v -1 -1 0\nv 1 -1 0\nv 1 1 0\nv -1 1 0\nf 1 2 3 4\n", "z"},
        {"square.3ds", square3ds, "y"},
    };
}

TEST(ImportedLook, EveryStandInMaterialIsTheSameGreyWithAModestHighlight) {
    // What a stand-in becomes: diffuse 0.6, specular 0.25, exponent 32,
    // drawn by the fixed-function pipeline (no ambient term) per vertex,
    // N = +z; in perspective GL takes the direction towards the eye as the
    // view's axis at every vertex. The eye of --view 0,0,1 sits at the
    // camera's highest elevation, 1.5 rad: that axis is (0, -cos 1.5,
    // sin 1.5).
    const double e = 1.5;
    const double eye[3] = {0.0, -std::cos(e), std::sin(e)};
    const struct {
        const char* light;
        double towards[3]; // unit, towards the light
    } lights[] = {
        {"dir:0,0,-1:ffffff", {0, 0, 1}},                      // straight on
        {"dir:0.8660254,0,-0.5:ffffff", {-0.8660254, 0, 0.5}}, // 60 degrees off
    };
    q5test::TempDir dir;
    for (const auto& l : lights) {
        double h[3], length = 0;
        for (int i = 0; i < 3; ++i) {
            h[i] = l.towards[i] + eye[i];
            length += h[i] * h[i];
        }
        const double nDotH = h[2] / std::sqrt(length), nDotL = l.towards[2];
        const double expected = 255.0 * (0.6 * nDotL + 0.25 * std::pow(nDotH, 32.0));
        for (const Square& square : SquaresWithoutMaterial()) {
            SCOPED_TRACE(square.name + " " + l.light);
            auto frame =
                Render(dir, dir.Write(square.name, square.text) + " --up " + square.up +
                                " --view 0,0,1 --size 64x64 "
                                "--colour 000000 --gradient 000000 --no-head-light --light " +
                                l.light);
            ASSERT_TRUE(frame);
            const Colour8 c = frame->Pixel(32, 32);
            EXPECT_NEAR(c.r, expected, 1.5) << int(c.r) << " " << int(c.g) << " " << int(c.b);
            EXPECT_EQ(c.r, c.g);
            EXPECT_EQ(c.r, c.b);
        }
    }
}

// An STL whose facet normals are all written as zero is lit as the same STL
// with its normals: they come from its faces. Seen from -y, the square of
// the xz plane faces the eye; a normal of zero read as +z would leave it
// unlit.
TEST(ImportedLook, AnStlWithZeroNormalsIsLitByItsFacesNormals) {
    q5test::TempDir dir;
    auto stl = [](const char* normal) {
        const std::string facet = std::string(" facet normal ") + normal + "\n  outer loop\n";
        return "solid q\n" + facet +
               "   vertex -1 0 -1\n   vertex 1 0 -1\n   vertex 1 0 1\n  endloop\n endfacet\n" +
               facet +
               "   vertex -1 0 -1\n   vertex 1 0 1\n   vertex -1 0 1\n  endloop\n endfacet\n"
               "endsolid q\n";
    };
    const std::string view = " --up z --view 0,-1,0 --size 64x64 --colour 000000 "
                             "--gradient 000000 --no-head-light --light dir:0,1,0:ffffff";
    auto stored = Render(dir, dir.Write("stored.stl", stl("0 -1 0")) + view);
    auto zero = Render(dir, dir.Write("zero.stl", stl("0 0 0")) + view);
    ASSERT_TRUE(stored && zero);
    // Straight on, the eye on the normal: 0.6 + 0.25 of white.
    EXPECT_NEAR(stored->Pixel(32, 32).r, 255 * 0.85, 1.5);
    for (int y = 8; y < 56; y += 8)
        for (int x = 8; x < 56; x += 8)
            EXPECT_TRUE(q5test::Near(zero->Pixel(x, y), stored->Pixel(x, y), 1))
                << x << "," << y << ": " << q5test::Show(zero->Pixel(x, y)) << " "
                << q5test::Show(stored->Pixel(x, y));
}

// Half the width, in pixels, of the part of the middle row whose red (the
// highlight alone: the material is pure blue) is at least half its peak.
double HighlightHalfWidth(const host::Picture& frame) {
    const int y = frame.Height() / 2;
    int peak = 0, wide = 0;
    for (int x = 0; x < frame.Width(); ++x)
        peak = std::max(peak, int(frame.Pixel(x, y).r));
    for (int x = 0; x < frame.Width(); ++x)
        wide += 2 * int(frame.Pixel(x, y).r) >= peak ? 1 : 0;
    return wide / 2.0;
}

TEST(ImportedLook, HighlightsNarrowAsRoughnessFalls) {
    q5test::TempDir dir;
    // Seen and lit straight on: at distance d from the centre of the
    // sphere's picture (radius R), N.H = sqrt(1 - (d/R)^2), so the highlight
    // (N.H)^s falls to half at d = R sqrt(1 - 2^(-2/s)), s = 128^(1 - r).
    const float roughness[] = {1.0f, 0.5f, 0.0f};
    double width[3], predicted[3];
    for (int i = 0; i < 3; ++i) {
        auto frame = Render(dir, Sphere(dir, roughness[i]) +
                                     " --up z --view 0,0,1 --ortho --size 128x128 --colour 000000 "
                                     "--gradient 000000 --no-head-light --light dir:0,0,-1:ffffff");
        ASSERT_TRUE(frame);
        width[i] = HighlightHalfWidth(*frame);
        const double s = std::pow(128.0, 1.0 - roughness[i]);
        predicted[i] = std::sqrt(1.0 - std::pow(2.0, -2.0 / s));
    }
    // Narrower each step, by the ratio the exponents predict (within a
    // quarter: the picture is shaded per vertex and in steps of 1/255).
    for (int i = 0; i + 1 < 3; ++i) {
        SCOPED_TRACE(roughness[i + 1]);
        EXPECT_LT(width[i + 1], width[i]);
        const double ratio = width[i] / width[i + 1], expected = predicted[i] / predicted[i + 1];
        EXPECT_NEAR(ratio, expected, 0.25 * expected) << width[i] << " / " << width[i + 1];
    }
}

} // namespace look

} // namespace
