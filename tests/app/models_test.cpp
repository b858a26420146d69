// q5view on model files: real models from Debian packages and small scenes
// written here, one per map kind, rendered headless and checked on their
// PNGs; bad input and its message and exit status.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <unistd.h>

#include "tests/app/run_q5view.h"

namespace {

using host::Colour8;
using q5test::RunQ5View;

const Colour8 kBlack{0, 0, 0, 255};

// A straight-on, evenly lit view of the quad: orthographic from +z, one
// white light shining along -z, black background.
const char kQuadView[] = " --up z --view 0,0,1 --ortho --size 64x64 --colour 000000 "
                         "--gradient 000000 --no-head-light --light dir:0,0,-1:ffffff";

using q5test::Near;
using q5test::Show;

host::Ref<host::Picture> Render(const std::string& arguments, std::string* output = nullptr) {
    return q5test::RenderFrame(arguments, output);
}

int CountNot(const host::Picture& frame, Colour8 background) {
    int n = 0;
    for (int y = 0; y < frame.Height(); ++y)
        for (int x = 0; x < frame.Width(); ++x)
            n += !Near(frame.Pixel(x, y), background, 2);
    return n;
}

std::string Glmark2Model(const char* name) {
    return std::string("/usr/share/glmark2/models/") + name;
}

TEST(Models, DebianModelsCoverTheCentreWithTheBackgroundAtTheCorners) {
    for (const char* model : {"bunny.obj", "horse.3ds", "asteroid-low.3ds"}) {
        SCOPED_TRACE(model);
        ASSERT_EQ(access(Glmark2Model(model).c_str(), R_OK), 0) << "glmark2-data is missing";
        auto frame =
            Render(Glmark2Model(model) + " --size 96x72 --colour 000000 --gradient 000000");
        ASSERT_TRUE(frame);
        int centre = 0;
        for (int y = 28; y < 44; ++y)
            for (int x = 40; x < 56; ++x)
                centre += !Near(frame->Pixel(x, y), kBlack, 8);
        EXPECT_GT(centre, 16 * 16 / 4);
        for (auto [x, y] : {std::pair{0, 0}, {95, 0}, {0, 71}, {95, 71}})
            EXPECT_TRUE(Near(frame->Pixel(x, y), kBlack, 0)) << x << "," << y;
    }
}

TEST(Models, TwoRendersOfOneInputAreIdentical) {
    const std::string arguments = Glmark2Model("horse.3ds") + " --size 80x60";
    auto first = Render(arguments), second = Render(arguments);
    ASSERT_TRUE(first && second);
    for (int y = 0; y < 60; ++y)
        for (int x = 0; x < 80; ++x)
            ASSERT_EQ(first->Pixel(x, y), second->Pixel(x, y)) << x << "," << y;
}

// Formats written here: a unit square in each.
TEST(Models, EachFormatShowsItsSquare) {
    q5test::TempDir dir;
    const std::string ply = "ply\nformat ascii 1.0\nelement vertex 4\nproperty float x\n"
                            "property float y\nproperty float z\nelement face 1\n"
                            "property list uchar int vertex_indices\nend_header\n"
                            "-1 -1 0\n1 -1 0\n1 1 0\n-1 1 0\n4 0 1 2 3\n";
    const std::string stl = "solid q\n"
                            " facet normal 0 0 1\n  outer loop\n   vertex -1 -1 0\n"
                            "   vertex 1 -1 0\n   vertex 1 1 0\n  endloop\n endfacet\n"
                            " facet normal 0 0 1\n  outer loop\n   vertex -1 -1 0\n"
                            "   vertex 1 1 0\n   vertex -1 1 0\n  endloop\n endfacet\n"
                            "endsolid q\n";
    // Four vertices (48 bytes) and six indices (12 bytes), base64.
    const std::string gltf =
        R"({"asset":{"version":"2.0"},"scene":0,"scenes":[{"nodes":[0]}],)"
        R"("nodes":[{"mesh":0}],"meshes":[{"primitives":[{"attributes":{"POSITION":0},)"
        R"("indices":1}]}],"buffers":[{"byteLength":60,"uri":"data:application/)"
        R"(octet-stream;base64,AACAvwAAgL8AAAAAAACAPwAAgL8AAAAAAACAPwAAgD8AAAAAAACAvwAAgD8AAAAAAAABAAIAAAACAAMA"}],)"
        R"("bufferViews":[{"buffer":0,"byteOffset":0,"byteLength":48},)"
        R"({"buffer":0,"byteOffset":48,"byteLength":12}],"accessors":[)"
        R"({"bufferView":0,"componentType":5126,"count":4,"type":"VEC3",)"
        R"("min":[-1,-1,0],"max":[1,1,0]},{"bufferView":1,"componentType":5123,"count":6,"type":"SCALAR"}]})";
    dir.Write("plain.mtl", "newmtl m\n");
    const struct {
        const char* file;
        std::string text;
    } cases[] = {
        {"square.obj", q5test::QuadObj("plain.mtl")},
        {"square.ply", ply},
        {"square.stl", stl},
        {"square.gltf", gltf},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        const std::string path = dir.Write(c.file, c.text);
        auto frame = Render(path + kQuadView);
        ASSERT_TRUE(frame);
        // Lit straight on: bright in the middle, the background outside.
        const Colour8 middle = frame->Pixel(32, 32);
        EXPECT_GT(middle.r, 100) << Show(middle);
        EXPECT_TRUE(Near(frame->Pixel(2, 2), kBlack, 0));
    }
}

