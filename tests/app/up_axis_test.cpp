// --up: a model file's up axis, any of +-x, +-y, +-z, stands the model up in
// the view with its front towards the eye.
#include <gtest/gtest.h>

#include <map>

#include "tests/app/run_q5view.h"

namespace {

using host::Colour8;
using q5test::Near;
using q5test::Show;

// A cube from -1 to 1, its faces named by the file's axes: red on `up`,
// blue on `front`, green on `right`, grey elsewhere.
std::string MarkedCube(const q5test::TempDir& dir, const std::string& up, const std::string& front,
                       const std::string& right) {
    dir.Write("cube.mtl", "newmtl grey\nKd 0.6 0.6 0.6\nnewmtl red\nKd 1 0 0\n"
                          "newmtl blue\nKd 0 0 1\nnewmtl green\nKd 0 1 0\n");
    // Wound outwards.
    const std::map<std::string, std::string> faces = {{"-z", "f 1 4 3 2"}, {"-y", "f 1 2 6 5"},
                                                      {"+x", "f 2 3 7 6"}, {"+y", "f 3 4 8 7"},
                                                      {"-x", "f 4 1 5 8"}, {"+z", "f 5 6 7 8"}};
    std::string obj = "mtllib cube.mtl\nv -1 -1 -1\nv 1 -1 -1\nv 1 1 -1\nv -1 1 -1\n"
                      "v -1 -1 1\nv 1 -1 1\nv 1 1 1\nv -1 1 1\n";
    for (const auto& [axis, face] : faces)
        obj += std::string("usemtl ") +
               (axis == up      ? "red"
                : axis == front ? "blue"
                : axis == right ? "green"
                                : "grey") +
               "\n" + face + "\n";
    return dir.Write("cube" + up + front + right + ".obj", obj);
}

bool Red(Colour8 c) { return c.r > 120 && c.g < 40 && c.b < 40; }
bool Blue(Colour8 c) { return c.b > 120 && c.r < 40 && c.g < 40; }
bool Green(Colour8 c) { return c.g > 120 && c.r < 40 && c.b < 40; }

TEST(UpAxis, TheNamedAxisPointsUpTheFrontFacesTheEyeAndNothingIsMirrored) {
    q5test::TempDir dir;
    const struct {
        const char* option;
        const char* up;    // the file's axis that must point up
        const char* front; // the file's front, seen in the default view
        const char* right; // up x front: a turn, never a mirror image
    } cases[] = {
        {"y", "+y", "+z", "+x"}, {"+y", "+y", "+z", "+x"}, {"-y", "-y", "+z", "-x"},
        {"Z", "+z", "-y", "+x"}, {"-z", "-z", "-y", "-x"}, {"+x", "+x", "+z", "-y"},
        {"X", "+x", "+z", "-y"}, {"-x", "-x", "+z", "+y"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string("--up ") + c.option);
        const std::string cube = MarkedCube(dir, c.up, c.front, c.right) + " --up " + c.option +
                                 " --size 96x96 --colour 000000 --gradient 000000";
        auto frame = q5test::RenderFrame(cube);
        ASSERT_TRUE(frame);
        // Seen from the front, slightly above: the front face in the
        // middle, the top face over it.
        const Colour8 middle = frame->Pixel(48, 56);
        EXPECT_TRUE(Blue(middle)) << Show(middle);
        int y = 56;
        while (y > 0 && Near(frame->Pixel(48, y), middle, 12))
            --y;
        EXPECT_TRUE(Red(frame->Pixel(48, y))) << "at y " << y << ": " << Show(frame->Pixel(48, y));
        // Seen from the world's +x, to the right of the front.
        auto side = q5test::RenderFrame(cube + " --view 1,0,0");
        ASSERT_TRUE(side);
        EXPECT_TRUE(Green(side->Pixel(48, 48))) << Show(side->Pixel(48, 48));
    }
}

} // namespace
