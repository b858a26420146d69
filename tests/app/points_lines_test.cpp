// Models of points and lines, alone or with faces: points in the file's
// colours (near white without), lines near white where their material is a
// stand-in, in every paint mode; "no faces" only for nothing to draw.
#include <gtest/gtest.h>

#include <glib.h>

#include "tests/app/run_q5view.h"

namespace {

using host::Colour8;

// The unit square's corners, seen straight on from +z, orthographic: they
// fall at pixels 10.5 and 53.5 of the 64 x 64 frame.
const char kView[] = " --up z --view 0,0,1 --ortho --size 64x64 --colour 000000 "
                     "--gradient 000000";
const Colour8 kRed{255, 0, 0, 255}, kGreen{0, 255, 0, 255}, kBlue{0, 0, 255, 255},
    kYellow{255, 255, 0, 255}, kNearWhite{224, 224, 224, 255}, kBlack{0, 0, 0, 255};

// Whether some pixel of the 3 x 3 about (x, y) is within 8 of `colour`.
bool Around(const host::Picture& frame, int x, int y, Colour8 colour) {
    for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx)
            if (q5test::Near(frame.Pixel(x + dx, y + dy), colour, 8))
                return true;
    return false;
}

// Pixels of the 5 x 5 about (x, y) that are not the black background.
int LitAround(const host::Picture& frame, int x, int y) {
    int lit = 0;
    for (int dy = -2; dy <= 2; ++dy)
        for (int dx = -2; dx <= 2; ++dx)
            lit += q5test::Near(frame.Pixel(x + dx, y + dy), kBlack, 8) ? 0 : 1;
    return lit;
}

// A glTF primitive of `mode` over the square's corners, counter-clockwise
// from (-1, -1), with vertex colours red, green, blue and yellow.
std::string GltfPrimitive(int mode) {
    const float data[] = {-1, -1, 0, 1, -1, 0, 1, 1, 0, -1, 1, 0,
                          1,  0,  0, 0, 1,  0, 0, 0, 1, 1,  1, 0};
    gchar* base64 = g_base64_encode(reinterpret_cast<const guchar*>(data), sizeof data);
    const std::string buffer = base64;
    g_free(base64);
    return R"({"asset":{"version":"2.0"},"scene":0,"scenes":[{"nodes":[0]}],"nodes":[{"mesh":0}],)"
           R"("meshes":[{"primitives":[{"attributes":{"POSITION":0,"COLOR_0":1},"mode":)" +
           std::to_string(mode) +
           R"(}]}],"buffers":[{"byteLength":96,"uri":"data:application/octet-stream;base64,)" +
           buffer +
           R"("}],"bufferViews":[{"buffer":0,"byteOffset":0,"byteLength":48},)"
           R"({"buffer":0,"byteOffset":48,"byteLength":48}],"accessors":[{"bufferView":0,)"
           R"("componentType":5126,"count":4,"type":"VEC3","min":[-1,-1,0],"max":[1,1,0]},)"
           R"({"bufferView":1,"componentType":5126,"count":4,"type":"VEC3"}]})";
}

const char kColouredPly[] = "ply\nformat ascii 1.0\nelement vertex 4\nproperty float x\n"
                            "property float y\nproperty float z\nproperty uchar red\n"
                            "property uchar green\nproperty uchar blue\nend_header\n"
                            "-1 -1 0 255 0 0\n1 -1 0 0 255 0\n1 1 0 0 0 255\n-1 1 0 255 255 0\n";
const char kCorners[] = "v -1 -1 0\nv 1 -1 0\nv 1 1 0\nv -1 1 0\n";

