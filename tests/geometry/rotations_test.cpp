// Euler triples, quaternions and angle-axis pairs: their sign conventions,
// conversions, arithmetic and interpolation.
#include <gtest/gtest.h>

#include <cmath>

#include "geometry/euler_angles.h"
#include "geometry/matrix3d.h"
#include "geometry/quat.h"
#include "tests/geometry/geometry_testing.h"

namespace {
using geomtest::BitEqual;
using geomtest::Identity;
using geomtest::kPi;
using geomtest::MatrixNear;
using geomtest::PointNear;
using geomtest::Product;
using geomtest::QuatNear;

MATRIX3D Rx(double a) {
    MATRIX3D m;
    m.SetRotateX(a);
    return m;
}
MATRIX3D Ry(double a) {
    MATRIX3D m;
    m.SetRotateY(a);
    return m;
}
MATRIX3D Rz(double a) {
    MATRIX3D m;
    m.SetRotateZ(a);
    return m;
}

MATRIX3D FromQuat(const QUAT& q) {
    MATRIX3D m;
    m.SetRotate(q);
    return m;
}

// q and -q are the same rotation.
::testing::AssertionResult SameRotation(const QUAT& a, const QUAT& b, double tol) {
    const double sign = a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w < 0 ? -1 : 1;
    return QuatNear(a, sign * b.x, sign * b.y, sign * b.z, sign * b.w, tol);
}

TEST(EulerTriple, SetRotateTurnsAboutXThenYThenZ) {
    MATRIX3D m;
    m.SetRotate(POINT3D(0.1f, 0.2f, 0.3f));
    EXPECT_TRUE(MatrixNear(m, Product(Product(Rx(0.1f), Ry(0.2f)), Rz(0.3f)), 1e-15));
    MATRIX3D d;
    d.SetRotate(_point3d{0.1, 0.2, 0.3});
    EXPECT_TRUE(MatrixNear(d, Product(Product(Rx(0.1), Ry(0.2)), Rz(0.3)), 1e-15));

    // Rotate composes after what is there.
    MATRIX3D base;
    base.SetTranslate(POINT3D(1, 2, 3));
    MATRIX3D composed = base;
    composed.Rotate(POINT3D(0.1f, 0.2f, 0.3f));
    EXPECT_TRUE(MatrixNear(composed, Product(base, m), 1e-15));
    composed = base;
    composed.Rotate(_point3d{0.1, 0.2, 0.3});
    EXPECT_TRUE(MatrixNear(composed, Product(base, d), 1e-15));
}

TEST(EulerTriple, GetRotateReturnsTheTripleOverRandomAngles) {
    geomtest::Random random(3);
    for (int i = 0; i < 200; ++i) {
        const POINT3D e = random.Angles();
        MATRIX3D m;
        m.SetRotate(e);
        POINT3D back(9, 9, 9);
        m.GetRotate(back);
        EXPECT_TRUE(PointNear(back, e.x, e.y, e.z, 2e-6)) << "case " << i;
        _point3d dback{9, 9, 9};
        m.GetRotate(dback);
        EXPECT_TRUE(PointNear(dback, e.x, e.y, e.z, 1e-12)) << "case " << i;
        // The same triple through a quaternion.
        const POINT3D viaQuat{QUAT(e)};
        EXPECT_TRUE(PointNear(viaQuat, e.x, e.y, e.z, 2e-5)) << "case " << i;
    }
}

TEST(EulerTriple, YawPitchRollOrder) {
    MATRIX3D m;
    m.SetRotateYPW(0.4f, 0.5f, 0.6f);
    EXPECT_TRUE(MatrixNear(m, Product(Product(Rz(0.6f), Rx(0.5f)), Ry(0.4f)), 1e-15));
}

TEST(QuaternionConvention, MatrixOfATurnByThetaHasTheNegatedAxis) {
    // SetRotateZ(0.5) turns points by +0.5 about z: its quaternion carries
    // -sin(0.25) on z.
    const QUAT q{Rz(0.5)};
    EXPECT_TRUE(QuatNear(q, 0, 0, -std::sin(0.25), std::cos(0.25), 1e-7));
    EXPECT_TRUE(MatrixNear(FromQuat(q), Rz(0.5), 1e-7));
    // (u sin(t/2), cos(t/2)) turns points by -t about u.
    const QUAT plus(0, 0, float(std::sin(0.25)), float(std::cos(0.25)));
    EXPECT_TRUE(MatrixNear(FromQuat(plus), Rz(-0.5), 1e-7));
    // The matrix entries of the convention, for a general unit quaternion.
    QUAT g(0.1f, 0.2f, 0.3f, 0);
    g.w = std::sqrt(1.0f - (0.01f + 0.04f + 0.09f));
    const MATRIX3D m = FromQuat(g);
    const double x = g.x, y = g.y, z = g.z, w = g.w;
    EXPECT_NEAR(m.m[0][1], 2 * (x * y - w * z), 1e-7);
    EXPECT_NEAR(m.m[1][0], 2 * (x * y + w * z), 1e-7);
    EXPECT_NEAR(m.m[0][2], 2 * (x * z + w * y), 1e-7);
    EXPECT_NEAR(m.m[2][1], 2 * (y * z + w * x), 1e-7);
    EXPECT_NEAR(m.m[2][2], 1 - 2 * (x * x + y * y), 1e-7);
}

TEST(QuaternionConvention, ProductsInSinglePrecisionDiagonalInDouble) {
    const QUAT q(0.1f, 0.2f, 0.3f, 0.9273618f);
    const MATRIX3D m = FromQuat(q);
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) {
            if (r == c)
                continue;
            // Off-diagonal: a single-precision difference, widened.
            EXPECT_EQ(double(float(m.m[r][c])), m.m[r][c]) << r << ", " << c;
        }
    // Diagonal: 1 - (a float sum) in double, which a float cannot hold.
    const float yy = q.y * (q.y + q.y), zz = q.z * (q.z + q.z);
    EXPECT_EQ(m.m[0][0], 1.0 - double(yy + zz));
    EXPECT_NE(double(float(m.m[0][0])), m.m[0][0]);
    // Not normalised: a quaternion of length 2 gives no rotation.
    const MATRIX3D scaled = FromQuat(QUAT(0, 0, 0, 2));
    EXPECT_TRUE(MatrixNear(scaled, Identity(), 0));
}

