/*
 * Sets up a view in which tests can name pixels instead of world positions: the orthographic
 * camera and AtPixel share one scale, so a vertex lands on the centre of the pixel asked for.
 * SetUp installs that camera and clears a first frame, and a test calls StartFrame again for a
 * fresh one. TwoQuads builds its mesh with AtPixel, and Middle runs the same mapping backwards to
 * find the probe on an edge.
 */
#include "tests/primitives/primitive_fixture.h"

#include <cmath>

namespace prim {

namespace {
// The camera shows 16 by 12 units, so this scale stands for a window of 64 by 48 pixels; the 8 and
// 6 in AtPixel and Middle are its half sizes. They have to change together.
constexpr float kPixelsPerUnit = 4.0f;
} // namespace

// The added half aims at the pixel's centre: x 16 gives 16.5 / 4 - 8 = -3.875.
POINT3D AtPixel(int x, int y) {
    return POINT3D{(float(x) + 0.5f) / kPixelsPerUnit - 8.0f,
                   (float(y) + 0.5f) / kPixelsPerUnit - 6.0f, 0.0f};
}

frame::CameraSpec PrimitiveTest::Orthographic() {
    frame::CameraSpec spec;
    spec.orthographic = true;
    spec.eye = {0, 0, 10};
    spec.target = {0, 0, 0};
    spec.up = {0, 1, 0};
    spec.nearDistance = 1.0;
    spec.farDistance = 100.0;
    spec.halfWidth = 8.0f;
    spec.halfHeight = 6.0f;
    return spec;
}

void PrimitiveTest::SetUp() {
    ASSERT_NO_FATAL_FAILURE(FrameTest::SetUp());
    ASSERT_NO_FATAL_FAILURE(UseCamera(Orthographic()));
    StartFrame();
}

void PrimitiveTest::StartFrame(unsigned long background) {
    // A plain colour, not a gradient towards the second background colour.
    scene->Settings2().secondBackground = uint32_t(background);
    driver->Clear(background);
    // The low byte is red, as in the colours passed to the driver.
    background_ = Rgba{int(background & 0xFF), int((background >> 8) & 0xFF),
                       int((background >> 16) & 0xFF), 0};
}

::testing::AssertionResult PrimitiveTest::Lit(const Probe& probe, Rgba colour, int tolerance) {
    ::testing::AssertionResult result = q5test::PixelNearRgb(probe.x, probe.y, colour, tolerance);
    if (!result)
        result << " (" << probe.name << ")";
    return result;
}

host::MeshBuilder TwoQuads::Builder() {
    host::MeshBuilder b;
    b.AddVertices({AtPixel(8, 8), AtPixel(24, 8), AtPixel(24, 24), AtPixel(8, 24), AtPixel(40, 8),
                   AtPixel(40, 24)});
    b.AddPolygon({0, 1, 2, 3});
    b.AddPolygon({1, 4, 5, 2});
    return b;
}

std::vector<Probe> TwoQuads::All() {
    return {kLeftA, kBottomA, kTopA, kShared, kBottomB, kTopB, kRightB, kDiagonalA, kDiagonalB};
}

// For the edge from (24, 8) to (24, 24) the mean y is -1.875, and (-1.875 + 6) * 4 - 0.5 gives row
// 16. Rounding absorbs float error before the integer comparison; an edge without a listed probe
// gets one named "no probe" at its own middle.
Probe TwoQuads::Middle(const host::Mesh& mesh, uint32_t edge) {
    const EdgeRecord& e = mesh.Edge(edge);
    const POINT3D& a = mesh.Record()->vertices[mesh.FaceVertex(e.face[0], e.StartCorner())];
    const POINT3D& b = mesh.Record()->vertices[mesh.FaceVertex(e.face[0], e.EndCorner())];
    const float x = ((a.x + b.x) * 0.5f + 8.0f) * kPixelsPerUnit - 0.5f;
    const float y = ((a.y + b.y) * 0.5f + 6.0f) * kPixelsPerUnit - 0.5f;
    for (const Probe& p : All())
        if (p.x == int(std::lround(x)) && p.y == int(std::lround(y)))
            return p;
    return Probe{"no probe", int(std::lround(x)), int(std::lround(y))};
}

} // namespace prim
