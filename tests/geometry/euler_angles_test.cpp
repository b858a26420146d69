// The Euler angle conversion in all 24 orders, against matrices built from
// elementary rotations, with the gimbal-lock threshold.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <string>

#include "geometry/affine_parts.h"
#include "geometry/euler_angles.h"
#include "tests/geometry/geometry_testing.h"

namespace {
using geomtest::kPi;

// Column-vector 3x3 matrices, built independently of the code under test.
struct M3 {
    double a[3][3];
};

M3 Elementary(int axis, double angle) {
    const double c = std::cos(angle), s = std::sin(angle);
    const int i = (axis + 1) % 3, j = (axis + 2) % 3;
    M3 m{};
    m.a[axis][axis] = 1;
    m.a[i][i] = c;
    m.a[i][j] = -s;
    m.a[j][i] = s;
    m.a[j][j] = c;
    return m;
}

M3 Mul(const M3& x, const M3& y) {
    M3 p{};
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            for (int k = 0; k < 3; ++k)
                p.a[r][c] += x.a[r][k] * y.a[k][c];
    return p;
}

struct Sequence {
    const char* name; // axes in the order the angles are listed
    int staticCode;
    int rotatingCode;
};

const Sequence kSequences[12] = {
    {"XYZ", EulOrdXYZs, EulOrdXYZr}, {"XYX", EulOrdXYXs, EulOrdXYXr},
    {"XZY", EulOrdXZYs, EulOrdXZYr}, {"XZX", EulOrdXZXs, EulOrdXZXr},
    {"YZX", EulOrdYZXs, EulOrdYZXr}, {"YZY", EulOrdYZYs, EulOrdYZYr},
    {"YXZ", EulOrdYXZs, EulOrdYXZr}, {"YXY", EulOrdYXYs, EulOrdYXYr},
    {"ZXY", EulOrdZXYs, EulOrdZXYr}, {"ZXZ", EulOrdZXZs, EulOrdZXZr},
    {"ZYX", EulOrdZYXs, EulOrdZYXr}, {"ZYZ", EulOrdZYZs, EulOrdZYZr},
};

int Axis(char c) { return c - 'X'; }

bool Repeats(const Sequence& s) { return s.name[0] == s.name[2]; }

// Static axes: the first named axis turns first, so it is the rightmost
// factor. Rotating axes: each turn is about the already turned axes, which
// composes the other way round.
M3 Expected(const Sequence& s, bool rotating, const double angles[3]) {
    const M3 r0 = Elementary(Axis(s.name[0]), angles[0]);
    const M3 r1 = Elementary(Axis(s.name[1]), angles[1]);
    const M3 r2 = Elementary(Axis(s.name[2]), angles[2]);
    return rotating ? Mul(Mul(r0, r1), r2) : Mul(Mul(r2, r1), r0);
}

::testing::AssertionResult Near(const M3& expected, HMatrix actual, double tol) {
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            if (!(std::fabs(expected.a[r][c] - actual[r][c]) <= tol))
                return ::testing::AssertionFailure()
                       << "[" << r << "][" << c << "] is " << actual[r][c] << ", expected "
                       << expected.a[r][c];
    return ::testing::AssertionSuccess();
}

// The column-vector matrix of a unit quaternion, textbook form.
void QuatMatrix(const Quat& q, HMatrix m) {
    const double x = q.x, y = q.y, z = q.z, w = q.w;
    const double rows[3][3] = {{1 - 2 * (y * y + z * z), 2 * (x * y - w * z), 2 * (x * z + w * y)},
                               {2 * (x * y + w * z), 1 - 2 * (x * x + z * z), 2 * (y * z - w * x)},
                               {2 * (x * z - w * y), 2 * (y * z + w * x), 1 - 2 * (x * x + y * y)}};
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            m[r][c] = r < 3 && c < 3 ? rows[r][c] : (r == c ? 1 : 0);
}

class EulerOrder : public ::testing::TestWithParam<int> {};

// Angles inside the principal ranges: the outer ones in (-pi, pi), the
// middle one in (-pi/2, pi/2), or for repeating orders in (0, pi) (odd
// parity: (-pi, 0), as the angles are read negated).
void RandomAngles(geomtest::Random& random, bool repeating, bool odd, double angles[3]) {
    angles[0] = random.Uniform(-kPi + 0.01, kPi - 0.01);
    angles[1] = repeating ? random.Uniform(0.01, kPi - 0.01) * (odd ? -1 : 1)
                          : random.Uniform(-kPi / 2 + 0.01, kPi / 2 - 0.01);
    angles[2] = random.Uniform(-kPi + 0.01, kPi - 0.01);
}

TEST_P(EulerOrder, MatrixQuaternionAndBackOverRandomAngles) {
    const Sequence& s = kSequences[GetParam() % 12];
    const bool rotating = GetParam() >= 12;
    const int code = rotating ? s.rotatingCode : s.staticCode;
    SCOPED_TRACE(std::string(s.name) + (rotating ? " rotating" : " static"));
    geomtest::Random random(100 + GetParam());
    for (int n = 0; n < 100; ++n) {
        double angles[3];
        RandomAngles(random, Repeats(s), (code & 4) != 0, angles);
        // Eul_ takes floats: use the angles it keeps.
        const EulerAngles ea = Eul_(float(angles[0]), float(angles[1]), float(angles[2]), code);
        for (double& a : angles)
            a = double(float(a));
        EXPECT_EQ(ea.w, double(code));

        HMatrix m;
        Eul_ToHMatrix(ea, m);
        EXPECT_TRUE(Near(Expected(s, rotating, angles), m, 1e-14)) << "case " << n;
        EXPECT_EQ(m[3][3], 1.0);
        EXPECT_EQ(m[0][3], 0.0);

        const EulerAngles back = Eul_FromHMatrix(m, code);
        EXPECT_NEAR(back.x, angles[0], 1e-12) << "case " << n;
        EXPECT_NEAR(back.y, angles[1], 1e-12) << "case " << n;
        EXPECT_NEAR(back.z, angles[2], 1e-12) << "case " << n;
        EXPECT_EQ(back.w, double(code));

        // The quaternion is the same rotation (as a column-vector matrix).
        HMatrix fromQuat;
        QuatMatrix(Eul_ToQuat(ea), fromQuat);
        EXPECT_TRUE(Near(Expected(s, rotating, angles), fromQuat, 1e-14)) << "case " << n;

        // Eul_FromQuat reads a quaternion in the library's convention: the
        // conjugate of the column-vector one.
        Quat q = Eul_ToQuat(ea);
        q = Qt_Conj(q);
        const EulerAngles fromQ = Eul_FromQuat(q, code);
        EXPECT_NEAR(fromQ.x, angles[0], 1e-12) << "case " << n;
        EXPECT_NEAR(fromQ.y, angles[1], 1e-12) << "case " << n;
        EXPECT_NEAR(fromQ.z, angles[2], 1e-12) << "case " << n;
    }
}

TEST_P(EulerOrder, GimbalLockSetsTheLastAngleToZero) {
    const Sequence& s = kSequences[GetParam() % 12];
    const bool rotating = GetParam() >= 12;
    const int code = rotating ? s.rotatingCode : s.staticCode;
    SCOPED_TRACE(std::string(s.name) + (rotating ? " rotating" : " static"));
    // The middle angle where the first and last axes line up: pi/2 for the
    // orders that do not repeat, 0 for those that do.
    const double lock = Repeats(s) ? 0.0 : kPi / 2;
    const double threshold = 16 * double(FLT_EPSILON);
    ASSERT_EQ(threshold, kEulerGimbalThreshold);
    struct Row {
        double offset; // of the middle angle from the lock
        bool locked;
    };
    // sin or cos of the offset is the quantity tested against the threshold.
    const Row rows[] = {{0.0, true}, {0.5 * threshold, true}, {2.0 * threshold, false}};
    for (const Row& row : rows) {
        const double angles[3] = {0.4, lock + (Repeats(s) ? row.offset : -row.offset), -0.7};
        HMatrix m;
        EulerAngles ea{angles[0], angles[1], angles[2], double(code)};
        Eul_ToHMatrix(ea, m);
        const EulerAngles back = Eul_FromHMatrix(m, code);
        const double last = rotating ? back.x : back.z; // the zeroed one
        if (row.locked)
            EXPECT_EQ(last, 0.0) << "offset " << row.offset;
        else
            EXPECT_NE(last, 0.0) << "offset " << row.offset;
        // Either way the angles rebuild the matrix.
        HMatrix rebuilt;
        Eul_ToHMatrix(back, rebuilt);
        EXPECT_TRUE(Near(M3{{{m[0][0], m[0][1], m[0][2]},
                             {m[1][0], m[1][1], m[1][2]},
                             {m[2][0], m[2][1], m[2][2]}}},
                         rebuilt, 1e-5))
            << "offset " << row.offset;
    }
}

INSTANTIATE_TEST_SUITE_P(AllTwentyFour, EulerOrder, ::testing::Range(0, 24));

TEST(EulerOrderCodes, LibraryTypesSelectThePublishedCodes) {
    const int staticCodes[12] = {0, 2, 4, 6, 8, 10, 12, 14, 16, 18, 20, 22};
    const int rotatingCodes[12] = {21, 3, 9, 7, 5, 11, 17, 15, 13, 19, 1, 23};
    for (int index = 0; index < 12; ++index) {
        EXPECT_EQ(convEulTypes(index), staticCodes[index]) << index;
        EXPECT_EQ(convEulTypes(index | 0x100), rotatingCodes[index]) << index;
        EXPECT_EQ(convEulTypes(index | 0x100 | 0x7000), rotatingCodes[index]) << index;
        EXPECT_EQ(kSequences[index].staticCode, staticCodes[index]);
        EXPECT_EQ(kSequences[index].rotatingCode, rotatingCodes[index]);
    }
    for (int type : {12, 0x10C, 0xFF, 0x1FF})
        EXPECT_EQ(convEulTypes(type), 0) << type;
}

TEST(EulerOrderCodes, LibraryMatrixReadsThroughTheTranspose) {
    // Every library type on a MATRIX3D matches Eul_FromHMatrix of MtoH.
    geomtest::Random random(77);
    const QUAT q = random.Rotation();
    MATRIX3D m;
    m.SetRotate(q);
    HMatrix h;
    MtoH(&m, h);
    for (int type = 0; type < 0x200; type += 0x100)
        for (int index = 0; index < 12; ++index) {
            const EulerAngles e = Eul_FromHMatrix(h, convEulTypes(type | index));
            // Narrowed to float: within half a float step of values below 4.
            EXPECT_TRUE(geomtest::PointNear(m.GetEulerAngles(type | index), e.x, e.y, e.z, 2.4e-7));
        }
}
} // namespace
