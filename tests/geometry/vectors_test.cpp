// Points, rounding, direction angles, normal packing and the Vector3
// helpers.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <cstring>
#include <vector>

#include "geometry/point3d.h"
#include "tests/geometry/geometry_testing.h"

namespace {
using geomtest::kPi;
using geomtest::PointNear;

bool SameBits(float a, float b) { return std::memcmp(&a, &b, sizeof a) == 0; }

TEST(Point3D, NormalizeHandlesZeroUnitAndGeneralVectors) {
    POINT3D zero(0, 0, 0);
    zero.Normalize();
    EXPECT_TRUE(PointNear(zero, 0, 0, 1, 0));

    POINT3D p(3, 0, 4);
    p.Normalize();
    EXPECT_EQ(p.x, 3.0f / 5.0f);
    EXPECT_EQ(p.y, 0.0f);
    EXPECT_EQ(p.z, 4.0f / 5.0f);

    // Squared length exactly 1: untouched, even a -0 component.
    POINT3D unit(1, -0.0f, 0);
    unit.Normalize();
    EXPECT_TRUE(SameBits(unit.x, 1.0f));
    EXPECT_TRUE(SameBits(unit.y, -0.0f));
}

TEST(Point3D, LengthSumsSquaresInSinglePrecision) {
    // 1 + 0.0004^2 sums to 1 + 2^-23 in float; its square root, 1 + 2^-24
    // less a little, rounds to 1. Summed in double the length would round
    // up to 1 + 2^-23.
    const POINT3D p(1, 0.0004f, 0);
    EXPECT_EQ(p.Length(), 1.0f);
    EXPECT_EQ(float(std::sqrt(1.0 + double(0.0004f) * double(0.0004f))), 1.0f + 0x1p-23f);
    const POINT2D q{1, 0.0004f};
    EXPECT_EQ(q.Length(), 1.0f);
    // The double twin sums in double.
    const _point3d d{1, 0.0004, 0};
    EXPECT_EQ(d.Length(), std::sqrt(1 + 0.0004 * 0.0004));
}

TEST(Point3D, DoubleTwinNormalizes) {
    _point3d zero{0, 0, 0};
    zero.Normalize();
    EXPECT_TRUE(PointNear(zero, 0, 0, 1, 0));
    _point3d p{0, 3, 4};
    p.Normalize();
    EXPECT_TRUE(PointNear(p, 0, 0.6, 0.8, 1e-16));
}

TEST(Point3D, LimitTestsTheLowerBoundFirst) {
    POINT3D p(-1, 0.5f, 2);
    p.Limit(0, 1);
    EXPECT_TRUE(PointNear(p, 0, 0.5, 1, 0));
    // lo > hi: everything below lo goes to lo, the rest above hi to hi.
    POINT3D q(0, 5, 10);
    q.Limit(4, 2);
    EXPECT_TRUE(PointNear(q, 4, 2, 2, 0));
    _point3d d{-1, 0.5, 2};
    d.Limit(0, 1);
    EXPECT_TRUE(PointNear(d, 0, 0.5, 1, 0));
}

TEST(Point3D, SwapPermutesByMode) {
    struct Row {
        int mode;
        POINT3D expected;
    };
    const Row rows[] = {
        {0, {1, 2, 3}},  {1, {1, 3, 2}}, {2, {2, 1, 3}}, {3, {2, 3, 1}},
        {4, {3, 1, 2}},  {5, {3, 2, 1}}, {6, {1, 2, 3}}, // unknown mode
        {-1, {1, 2, 3}},                                 // negative mode
    };
    for (const Row& row : rows) {
        POINT3D p(1, 2, 3);
        p.Swap(row.mode);
        EXPECT_TRUE(PointNear(p, row.expected.x, row.expected.y, row.expected.z, 0))
            << "mode " << row.mode;
    }
}

TEST(Point3D, AbsNegatesOnlyNegativeComponents) {
    POINT3D p(-2, -0.0f, 3);
    (p.ABS)();
    EXPECT_EQ(p.x, 2.0f);
    EXPECT_TRUE(SameBits(p.y, -0.0f)); // -0 is not less than 0
    EXPECT_EQ(p.z, 3.0f);
    _point3d d{-2, 0, -3};
    (d.ABS)();
    EXPECT_TRUE(PointNear(d, 2, 0, 3, 0));
}

TEST(Rounding, HalvesRoundAwayFromZeroAndBadStepsDoNothing) {
    struct Row {
        float v, step, expected;
    };
    const Row rows[] = {
        {2.5f, 1.0f, 3.0f},    {-2.5f, 1.0f, -3.0f}, {7.3f, 0.0f, 7.3f},
        {7.3f, -1.0f, 7.3f},   {7.3f, NAN, 7.3f},    {0.26f, 0.5f, 0.5f},
        {-0.24f, 0.5f, -0.0f}, {1.0f, 0.1f, 1.0f}, // 10 * 0.1f = 1.0000000149, narrowed to 1
    };
    for (const Row& row : rows) {
        float v = row.v;
        _round(v, row.step);
        EXPECT_EQ(v, row.expected) << row.v << " to " << row.step;
    }
    // The float form computes in double: 0.25 / 0.1f is 2.49999996 there
    // (2.5 in float arithmetic, which would round up to 0.3).
    float v = 0.25f;
    _round(v, 0.1f);
    EXPECT_EQ(v, 0.2f);
    double d = -2.5;
    _round(d, 1.0);
    EXPECT_EQ(d, -3.0);
    _point3d p{1.26, -1.26, 0.04};
    p.Round(0.1);
    EXPECT_TRUE(PointNear(p, 1.3, -1.3, 0.0, 1e-15));
    POINT3D q(1.26f, -1.26f, 2.5f);
    q.Round(1.0f);
    EXPECT_TRUE(PointNear(q, 1, -1, 3, 0));
}

TEST(DirectionAngles, TableOfQuadrantsAndAxes) {
    struct Row {
        double x, y, angle, positiveAngle;
    };
    const double a = std::atan(0.5); // |y| / |x| of the off-axis rows
    const Row rows[] = {
        {0, 0, 0, 0},                        // no direction
        {0, 1, kPi / 2, kPi / 2},            // +y
        {0, -1, -kPi / 2, 4.71238898038469}, // -y
        {1, 0, -0.0, 2 * kPi},               // +x: 2pi, not 0
        {-1, 0, kPi, kPi},                   // -x
        {2, 1, a, a},                        // first quadrant
        {-2, 1, kPi - a, kPi - a},           // second
        {-2, -1, kPi + a, kPi + a},          // third
        {2, -1, -a, 2 * kPi - a},            // fourth
        {-1, -1, 5 * kPi / 4, 5 * kPi / 4},  // diagonal
    };
    for (const Row& row : rows) {
        EXPECT_DOUBLE_EQ(GetAngleByXY(row.x, row.y), row.angle) << row.x << ", " << row.y;
        EXPECT_DOUBLE_EQ(p_GetAngleByXY(row.x, row.y), row.positiveAngle) << row.x << ", " << row.y;
    }
    EXPECT_TRUE(std::signbit(GetAngleByXY(1, 0)));
    EXPECT_EQ(p_GetAngleByXY(1, 0), 6.283185307179586);
    EXPECT_EQ(p_GetAngleByXY(0, -1), 4.71238898038469);
}

TEST(NormalPacking, EncodesTheAxesAsDocumented) {
    struct Row {
        POINT3D direction;
        unsigned code;
    };
    const Row rows[] = {
        {{0, 0, 1}, 0},                     // +z: no azimuth, no polar angle
        {{0, 0, -1}, 65535u << 16},         // -z: full polar count, azimuth 0
        {{1, 0, 0}, 32768u << 16},          // +x: pi/2 rounds to 1.5708, 2pi folds to 0
        {{0, 0, 7}, 0},                     // length does not matter
        {{0, 1, 0}, 16384u | 32768u << 16}, // +y: 1.5708 / 2pi * 65535 = 16383.76
    };
    for (const Row& row : rows)
        EXPECT_EQ(row.direction.EncodeNormal(65535), row.code)
            << row.direction.x << ", " << row.direction.y << ", " << row.direction.z;
}

// A direction read from a damaged file may hold NaN; its angles have no step
// count, and it packs like a direction without length, as +z.
TEST(NormalPacking, NotANumberPacksAsPlusZ) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const POINT3D directions[] = {{nan, 0, 1}, {0, 0, nan}, {1, 0, nan}, {nan, nan, nan}};
    for (const POINT3D& d : directions)
        for (unsigned steps : {65535u, 1000u})
            EXPECT_EQ(d.EncodeNormal(steps), 0u) << d.x << ", " << d.y << ", " << d.z;
}

