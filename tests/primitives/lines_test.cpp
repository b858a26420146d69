// Polylines: colour precedence, point counts, missing vertex lists, and how
// a depth offset shows them over coplanar faces and keeps them behind nearer
// ones.
#include "tests/primitives/primitive_fixture.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <string>

#include "host/material.h"
#include "tests/support/frame_rules.h"

namespace prim {
namespace {

using frame::Matrix;

// Both probes sit at x 24, halfway along lines that run from 8 to 40, well away from the end
// pixels.
constexpr Probe kFirst{"first line", 24, 10};
constexpr Probe kSecond{"second line", 24, 20};

// Two horizontal lines of two points, on pixel rows 10 and 20.
host::MeshBuilder TwoLines() {
    host::MeshBuilder b;
    b.AddVertices({AtPixel(8, 10), AtPixel(40, 10), AtPixel(8, 20), AtPixel(40, 20)});
    b.AddLine({0, 1});
    b.AddLine({2, 3});
    return b;
}

class Lines : public PrimitiveTest {};

TEST_F(Lines, ColourPrecedence) {
    host::Ref<host::Material> red = host::Material::Create({1, 0, 0});
    host::Ref<host::Material> blue = host::Material::Create({0, 0, 1});
    host::Ref<host::Material> cyan = host::Material::Create({0, 1, 1});
    struct Case {
        const char* what;
        std::function<void(host::MeshBuilder&)> build;
        Rgba first, second;
    } cases[] = {
        // The second line's material entry is null: its own colour serves.
        {"line material, then line colour",
         [&](host::MeshBuilder& b) {
             b.SetLineMaterial(0, red.get()).SetLineColour(0, {0, 1, 0});
             b.SetLineColour(1, {0, 0, 1}).SetDefaultMaterial(cyan.get());
         },
         kRed, kBlue},
        {"the object's material", [&](host::MeshBuilder& b) { b.SetDefaultMaterial(blue.get()); },
         kBlue, kBlue},
        {"white without colours or materials", [](host::MeshBuilder&) {}, kWhite, kWhite},
        {"the scene's highlight colour over all",
         [&](host::MeshBuilder& b) {
             // One line has a material and the other a colour, so the highlight has to beat both
             // sources.
             b.SetLineMaterial(0, red.get()).SetLineColour(1, {0, 1, 0});
             b.SetDisplayFlags(TOBJ3D::kHighlighted);
         },
         {255, 0, 255, 0},
         {255, 0, 255, 0}},
    };
    // Set once for the whole table: the cases without the highlight flag thereby also show that
    // the scene's colour stays out of their lines.
    scene->SetColour(TSCENE3D::kHighlightColour, 0x00FF00FFu);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        host::MeshBuilder b = TwoLines();
        c.build(b);
        host::Ref<host::Mesh> mesh = b.Build();
        ASSERT_TRUE(mesh) << b.Error();
        StartFrame();
        EXPECT_EQ(driver->PaintLines(mesh->Record()), 1);
        EXPECT_TRUE(Lit(kFirst, c.first));
        EXPECT_TRUE(Lit(kSecond, c.second));
        GLfloat colour[4];
        glGetFloatv(GL_CURRENT_COLOR, colour);
        // Alpha can't be told from the RGB pixel checks, so it is read from the current colour
        // that the paint leaves behind.
        EXPECT_EQ(colour[3], 1.0f);
    }
}

TEST_F(Lines, APolylineOfNPointsDrawsNMinus1Segments) {
    host::MeshBuilder b;
    // The polyline goes along row 30 to (24, 30), then up to (24, 42). A closed loop would return
    // to (8, 30) through (16, 36), the probe expected dark.
    b.AddVertices({AtPixel(8, 30), AtPixel(24, 30), AtPixel(24, 42), AtPixel(40, 10)});
    b.AddLine({0, 1, 2});
    b.AddLine({3}); // a single point draws nothing
    host::Ref<host::Mesh> mesh = b.Build();
    ASSERT_TRUE(mesh);
    EXPECT_EQ(driver->PaintLines(mesh->Record()), 1);
    EXPECT_TRUE(Lit({"first segment", 16, 30}, kWhite));
    EXPECT_TRUE(Lit({"second segment", 24, 36}, kWhite));
    EXPECT_TRUE(Dark({"no closing segment", 16, 36}));
    EXPECT_TRUE(Dark({"single point", 40, 10}));
}

TEST_F(Lines, TheCommonLengthServesEveryLine) {
    host::MeshBuilder b = TwoLines();
    b.UseCommonLineLength();
    host::Ref<host::Mesh> mesh = b.Build();
    ASSERT_TRUE(mesh);
    // Makes sure the record has no per-line lengths, so that the paint can succeed just by way of
    // the common one.
    ASSERT_EQ(mesh->Record()->lineLengths, nullptr);
    EXPECT_EQ(driver->PaintLines(mesh->Record()), 1);
    EXPECT_TRUE(Lit(kFirst, kWhite));
    EXPECT_TRUE(Lit(kSecond, kWhite));
}

TEST_F(Lines, ALineWithoutAVertexListIsSkipped) {
    host::Ref<host::Mesh> mesh = TwoLines().Build();
    ASSERT_TRUE(mesh);
    mesh->Record()->lineVertices[0] = nullptr;
    EXPECT_EQ(driver->PaintLines(mesh->Record()), 1);
    EXPECT_TRUE(Dark(kFirst));
    EXPECT_TRUE(Lit(kSecond, kWhite));
}

// A view of the z = 0 plane from `eye` units in front of it.
struct View {
    const char* what;
    bool orthographic;
    double nearDistance, farDistance;
    float eye;
    int offset;
};

// Its camera: on the z axis at `eye`, looking at the origin.
frame::CameraSpec CameraOf(const View& v) {
    frame::CameraSpec spec;
    spec.orthographic = v.orthographic;
    spec.eye = {0, 0, v.eye};
    spec.up = {0, 1, 0};
    spec.nearDistance = v.nearDistance;
    spec.farDistance = v.farDistance;
    return spec;
}

// The world point of the plane `distance` units from the eye that the
// camera puts at window point (x, y) of the 64 x 48 view: the half field of
// view of 0.4 spans half the width, the height follows the aspect ratio.
POINT3D AtWindow(const View& v, double x, double y, double distance) {
    const double nx = x / 32.0 - 1.0, ny = y / 24.0 - 1.0;
    if (v.orthographic)
        return {float(nx * 8.0), float(ny * 6.0), float(v.eye - distance)};
    const double half = distance * std::tan(0.4);
    return {float(nx * half), float(ny * half * 0.75), float(v.eye - distance)};
}

TEST_F(Lines, OffsetLinesShowOverCoplanarFacesAndStayOnThemInEveryView) {
    // A line across pixels 10 to 54 of row 24 lies on a grey face in the
    // same plane; a green face a tenth of the way nearer to the eye covers
    // columns 0 to 19. The offset line shows on the grey face, on the
    // pixels the camera puts it, and stays behind the nearer face.
    constexpr int kRow = 24, kFrom = 10, kTo = 54, kCovered = 20;
    const Rgba grey{128, 128, 128, 0}, green{0, 128, 0, 0};
    const View views[] = {
        {"orthographic 5 / 15", true, 5, 15, 10, 20},
        {"orthographic 5 / 15", true, 5, 15, 10, 100},
        {"perspective 5 / 15", false, 5, 15, 10, 20},
        {"perspective 5 / 15", false, 5, 15, 10, 100},
        {"perspective 0.1 / 1000", false, 0.1, 1000, 10, 20},
        {"perspective 0.1 / 1000", false, 0.1, 1000, 10, 100},
        // The offset moves the near plane far from d = 99.5 here.
        {"perspective 100 / 200", false, 100, 200, 150, 200},
    };
    for (const View& v : views) {
        SCOPED_TRACE(std::string(v.what) + " at offset " + std::to_string(v.offset));
        ASSERT_NO_FATAL_FAILURE(UseCamera(CameraOf(v)));
        StartFrame();
        const double plane = v.eye, cover = 0.9 * v.eye;
        POINT3D face[4] = {AtWindow(v, -64, -48, plane), AtWindow(v, 128, -48, plane),
                           AtWindow(v, 128, 96, plane), AtWindow(v, -64, 96, plane)};
        driver->RenderFace(face, nullptr, 4, 0x00808080ul, 0);
        POINT3D nearer[4] = {AtWindow(v, -64, -48, cover), AtWindow(v, kCovered, -48, cover),
                             AtWindow(v, kCovered, 96, cover), AtWindow(v, -64, 96, cover)};
        driver->RenderFace(nearer, nullptr, 4, 0x00008000ul, 0);

        host::MeshBuilder b;
        b.AddVertices({AtWindow(v, kFrom + 0.25, kRow + 0.5, plane),
                       AtWindow(v, kTo + 1.25, kRow + 0.5, plane)});
        b.AddLine({0, 1});
        host::Ref<host::Mesh> mesh = b.Build();
        ASSERT_TRUE(mesh);
        driver->OffsetZ(v.offset);
        EXPECT_EQ(driver->PaintLines(mesh->Record()), 1);
        driver->OffsetZ(-v.offset);

        int shown = 0;
        for (int x = 0; x < width; ++x) {
            const Rgba expected = x < kCovered ? green : x >= kFrom && x <= kTo ? kWhite : grey;
            const ::testing::AssertionResult lit = q5test::PixelNearRgb(x, kRow, expected, 1);
            EXPECT_TRUE(lit) << "column " << x;
            shown += q5test::PixelNearRgb(x, kRow, kWhite, 1) ? 1 : 0;
        }
        EXPECT_EQ(shown, kTo - kCovered + 1) << "line pixels shown";
    }
}

// A face strip and a line across it, each at its own distance from the eye.
struct Layer {
    double face, line;
};

struct DepthCase {
    const char* what;
    bool orthographic;
    double nearDistance, farDistance;
    int offset;
    std::array<Layer, 4> layers;             // one band of rows each
    std::array<GLdouble, 2> range{0.0, 1.0}; // the host's depth range
};

// The window depth GL gives the world point p under the frame's matrices
// and the depth range.
double WindowDepth(const POINT3D& p, const std::array<GLdouble, 2>& range) {
    const Matrix m = frame::Multiply(q5test::GetMatrix(GL_PROJECTION_MATRIX),
                                     q5test::GetMatrix(GL_MODELVIEW_MATRIX));
    const double z = m[2] * p.x + m[6] * p.y + m[10] * p.z + m[14];
    const double w = m[3] * p.x + m[7] * p.y + m[11] * p.z + m[15];
    return range[0] + (range[1] - range[0]) * (z / w + 1.0) / 2.0;
}

// Under offset k a line is drawn k x 16 steps of the depth buffer (2^-bits,
// bits at most 24) of the depth range nearer to the eye, at every depth. It
// shows where that depth is below the face's, so on the face it outlines,
// and not behind a face nearer by more than that. The cases keep clear of
// the boundary by 8 steps.
TEST_F(Lines, OffsetLinesShowOnTheirFacesAndStayBehindNearerFacesAtEveryDepth) {
    constexpr int kFrom = 10, kTo = 54;
    const Rgba grey{128, 128, 128, 0};
    const DepthCase cases[] = {
        {"perspective 5 / 15", false, 5, 15, 20, {{{6, 6}, {10, 10}, {14.5, 14.5}, {10, 10.5}}}},
        {"perspective 0.1 / 1000",
         false,
         0.1,
         1000,
         20,
         {{{0.2, 0.2}, {500, 500}, {950, 950}, {300, 500}}}},
        {"perspective 10 / 1000",
         false,
         10,
         1000,
         20,
         {{{20, 20}, {500, 500}, {990, 990}, {300, 500}}}},
        {"perspective 10 / 1000 at offset 100",
         false,
         10,
         1000,
         100,
         {{{600, 600}, {100, 200}, {300, 500}, {900, 990}}}},
        // Pushed away: hidden on its face, shown in front of one.
        {"perspective 10 / 1000 at offset -20",
         false,
         10,
         1000,
         -20,
         {{{500, 500}, {500, 450}, {20, 20}, {300, 500}}}},
        {"orthographic 5 / 15",
         true,
         5,
         15,
         20,
         {{{5.5, 5.5}, {10, 10}, {14.5, 14.5}, {10, 10.2}}}},
        {"orthographic 0.1 / 1000",
         true,
         0.1,
         1000,
         20,
         {{{1, 1}, {500, 500}, {990, 990}, {300, 500}}}},
        // The host's own depth range: the pull is a share of it, and the
        // host has it back afterwards.
        {"perspective 10 / 1000 in the depth range 0.25 .. 0.75",
         false,
         10,
         1000,
         20,
         {{{20, 20}, {500, 500}, {990, 990}, {300, 500}}},
         {0.25, 0.75}},
    };
    const double step = std::ldexp(1.0, -std::min(q5test::GetInteger(GL_DEPTH_BITS), 24));
    for (const DepthCase& c : cases) {
        SCOPED_TRACE(c.what);
        const View v{c.what, c.orthographic, c.nearDistance, c.farDistance, 10.0f, c.offset};
        ASSERT_NO_FATAL_FAILURE(UseCamera(CameraOf(v)));
        StartFrame();
        glDepthRange(c.range[0], c.range[1]);
        const Matrix frameProjection = q5test::GetMatrix(GL_PROJECTION_MATRIX);
        const double pull = c.offset * 16 * step * (c.range[1] - c.range[0]);

        host::MeshBuilder b;
        bool shows[4];
        for (std::size_t i = 0; i < c.layers.size(); ++i) {
            const Layer& layer = c.layers[i];
            const double low = 11.0 * i + 1.0, high = low + 11.0, row = low + 5.5;
            POINT3D strip[4] = {
                AtWindow(v, -64, low, layer.face), AtWindow(v, 128, low, layer.face),
                AtWindow(v, 128, high, layer.face), AtWindow(v, -64, high, layer.face)};
            driver->RenderFace(strip, nullptr, 4, 0x00808080ul, 0);
            const POINT3D from = AtWindow(v, kFrom + 0.25, row, layer.line);
            const POINT3D to = AtWindow(v, kTo + 1.25, row, layer.line);
            b.AddVertices({from, to});
            b.AddLine({uint32_t(2 * i), uint32_t(2 * i + 1)});
            const double lead = WindowDepth(AtWindow(v, 32, row, layer.face), c.range) -
                                (WindowDepth(AtWindow(v, 32, row, layer.line), c.range) - pull);
            EXPECT_GT(std::fabs(lead), 8 * step) << "layer " << i << " is too close to call";
            shows[i] = lead > 0;
        }
        host::Ref<host::Mesh> mesh = b.Build();
        ASSERT_TRUE(mesh);
        driver->OffsetZ(c.offset);
        EXPECT_EQ(driver->PaintLines(mesh->Record()), 1);
        driver->OffsetZ(-c.offset);

        GLdouble range[2];
        glGetDoublev(GL_DEPTH_RANGE, range);
        EXPECT_NEAR(range[0], c.range[0], 1e-7);
        EXPECT_NEAR(range[1], c.range[1], 1e-7);
        EXPECT_TRUE(frame::MatrixNear(frameProjection, q5test::GetMatrix(GL_PROJECTION_MATRIX)));
        EXPECT_EQ(q5test::GetInteger(GL_MATRIX_MODE), GL_MODELVIEW);
        for (std::size_t i = 0; i < c.layers.size(); ++i) {
            const int row = int(11 * i + 6);
            int shown = 0, wrong = 0;
            for (int x = kFrom; x <= kTo; ++x) {
                shown += q5test::PixelNearRgb(x, row, kWhite, 1) ? 1 : 0;
                wrong += q5test::PixelNearRgb(x, row, shows[i] ? kWhite : grey, 1) ? 0 : 1;
            }
            EXPECT_EQ(shown, shows[i] ? kTo - kFrom + 1 : 0)
                << "line pixels of layer " << i << " (face at " << c.layers[i].face << ", line at "
                << c.layers[i].line << ")";
            EXPECT_EQ(wrong, 0) << "pixels neither the line's nor the face's in layer " << i;
        }
        glDepthRange(0.0, 1.0);
    }
}

TEST_F(Lines, OffsetLinesLandWhereTheFrameDrawsForADeepView) {
    // far > 201 x near: the frame holds its margin below the near distance.
    frame::CameraSpec spec;
    spec.nearDistance = 1.0;
    spec.farDistance = 1000.0;
    ASSERT_NO_FATAL_FAILURE(UseCamera(spec));
    const Matrix projection =
        q5test::ExpectedFrameProjection(*camera->Record(), camera->GetWindow());
    // The world height at 10 units from the eye that the frame puts on the
    // centre of pixel row 36.
    const int row = 36;
    // With a height of 48, row 36 gives 36.5 / 48 * 2 - 1, about 0.52. Ten units from the eye the
    // perspective divide is by 10, so multiplying by 10 and dividing by the vertical scale in
    // element 5 gives the world height.
    const double ndc = (row + 0.5) / height * 2.0 - 1.0;
    const float y = float(ndc * 10.0 / projection[5]);
    host::MeshBuilder b;
    b.AddVertices({{-30, y, 0}, {30, y, 0}});
    b.AddLine({0, 1});
    host::Ref<host::Mesh> mesh = b.Build();
    ASSERT_TRUE(mesh);
    for (int offset : {0, 20}) {
        SCOPED_TRACE(offset);
        StartFrame();
        driver->OffsetZ(offset);
        EXPECT_EQ(driver->PaintLines(mesh->Record()), 1);
        driver->OffsetZ(-offset);
        EXPECT_TRUE(Lit({"on the frame's row", 32, row}, kWhite));
        // The mirror of row 36 in 48 rows is row 11, which a projection turned upside down would
        // light.
        EXPECT_TRUE(Dark({"mirrored", 32, height - 1 - row}));
    }
}

} // namespace
} // namespace prim