TEST(Models, WireframeDrawsLinesOnly) {
    q5test::TempDir dir;
    dir.Write("m.mtl", "newmtl m\nKd 1 1 1\n");
    const std::string quad = dir.Write("quad.obj", q5test::QuadObj("m.mtl"));
    auto solid = Render(quad + kQuadView);
    auto wire = Render(quad + kQuadView + " --mode wire");
    ASSERT_TRUE(solid && wire);
    // Inside a triangle, away from the edges and the diagonal: filled in the
    // solid frame, background in the wireframe.
    EXPECT_FALSE(Near(solid->Pixel(32, 20), kBlack, 8));
    EXPECT_TRUE(Near(wire->Pixel(32, 20), kBlack, 0)) << Show(wire->Pixel(32, 20));
    // The edges are there: the left side runs down column 10 or 11.
    EXPECT_TRUE(!Near(wire->Pixel(10, 32), kBlack, 8) || !Near(wire->Pixel(11, 32), kBlack, 8));
    const int lines = CountNot(*wire, kBlack), filled = CountNot(*solid, kBlack);
    EXPECT_GT(lines, 0);
    EXPECT_LT(lines * 4, filled);
}

// Near pixel (x, y) of the 64 x 64 quad view, within one pixel: the corners
// and edges fall between pixel centres.
bool AnyNear(const host::Picture& frame, int x, int y, const std::function<bool(Colour8)>& is) {
    for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx)
            if (is(frame.Pixel(x + dx, y + dy)))
                return true;
    return false;
}

TEST(Models, PointLineAndOverlayModes) {
    q5test::TempDir dir;
    dir.Write("m.mtl", "newmtl m\nKd 1 1 1\nKa 0 0 0\nKs 0 0 0\n");
    const std::string quad = dir.Write("quad.obj", q5test::QuadObj("m.mtl"));
    auto lit = [](Colour8 c) { return c.r > 200 && c.g > 200 && c.b > 200; };
    auto dark = [](Colour8 c) { return c.r < 80 && c.g < 80 && c.b < 80; };
    auto background = [](Colour8 c) { return Near(c, kBlack, 0); };
    // The quad spans pixels 10.5 .. 53.5; (32, 20) lies inside a triangle,
    // (10, 32) on the left side, (10, 10) at a corner.
    const struct {
        const char* mode;
        std::function<bool(Colour8)> inside, side, corner;
    } cases[] = {
        // the solid quad with the wire overlay in near-black over it
        {"hidden", lit, dark, dark},
        // polygon outlines in white
        {"lines", background, lit, lit},
        // white dots at the corners only
        {"points", background, background, lit},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mode);
        auto frame = Render(quad + kQuadView + " --mode " + c.mode);
        ASSERT_TRUE(frame);
        EXPECT_TRUE(c.inside(frame->Pixel(32, 20))) << Show(frame->Pixel(32, 20));
        EXPECT_TRUE(AnyNear(*frame, 10, 32, c.side)) << Show(frame->Pixel(10, 32));
        EXPECT_TRUE(AnyNear(*frame, 10, 10, c.corner)) << Show(frame->Pixel(10, 10));
    }
}

struct MapCase {
    const char* name;
    const char* mtl;   // material "m"; the picture is "map.png"
    const char* extra; // more options, "map.png" standing for the picture
    Colour8 texel;
    std::function<void(Colour8)> check; // the colour in the middle of the quad
};