TEST(NormalPacking, DecodeInvertsEncodeWithinOneStep) {
    // Directions spread over the sphere, with the poles and the seam at +x.
    std::vector<POINT3D> directions = {{1, 0, 0}, {0, 1, 0},  {-1, 0, 0},    {0, -1, 0},
                                       {0, 0, 1}, {0, 0, -1}, {1, 1e-4f, 0}, {1, -1e-4f, 0}};
    geomtest::Random random(42);
    for (int i = 0; i < 500; ++i) {
        POINT3D d(float(random.Uniform(-1, 1)), float(random.Uniform(-1, 1)),
                  float(random.Uniform(-1, 1)));
        d.Normalize();
        directions.push_back(d);
    }
    for (unsigned steps : {65535u, 1000u}) {
        // One step in either angle moves a unit vector by at most 2pi/steps;
        // the 0.0001 pre-rounding adds at most 0.00005 in each.
        const double tolerance = 2 * kPi / steps + 2e-4;
        for (const POINT3D& d : directions) {
            POINT3D decoded;
            decoded.DecodeNormal(d.EncodeNormal(steps), steps);
            EXPECT_NEAR(decoded.Length(), 1.0, 1e-6);
            EXPECT_TRUE(PointNear(decoded, d.x, d.y, d.z, tolerance))
                << "steps " << steps << " code " << d.EncodeNormal(steps);
        }
    }
}

