// The lights of a frame: the head light that follows the camera, the file's
// own lights and --light's added to it, --no-head-light leaving it out.
// Pixels are worked out from the fixed-function lighting rule: a face's
// colour is its diffuse colour times the sum over the lights of the light's
// colour times max(0, N.L), with no ambient term (the driver sets none) and
// no highlight (the material has no specular colour).
#include <gtest/gtest.h>

#include <cmath>

#include "tests/app/run_q5view.h"

namespace {

// An AC3D square of diffuse 0.25 facing +z (the front of a y-up file, the
// host's -y), -1..1, with one AC3D light: a point light of colour 1 without
// attenuation, at LOC.
std::string LampSquare(const std::string& loc) {
    return "AC3Db\n"
           "MATERIAL \"dim\" rgb 0.25 0.25 0.25  amb 0.2 0.2 0.2  emis 0 0 0  spec 0 0 0  "
           "shi 0  trans 0\n"
           "OBJECT world\nkids 2\n"
           "OBJECT light\nname \"lamp\"\nloc " +
           loc +
           "\nkids 0\n"
           "OBJECT poly\nname \"square\"\nnumvert 4\n-1 -1 0\n1 -1 0\n1 1 0\n-1 1 0\n"
           "numsurf 1\nSURF 0x10\nmat 0\nrefs 4\n0 0 0\n1 0 0\n2 0 0\n3 0 0\nkids 0\n";
}

constexpr double kDiffuse = 0.25;
constexpr double kHeadColour = 0.85;

// --view 0,-1,0 looks along +y with z up, so right is +x; the head light
// shines along forward - 0.3 up - 0.2 right = (-0.2, 1, -0.3), and the
// square's normal (0, -1, 0) meets it at N.L = 1 / |(-0.2, 1, -0.3)|.
double HeadTerm() { return kDiffuse * kHeadColour / std::sqrt(0.04 + 1.0 + 0.09); }

// A lamp 5 in front of the square's centre: lit per vertex, each corner at
// (+-1, +-1) sees it at N.L = 5 / sqrt(25 + 2), and so does the centre.
double FrontLampTerm() { return kDiffuse * 5.0 / std::sqrt(27.0); }

int Byte(double value) { return int(std::lround(std::min(value, 1.0) * 255.0)); }

TEST(Lights, TheHeadLightStaysAndTheFilesAndTheOptionsLightsAreAddedToIt) {
    q5test::TempDir dir;
    const std::string behind = dir.Write("behind.ac", LampSquare("0 0 -5"));
    const std::string front = dir.Write("front.ac", LampSquare("0 0 5"));
    const struct {
        const char* what;
        std::string arguments;
        double expected;
    } cases[] = {
        // The file's only light behind the square: the head light lights it
        // (it was black).
        {"lamp behind", behind, HeadTerm()},
        // A lamp in front adds to the head light.
        {"lamp in front", front, HeadTerm() + FrontLampTerm()},
        {"lamp in front, no head light", front + " --no-head-light", FrontLampTerm()},
        // --light adds too: 0x40 along +y, straight onto the face.
        {"--light", behind + " --light dir:0,1,0:404040", HeadTerm() + kDiffuse * 0x40 / 255.0},
        {"--light, no head light", behind + " --light dir:0,1,0:404040 --no-head-light",
         kDiffuse * 0x40 / 255.0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string out = dir.Path("frame.png");
        std::string output;
        ASSERT_EQ(q5test::RunQ5View(c.arguments +
                                        " --view 0,-1,0 --size 64x64 --colour 000000 "
                                        "--gradient 000000 --out " +
                                        out,
                                    &output),
                  0)
            << output;
        std::string error;
        auto frame = host::Picture::Load(out, &error, 24);
        ASSERT_TRUE(frame) << error;
        const host::Colour8 centre = frame->Pixel(32, 32);
        const int expected = Byte(c.expected);
        EXPECT_NEAR(centre.r, expected, 2) << int(centre.r);
        EXPECT_NEAR(centre.g, expected, 2) << int(centre.g);
        EXPECT_NEAR(centre.b, expected, 2) << int(centre.b);
    }
}

} // namespace
