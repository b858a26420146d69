// A driver inside an open frame with an orthographic camera on a 64 x 48
// view, so that a world point in the z = 0 plane lands on a known pixel:
// 4 pixels per unit, the origin between the four centre pixels. Pixel
// helpers name window pixels with y counted from the bottom, as GL does.
#pragma once

#include "tests/frame/frame_fixture.h"

#include <string>
#include <vector>

#include "host/mesh_builder.h"

namespace prim {

using q5test::Rgba;

constexpr Rgba kBlack{0, 0, 0, 0};
constexpr Rgba kRed{255, 0, 0, 0};
constexpr Rgba kGreen{0, 255, 0, 0};
constexpr Rgba kBlue{0, 0, 255, 0};
constexpr Rgba kWhite{255, 255, 255, 0};

// The world point in the z = 0 plane drawn at the centre of pixel (x, y).
POINT3D AtPixel(int x, int y);

struct Probe {
    const char* name;
    int x, y;
};

class PrimitiveTest : public frame::FrameTest {
protected:
    // Near 1, far 100, eye 10 units in front of the z = 0 plane, half sizes
    // 8 x 6.
    static frame::CameraSpec Orthographic();

    void SetUp() override;
    // Clears to the plain colour `background` (0x00BBGGRR) and sets the
    // frame's state.
    void StartFrame(unsigned long background = 0);

    // Passes when the probe's pixel shows `colour`.
    ::testing::AssertionResult Lit(const Probe& probe, Rgba colour, int tolerance = 1);
    // Passes when it shows the colour StartFrame cleared to.
    ::testing::AssertionResult Dark(const Probe& probe) { return Lit(probe, background_); }

    Rgba background_ = kBlack;
};

// Two unit squares of 16 x 16 pixels side by side, A (left) and B (right),
// each one quad polygon of two faces whose diagonal runs from its
// bottom-left to its top-right corner. The probes are the middles of the
// nine edges, on pixel centres that no other edge crosses.
struct TwoQuads {
    // Vertex indices: 0 (8, 8), 1 (24, 8), 2 (24, 24), 3 (8, 24), 4 (40, 8),
    // 5 (40, 24) in pixels.
    static host::MeshBuilder Builder();
    static constexpr Probe kLeftA{"A left", 8, 16};
    static constexpr Probe kBottomA{"A bottom", 16, 8};
    static constexpr Probe kTopA{"A top", 16, 24};
    static constexpr Probe kShared{"shared side", 24, 16};
    static constexpr Probe kBottomB{"B bottom", 32, 8};
    static constexpr Probe kTopB{"B top", 32, 24};
    static constexpr Probe kRightB{"B right", 40, 16};
    static constexpr Probe kDiagonalA{"A diagonal", 16, 16};
    static constexpr Probe kDiagonalB{"B diagonal", 32, 16};
    static std::vector<Probe> All();
    // The probe in the middle of an edge of the built mesh.
    static Probe Middle(const host::Mesh& mesh, uint32_t edge);
};

} // namespace prim