TEST(NormalPacking, LargeStepCountsWrapInsteadOfOverflowing) {
    // 200000 steps: the polar count of -z is 200000, whose low 16 bits are
    // kept above bit 16 (200000 mod 65536 = 3392).
    const POINT3D down(0, 0, -1);
    EXPECT_EQ(down.EncodeNormal(200000), (200000u & 0xFFFFu) << 16);
    // Counts beyond the range of an int: an azimuth just below 2pi with
    // four thousand million steps. Both counts keep their low 16 bits.
    const POINT3D d(1, -0.01f, 0);
    double phi = 2 * kPi - std::atan(double(0.01f));
    double theta = kPi / 2;
    _round(phi, 0.0001);
    _round(theta, 0.0001);
    const double u = phi / (2 * kPi) * 4000000000.0, v = theta / kPi * 4000000000.0;
    ASSERT_GT(u, 2147483647.0);
    const unsigned expected =
        (unsigned(int64_t(u + 0.5)) & 0xFFFFu) | (unsigned(int64_t(v + 0.5)) & 0xFFFFu) << 16;
    EXPECT_EQ(d.EncodeNormal(4000000000u), expected);
}

TEST(Vector3Helpers, ArithmeticAndDegenerateScale) {
    Vector3 a{1, 2, 2}, b{0, 1, 0}, c;
    EXPECT_EQ(V3SquaredLength(&a), 9.0);
    EXPECT_EQ(V3Length(&a), 3.0);
    EXPECT_EQ(V3Dot(&a, &b), 2.0);
    EXPECT_EQ(V3Cross(&a, &b, &c), &c);
    EXPECT_TRUE(PointNear(c, -2, 0, 1, 0));
    EXPECT_EQ(V3Combine(&a, &b, &c, 2.0, -3.0), &c);
    EXPECT_TRUE(PointNear(c, 2, 1, 4, 0));
    EXPECT_EQ(V3Scale(&a, 6.0), &a);
    EXPECT_TRUE(PointNear(a, 2, 4, 4, 1e-15));
    Vector3 zero{0, 0, 0};
    V3Scale(&zero, 5.0);
    EXPECT_TRUE(PointNear(zero, 0, 0, 0, 0));
}

TEST(Packing, PointsMayLieAtAnyByteOffset) {
    // A record with a point at an odd offset, as host records and stream
    // buffers have them.
    unsigned char buffer[1 + sizeof(POINT3D)] = {};
    auto* p = reinterpret_cast<POINT3D*>(buffer + 1);
    *p = POINT3D(3, 0, 4);
    p->Normalize();
    EXPECT_TRUE(PointNear(*p, 0.6, 0, 0.8, 1e-7));
    EXPECT_EQ(alignof(POINT3D), 1u);
    EXPECT_EQ(alignof(_point3d), 1u);
}
} // namespace
