// Wireframes on screen: edge colours, the marked-face and marked-edge
// selections, wide lines, and an object without edges.
#include "tests/primitives/primitive_fixture.h"

#include <limits>

namespace prim {
namespace {

using Wired = PrimitiveTest;

TEST_F(Wired, EveryEdgeInTheGivenColour) {
    host::Ref<host::Mesh> mesh = TwoQuads::Builder().Build();
    ASSERT_TRUE(mesh);
    // The colour carries red in its lowest byte: 0x0000FF00 is green here, and 0x000000FF is red
    // in the wide-line test.
    EXPECT_EQ(driver->PaintWired(mesh->Record(), 0x0000FF00ul, 0), 1);
    for (const Probe& p : TwoQuads::All())
        EXPECT_TRUE(Lit(p, kGreen));
    EXPECT_TRUE(Dark({"inside A", 12, 20}));
    EXPECT_FALSE(q5test::IsEnabled(GL_TEXTURE_2D));
}

TEST_F(Wired, FaceColoursUseTheSecondTripleAndAverageTwoFaces) {
    host::MeshBuilder b = TwoQuads::Builder();
    b.SetWireColour(0, {255, 0, 0}).SetWireColour(1, {0, 0, 255});
    host::Ref<host::Mesh> mesh = b.Build();
    ASSERT_TRUE(mesh);
    // A first triple the wireframe must not use.
    for (uint32_t f = 0; f < mesh->FaceCount(); ++f)
        mesh->Record()->faceColours[f].first[1] = 255;

    // Bit 0x01 replaces the given colour by the faces' wire colours. Averaging truncates: the
    // shared edge gets (255 + 0) / 2 = 127 in red and blue. Green in a probe would come from the
    // first triple. A diagonal has two faces of one polygon, so its average is that polygon's
    // colour.
    EXPECT_EQ(driver->PaintWired(mesh->Record(), 0x00FFFFFFul, 0x01), 1);
    EXPECT_TRUE(Lit(TwoQuads::kLeftA, kRed));
    EXPECT_TRUE(Lit(TwoQuads::kDiagonalA, kRed));
    EXPECT_TRUE(Lit(TwoQuads::kShared, {127, 0, 127, 0}));
    EXPECT_TRUE(Lit(TwoQuads::kDiagonalB, kBlue));
    EXPECT_TRUE(Lit(TwoQuads::kRightB, kBlue));
}

TEST_F(Wired, EachEdgeRunsFromItsEndCornerToItsStartCorner) {
    // A stipple of 8 pixels on, 8 off starts again at the first vertex of
    // every GL_LINES segment, so it shows which end an edge was sent from.
    ASSERT_EQ(driver->SetParam(1000, 0x00FF, Q5_VALUE_UNSIGNED), 1);
    host::MeshBuilder triangles; // the same two squares, four triangles
    triangles.AddVertices({AtPixel(8, 8), AtPixel(24, 8), AtPixel(24, 24), AtPixel(8, 24),
                           AtPixel(40, 8), AtPixel(40, 24)});
    triangles.AddTriangles({0, 1, 2, 0, 2, 3, 1, 4, 5, 1, 5, 2});
    struct Case {
        const char* what;
        host::MeshBuilder builder;
        bool cornerTable;
    } cases[] = {
        {"quads: corners through the corner table", TwoQuads::Builder(), true},
        {"triangles: no corner table", triangles, false},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.what);
        host::Ref<host::Mesh> mesh = c.builder.Build();
        ASSERT_TRUE(mesh);
        // Confirms that the two cases really take the two routes to a corner, through the table
        // and without it.
        ASSERT_EQ(mesh->Record()->cornerOrder != nullptr, c.cornerTable);
        StartFrame();
        EXPECT_EQ(driver->PaintWired(mesh->Record(), 0x00FFFFFFul, 0), 1);
        int sides = 0;
        for (uint32_t e = 0; e < mesh->EdgeCount(); ++e) {
            const EdgeRecord& edge = mesh->Edge(e);
            const POINT3D* v = mesh->Record()->vertices;
            const Probe from = PixelOf(v[mesh->FaceVertex(edge.face[0], edge.EndCorner())], "");
            const Probe to = PixelOf(v[mesh->FaceVertex(edge.face[0], edge.StartCorner())], "");
            // The horizontal and vertical edges have the 16-pixel length that the probes rely on;
            // the diagonals do not.
            if (from.x != to.x && from.y != to.y)
                continue; // the diagonals
            ++sides;
            // Two pixels in from either end of a 16-pixel side.
            const int sx = (to.x > from.x) - (to.x < from.x),
                      sy = (to.y > from.y) - (to.y < from.y);
            // The pattern 0x00FF starts with its low bit: the first 8 pixels of a side are lit,
            // the last 8 dark. For a side from (8, 8) to (24, 8) the probes are (10, 8) and (22,
            // 8), and sending it from the other end fails both.
            EXPECT_TRUE(Lit({"near the first end", from.x + 2 * sx, from.y + 2 * sy}, kWhite))
                << "edge " << e;
            EXPECT_TRUE(Dark({"near the second end", to.x - 2 * sx, to.y - 2 * sy}))
                << "edge " << e;
        }
        // Nine edges less two diagonals; the count also shows that the loop did not pass by
        // testing nothing.
        EXPECT_EQ(sides, 7);
    }
}

TEST_F(Wired, OverlayWiresShowOverTheFacesTheyOutline) {
    host::Ref<host::Mesh> mesh = TwoQuads::Builder().Build();
    ASSERT_TRUE(mesh);
    // The same two squares as one grey face, writing depth.
    POINT3D face[6] = {AtPixel(8, 8),   AtPixel(24, 8),  AtPixel(40, 8),
                       AtPixel(40, 24), AtPixel(24, 24), AtPixel(8, 24)};
    // The face lies in the same plane as the edges and is drawn first, so wires at equal depth
    // would fail GL_LESS; bit 0x08 has to bring them forward.
    driver->RenderFace(face, nullptr, 6, 0x00808080ul, 0);
    ASSERT_TRUE(Lit({"inside A", 12, 20}, {128, 128, 128, 0}));
    EXPECT_EQ(driver->PaintWired(mesh->Record(), 0x0000FF00ul, 0x08), 1);
    // These three edges run inside the grey face, where nothing but the overlay can make them
    // show.
    for (const Probe& p : {TwoQuads::kDiagonalA, TwoQuads::kShared, TwoQuads::kDiagonalB})
        EXPECT_TRUE(Lit(p, kGreen));
    EXPECT_TRUE(Lit({"inside A", 12, 20}, {128, 128, 128, 0}));
}

TEST_F(Wired, MarkedFacesAndMarkedEdgesSelectEdges) {
    using P = TwoQuads;
    // Bit 0x04 asks for edges with a marked face on either side, bit 0x10 for edges that carry a
    // mark bit. 0x14 needs both, so the unmarked diagonal of a marked polygon drops out. With
    // neither bit the marks are ignored.
    struct Case {
        const char* what;
        uint32_t flags;
        int marked; // polygon with face mark 0x20, or -1
        std::vector<Probe> drawn;
        uint8_t edgeMarks = 0x0C; // of the two mark bits the sides keep
    } cases[] = {
        {"no selection", 0, 0, P::All()},
        // A border edge is judged by its one face.
        {"edges of marked faces",
         0x04,
         0,
         {P::kLeftA, P::kBottomA, P::kTopA, P::kShared, P::kDiagonalA}},
        {"the shared edge through its second face",
         0x04,
         1,
         {P::kShared, P::kBottomB, P::kTopB, P::kRightB, P::kDiagonalB}},
        {"no marked face", 0x04, -1, {}},
        // The diagonals inside a polygon carry no edge mark.
        {"marked edges",
         0x10,
         -1,
         {P::kLeftA, P::kBottomA, P::kTopA, P::kShared, P::kBottomB, P::kTopB, P::kRightB}},
        {"edges marked with bit 2 alone",
         0x10,
         -1,
         {P::kLeftA, P::kBottomA, P::kTopA, P::kShared, P::kBottomB, P::kTopB, P::kRightB},
         0x04},
        {"edges marked with bit 3 alone",
         0x10,
         -1,
         {P::kLeftA, P::kBottomA, P::kTopA, P::kShared, P::kBottomB, P::kTopB, P::kRightB},
         0x08},
        {"marked edges of marked faces", 0x14, 0, {P::kLeftA, P::kBottomA, P::kTopA, P::kShared}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        host::MeshBuilder b = P::Builder();
        if (c.marked >= 0)
            b.MarkPolygon(uint32_t(c.marked));
        host::Ref<host::Mesh> mesh = b.Build();
        ASSERT_TRUE(mesh);
        for (uint32_t e = 0; e < mesh->EdgeCount(); ++e) {
            uint8_t& edgeFlags = mesh->Record()->edges[e].flags;
            // Clears both mark bits, then gives back those that the edge had and the case keeps:
            // with edgeMarks 0x04 a side's 0x0C becomes 0x04, and a diagonal's 0 stays 0.
            edgeFlags = uint8_t((edgeFlags & ~EdgeRecord::kVisible) | (edgeFlags & c.edgeMarks));
        }
        StartFrame();
        // The answer is 1 even where no edge is selected; 0 is the answer for an object without
        // edges.
        EXPECT_EQ(driver->PaintWired(mesh->Record(), 0x00FFFFFFul, c.flags), 1);
        // Probes are checked both ways: those missing from the list must be dark, so an edge too
        // many fails as well.
        for (const Probe& p : P::All()) {
            bool drawn = false;
            for (const Probe& d : c.drawn)
                drawn = drawn || (d.x == p.x && d.y == p.y);
            EXPECT_TRUE(drawn ? Lit(p, kWhite) : Dark(p));
        }
    }
}

TEST_F(Wired, WideLinesUseTheSceneWidthAndGiveTheHostsWidthBack) {
    scene->Settings().wideLineWidth = 3.0f;
    // Parameter 1003 is the host's own line width, 2 here. It must be back after a paint at width
    // 3, which covers rows 7 to 9 around the side at y = 8.
    ASSERT_EQ(driver->SetParam(1003, 2, Q5_VALUE_UNSIGNED), 1);
    host::Ref<host::Mesh> mesh = TwoQuads::Builder().Build();
    ASSERT_TRUE(mesh);
    EXPECT_EQ(driver->PaintWired(mesh->Record(), 0x000000FFul, 0x20), 1);
    // Three rows across the bottom side.
    EXPECT_TRUE(Lit({"below A bottom", 16, 7}, kRed));
    EXPECT_TRUE(Lit({"above A bottom", 16, 9}, kRed));
    EXPECT_TRUE(Dark({"two above A bottom", 16, 10}));
    EXPECT_EQ(q5test::GetFloat(GL_LINE_WIDTH), 2.0f);
    EXPECT_EQ(driver->GetParam(1003, 0, Q5_VALUE_UNSIGNED), 2);

    // Widths GL refuses draw at 1.0 instead of raising an error.
    q5test::DrainGlErrors();
    // GL raises GL_INVALID_VALUE for a width of zero or less. NaN compares false with any number,
    // so a plain test for width <= 0 would let it through.
    for (float refused : {0.0f, -2.0f, std::numeric_limits<float>::quiet_NaN()}) {
        scene->Settings().wideLineWidth = refused;
        StartFrame();
        EXPECT_EQ(driver->PaintWired(mesh->Record(), 0x000000FFul, 0x20), 1);
        EXPECT_TRUE(Lit(TwoQuads::kBottomA, kRed)) << refused;
        EXPECT_TRUE(Dark({"above A bottom", 16, 9})) << refused;
        EXPECT_EQ(q5test::DrainGlErrors(), 0) << refused;
    }
}

TEST_F(Wired, AnObjectWithoutEdgesAnswers0AndLeavesTheState) {
    host::MeshBuilder b;
    b.AddVertices({AtPixel(8, 8), AtPixel(24, 8)});
    b.AddLine({0, 1});
    host::Ref<host::Mesh> mesh = b.Build();
    ASSERT_TRUE(mesh);
    ASSERT_EQ(mesh->Record()->edgeCount, 0u);
    // Values away from the GL defaults, so that a write by PaintWired shows.
    glLineWidth(2.0f);
    glColor4f(0.25f, 0.5f, 0.75f, 1.0f);
    glDepthFunc(GL_LEQUAL);
    glMatrixMode(GL_TEXTURE);
    // These bits would touch the colour, depth function, matrix mode and line width; with no edges
    // the answer must leave them as they were.
    EXPECT_EQ(driver->PaintWired(mesh->Record(), 0x00FFFFFFul, 0x01 | 0x08 | 0x20), 0);
    EXPECT_EQ(q5test::GetFloat(GL_LINE_WIDTH), 2.0f);
    GLfloat colour[4];
    glGetFloatv(GL_CURRENT_COLOR, colour);
    EXPECT_EQ(colour[0], 0.25f);
    EXPECT_EQ(q5test::GetInteger(GL_DEPTH_FUNC), GL_LEQUAL);
    EXPECT_EQ(q5test::GetInteger(GL_MATRIX_MODE), GL_TEXTURE);
}

} // namespace
} // namespace prim
