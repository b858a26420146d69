// Helpers of the geometry tests: seeded random transforms and comparisons
// that print the elements that differ.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <sstream>
#include <string>

#include "geometry/matrix3d.h"
#include "geometry/point3d.h"
#include "geometry/quat.h"

namespace geomtest {

// Draws repeatable random rotations, scales, translations and affine matrices, and compares
// results in a form that gtest can print. Each comparison returns an AssertionResult, so a test
// wraps it in EXPECT_TRUE and a failure brings its own message; the two matrix comparisons stop at
// the first element that differs. The draws of one Random object share its engine, so adding,
// dropping or reordering a draw changes the values that follow it.
constexpr double kPi = 3.141592653589793;

inline std::string Describe(const MATRIX3D& a) {
    std::ostringstream out;
    // Seventeen significant digits tell any two different doubles apart, so even a last-bit
    // mismatch shows.
    out.precision(17);
    for (int r = 0; r < 4; ++r) {
        out << (r == 0 ? "[" : " ");
        for (int c = 0; c < 4; ++c)
            out << a.m[r][c] << (c < 3 ? ", " : "");
        out << (r == 3 ? "]" : "\n");
    }
    return out.str();
}

inline ::testing::AssertionResult MatrixNear(const MATRIX3D& actual, const MATRIX3D& expected,
                                             double tol) {
    // The negated <= makes a NaN in either matrix count as a difference; a plain > would let it
    // pass. With a tolerance of 0, +0 and -0 still match, unlike in BitEqual.
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            if (!(std::fabs(actual.m[r][c] - expected.m[r][c]) <= tol))
                return ::testing::AssertionFailure()
                       << "element [" << r << "][" << c << "] is " << actual.m[r][c]
                       << ", expected " << expected.m[r][c] << " (tolerance " << tol << ")\n"
                       << "actual:\n"
                       << Describe(actual) << "\nexpected:\n"
                       << Describe(expected);
    return ::testing::AssertionSuccess();
}

inline ::testing::AssertionResult BitEqual(const MATRIX3D& actual, const MATRIX3D& expected) {
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            if (std::memcmp(&actual.m[r][c], &expected.m[r][c], sizeof(double)) != 0)
                return ::testing::AssertionFailure()
                       << "element [" << r << "][" << c << "] is " << actual.m[r][c]
                       << ", expected " << expected.m[r][c] << " bit for bit";
    return ::testing::AssertionSuccess();
}

template <typename P>
::testing::AssertionResult PointNear(const P& actual, double x, double y, double z, double tol) {
    // The tolerance holds for each coordinate, not for the distance, and a NaN fails because every
    // comparison must be true.
    if (std::fabs(actual.x - x) <= tol && std::fabs(actual.y - y) <= tol &&
        std::fabs(actual.z - z) <= tol)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << "(" << actual.x << ", " << actual.y << ", " << actual.z << "), expected (" << x
           << ", " << y << ", " << z << ") within " << tol;
}

inline ::testing::AssertionResult QuatNear(const QUAT& q, double x, double y, double z, double w,
                                           double tol) {
    // The signs must match too: q and -q are the same rotation but compare as different here.
    if (std::fabs(q.x - x) <= tol && std::fabs(q.y - y) <= tol && std::fabs(q.z - z) <= tol &&
        std::fabs(q.w - w) <= tol)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << "(" << q.x << ", " << q.y << ", " << q.z << ", " << q.w << "), expected (" << x
           << ", " << y << ", " << z << ", " << w << ") within " << tol;
}

inline MATRIX3D Identity() {
    MATRIX3D m;
    m.IdentityMatrix();
    return m;
}

inline MATRIX3D Product(const MATRIX3D& a, const MATRIX3D& b) {
    MATRIX3D p;
    p.SetMul(a, b);
    return p;
}

// Fixed-seed random inputs, so that every run checks the same cases.
class Random {
public:
    explicit Random(unsigned seed) : engine_(seed) {}

    double Uniform(double lo, double hi) {
        // The distribution is built anew for each call, so the engine is the only state carried
        // from one draw to the next.
        return std::uniform_real_distribution<double>(lo, hi)(engine_);
    }

    POINT3D Angles() {
        return POINT3D(float(Uniform(-kPi, kPi)), float(Uniform(-kPi / 2 + 0.05, kPi / 2 - 0.05)),
                       float(Uniform(-kPi, kPi)));
    }

    // Unit quaternion with w >= 0.
    QUAT Rotation() {
        // Four-vectors outside the unit ball are redrawn, which makes the direction uniform after
        // normalising. Here n is the squared length, so the lower bound of 0.01 rejects lengths
        // under 0.1 before the division.
        double v[4], n = 0;
        do {
            n = 0;
            for (double& c : v) {
                c = Uniform(-1, 1);
                n += c * c;
            }
        } while (n < 0.01 || n > 1);
        n = std::sqrt(n);
        const double sign = v[3] < 0 ? -1 : 1;
        return QUAT(float(sign * v[0] / n), float(sign * v[1] / n), float(sign * v[2] / n),
                    float(sign * v[3] / n));
    }

    // Factors of 0.3..3 in size, each negative with probability `mirror`.
    POINT3D Scale(double mirror) {
        float k[3];
        for (float& c : k) {
            // Size and sign each take a draw even when mirror is 0, so later values do not depend
            // on mirror.
            c = float(Uniform(0.3, 3.0));
            if (Uniform(0, 1) < mirror)
                c = -c;
        }
        return POINT3D(k[0], k[1], k[2]);
    }

    POINT3D Translation() {
        return POINT3D(float(Uniform(-50, 50)), float(Uniform(-50, 50)), float(Uniform(-50, 50)));
    }

    // A general affine matrix with a well-conditioned block.
    MATRIX3D Affine() {
        MATRIX3D m;
        do {
            // Column 3 stays (0, 0, 0, 1), so Det() is the determinant of the 3x3 block. Elements
            // of at most 4 keep each 2x2 minor within 32, and the 0.5 bound then keeps the inverse
            // block within 64.
            m.IdentityMatrix();
            for (int r = 0; r < 4; ++r)
                for (int c = 0; c < 3; ++c)
                    m.m[r][c] = Uniform(-4, 4);
        } while (std::fabs(m.Det()) < 0.5);
        return m;
    }

private:
    std::mt19937 engine_;
};

} // namespace geomtest