TEST(Models, EachMapKindShows) {
    const Colour8 red{255, 0, 0, 255}, green{0, 255, 0, 255};
    const MapCase cases[] = {
        // A texture named in a folder that did not come along, found beside
        // the model.
        {"diffuse elsewhere", "Kd 1 1 1\nKa 0 0 0\nKs 0 0 0\nmap_Kd C:\\maps\\map.png\n", "", red,
         [](Colour8 c) {
             EXPECT_TRUE(Near(c, {255, 31, 31, 255}, 3)) << Show(c);
         }},
        // The texel replaces the diffuse colour, lit straight on; a black Ka
        // leaves the ambient colour the diffuse colour, white: the scene's
        // ambient 0.12 adds 31 to every channel.
        {"diffuse", "Kd 1 1 1\nKa 0 0 0\nKs 0 0 0\nmap_Kd map.png\n", "", red,
         [](Colour8 c) {
             EXPECT_TRUE(Near(c, {255, 31, 31, 255}, 3)) << Show(c);
         }},
        // A highlight straight on, tinted by the red specular map.
        {"specular", "Kd 0.1 0.1 0.1\nKa 0 0 0\nKs 1 1 1\nNs 20\nmap_Ks map.png\n", "", red,
         [](Colour8 c) {
             EXPECT_GT(c.r, 180) << Show(c);
             EXPECT_LT(c.g, 80) << Show(c);
         }},
        // Self-lit in the emission map's colour, over a black diffuse colour.
        {"emission", "Kd 0 0 0\nKa 0 0 0\nKs 0 0 0\nKe 1 1 1\nmap_Ke map.png\n", "", red,
         [](Colour8 c) {
             EXPECT_GT(c.r, 180) << Show(c);
             EXPECT_LT(c.g, 40) << Show(c);
         }},
        // The scene's ambient light (0.12) through the red ambient map only.
        {"ambient", "Kd 0 0 0\nKa 1 1 1\nKs 0 0 0\nmap_Ka map.png\n", "", red,
         [](Colour8 c) {
             EXPECT_GT(c.r, c.g + 15) << Show(c);
             EXPECT_LT(c.r, 80) << Show(c);
         }},
        // A green spherical picture as the reflection environment, over
        // black: 0.4 of green. (assimp reads no reflection map from MTL.)
        {"reflection", "Kd 0 0 0\nKa 0 0 0\nKs 0 0 0\n", " --env map.png", green,
         [](Colour8 c) {
             EXPECT_TRUE(Near(c, {0, 102, 0, 255}, 4)) << Show(c);
         }},
    };
    for (const MapCase& c : cases) {
        SCOPED_TRACE(c.name);
        q5test::TempDir dir;
        dir.WritePicture("map.png", 8, 8, c.texel);
        dir.Write("m.mtl", std::string("newmtl m\n") + c.mtl);
        std::string extra = c.extra;
        const std::size_t map = extra.find("map.png");
        if (map != std::string::npos)
            extra.replace(map, 7, dir.Path("map.png"));
        auto frame = Render(dir.Write("quad.obj", q5test::QuadObj("m.mtl")) + kQuadView + extra);
        ASSERT_TRUE(frame);
        c.check(frame->Pixel(32, 32));
    }
}

