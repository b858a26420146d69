// Node rotations sampled with each interpolation at chosen times, looping
// and clamping, and the invariants of the quaternion interpolations.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <ostream>
#include <string>
#include <vector>

#include "host/animation/keyframes.h"
#include "host/animation/pose.h"
#include "host/animation/scene_animation.h"
#include "tests/animation/fixtures.h"

namespace {

using namespace host;
using animtest::Near;

// Where the spin node's world matrix takes (1, 0, 0).
POINT3D SpunX(Interpolation how, double seconds) {
    std::vector<std::string> warnings;
    SceneAnimation scene(animtest::Spin(how), &warnings);
    EXPECT_TRUE(warnings.empty());
    return scene.Evaluate(0, seconds).world[0].PointTransform(POINT3D(1, 0, 0));
}

struct SpinCase {
    const char* name;
    Interpolation how;
    double seconds;
    POINT3D x; // where (1, 0, 0) goes
};
void PrintTo(const SpinCase& c, std::ostream* os) { *os << c.name; }

// The keys turn from 0 at tick 2 to 90 degrees about z at tick 8; 10 ticks
// a second. A unit (0, 0, z, w) turns (1, 0, 0) to (w^2 - z^2, 2 z w, 0).
const SpinCase kSpinCases[] = {
    // tick 1, before the first key: its value, the identity.
    {"linear_before_first_key", Interpolation::Linear, 0.1, {1, 0, 0}},
    // tick 9, after the last key: 90 degrees, (1, 0, 0) -> (0, 1, 0).
    {"linear_after_last_key", Interpolation::Linear, 0.9, {0, 1, 0}},
    // tick 3.5, u = (3.5 - 2) / 6 = 0.25: step holds the first key.
    {"step", Interpolation::Step, 0.35, {1, 0, 0}},
    // tick 7.99: still the first key.
    {"step_just_before_second_key", Interpolation::Step, 0.799, {1, 0, 0}},
    // u = 0.25 of 90 degrees = 22.5: (cos 22.5, sin 22.5) = (0.9238795, 0.3826834).
    {"spherical", Interpolation::Spherical, 0.35, {0.9238795f, 0.3826834f, 0}},
    // Component-wise: z = 0.25 sin 45 = 0.1767767, w = 0.75 + 0.25 cos 45 =
    // 0.9267767, |q| = 0.9434856; (w^2 - z^2, 2zw) / |q|^2 = (0.9297883, 0.3680947):
    // 21.6 degrees, short of slerp's 22.5.
    {"linear", Interpolation::Linear, 0.35, {0.9297883f, 0.3680947f, 0}},
    // Hermite at u = 0.25: h00 = 0.84375, h10 = 0.140625, h01 = 0.15625;
    // span 6 ticks, out tangent z 0.1 a tick: z = 0.15625 sin 45 + 0.140625 * 6
    // * 0.1 = 0.1948604, w = 0.84375 + 0.15625 cos 45 = 0.9542354; then
    // (w^2 - z^2, 2zw) / (w^2 + z^2) = (0.9199385, 0.3920626).
    {"cubic_spline", Interpolation::CubicSpline, 0.35, {0.9199385f, 0.3920626f, 0}},
    // Looping: 1.35 s is tick 13.5, modulo 10 tick 3.5 again; -0.65 s is
    // tick -6.5 + 10 = 3.5.
    {"spherical_past_the_end", Interpolation::Spherical, 1.35, {0.9238795f, 0.3826834f, 0}},
    {"spherical_before_the_start", Interpolation::Spherical, -0.65, {0.9238795f, 0.3826834f, 0}},
};

class SpinSamples : public ::testing::TestWithParam<SpinCase> {};

TEST_P(SpinSamples, TurnsAsWorkedOut) {
    const SpinCase& c = GetParam();
    EXPECT_TRUE(Near(SpunX(c.how, c.seconds), c.x, 2e-6f));
}

INSTANTIATE_TEST_SUITE_P(Rotation, SpinSamples, ::testing::ValuesIn(kSpinCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Translation keys (0, 0, 0) at tick 0 and (4, 0, 0) at tick 4, with
// tangents (1, 0, 0) and (2, 0, 0) per tick (out of the first, into the
// second).
TEST(VectorKeys, LinearAndCubicSplineAsWorkedOut) {
    const VectorKey keys[] = {{0.0, {0, 0, 0}, {9, 9, 9}, {1, 0, 0}},
                              {4.0, {4, 0, 0}, {2, 0, 0}, {9, 9, 9}}};
    // Linear at tick 1: a quarter of the way, 1.
    EXPECT_TRUE(Near(SampleVector(keys, 2, Interpolation::Linear, 1.0), {1, 0, 0}, 1e-6f));
    // Hermite at u = 0.25, span 4: h00 = 0.84375, h10 = 0.140625, h01 =
    // 0.15625, h11 = -0.046875; x = 0.140625 * 4 * 1 + 0.15625 * 4 +
    // -0.046875 * 4 * 2 = 0.5625 + 0.625 - 0.375 = 0.8125.
    EXPECT_TRUE(
        Near(SampleVector(keys, 2, Interpolation::CubicSpline, 1.0), {0.8125f, 0, 0}, 1e-6f));
    // At the keys: their values, whatever the tangents.
    EXPECT_TRUE(Near(SampleVector(keys, 2, Interpolation::CubicSpline, 4.0), {4, 0, 0}, 0));
    EXPECT_TRUE(Near(SampleVector(keys, 2, Interpolation::CubicSpline, 0.0), {0, 0, 0}, 0));
}

AnimQuat RandomUnit(std::mt19937& engine) {
    std::normal_distribution<float> n(0.0f, 1.0f);
    AnimQuat q{n(engine), n(engine), n(engine), n(engine)};
    const float length = std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w);
    return {q.x / length, q.y / length, q.z / length, q.w / length};
}

float Dot(const AnimQuat& a, const AnimQuat& b) {
    return a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w;
}

// q and -q are one rotation.
bool SameRotation(const AnimQuat& a, const AnimQuat& b, float tol) {
    return std::fabs(std::fabs(Dot(a, b)) - 1.0f) <= tol;
}

TEST(QuaternionInterpolation, EndsAtItsKeysAndStaysUnit) {
    std::mt19937 engine(7);
    std::uniform_real_distribution<float> share(0.0f, 1.0f);
    for (int i = 0; i < 2000; ++i) {
        const AnimQuat a = RandomUnit(engine), b = RandomUnit(engine);
        EXPECT_TRUE(SameRotation(Slerp(a, b, 0.0f), a, 1e-6f));
        EXPECT_TRUE(SameRotation(Slerp(a, b, 1.0f), b, 1e-6f));
        EXPECT_TRUE(SameRotation(Nlerp(a, b, 1.0f), b, 1e-6f));
        const float t = share(engine);
        for (const AnimQuat& q : {Slerp(a, b, t), Nlerp(a, b, t)})
            EXPECT_NEAR(Dot(q, q), 1.0f, 1e-6f);
        // The short way: the path never strays further from a than b is.
        EXPECT_GE(std::fabs(Dot(Slerp(a, b, t), a)), std::fabs(Dot(a, b)) - 1e-5f);
    }
}

// Slerp turns at an even rate: a third of the way between the identity and
// 120 degrees about x is 40 degrees.
TEST(QuaternionInterpolation, SlerpTurnsAtAnEvenRate) {
    const float half = 60.0f * 3.14159265f / 180.0f;
    const AnimQuat b{std::sin(half), 0, 0, std::cos(half)};
    const AnimQuat q = Slerp({0, 0, 0, 1}, b, 1.0f / 3.0f);
    EXPECT_NEAR(2.0f * std::atan2(q.x, q.w) * 180.0f / 3.14159265f, 40.0f, 1e-4f);
}

} // namespace
