// Camera placements, camera frames, alignment rotations and the
// single-precision matrix.
#include <gtest/gtest.h>

#include <cmath>

#include "geometry/matrix3d.h"
#include "geometry/matrix3d_float.h"
#include "tests/geometry/geometry_testing.h"

namespace {
using geomtest::kPi;
using geomtest::MatrixNear;
using geomtest::PointNear;

// In this matrix layout SetView and Set3DSCamera put the camera axes in rows 0 to 2, with the eye
// in row 3 for SetView, so those tests read rows; the _FromUpDir tests read the axes with Column
// instead.
_point3d Row(const MATRIX3D& m, int r) { return _point3d{m.m[r][0], m.m[r][1], m.m[r][2]}; }
_point3d Column(const MATRIX3D& m, int c) { return _point3d{m.m[0][c], m.m[1][c], m.m[2][c]}; }

double Dot(const _point3d& a, const _point3d& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

_point3d Cross(const _point3d& a, const _point3d& b) {
    return _point3d{a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

// There is no check for length zero: a zero vector would divide 0 by 0 and give NaN, so callers
// must pass a direction with some length.
_point3d Unit(_point3d v) {
    const double n = std::sqrt(Dot(v, v));
    return _point3d{v.x / n, v.y / n, v.z / n};
}

// The rows of the 3x3 block are a right-handed orthonormal frame.
::testing::AssertionResult RightHandedFrame(const MATRIX3D& m, double tol) {
    const _point3d x = Row(m, 0), y = Row(m, 1), z = Row(m, 2);
    // The first six values test unit length and right angles, which a mirrored frame also meets.
    // The last is the determinant less 1: a left-handed frame has determinant -1 and gives -2
    // here.
    const double checks[] = {Dot(x, x) - 1, Dot(y, y) - 1, Dot(z, z) - 1,          Dot(x, y),
                             Dot(y, z),     Dot(z, x),     Dot(Cross(y, z), x) - 1};
    // The comparison is negated so that a NaN entry fails; written as "greater than tol" it would
    // let NaN through.
    for (double c : checks)
        if (!(std::fabs(c) <= tol))
            return ::testing::AssertionFailure() << "not a right-handed frame:\n"
                                                 << geomtest::Describe(m);
    return ::testing::AssertionSuccess();
}

// Only the first three columns are filled. The fourth keeps the identity's 0, 0, 0, 1, so
// comparing against the result also checks that column.
MATRIX3D FromRows(const _point3d& x, const _point3d& y, const _point3d& z, const _point3d& t) {
    const _point3d rows[4] = {x, y, z, t};
    MATRIX3D m = geomtest::Identity();
    for (int r = 0; r < 4; ++r) {
        m.m[r][0] = rows[r].x;
        m.m[r][1] = rows[r].y;
        m.m[r][2] = rows[r].z;
    }
    return m;
}

TEST(SetView, LooksFromTheEyeAtTheTarget) {
    MATRIX3D m;
    // SetView takes the up argument as a point: (0, 1, 10) less the eye is +y. The view is -z, and
    // x = y cross z = (-1, 0, 0) completes the right-handed frame.
    m.SetView(POINT3D(0, 0, 10), POINT3D(0, 0, 0), POINT3D(0, 1, 10));
    EXPECT_TRUE(MatrixNear(m, FromRows({-1, 0, 0}, {0, 1, 0}, {0, 0, -1}, {0, 0, 10}), 1e-6));

    // The view (3, 4, 0) / 5 is (0.6, 0.8, 0). Up less eye is (-1, -2, -2), with -2.2 along the
    // view; taking that part away leaves (0.32, -0.24, -2), whose squared length is 4.16.
    m.SetView(POINT3D(1, 2, 3), POINT3D(4, 6, 3), POINT3D(0, 0, 1));
    EXPECT_TRUE(PointNear(Row(m, 2), 0.6, 0.8, 0, 1e-6));
    // The up point lies below and behind the eye.
    EXPECT_TRUE(PointNear(Row(m, 1), 0.32 / std::sqrt(4.16), -0.24 / std::sqrt(4.16),
                          -2 / std::sqrt(4.16), 1e-6));
    EXPECT_TRUE(PointNear(Row(m, 3), 1, 2, 3, 0));
    EXPECT_TRUE(RightHandedFrame(m, 1e-6));
}

TEST(SetView, RandomCamerasAreFramesAlongTheViewWithUpInTheirPlane) {
    geomtest::Random random(71);
    for (int n = 0; n < 200; ++n) {
        const POINT3D eye = random.Translation(), target = random.Translation(),
                      up = random.Translation();
        MATRIX3D m;
        m.SetView(eye, target, up);
        const _point3d view = Unit({target.x - eye.x, target.y - eye.y, target.z - eye.z});
        const _point3d toUp = Unit({up.x - eye.x, up.y - eye.y, up.z - eye.z});
        if (std::fabs(Dot(view, toUp)) > 0.99)
            continue; // up nearly along the view: no stable roll
        EXPECT_TRUE(RightHandedFrame(m, 1e-5)) << "case " << n;
        EXPECT_TRUE(PointNear(Row(m, 2), view.x, view.y, view.z, 1e-5)) << "case " << n;
        // Tolerance 0: the eye has to arrive in row 3 unchanged, while the axes come from rounded
        // arithmetic and get 1e-5.
        EXPECT_TRUE(PointNear(Row(m, 3), eye.x, eye.y, eye.z, 0)) << "case " << n;
        // The up direction has no x part in the camera, and a positive y.
        EXPECT_NEAR(Dot(Row(m, 0), toUp), 0, 1e-5) << "case " << n;
        // A camera rolled by half a turn would also have no x part of up, so the sign of the y
        // part is what tells upright from upside down.
        EXPECT_GT(Dot(Row(m, 1), toUp), 0) << "case " << n;
    }
}

TEST(FromUpDir, ZeroDirectionLooksDownTheNegativeZAxis) {
    MATRIX3D m;
    MATRIX3D::_FromUpDir(m, POINT3D(1, 1, 1), POINT3D(1, 1, 1), POINT3D(0, 1, 0));
    // Columns (-1, 0, 0), (0, 1, 0), (0, 0, -1).
    EXPECT_TRUE(PointNear(Column(m, 0), -1, 0, 0, 1e-6));
    EXPECT_TRUE(PointNear(Column(m, 1), 0, 1, 0, 1e-6));
    EXPECT_TRUE(PointNear(Column(m, 2), 0, 0, -1, 1e-6));
    // The origin (1, 1, 1) only serves to form the direction; it must not turn up as a
    // translation.
    EXPECT_TRUE(PointNear(Row(m, 3), 0, 0, 0, 0));
}

TEST(FromUpDir, TinyDirectionsStillGiveAFrame) {
    // Squares of components near 1e-20 are denormal floats: the length can
    // come out shorter than the component itself.
    for (float y : {1e-20f, 3e-20f, -7e-20f}) {
        MATRIX3D m;
        MATRIX3D::_FromUpDir(m, POINT3D(0, 0, 0), POINT3D(0, y, 0), POINT3D(1, 0, 0));
        // A component divided by a length that came out too short exceeds 1, outside the domain of
        // acos and asin, where NaN results. All sixteen entries are therefore checked before the
        // direction is.
        for (int k = 0; k < 16; ++k)
            ASSERT_TRUE(std::isfinite(m.m[k / 4][k % 4])) << y;
        // Along y, to the precision denormal squares leave.
        EXPECT_TRUE(PointNear(Column(m, 2), 0, y > 0 ? 1 : -1, 0, 1e-3)) << y;
    }
}

TEST(FromUpDir, RollFitsTheUpDirection) {
    MATRIX3D m;
    // Here z is (0, 0, 1) and y is the up (1, 0, 0), so x = y cross z = (0, -1, 0). These are the
    // columns of the expected matrix, which is written by rows.
    MATRIX3D::_FromUpDir(m, POINT3D(0, 0, 0), POINT3D(0, 0, 1), POINT3D(1, 0, 0));
    EXPECT_TRUE(MatrixNear(m, FromRows({0, 1, 0}, {-1, 0, 0}, {0, 0, 1}, {0, 0, 0}), 1e-6));
    // An up equal to the origin keeps the roll at 0.
    MATRIX3D unrolled;
    // Taken as a plain direction, (2, 0, 0) would roll this frame just as in the case above; the
    // identity shows that equality with the origin takes precedence.
    MATRIX3D::_FromUpDir(unrolled, POINT3D(2, 0, 0), POINT3D(2, 0, 5), POINT3D(2, 0, 0));
    EXPECT_TRUE(MatrixNear(unrolled, geomtest::Identity(), 1e-6));
}

TEST(FromUpDir, RegularInputsGiveTheOrthonormalFrameAsColumns) {
    geomtest::Random random(73);
    for (int n = 0; n < 200; ++n) {
        const POINT3D origin = random.Translation(), dir = random.Translation();
        const POINT3D up(float(random.Uniform(-1, 1)), float(random.Uniform(-1, 1)),
                         float(random.Uniform(-1, 1)));
        const _point3d z = Unit({dir.x - origin.x, dir.y - origin.y, dir.z - origin.z});
        // Unlike in SetView, up is used as a direction here, without subtracting the origin.
        // Removing its part along z and normalising the rest gives y, and y cross z gives x.
        const _point3d u{up.x, up.y, up.z};
        const double along = Dot(u, z);
        const _point3d across{u.x - along * z.x, u.y - along * z.y, u.z - along * z.z};
        // With less than 0.1 of up across the view, the roll would magnify rounding errors, and a
        // zero remainder could not be normalised.
        if (Dot(across, across) < 0.01)
            continue;
        const _point3d y = Unit(across), x = Cross(y, z);
        MATRIX3D m;
        MATRIX3D::_FromUpDir(m, origin, dir, up);
        EXPECT_TRUE(PointNear(Column(m, 0), x.x, x.y, x.z, 2e-5)) << "case " << n;
        EXPECT_TRUE(PointNear(Column(m, 1), y.x, y.y, y.z, 2e-5)) << "case " << n;
        EXPECT_TRUE(PointNear(Column(m, 2), z.x, z.y, z.z, 2e-5)) << "case " << n;
    }
}

TEST(Set3DSCamera, FramesForAZUpWorld) {
    MATRIX3D m;
    m.Set3DSCamera(POINT3D(0, 1, 0), 0);
    EXPECT_TRUE(MatrixNear(m, FromRows({-1, 0, 0}, {0, 0, 1}, {0, 1, 0}, {0, 0, 0}), 1e-7));
    // The roll turns x and y about the viewing direction: x becomes c * (-1, 0, 0) + s * (0, 0,
    // 1), and y becomes c * (0, 0, 1) - s * (-1, 0, 0).
    m.Set3DSCamera(POINT3D(0, 1, 0), 0.5f);
    const double c = std::cos(0.5), s = std::sin(0.5);
    EXPECT_TRUE(MatrixNear(m, FromRows({-c, 0, s}, {s, 0, c}, {0, 1, 0}, {0, 0, 0}), 1e-7));

    const POINT3D d(1, 2, 3);
    m.Set3DSCamera(d, 0);
    // World up (0, 0, 1) cross (1, 2, 3) is (-2, 1, 0), of length r5. The direction cross that is
    // (-3, -6, 5), of length sqrt(70) = r5 * r14.
    const double r14 = std::sqrt(14.0), r5 = std::sqrt(5.0);
    EXPECT_TRUE(PointNear(Row(m, 0), -2 / r5, 1 / r5, 0, 1e-6));
    EXPECT_TRUE(PointNear(Row(m, 1), -3 / (r5 * r14), -6 / (r5 * r14), 5 / (r5 * r14), 1e-6));
    EXPECT_TRUE(PointNear(Row(m, 2), 1 / r14, 2 / r14, 3 / r14, 1e-6));
    EXPECT_TRUE(PointNear(d, 1, 2, 3, 0)); // read, not changed
}

TEST(Set3DSCamera, VerticalDirectionsStillGiveAFrame) {
    // Within this test the struct hides the Row helper, so matrix rows are compared through
    // FromRows.
    struct Row {
        POINT3D dir;
        _point3d x, y, z;
    };
    // Straight up or down, the camera's up comes from +y.
    const Row rows[] = {
        {{0, 0, 1}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}},
        {{0, 0, -3}, {-1, 0, 0}, {0, 1, 0}, {0, 0, -1}},
        {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}}, // a zero direction normalises to +z
    };
    // World z cross a vertical direction is zero and gives no side axis. The substitute axes must
    // come out exact, hence tolerance 0.
    for (const Row& row : rows) {
        MATRIX3D m;
        m.Set3DSCamera(row.dir, 0);
        EXPECT_TRUE(MatrixNear(m, FromRows(row.x, row.y, row.z, {0, 0, 0}), 0)) << row.dir.z;
        EXPECT_TRUE(RightHandedFrame(m, 0));
    }
    geomtest::Random random(79);
    for (int n = 0; n < 100; ++n) {
        const POINT3D d(float(random.Uniform(-1, 1)), float(random.Uniform(-1, 1)),
                        float(random.Uniform(-1, 1)));
        MATRIX3D m;
        m.Set3DSCamera(d, float(random.Uniform(-kPi, kPi)));
        EXPECT_TRUE(RightHandedFrame(m, 1e-6)) << "case " << n;
    }
}

TEST(SetAlignVectors, TurnsOneDirectionOntoTheOther) {
    MATRIX3D m, rz;
    m.SetAlignVectors(POINT3D(1, 0, 0), POINT3D(0, 1, 0));
    rz.SetRotateZ(kPi / 2);
    EXPECT_TRUE(MatrixNear(m, rz, 1e-7));
    // Lengths 2 and 5 differ but the directions agree, so the result has to be exactly the
    // identity.
    m.SetAlignVectors(POINT3D(0, 2, 0), POINT3D(0, 5, 0));
    EXPECT_TRUE(MatrixNear(m, geomtest::Identity(), 0));
    // Opposite along x: the half turn about z.
    m.SetAlignVectors(POINT3D(1, 0, 0), POINT3D(-1, 0, 0));
    // This angle is pi as a float holds it, about 9e-8 too large, so its sine is not quite zero.
    rz.SetRotateZ(3.14159274);
    EXPECT_TRUE(MatrixNear(m, rz, 1e-7));

    geomtest::Random random(83);
    for (int n = 0; n < 200; ++n) {
        POINT3D a = random.Translation(), b = random.Translation();
        // The vectors go in with their raw lengths and are normalised only afterwards, because a
        // rotation keeps length and can only map unit a onto unit b.
        m.SetAlignVectors(a, b);
        a.Normalize();
        b.Normalize();
        EXPECT_TRUE(RightHandedFrame(m, 1e-6)) << "case " << n;
        const POINT3D turned = m.VectorTransform(a);
        EXPECT_TRUE(PointNear(turned, b.x, b.y, b.z, 2e-5)) << "case " << n;
    }
}

TEST(SetAlignVectors, OppositeDirectionsOffTheAxesTurnOntoEachOther) {
    // The cyclic permutation of a is across a only on the coordinate axes;
    // every opposite pair must still come out turned onto each other.
    const POINT3D directions[] = {{1, 1, 1},  {1, 2, 3}, {0, 0, -1}, {0, 1, 0},
                                  {-1, 1, 0}, {3, 0, 4}, {1, -1, 1}};
    // Each a is a copy, since Normalize changes it in place. Many half turns map a onto -a, so the
    // test checks the turned vector and the frame, not one particular matrix.
    for (POINT3D a : directions) {
        MATRIX3D m;
        m.SetAlignVectors(a, POINT3D(-a.x, -a.y, -a.z));
        a.Normalize();
        EXPECT_TRUE(RightHandedFrame(m, 1e-6)) << a.x << ", " << a.y << ", " << a.z;
        EXPECT_TRUE(PointNear(m.VectorTransform(a), -a.x, -a.y, -a.z, 1e-6))
            << a.x << ", " << a.y << ", " << a.z;
    }
}

TEST(SinglePrecisionMatrix, TransformsInFloat) {
    MATRIX3D source = geomtest::Identity();
    // Points multiply from the left as rows, so x' = x + y * m[1][0] + z * m[2][0], and row 3 adds
    // the translation.
    source.m[1][0] = 1;
    source.m[2][0] = -1e8;
    source.m[3][1] = 0.1;
    const matrix3d m(source);
    EXPECT_EQ(m.m[3][1], 0.1f);
    EXPECT_EQ(m.m[2][0], -1e8f);
    // 1 + 1e8 - 1e8: in float the 1 is lost (the double MATRIX3D keeps it).
    const POINT3D p(1, 1e8f, 1);
    POINT3D out;
    m.p_Transform(p, out);
    EXPECT_EQ(out.x, 0.0f);
    EXPECT_EQ(source.PointTransform(p).x, 1.0f);
    EXPECT_EQ(out.y, 1e8f + 0.1f);
    m.v_Transform(p, out);
    EXPECT_EQ(out.y, 1e8f);

    const POINT3D in[3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    POINT3D many[3];
    // The batch form must equal p_Transform point by point with tolerance 0, so both have to round
    // alike.
    m.TransformPoints(in, many, 3);
    for (int i = 0; i < 3; ++i) {
        m.p_Transform(in[i], out);
        EXPECT_TRUE(PointNear(many[i], out.x, out.y, out.z, 0));
    }
}
} // namespace