TEST(QuaternionFromMatrix, BranchesOfTheTrace) {
    // Negative trace: the x branch.
    EXPECT_TRUE(QuatNear(QUAT(Rx(3.0)), std::sin(1.5), 0, 0, -std::cos(1.5), 1e-7));
    // Negative trace led by y and by z.
    EXPECT_TRUE(
        SameRotation(QUAT(Ry(3.0)), QUAT(0, -float(std::sin(1.5)), 0, float(std::cos(1.5))), 1e-7));
    EXPECT_TRUE(
        SameRotation(QUAT(Rz(3.0)), QUAT(0, 0, -float(std::sin(1.5)), float(std::cos(1.5))), 1e-7));
    // A uniform scale of 2 is read as it is: w = sqrt(7) / 2.
    MATRIX3D scale;
    scale.SetScale(POINT3D(2, 2, 2));
    EXPECT_TRUE(QuatNear(QUAT(scale), 0, 0, 0, std::sqrt(7.0) / 2, 1e-6));
    // m[3][3] other than 1 scales the result by 1/sqrt(m[3][3]).
    MATRIX3D w4 = Identity();
    w4.m[3][3] = 4;
    EXPECT_TRUE(QuatNear(QUAT(w4), 0, 0, 0, std::sqrt(7.0) / 2 / 2, 1e-6));
}

