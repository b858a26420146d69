// The window's views of a model: the quarter turns of the u key, and where
// the view starts with and without the file's cameras.
#include <gtest/gtest.h>

#include <gdk/gdkkeysyms.h>

#include "host/vec_math.h"
#include "tests/app/run_q5view.h"
#include "tests/app/window_fixture.h"

namespace {

using host::Colour8;
using WindowViews = q5test::WindowFixture;

// A y-up cube from 1 to 3 along x and -1 to 1 along y and z, off the
// world's origin: red on its top (the file's +y), blue on its right (+x),
// grey elsewhere.
std::string TopAndRightCube(const q5test::TempDir& dir) {
    dir.Write("cube.mtl", "newmtl grey\nKd 0.6 0.6 0.6\nnewmtl red\nKd 1 0 0\n"
                          "newmtl blue\nKd 0 0 1\n");
    return dir.Write("cube.obj", "mtllib cube.mtl\n"
                                 "v 1 -1 -1\nv 3 -1 -1\nv 3 1 -1\nv 1 1 -1\n"
                                 "v 1 -1 1\nv 3 -1 1\nv 3 1 1\nv 1 1 1\n"
                                 "usemtl red\nf 3 4 8 7\nusemtl blue\nf 2 3 7 6\n"
                                 "usemtl grey\nf 1 4 3 2\nf 1 2 6 5\nf 4 1 5 8\nf 5 6 7 8\n");
}

// The colour of the top face: up the middle column from the front face's
// middle, past the front's shading to the first edge.
Colour8 TopFace(const host::Picture& frame) {
    const int x = frame.Width() / 2;
    int y = frame.Height() / 2 + 6;
    while (y > 0 && q5test::Near(frame.Pixel(x, y - 1), frame.Pixel(x, y), 6))
        --y;
    return frame.Pixel(x, y - 1);
}

bool Red(Colour8 c) { return c.r > 120 && c.g < 40 && c.b < 40; }
bool Blue(Colour8 c) { return c.b > 120 && c.r < 40 && c.g < 40; }

TEST_F(WindowViews, UTurnsTheModelAQuarterAboutTheViewsAxis) {
    q5test::TempDir dir;
    options_.modelPaths = {TopAndRightCube(dir)};
    options_.colour = options_.gradient = 0;
    ASSERT_NO_FATAL_FAILURE(Open());
    auto before = window_->Grab(0);
    ASSERT_TRUE(before);
    EXPECT_TRUE(Red(TopFace(*before))) << q5test::Show(TopFace(*before));
    // Counter-clockwise as seen from the front: the right face comes up.
    window_->Key(GDK_u);
    EXPECT_NE(window_->StatusText().find("turned a quarter about -y"), std::string::npos)
        << window_->StatusText();
    Settle();
    auto turned = window_->Grab(0);
    ASSERT_TRUE(turned);
    EXPECT_TRUE(Blue(TopFace(*turned))) << q5test::Show(TopFace(*turned));
    // The turn is about the model's centre, (2, 0, 0) in the file and the
    // world: the framing still holds it.
    const POINT3D centre{2, 0, 0};
    POINT3D moved;
    window_->Turn().Matrix().p_Transform(centre, moved);
    EXPECT_LT(host::Length(host::Sub(moved, centre)), 1e-6f)
        << moved.x << "," << moved.y << "," << moved.z;
    // Four quarters are the model as it was.
    for (int i = 0; i < 3; ++i)
        window_->Key(GDK_u);
    Settle();
    auto back = window_->Grab(0);
    ASSERT_TRUE(back);
    EXPECT_EQ(Differences(*before, *back), 0);
}

} // namespace
