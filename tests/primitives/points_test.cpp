// Vertices and shading points as GL points: colours, sizes, what the point
// size and smoothing are afterwards, and caller-given coloured points.
#include "tests/primitives/primitive_fixture.h"

#include <functional>

#include "host/material.h"

namespace prim {
namespace {

// The corners lie at least ten pixels apart in x, so a 3-pixel dot on one can't reach the probe
// beside another.
constexpr Probe kCorners[3] = {{"corner 0", 10, 10}, {"corner 1", 30, 10}, {"corner 2", 20, 30}};

// Drawn with the default flag in the top byte.
constexpr unsigned long kShown = 0xFF000000ul;

class Points : public PrimitiveTest {
protected:
    // One triangle on the corner probes; vertex colours red, green, blue
    // when asked for.
    static host::MeshBuilder Triangle(bool vertexColours) {
        host::MeshBuilder b;
        b.AddVertices({AtPixel(10, 10), AtPixel(30, 10), AtPixel(20, 30)});
        b.AddPolygon({0, 1, 2});
        if (vertexColours)
            b.SetVertexColours({{1, 0, 0}, {0, 1, 0}, {0, 0, 1}});
        return b;
    }
    // A 3-pixel point centred on x covers x - 1 to x + 1 and lights this neighbour; a 1-pixel
    // point leaves it dark.
    static Probe Beside(const Probe& p) { return {"beside", p.x + 1, p.y}; }
};

TEST_F(Points, EachModeDrawsEveryVertexInItsColourAndSize) {
    host::Ref<host::Material> blue = host::Material::Create({0, 0, 1});
    // Ten entries back the count of 10 passed below; the seven not listed are zero.
    unsigned long colours[10] = {kShown | 0x0000FF, kShown | 0x00FF00, kShown | 0xFF0000};
    const Rgba rgb[3] = {kRed, kGreen, kBlue};
    const Rgba greens[3] = {kGreen, kGreen, kGreen};
    const Rgba yellows[3] = {{255, 255, 0, 0}, {255, 255, 0, 0}, {255, 255, 0, 0}};
    const Rgba blues[3] = {kBlue, kBlue, kBlue};
    const Rgba whites[3] = {kWhite, kWhite, kWhite};
    // For each row, build adjusts the mesh before it is made and paint runs one mode on its
    // record. The first two modes must show their green argument although the mesh has red, green
    // and blue vertex colours, and the highlight must turn those same colours yellow.
    struct Case {
        const char* what;
        bool vertexColours;
        std::function<void(host::MeshBuilder&)> build;
        std::function<int32_t(TOBJ3D*)> paint;
        const Rgba* expected;
        bool dot3; // a 3-pixel point rather than the current size 1
    } cases[] = {
        {"vertexes", true, [](host::MeshBuilder&) {},
         [&](TOBJ3D* o) { return driver->PaintVertexes(o, 0x00FF00); }, greens, true},
        {"pointed", true, [](host::MeshBuilder&) {},
         [&](TOBJ3D* o) { return driver->PaintPointed(o, 0x00FF00); }, greens, false},
        {"pointed2, vertex colours", true, [](host::MeshBuilder&) {},
         [&](TOBJ3D* o) { return driver->PaintPointed2(o); }, rgb, true},
        {"pointed2, highlighted", true,
         [](host::MeshBuilder& b) { b.SetDisplayFlags(TOBJ3D::kHighlighted); },
         [&](TOBJ3D* o) { return driver->PaintPointed2(o); }, yellows, true},
        {"pointed2 without vertex colours: the material's diffuse colour", false,
         [&](host::MeshBuilder& b) { b.SetDefaultMaterial(blue.get()); },
         [&](TOBJ3D* o) { return driver->PaintPointed2(o); }, blues, true},
        {"pointed2 without colours or material", false, [](host::MeshBuilder&) {},
         [&](TOBJ3D* o) { return driver->PaintPointed2(o); }, whites, true},
        // Normal-entry colours: the host gives each its vertex's colour.
        {"shaded points", true, [](host::MeshBuilder&) {},
         [&](TOBJ3D* o) { return driver->PaintShadedPointed(o); }, rgb, false},
        // The count is held at the object's three vertices.
        {"colour points on the object's vertices", false, [](host::MeshBuilder&) {},
         [&](TOBJ3D* o) { return driver->PaintColorPoints(o, nullptr, 10, colours); }, rgb, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        host::MeshBuilder b = Triangle(c.vertexColours);
        c.build(b);
        host::Ref<host::Mesh> mesh = b.Build();
        ASSERT_TRUE(mesh) << b.Error();
        // Proves that the rows without vertex colours really reach the fallback to the material or
        // to white, and that the others do have colours to use or override.
        ASSERT_EQ(mesh->Record()->colours != nullptr, c.vertexColours);
        // Each mode draws on the same three corners, so dots left from the row before would let a
        // mode that draws nothing pass.
        StartFrame();
        EXPECT_EQ(c.paint(mesh->Record()), 1);
        for (int i = 0; i < 3; ++i) {
            EXPECT_TRUE(Lit(kCorners[i], c.expected[i]));
            EXPECT_TRUE(c.dot3 ? Lit(Beside(kCorners[i]), c.expected[i])
                               : Dark(Beside(kCorners[i])));
        }
        EXPECT_FALSE(q5test::IsEnabled(GL_TEXTURE_2D));
    }
}

TEST_F(Points, ThreePixelModesGiveThePointSizeBackAndLeaveSmoothingOff) {
    host::Ref<host::Mesh> mesh = Triangle(true).Build();
    ASSERT_TRUE(mesh);
    unsigned long colours[3] = {kShown, kShown, kShown};
    struct Mode {
        const char* what;
        std::function<void(TOBJ3D*)> paint;
        bool smooth; // draws round points
    } modes[] = {
        {"vertexes", [&](TOBJ3D* o) { driver->PaintVertexes(o, 0xFFFFFF); }, true},
        {"pointed2", [&](TOBJ3D* o) { driver->PaintPointed2(o); }, false},
        {"colour points", [&](TOBJ3D* o) { driver->PaintColorPoints(o, nullptr, 3, colours); },
         true},
    };
    for (const Mode& m : modes) {
        // Neither size is the 3 used for drawing or GL's default of 1, so a mode that resets to a
        // fixed size fails; 2.5 also shows up a size saved as an integer.
        for (float size : {5.0f, 2.5f}) {
            // With no vertices there is nothing to draw, yet the size and smoothing must end up
            // the same, so an early return may not skip the restoring.
            for (uint32_t vertices : {3u, 0u}) {
                SCOPED_TRACE(std::string(m.what) + ", size " + std::to_string(size) + ", " +
                             std::to_string(vertices) + " vertices");
                mesh->Record()->vertexCount = vertices;
                glPointSize(size);
                // Turned on beforehand so that the two outcomes differ: the modes marked smooth
                // must switch it off, while PaintPointed2 must leave it on.
                glEnable(GL_POINT_SMOOTH);
                m.paint(mesh->Record());
                EXPECT_EQ(q5test::GetFloat(GL_POINT_SIZE), size);
                EXPECT_EQ(q5test::IsEnabled(GL_POINT_SMOOTH), !m.smooth);
            }
        }
    }
    // Puts the true count back after the rounds with 0, so the record agrees with its three
    // vertices again before the mesh is released.
    mesh->Record()->vertexCount = 3;
}

TEST_F(Points, ColourPointsSkipAZeroTopByteButStillSetItsColour) {
    POINT3D points[2] = {AtPixel(10, 10), AtPixel(30, 10)};
    unsigned long colours[2] = {0x000000FFul, kShown | 0x00FF00ul};
    // No object is given here, so the positions come from the caller's array. The first colour is
    // red with a zero top byte and must leave corner 0 dark.
    EXPECT_EQ(driver->PaintColorPoints(nullptr, points, 2, colours), 1);
    EXPECT_TRUE(Dark(kCorners[0]));
    EXPECT_TRUE(Lit(kCorners[1], kGreen));

    unsigned long hidden = 0x00FF0000ul;
    // Nothing is cleared in between: the call before left green as the current colour, so a blue
    // component of 1 can come just from this hidden point.
    EXPECT_EQ(driver->PaintColorPoints(nullptr, points, 1, &hidden), 1);
    GLfloat current[4];
    glGetFloatv(GL_CURRENT_COLOR, current);
    EXPECT_EQ(current[0], 0.0f);
    EXPECT_EQ(current[2], 1.0f);
    EXPECT_TRUE(Dark(kCorners[0]));
}

TEST_F(Points, AMeshWithoutNormalEntriesDrawsNoShadingPoints) {
    host::MeshBuilder b = Triangle(true);
    b.NoNormals();
    host::Ref<host::Mesh> mesh = b.Build();
    ASSERT_TRUE(mesh);
    ASSERT_EQ(mesh->Record()->normalEntries, nullptr);
    // A loop that trusted this count would read through the null entry list; the paint must check
    // the list itself, draw nothing and still return 1.
    mesh->Record()->normalEntryCount = 3; // a count without the entries
    EXPECT_EQ(driver->PaintShadedPointed(mesh->Record()), 1);
    for (const Probe& p : kCorners)
        EXPECT_TRUE(Dark(p));
}

TEST_F(Points, ColourPointsWithNothingToDrawFromAreNotDone) {
    host::Ref<host::Mesh> mesh = Triangle(false).Build();
    ASSERT_TRUE(mesh);
    unsigned long colours[3] = {kShown, kShown, kShown};
    // The two refusals differ: first there is an object but no colours, then colours but neither
    // an object nor points. Both must return 0, unlike the paint without normal entries, which
    // counts as done.
    EXPECT_EQ(driver->PaintColorPoints(mesh->Record(), nullptr, 3, nullptr), 0);
    EXPECT_EQ(driver->PaintColorPoints(nullptr, nullptr, 3, colours), 0);
    for (const Probe& p : kCorners)
        EXPECT_TRUE(Dark(p));
}

} // namespace
} // namespace prim