TEST(QuaternionFromMatrix, MatrixRoundTripOverRandomRotations) {
    geomtest::Random random(17);
    for (int i = 0; i < 300; ++i) {
        const QUAT q = random.Rotation();
        const QUAT back{FromQuat(q)};
        EXPECT_TRUE(SameRotation(back, q, 1e-6)) << "case " << i;
        // For a pure rotation the polar decomposition reads the same.
        QUAT polar;
        FromQuat(q).GetRotate(polar);
        EXPECT_TRUE(SameRotation(polar, q, 1e-6)) << "case " << i;
    }
}

TEST(AngleAxis, RightHandedAboutTheNormalisedAxis) {
    const float a = 0.5f;
    MATRIX3D m;
    // A zero axis means +z; the axis's length does not matter.
    for (const POINT3D axis : {POINT3D(0, 0, 0), POINT3D(0, 0, 5), POINT3D(0, 0, 1)}) {
        m.SetRotate(ANGLEAXIS(axis, a));
        EXPECT_TRUE(BitEqual(m, Rz(a))) << axis.z;
    }
    m.SetRotate(ANGLEAXIS(POINT3D(2, 0, 0), a));
    EXPECT_TRUE(MatrixNear(m, Rx(a), 1e-15));
    m.SetRotate(ANGLEAXIS(POINT3D(0, -3, 0), a));
    EXPECT_TRUE(MatrixNear(m, Ry(-a), 1e-15));
    // A third of a turn about the diagonal cycles the axes x -> y -> z.
    m.SetRotate(ANGLEAXIS(POINT3D(1, 1, 1), float(2 * kPi / 3)));
    EXPECT_TRUE(PointNear(m.PointTransform(_point3d{1, 0, 0}), 0, 1, 0, 1e-6));
    EXPECT_TRUE(PointNear(m.PointTransform(_point3d{0, 1, 0}), 0, 0, 1, 1e-6));
    // The double form.
    m.SetRotate(_point3d{1, 1, 1}, 2 * kPi / 3);
    EXPECT_TRUE(PointNear(m.PointTransform(_point3d{1, 0, 0}), 0, 1, 0, 1e-15));
    m.SetRotate(_point3d{0, 0, 0}, 0.5);
    EXPECT_TRUE(MatrixNear(m, Rz(0.5), 0));
}

TEST(AngleAxis, AboutACentre) {
    ANGLEAXISex ex{POINT3D(1, 2, 3), POINT3D(0, 1, 1), 0.8f};
    MATRIX3D m;
    m.SetRotate(ex);
    EXPECT_TRUE(PointNear(m.PointTransform(_point3d{1, 2, 3}), 1, 2, 3, 1e-14));
    // p' = (p - c) R + c.
    MATRIX3D r;
    r.SetRotate(ANGLEAXIS(ex.axis, ex.angle));
    const _point3d p{4, -1, 2};
    const _point3d rotated = r.PointTransform(_point3d{p.x - 1, p.y - 2, p.z - 3});
    EXPECT_TRUE(PointNear(m.PointTransform(p), rotated.x + 1, rotated.y + 2, rotated.z + 3, 1e-14));
    MATRIX3D d;
    d.SetRotate(_point3d{1, 2, 3}, _point3d{0, 1, 1}, 0.8);
    EXPECT_TRUE(PointNear(d.PointTransform(_point3d{1, 2, 3}), 1, 2, 3, 1e-14));

    // A zero centre leaves the translation zero.
    ex.center = POINT3D(0, 0, 0);
    m.SetRotate(ex);
    EXPECT_TRUE(BitEqual(m, r));

    // Rotate by an ANGLEAXISex of angle 0 does nothing at all.
    MATRIX3D base = geomtest::Random(1).Affine();
    base.m[0][0] = -0.0;
    const MATRIX3D before = base;
    base.Rotate(ANGLEAXISex{POINT3D(1, 2, 3), POINT3D(0, 0, 1), 0.0f});
    EXPECT_TRUE(BitEqual(base, before));
    ex = ANGLEAXISex{POINT3D(1, 2, 3), POINT3D(0, 1, 1), 0.8f};
    m.SetRotate(ex);
    base.Rotate(ex);
    EXPECT_TRUE(MatrixNear(base, Product(before, m), 0));
}