TEST(Models, TheBackgroundShowsThroughWhereTheMapsSaySo) {
    // Left half of the picture: black in an opacity map, alpha 0 in a diffuse
    // picture with alpha (the alpha-transparency flag); right half opaque.
    const struct {
        const char* name;
        const char* map;
        int bits;
        Colour8 left;
    } cases[] = {
        {"opacity map", "map_d", 24, {0, 0, 0, 255}},
        {"diffuse alpha", "map_Kd", 32, {255, 255, 255, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        q5test::TempDir dir;
        std::vector<Colour8> pixels(8 * 8);
        for (int i = 0; i < 64; ++i)
            pixels[std::size_t(i)] = i % 8 < 4 ? c.left : Colour8{255, 255, 255, 255};
        std::string error;
        ASSERT_TRUE(
            host::Picture::FromPixels(8, 8, c.bits, pixels)->Save(dir.Path("map.png"), &error));
        dir.Write("m.mtl",
                  std::string("newmtl m\nKd 1 1 1\nKa 0 0 0\nKs 0 0 0\n") + c.map + " map.png\n");
        auto frame = Render(dir.Write("quad.obj", q5test::QuadObj("m.mtl")) +
                            " --up z --view 0,0,1 --ortho --size 64x64 --colour ff0000 "
                            "--gradient ff0000 --no-head-light --light dir:0,0,-1:ffffff");
        ASSERT_TRUE(frame);
        const Colour8 left = frame->Pixel(20, 32), right = frame->Pixel(44, 32);
        EXPECT_TRUE(Near(left, {255, 0, 0, 255}, 8)) << Show(left);
        EXPECT_TRUE(Near(right, {255, 255, 255, 255}, 8)) << Show(right);
    }
}

TEST(Models, EnvironmentDirectoryShowsTheFaceBehindTheEye) {
    q5test::TempDir dir;
    const std::string env = dir.Path("env");
    ASSERT_EQ(mkdir(env.c_str(), 0700), 0);
    for (const char* face : host::kCubeFaceNames) {
        const Colour8 colour =
            std::string(face) == "posz" ? Colour8{255, 255, 0, 255} : Colour8{0, 0, 255, 255};
        dir.WritePicture(std::string("env/") + face + ".png", 8, 8, colour);
    }
    dir.Write("m.mtl", "newmtl m\nKd 0 0 0\nKa 0 0 0\nKs 0 0 0\n");
    auto frame =
        Render(dir.Write("quad.obj", q5test::QuadObj("m.mtl")) + kQuadView + " --env " + env);
    ASSERT_TRUE(frame);
    // Seen straight on, the quad reflects what is behind the eye: +z.
    const Colour8 c = frame->Pixel(32, 32);
    EXPECT_GT(c.r, 60) << Show(c);
    EXPECT_GT(c.g, 60) << Show(c);
    EXPECT_LT(c.b * 2, c.r) << Show(c);
}

TEST(Models, BumpRampBrightensTheSideFacingTheLight) {
    q5test::TempDir dir;
    std::vector<Colour8> ramp(32 * 32);
    for (int i = 0; i < 32 * 32; ++i) {
        const uint8_t h = uint8_t((i % 32) * 8); // rises to the right
        ramp[std::size_t(i)] = {h, h, h, 255};
    }
    std::string error;
    ASSERT_TRUE(host::Picture::FromPixels(32, 32, 24, ramp)->Save(dir.Path("map.png"), &error));
    dir.Write("flat.mtl", "newmtl m\nKd 0.8 0.8 0.8\nKa 0 0 0\nKs 0 0 0\n");
    dir.Write("bump.mtl", "newmtl m\nKd 0.8 0.8 0.8\nKa 0 0 0\nKs 0 0 0\nbump map.png\n");
    const std::string flat = dir.Write("flat.obj", q5test::QuadObj("flat.mtl"));
    const std::string bumped = dir.Write("bump.obj", q5test::QuadObj("bump.mtl"));
    const std::string view = " --up z --view 0,0,1 --ortho --size 64x64 --colour 000000 "
                             "--gradient 000000 --no-head-light --light ";
    // A surface rising to the right faces left: a light from the left lights
    // it more than the flat quad, one from the right less.
    const struct {
        const char* light;
        int sign;
    } lights[] = {{"dir:1,0,-1:ffffff", +1}, {"dir:-1,0,-1:ffffff", -1}};
    for (const auto& l : lights) {
        SCOPED_TRACE(l.light);
        auto plain = Render(flat + view + l.light), bump = Render(bumped + view + l.light);
        ASSERT_TRUE(plain && bump);
        const Colour8 p = plain->Pixel(32, 32), b = bump->Pixel(32, 32);
        EXPECT_GT(l.sign * (int(b.r) - int(p.r)), 8) << Show(p) << " " << Show(b);
    }
}

TEST(Models, AFlatNormalMapLightsTheQuadAsWithout) {
    q5test::TempDir dir;
    dir.WritePicture("normals.png", 8, 8, {128, 128, 255, 255});
    dir.Write("m.mtl", "newmtl m\nKd 1 1 1\nnorm normals.png\n");
    std::string output;
    auto frame = Render(dir.Write("quad.obj", q5test::QuadObj("m.mtl")) + kQuadView, &output);
    EXPECT_EQ(output.find("normal map"), std::string::npos) << output;
    // Every texel is the flat normal: lit white, as without the map.
    ASSERT_TRUE(frame);
    EXPECT_TRUE(Near(frame->Pixel(32, 32), {255, 255, 255, 255}, 0)) << Show(frame->Pixel(32, 32));
}

std::string Base64(const std::string& bytes) {
    static const char kDigits[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    for (std::size_t i = 0; i < bytes.size(); i += 3) {
        uint32_t v = uint32_t(uint8_t(bytes[i])) << 16;
        if (i + 1 < bytes.size())
            v |= uint32_t(uint8_t(bytes[i + 1])) << 8;
        if (i + 2 < bytes.size())
            v |= uint32_t(uint8_t(bytes[i + 2]));
        out += kDigits[(v >> 18) & 63];
        out += kDigits[(v >> 12) & 63];
        out += i + 1 < bytes.size() ? kDigits[(v >> 6) & 63] : '=';
        out += i + 2 < bytes.size() ? kDigits[v & 63] : '=';
    }
    return out;
}

std::string ReadBytes(const std::string& path) {
    std::string bytes;
    if (std::FILE* f = std::fopen(path.c_str(), "rb")) {
        char buffer[4096];
        std::size_t n;
        while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0)
            bytes.append(buffer, n);
        std::fclose(f);
    }
    return bytes;
}

// A glTF square whose material has `material` (JSON) and one picture, kept
// inside the file as a data URI.
std::string GltfSquare(const std::string& material, const std::string& png) {
    // Positions (48 bytes), texture coordinates (32), indices (12).
    std::string buffer;
    const float data[] = {-1, -1, 0, 1, -1, 0, 1, 1, 0, -1, 1, 0, 0, 0, 1, 0, 1, 1, 0, 1};
    buffer.append(reinterpret_cast<const char*>(data), sizeof data);
    const uint16_t indices[] = {0, 1, 2, 0, 2, 3};
    buffer.append(reinterpret_cast<const char*>(indices), sizeof indices);
    return R"({"asset":{"version":"2.0"},"scene":0,"scenes":[{"nodes":[0]}],"nodes":[{"mesh":0}],)"
           R"("meshes":[{"primitives":[{"attributes":{"POSITION":0,"TEXCOORD_0":1},"indices":2,)"
           R"("material":0}]}],"materials":[)" +
           material + R"(],"textures":[{"source":0}],"images":[{"uri":"data:image/png;base64,)" +
           Base64(png) + R"("}],"buffers":[{"byteLength":92,"uri":"data:application/)" +
           "octet-stream;base64," + Base64(buffer) +
           R"("}],"bufferViews":[{"buffer":0,"byteOffset":0,"byteLength":48},)"
           R"({"buffer":0,"byteOffset":48,"byteLength":32},{"buffer":0,"byteOffset":80,)"
           R"("byteLength":12}],"accessors":[{"bufferView":0,"componentType":5126,"count":4,)"
           R"("type":"VEC3","min":[-1,-1,0],"max":[1,1,0]},{"bufferView":1,"componentType":)"
           R"(5126,"count":4,"type":"VEC2"},{"bufferView":2,"componentType":5123,"count":6,)"
           R"("type":"SCALAR"}]})";
}