TEST(PointsAndLines, PointCloudsShowTheirPointsInTheirColours) {
    q5test::TempDir dir;
    const struct {
        const char* name;
        std::string text;
        Colour8 corners[4]; // from (-1, -1), counter-clockwise
    } cases[] = {
        {"points.gltf", GltfPrimitive(0), {kRed, kGreen, kBlue, kYellow}},
        {"points.ply", kColouredPly, {kRed, kGreen, kBlue, kYellow}},
        {"points.obj", kCorners, {kNearWhite, kNearWhite, kNearWhite, kNearWhite}},
    };
    const int at[4][2] = {{10, 53}, {53, 53}, {53, 10}, {10, 10}};
    for (const auto& c : cases) {
        for (const char* mode : {"solid", "wire", "points", "lines"}) {
            SCOPED_TRACE(std::string(c.name) + " --mode " + mode);
            auto frame = q5test::RenderFrame(dir.Write(c.name, c.text) + kView + " --mode " + mode);
            ASSERT_TRUE(frame);
            // The points mode draws every vertex white first, the file's
            // own colours over them.
            // Each point 3 pixels across whatever the model's size: 9
            // pixels about a corner that falls on a pixel's middle.
            for (int i = 0; i < 4; ++i) {
                EXPECT_TRUE(Around(*frame, at[i][0], at[i][1], c.corners[i]))
                    << i << ": " << q5test::Show(frame->Pixel(at[i][0], at[i][1]));
                EXPECT_GE(LitAround(*frame, at[i][0], at[i][1]), 9) << i;
            }
            EXPECT_TRUE(q5test::Near(frame->Pixel(32, 32), kBlack, 0));
        }
    }
}

TEST(PointsAndLines, LineModelsDrawTheirLinesInEveryMode) {
    q5test::TempDir dir;
    const struct {
        const char* name;
        std::string text;
        bool left; // the side from (-1, 1) back to (-1, -1)
    } cases[] = {
        {"lines.gltf", GltfPrimitive(1), false}, // LINES: 0-1 and 2-3
        {"loop.gltf", GltfPrimitive(2), true},   // LINE_LOOP: closed
        {"strip.gltf", GltfPrimitive(3), false}, // LINE_STRIP: 0-1-2-3
        {"lines.obj", std::string(kCorners) + "l 1 2 3 4 1\n", true},
    };
    for (const auto& c : cases) {
        for (const char* mode : {"solid", "wire", "hidden", "lines"}) {
            SCOPED_TRACE(std::string(c.name) + " --mode " + mode);
            auto frame = q5test::RenderFrame(dir.Write(c.name, c.text) + kView + " --mode " + mode);
            ASSERT_TRUE(frame);
            // The bottom side is in every file, near white (a stand-in's
            // lines, or glTF's own default material, a white metal whose
            // diffuse colour is black).
            EXPECT_TRUE(Around(*frame, 32, 53, kNearWhite)) << q5test::Show(frame->Pixel(32, 53));
            EXPECT_EQ(Around(*frame, 10, 32, kNearWhite), c.left)
                << q5test::Show(frame->Pixel(10, 32));
            EXPECT_TRUE(q5test::Near(frame->Pixel(32, 32), kBlack, 0));
        }
    }
}

TEST(PointsAndLines, AModelOfFacesLinesAndPointsShowsAllThree) {
    q5test::TempDir dir;
    dir.Write("m.mtl", "newmtl m\nKd 1 0 0\nKa 0 0 0\nKs 0 0 0\n");
    // A red triangle over the lower right half, a line along the top side,
    // a point at the top left corner.
    const std::string obj = dir.Write("mixed.obj", std::string("mtllib m.mtl\n") + kCorners +
                                                       "usemtl m\nf 1 2 3\nl 3 4\np 4\n");
    auto frame = q5test::RenderFrame(obj + kView + " --light dir:0,0,-1:ffffff");
    ASSERT_TRUE(frame);
    EXPECT_TRUE(q5test::Near(frame->Pixel(45, 45), kRed, 3)) << q5test::Show(frame->Pixel(45, 45));
    // The line in its material's colour, the point near white.
    EXPECT_TRUE(Around(*frame, 32, 10, kRed)) << q5test::Show(frame->Pixel(32, 10));
    EXPECT_TRUE(Around(*frame, 10, 10, kNearWhite)) << q5test::Show(frame->Pixel(10, 10));
    EXPECT_TRUE(q5test::Near(frame->Pixel(20, 40), kBlack, 0));
}

} // namespace