TEST(AngleAxis, ReadFromQuaternionTheTextbookWay) {
    // Through a quaternion and back, the axis comes back negated.
    const ANGLEAXIS z(POINT3D(0, 0, 1), 0.5f);
    const ANGLEAXIS back{QUAT(z)};
    EXPECT_TRUE(PointNear(back.axis, 0, 0, -1, 1e-6));
    EXPECT_NEAR(back.angle, 0.5, 1e-6);
    // GetRotate of the matrix of (u, theta) is (-u, theta).
    MATRIX3D m;
    POINT3D u(1, 2, 2);
    m.SetRotate(ANGLEAXIS(u, 1.2f));
    ANGLEAXIS read;
    m.GetRotate(read);
    EXPECT_TRUE(PointNear(read.axis, -1.0 / 3, -2.0 / 3, -2.0 / 3, 1e-6));
    EXPECT_NEAR(read.angle, 1.2, 1e-6);
    // A zero vector part: axis x, angle 0. w beyond 1 is clamped.
    const ANGLEAXIS none{QUAT(0, 0, 0, 1)};
    EXPECT_TRUE(PointNear(none.axis, 1, 0, 0, 0));
    EXPECT_EQ(none.angle, 0.0f);
    const ANGLEAXIS clamped{QUAT(0, 0, 1e-4f, 1.5f)};
    EXPECT_EQ(clamped.angle, 0.0f);
    EXPECT_TRUE(PointNear(clamped.axis, 0, 0, 1, 1e-6));
    const ANGLEAXIS fromEuler{POINT3D(0, 0, 0.5f)};
    EXPECT_TRUE(PointNear(fromEuler.axis, 0, 0, -1, 1e-6));
    EXPECT_NEAR(fromEuler.angle, 0.5, 1e-6);
}

TEST(QuaternionArithmetic, LengthNormalizeInvert) {
    QUAT q(1, 2, 3, 4);
    EXPECT_EQ(q.Length(), float(std::sqrt(30.0)));
    q.Invert();
    EXPECT_TRUE(
        QuatNear(q, float(-1 / 30.0), float(-2 / 30.0), float(-3 / 30.0), float(4 / 30.0), 0));
    QUAT n(0, 3, 0, 4);
    n.Normalize();
    EXPECT_TRUE(QuatNear(n, 0, 0.6f, 0, 0.8f, 0));
    QUAT zero(0, 0, 0, 0);
    zero.Normalize();
    zero.Invert();
    EXPECT_TRUE(QuatNear(zero, 0, 0, 0, 0, 0));
    const QUAT scaled = Qt_Scale(QUAT(1, 2, 3, 4), 0.5);
    EXPECT_TRUE(QuatNear(scaled, 0.5, 1, 1.5, 2, 0));
}

TEST(QuaternionArithmetic, HamiltonProductAndDivision) {
    const QUAT i(1, 0, 0, 0), j(0, 1, 0, 0), k(0, 0, 1, 0);
    EXPECT_TRUE(QuatNear(i * j, 0, 0, 1, 0, 0));  // ij = k
    EXPECT_TRUE(QuatNear(j * i, 0, 0, -1, 0, 0)); // ji = -k
    EXPECT_TRUE(QuatNear(k * k, 0, 0, 0, -1, 0));
    geomtest::Random random(23);
    for (int n = 0; n < 50; ++n) {
        const QUAT a = random.Rotation(), b = random.Rotation();
        EXPECT_TRUE(QuatNear(a / a, 0, 0, 0, 1, 1e-6));
        EXPECT_TRUE(QuatNear((a / b) * b, a.x, a.y, a.z, a.w, 1e-6));
        // The matrix of a product is the product of the matrices.
        EXPECT_TRUE(MatrixNear(FromQuat(a * b), Product(FromQuat(a), FromQuat(b)), 1e-6));
    }
    // A zero divisor counts as no rotation.
    const QUAT a(0, 0, 3, 4);
    EXPECT_TRUE(QuatNear(a / QUAT(0, 0, 0, 0), 0, 0, 0.6, 0.8, 1e-7));
}

