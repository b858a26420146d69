// Polylines: colour precedence, point counts, missing vertex lists, and the
// projection they are drawn with under a depth offset.
#include "tests/primitives/primitive_fixture.h"

#include <cmath>
#include <functional>

#include "host/material.h"
#include "tests/primitives/gl_calls.h"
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

class Lines : public PrimitiveTest {
protected:
    // The recorder is global and outlives the fixture, so its record and vertex action are dropped
    // before the next test can meet them.
    void TearDown() override {
        glcalls::Reset();
        PrimitiveTest::TearDown();
    }
};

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

// The projection of SetProjectMatrix(margin, shift) for a perspective camera
// with these distances on this view.
Matrix OffsetFrustum(const q5_CAMERA& c, int width, int height, int depthOffset) {
    const double d = q5test::FrameMargin(c.nearDistance, c.farDistance);
    // The shift climbs from 0 to 1 along half a cosine wave as r goes from 0 to 1, and stays at 1
    // beyond. For near 10 and far 1000, r is 10 / 990, about 0.0101, and the shift about 0.00025;
    // at r = 0.5 it would be 0.5.
    const double r = c.nearDistance / (c.farDistance - c.nearDistance);
    const double shift = r >= 1.0 ? 1.0 : (1.0 - std::cos(r * M_PI)) / 2.0;
    // Offsets count in tenths: 20 moves both distances by 2 * d * shift, -30 by -3 * d * shift.
    // The float casts belong to the expected value, as rounding to float is of the same order as
    // the 1e-7 used in the comparison.
    const double e = float(depthOffset / 10.0 * float(d) * float(shift));
    // The half width is taken at the near distance less the margin, without e, so the offset
    // alters the depth range but not the window's extents.
    const float t = float((c.nearDistance - d) * std::tan(c.halfFieldOfView));
    const float u = t * float(height) / float(width);
    return frame::Frustum(-t, t, -u, u, c.nearDistance - d + e, c.farDistance + d + e);
}

TEST_F(Lines, ADepthOffsetMovesTheDepthRangeAndRestoresTheProjection) {
    frame::CameraSpec spec; // perspective, near 10, far 1000
    ASSERT_NO_FATAL_FAILURE(UseCamera(spec));
    StartFrame();
    // Read before any painting, as the baseline for both the unshifted case and the check that the
    // matrix comes back.
    const Matrix frameProjection = q5test::GetMatrix(GL_PROJECTION_MATRIX);
    host::Ref<host::Mesh> mesh = TwoLines().Build();
    ASSERT_TRUE(mesh);
    struct Case {
        int offset;
        Matrix projection;
        int depth;
    } cases[] = {
        {0, frameProjection, 1},
        {20, OffsetFrustum(*camera->Record(), width, height, 20), 2},
        {-30, OffsetFrustum(*camera->Record(), width, height, -30), 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.offset);
        // The round ends with the negated offset; if offsets add up, the 20 would otherwise be
        // carried into the -30 case.
        driver->OffsetZ(c.offset);
        glcalls::Reset();
        EXPECT_EQ(driver->PaintLines(mesh->Record()), 1);
        // Both lines are expected inside a single glBegin, and the checks below index entry 0, so
        // the test must stop here if nothing was recorded.
        ASSERT_EQ(glcalls::Begins().size(), 1u);
        EXPECT_TRUE(frame::MatrixNear(c.projection, glcalls::Begins()[0].projection, 1e-7));
        // Depth 2 shows that the shifted matrix was pushed on top of the frame's; with offset 0
        // nothing may be pushed and the depth stays 1.
        EXPECT_EQ(glcalls::Begins()[0].projectionDepth, c.depth);
        EXPECT_TRUE(frame::MatrixNear(frameProjection, q5test::GetMatrix(GL_PROJECTION_MATRIX)));
        EXPECT_EQ(q5test::GetInteger(GL_PROJECTION_STACK_DEPTH), 1);
        EXPECT_EQ(q5test::GetInteger(GL_MATRIX_MODE), GL_MODELVIEW);
        driver->OffsetZ(-c.offset);
    }
    // The offset projection differs from the frame's, so the table tells
    // an unshifted projection apart.
    EXPECT_NE(OffsetFrustum(*camera->Record(), width, height, 20)[14], frameProjection[14]);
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