TEST(Models, GltfPicturesInsideTheFileShowAsTheirMapKinds) {
    q5test::TempDir dir;
    const std::string red = ReadBytes(dir.WritePicture("red.png", 8, 8, {255, 0, 0, 255}));
    const struct {
        const char* name;
        std::string material;
        Colour8 expected;
    } cases[] = {
        // The base colour picture times the white factor; the white ambient
        // colour under the scene's 0.12 adds 31, and the rough dielectric's
        // highlight (F0 0.04 times the strength (1 + 8) / 8, N.H = 1) 11.5.
        {"base colour",
         R"({"pbrMetallicRoughness":{"baseColorTexture":{"index":0},"metallicFactor":0}})",
         {255, 42, 42, 255}},
        // Ambient occlusion (kind 10) darkens the lit white where the red
        // picture has no green and blue; the ambient term stays.
        {"occlusion",
         R"({"pbrMetallicRoughness":{"metallicFactor":0},"occlusionTexture":{"index":0}})",
         {255, 31, 31, 255}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto frame = Render(dir.Write("square.gltf", GltfSquare(c.material, red)) + kQuadView);
        ASSERT_TRUE(frame);
        EXPECT_TRUE(Near(frame->Pixel(32, 32), c.expected, 3)) << Show(frame->Pixel(32, 32));
    }
}

TEST(Models, EachPolygonPaintsWithItsOwnMaterial) {
    q5test::TempDir dir;
    dir.Write("two.mtl", "newmtl left\nKd 1 0 0\nKa 0 0 0\nKs 0 0 0\n"
                         "newmtl right\nKd 0 0 1\nKa 0 0 0\nKs 0 0 0\n");
    const std::string obj = dir.Write("two.obj", "mtllib two.mtl\n"
                                                 "v -1 -1 0\nv 0 -1 0\nv 1 -1 0\n"
                                                 "v -1 1 0\nv 0 1 0\nv 1 1 0\nvn 0 0 1\n"
                                                 "usemtl left\nf 1//1 2//1 5//1 4//1\n"
                                                 "usemtl right\nf 2//1 3//1 6//1 5//1\n");
    auto frame = Render(obj + kQuadView);
    ASSERT_TRUE(frame);
    // Kd red and blue, lit straight on (fixed-function: no ambient term).
    EXPECT_TRUE(Near(frame->Pixel(20, 32), {255, 0, 0, 255}, 3)) << Show(frame->Pixel(20, 32));
    EXPECT_TRUE(Near(frame->Pixel(44, 32), {0, 0, 255, 255}, 3)) << Show(frame->Pixel(44, 32));
}

TEST(Models, LightsFromTheOptions) {
    q5test::TempDir dir;
    dir.Write("m.mtl", "newmtl m\nKd 1 1 1\nKa 0 0 0\nKs 0 0 0\n");
    const std::string quad = dir.Write("quad.obj", q5test::QuadObj("m.mtl"));
    const std::string view = " --up z --view 0,0,1 --ortho --size 64x64 --colour 000000 "
                             "--gradient 000000 --no-head-light --light ";
    // A material without maps is lit by the fixed-function pipeline, per
    // vertex and without global ambient light: N.L at the corners, N = +z.
    const struct {
        const char* light;
        Colour8 expected;
        int tolerance;
    } cases[] = {
        // straight down: full
        {"dir:0,0,-1:ffffff", {255, 255, 255, 255}, 0},
        // from below the quad: nothing
        {"dir:0,0,1:ffffff", {0, 0, 0, 255}, 0},
        // 60 degrees off the normal, red: half of red
        {"dir:0.8660254,0,-0.5:ff0000", {128, 0, 0, 255}, 1},
        // a point light 3 above the middle: 3 / sqrt(11) at every corner
        {"point:0,0,3:ffffff", {231, 231, 231, 255}, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.light);
        auto frame = Render(quad + view + c.light);
        ASSERT_TRUE(frame);
        EXPECT_TRUE(Near(frame->Pixel(32, 32), c.expected, c.tolerance))
            << Show(frame->Pixel(32, 32));
    }
    // A green spot high above, aimed at the model: every corner well inside
    // its cone (8 degrees off its axis), lit green only.
    auto spot = Render(quad + view + "spot:0,0,10:00ff00");
    ASSERT_TRUE(spot);
    const Colour8 c = spot->Pixel(32, 32);
    EXPECT_GT(c.g, 150) << Show(c);
    EXPECT_EQ(c.r, 0) << Show(c);
    EXPECT_EQ(c.b, 0) << Show(c);
}

TEST(Models, TheViewDirectionPicksTheSideSeen) {
    q5test::TempDir dir;
    dir.Write("m.mtl", "newmtl m\nKd 1 1 1\n");
    const std::string quad = dir.Write("quad.obj", q5test::QuadObj("m.mtl"));
    const std::string rest = " --up z --ortho --size 64x64 --colour 000000 --gradient 000000";
    const struct {
        const char* options;
        bool shows;
    } sides[] = {
        {" --view 0,0,1 --cull", true},       // the front
        {" --view 0,0,-1 --cull", false},     // the back face is culled
        {" --view 0,0,-1", true},             // a file's faces show both sides by default,
        {" --view 0,0,-1 --two-sided", true}, // lit on the back too
    };
    for (const auto& c : sides) {
        SCOPED_TRACE(c.options);
        auto frame = Render(quad + rest + c.options);
        ASSERT_TRUE(frame);
        const host::Colour8 middle = frame->Pixel(32, 32);
        if (c.shows)
            EXPECT_GT(middle.r, 60) << Show(middle);
        else
            EXPECT_TRUE(Near(middle, kBlack, 0)) << Show(middle);
    }
    // With a grey light on each side, the open sheet's back looks as its
    // front.
    const std::string bothLit =
        " --no-head-light --light dir:0,0,-1:808080 --light dir:0,0,1:808080";
    auto litFront = Render(quad + rest + bothLit + " --view 0,0,1");
    auto litBack = Render(quad + rest + bothLit + " --view 0,0,-1");
    ASSERT_TRUE(litFront && litBack);
    EXPECT_FALSE(Near(litFront->Pixel(32, 32), kBlack, 8));
    EXPECT_TRUE(Near(litBack->Pixel(32, 32), litFront->Pixel(32, 32), 2))
        << Show(litBack->Pixel(32, 32)) << " " << Show(litFront->Pixel(32, 32));

    // A double-sided glTF material shows from behind even when culling.
    const std::string red = ReadBytes(dir.WritePicture("red.png", 8, 8, {255, 0, 0, 255}));
    const std::string square =
        dir.Write("square.gltf",
                  GltfSquare(R"({"doubleSided":true,"pbrMetallicRoughness":{"baseColorTexture":)"
                             R"({"index":0},"metallicFactor":0}})",
                             red));
    auto twoSided = Render(square + rest + " --view 0,0,-1 --cull");
    ASSERT_TRUE(twoSided);
    EXPECT_FALSE(Near(twoSided->Pixel(32, 32), kBlack, 8)) << Show(twoSided->Pixel(32, 32));
}

// A cube from -1 to 1 with one red face; the others grey.
std::string MarkedCube(const q5test::TempDir& dir, const std::string& name, const char* redFace) {
    dir.Write(name + ".mtl", "newmtl grey\nKd 0.6 0.6 0.6\nnewmtl red\nKd 1 0 0\n");
    // Faces wound outwards: -z, -y, +x, +y, -x, +z.
    const std::string faces[] = {"f 1 4 3 2", "f 1 2 6 5", "f 2 3 7 6",
                                 "f 3 4 8 7", "f 4 1 5 8", "f 5 6 7 8"};
    const std::string names[] = {"-z", "-y", "+x", "+y", "-x", "+z"};
    std::string obj = "mtllib " + name +
                      ".mtl\nv -1 -1 -1\nv 1 -1 -1\nv 1 1 -1\nv -1 1 -1\n"
                      "v -1 -1 1\nv 1 -1 1\nv 1 1 1\nv -1 1 1\n";
    for (int i = 0; i < 6; ++i)
        obj += std::string("usemtl ") + (names[i] == redFace ? "red" : "grey") + "\n" + faces[i] +
               "\n";
    return dir.Write(name + ".obj", obj);
}

TEST(Models, TheDefaultViewLooksAtTheFrontFromSlightlyAbove) {
    q5test::TempDir dir;
    const std::string black = " --size 96x96 --colour 000000 --gradient 000000";
    const struct {
        const char* what;
        std::string arguments;
        bool redInFront;
    } cases[] = {
        // A y-up file's front is +z, which the host's z-up world turns to -y.
        {"y-up, front marked", MarkedCube(dir, "yup", "+z") + black, true},
        {"y-up, back marked", MarkedCube(dir, "yback", "-z") + black, false},
        // A z-up file's front is -y as it stands.
        {"z-up, front marked", MarkedCube(dir, "zup", "-y") + " --up z" + black, true},
        // --view still picks the side: from behind the front is hidden.
        {"--view from behind", MarkedCube(dir, "behind", "+z") + " --view 0,1,0.3" + black, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto frame = Render(c.arguments);
        ASSERT_TRUE(frame);
        const Colour8 middle = frame->Pixel(48, 52);
        const bool red = middle.r > 150 && middle.g < 40 && middle.b < 40;
        EXPECT_EQ(red, c.redInFront) << Show(middle);
        // From above, the grey top shows over the front face: up the middle
        // column, the first grey pixel after the front and before the black.
        int y = 52;
        const Colour8 front = frame->Pixel(48, y);
        while (y > 0 && Near(frame->Pixel(48, y), front, 12))
            --y;
        const Colour8 above = frame->Pixel(48, y);
        EXPECT_TRUE(above.r > 40 && std::abs(above.r - above.g) < 12 &&
                    std::abs(above.r - above.b) < 12)
            << "at y " << y << ": " << Show(above);
    }
}

TEST(Models, TheFilesLightsAreAddedToTheHeadLight) {
    q5test::TempDir dir;
    // COLLADA, z up: a square and a red directional light along its node's
    // -z, straight down onto it.
    const std::string dae = dir.Write("lit.dae",
                                      R"(<?xml version="1.0"?>
<COLLADA xmlns="http://www.collada.org/2005/11/COLLADASchema" version="1.4.1">
<asset><up_axis>Z_UP</up_axis></asset>
<library_lights><light id="sun"><technique_common><directional><color>1 0 0</color>
</directional></technique_common></light></library_lights>
<library_geometries><geometry id="square"><mesh>
<source id="p"><float_array id="pa" count="12">-1 -1 0 1 -1 0 1 1 0 -1 1 0</float_array>
<technique_common><accessor source="#pa" count="4" stride="3"><param name="X" type="float"/>
<param name="Y" type="float"/><param name="Z" type="float"/></accessor></technique_common>
</source>
<vertices id="v"><input semantic="POSITION" source="#p"/></vertices>
<polylist count="1"><input semantic="VERTEX" source="#v" offset="0"/><vcount>4</vcount>
<p>0 1 2 3</p></polylist></mesh></geometry></library_geometries>
<library_visual_scenes><visual_scene id="s"><node id="q"><instance_geometry url="#square"/>
</node><node id="l"><instance_light url="#sun"/></node></visual_scene></library_visual_scenes>
<scene><instance_visual_scene url="#s"/></scene>
</COLLADA>
)");
    // assimp turns the file y-up; q5view turns it back into its z-up world.
    const std::string view = " --view 0,0,1 --size 64x64 --colour 000000 --gradient 000000";
    auto fileLights = Render(dae + view + " --no-head-light");
    ASSERT_TRUE(fileLights);
    // The red light alone, full on the stand-in material's diffuse 0.6, and
    // its highlight, 0.25 x (N.H)^32: the eye at the camera's highest
    // elevation (1.5 rad) is 0.0708 rad off the normal, N.H the cosine of
    // half that.
    const double highlight = 0.25 * std::pow(std::cos((1.5707963 - 1.5) / 2), 32.0);
    const Colour8 expected{uint8_t(std::lround(255 * (0.6 + highlight))), 0, 0, 255};
    EXPECT_TRUE(Near(fileLights->Pixel(32, 32), expected, 2))
        << Show(fileLights->Pixel(32, 32)) << " " << Show(expected);
    // The white head light beside it.
    auto both = Render(dae + view);
    ASSERT_TRUE(both);
    const Colour8 lit = both->Pixel(32, 32);
    EXPECT_GT(lit.r, expected.r) << Show(lit);
    EXPECT_GT(lit.g, 60) << Show(lit);
    EXPECT_NEAR(lit.g, lit.b, 2) << Show(lit);
}

// Bad input exits 2 without a frame; a texture that cannot be used is a
// warning: the frame is written, exit 0, or 2 with --strict.
TEST(Models, BadInputAndWarningsNameTheFileAndTheReason) {
    q5test::TempDir dir;
    dir.Write("m.mtl", "newmtl m\nKd 1 1 1\nmap_Kd missing.png\n");
    const std::string missingTexture = dir.Write("textured.obj", q5test::QuadObj("m.mtl"));
    dir.Write("bad.mtl", "newmtl m\nKd 1 1 1\nmap_Kd broken.png\n");
    dir.Write("broken.png", "not a picture");
    const std::string brokenTexture = dir.Write("broken.obj", q5test::QuadObj("bad.mtl"));
    const std::string unknown = dir.Write("model.xyz", "hello, no model here\n");
    const std::string empty = dir.Write("empty.stl", "solid nothing\nendsolid nothing\n");
    // The first 3000 bytes of a real 3DS file.
    std::string head(3000, '\0');
    if (std::FILE* f = std::fopen(Glmark2Model("horse.3ds").c_str(), "rb")) {
        head.resize(std::fread(head.data(), 1, head.size(), f));
        std::fclose(f);
    }
    const std::string truncated = dir.Write("horse.3ds", head);
    const std::string embedded = dir.Write(
        "embedded.gltf", GltfSquare(R"({"pbrMetallicRoughness":{"baseColorTexture":{"index":0}}})",
                                    "not a picture"));
    const struct {
        std::string arguments;
        std::string message;
        bool writesFrame;
    } cases[] = {
        {dir.Path("nowhere.obj"), dir.Path("nowhere.obj") + ": no such file", false},
        {unknown, unknown + ": unknown model format", false},
        {truncated, truncated + ": corrupt or truncated model", false},
        {empty, empty + ": the model has no faces", false},
        {dir.Path(""), ": is a directory", false},
        {missingTexture, "texture missing.png: no such file", true},
        {brokenTexture, "texture broken.png:", true},
        {embedded, embedded + ": texture embedded picture 0: ", true},
        {"--size 5000x10", "bad size '5000x10'", false},
        {"--size 0x10", "bad size '0x10'", false},
        {"--mode shaded", "bad mode 'shaded'", false},
        {"--light lamp:1,2,3", "bad light 'lamp:1,2,3'", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.arguments);
        std::string output;
        const std::string out = dir.Path("frame.png");
        std::remove(out.c_str());
        EXPECT_EQ(RunQ5View(c.arguments + " --size 32x32 --out " + out, &output),
                  c.writesFrame ? 0 : 2)
            << output;
        EXPECT_NE(output.find("q5view: "), std::string::npos) << output;
        EXPECT_NE(output.find(c.message), std::string::npos) << output;
        EXPECT_EQ(access(out.c_str(), F_OK) == 0, c.writesFrame) << output;
        if (c.writesFrame) {
            EXPECT_EQ(RunQ5View(c.arguments + " --strict --size 32x32 --out " + out), 2);
        }
    }
}

} // namespace