TEST(QuaternionArithmetic, FlipExchangesYAndZ) {
    QUAT q(0.1f, 0.2f, 0.3f, 0);
    q.w = std::sqrt(1.0f - (0.01f + 0.04f + 0.09f));
    const float w = q.w;
    q.Flip();
    EXPECT_TRUE(QuatNear(q, -0.1, -0.3, -0.2, w, 1e-6));
}

TEST(Interpolation, SlerpWithSpins) {
    const QUAT identity(0, 0, 0, 1);
    const QUAT b(0, 0, float(std::sin(0.5)), float(std::cos(0.5)));
    struct Row {
        const char* what;
        float t;
        QUAT b;
        int spin;
        double x, y, z, w;
    };
    const double s25 = std::sin(0.25), c25 = std::cos(0.25);
    const Row rows[] = {
        {"half way", 0.5f, b, 0, 0, 0, s25, c25},
        {"half way with a spin", 0.5f, b, 1, 0, 0, c25, -s25},
        {"short way to -b", 0.5f, QUAT(0, 0, -b.z, -b.w), 0, 0, 0, s25, c25},
        {"start", 0.0f, b, 0, 0, 0, 0, 1},
        {"end", 1.0f, b, 0, 0, 0, b.z, b.w},
        {"beyond the end", 2.0f, b, 0, 0, 0, std::sin(1.0), std::cos(1.0)},
        // Nearly equal quaternions interpolate linearly.
        {"nearly equal", 0.25f, QUAT(0, 0, 0.01f, 1), 0, 0, 0, 0.0025, 1},
    };
    for (const Row& row : rows) {
        const QUAT q(row.t, identity, row.b, row.spin);
        EXPECT_TRUE(QuatNear(q, row.x, row.y, row.z, row.w, 2e-7)) << row.what;
    }
}

TEST(EulerOrders, MatrixAndQuaternionReadTheSameAngles) {
    MATRIX3D m;
    m.SetRotate(POINT3D(0.1f, 0.2f, 0.3f));
    EXPECT_TRUE(PointNear(m.GetEulerAngles(0), 0.1, 0.2, 0.3, 1e-7));
    EXPECT_TRUE(PointNear(m.GetEulerAngles(0x10A), 0.3, 0.2, 0.1, 1e-7));
    // Indices of 12 and above are static XYZ; other bits are ignored.
    for (int type : {12, 0x10C, 0xFF, 0x20000})
        EXPECT_TRUE(PointNear(m.GetEulerAngles(type), 0.1, 0.2, 0.3, 1e-7)) << type;
    EXPECT_TRUE(PointNear(m.GetEulerAngles(0x2010A), 0.3, 0.2, 0.1, 1e-7));

    geomtest::Random random(29);
    for (int n = 0; n < 30; ++n) {
        const QUAT q = random.Rotation();
        const MATRIX3D r = FromQuat(q);
        for (int index = 0; index < 12; ++index)
            for (int frame : {0, 0x100}) {
                const POINT3D fromMatrix = r.GetEulerAngles(index | frame);
                const POINT3D fromQuat = q.GetEulerAngles(index | frame);
                EXPECT_TRUE(PointNear(fromQuat, fromMatrix.x, fromMatrix.y, fromMatrix.z, 2e-5))
                    << "type " << (index | frame);
            }
    }
}
} // namespace
