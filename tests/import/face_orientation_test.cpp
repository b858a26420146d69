// Which way faces look, and when a model must be drawn with both sides.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "host/import/face_orientation.h"

namespace {

using Triangles = std::vector<std::vector<uint32_t>>;

TEST(FaceOrientation, AFaceWoundAgainstItsNormal) {
    const POINT3D a{0, 0, 0}, b{1, 0, 0}, c{0, 1, 0}; // counter-clockwise from +z
    // The corners a, b, c give the cross product (0,0,1), so this normal agrees with the winding,
    // and exchanging b and c reverses it.
    EXPECT_FALSE(host::WoundAgainst(a, b, c, {0, 0, 1}));
    EXPECT_TRUE(host::WoundAgainst(a, c, b, {0, 0, 1}));
    // The normal need not be perpendicular to the face: its dot product with (0,0,1) is -1, and
    // the sign is what counts.
    EXPECT_TRUE(host::WoundAgainst(a, b, c, {0.1f, 0, -1}));
    EXPECT_FALSE(host::WoundAgainst(a, c, b, {0, 0, 0}));          // no normal
    // The three points lie on one line, so the cross product is zero and no direction can
    // contradict it; like a missing normal, this counts as not wound against.
    EXPECT_FALSE(host::WoundAgainst(a, b, {2, 0, 0}, {0, 0, -1})); // no area
}

// A cube from -1 to 1, outward counter-clockwise; with `separate` every
// triangle has corners of its own, as an STL's facets do.
void Cube(bool separate, std::vector<POINT3D>* positions, Triangles* triangles) {
    // Corners 0 to 3 go round the square at z = -1, and 4 to 7 lie above them in the same order.
    const POINT3D corners[8] = {{-1, -1, -1}, {1, -1, -1}, {1, 1, -1}, {-1, 1, -1},
                                {-1, -1, 1},  {1, -1, 1},  {1, 1, 1},  {-1, 1, 1}};
    // The faces in order look to -z, +z, -y, +y, +x and -x. Face q becomes triangles 2q and 2q +
    // 1, which the cases below rely on when they pick triangles by index.
    const uint32_t quads[6][4] = {{0, 3, 2, 1}, {4, 5, 6, 7}, {0, 1, 5, 4},
                                  {2, 3, 7, 6}, {1, 2, 6, 5}, {0, 4, 7, 3}};
    positions->assign(corners, corners + 8);
    triangles->clear();
    for (const auto& q : quads) {
        triangles->push_back({q[0], q[1], q[2]});
        triangles->push_back({q[0], q[2], q[3]});
    }
    if (!separate)
        return;
    // Collected apart from *positions, which the remaining triangles still index until the loop
    // ends; 12 triangles give 36 positions in place of 8.
    std::vector<POINT3D> own;
    for (std::vector<uint32_t>& t : *triangles)
        for (uint32_t& corner : t) {
            own.push_back((*positions)[corner]);
            corner = uint32_t(own.size() - 1);
        }
    *positions = own;
}

TEST(FaceOrientation, OnlyAClosedOutwardSurfaceIsDrawnOneSided) {
    const struct {
        const char* what;
        bool separate;
        // A plain function pointer, so the lambdas in the table must not capture anything.
        void (*change)(Triangles&);
        // False needs a surface that is closed, consistently wound and outward. With the corners
        // apart no index is shared, so neighbours can be found only by equal positions.
        bool bothSides;
    } cases[] = {
        {"closed, outward", false, [](Triangles&) {}, false},
        {"closed, outward, corners apart", true, [](Triangles&) {}, false},
        // inside out: closed and consistent, but the volume is negative
        {"inward", false,
         [](Triangles& t) {
             // Exchanging two corners reverses a triangle; done to all twelve, the signed volume
             // goes from 8 to -8 while neighbouring faces still agree.
             for (auto& f : t)
                 std::swap(f[1], f[2]);
         },
         true},
        {"one face turned", true, [](Triangles& t) { std::swap(t[3][1], t[3][2]); }, true},
        {"a face missing", false, [](Triangles& t) { t.erase(t.begin() + 4, t.begin() + 6); },
         true},
        {"no faces", false, [](Triangles& t) { t.clear(); }, true},
    };
    for (const auto& c : cases) {
        std::vector<POINT3D> positions;
        Triangles triangles;
        Cube(c.separate, &positions, &triangles);
        c.change(triangles);
        // NeedsBothSides takes one run of indices, three to a triangle.
        std::vector<uint32_t> flat;
        for (const auto& t : triangles)
            flat.insert(flat.end(), t.begin(), t.end());
        EXPECT_EQ(host::NeedsBothSides(positions, flat), c.bothSides) << c.what;
    }
    // An open sheet.
    const std::vector<POINT3D> square = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
    // The two triangles share the diagonal 0-2 alone; the four outer edges belong to one triangle
    // each, so the surface is open.
    const std::vector<uint32_t> both{0, 1, 2, 0, 2, 3};
    EXPECT_TRUE(host::NeedsBothSides(square, both));
}

} // namespace
