// Spherical linear interpolation of quaternions with extra spins, after
// Graphics Gems III (Jack Morrison, "Quaternion interpolation with extra
// spins").
#include <cmath>

#include "geometry/constants.h"
#include "geometry/quat.h"

namespace {
// Closer than this the arc is taken as a straight line.
constexpr double kNearlyParallel = 0.001;
} // namespace

QUAT::QUAT(float t, const QUAT& a, const QUAT& b, int spin) {
    double c = double(a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w);
    // b and -b are the same rotation: go the short way.
    const bool flip = c < 0.0;
    if (flip)
        c = -c;
    if (c > 1.0)
        c = 1.0;
    double beta;
    float alpha;
    if (1.0 - c < kNearlyParallel) {
        beta = 1.0 - t;
        alpha = t;
    } else {
        const double theta = std::acos(c);
        const double phi = theta + spin * q5geometry::kPi;
        const double sinTheta = std::sin(theta);
        beta = std::sin(theta - t * phi) / sinTheta;
        alpha = float(std::sin(t * phi) / sinTheta);
    }
    if (flip)
        alpha = -alpha;
    const double weight = alpha;
    x = float(beta * a.x + weight * b.x);
    y = float(beta * a.y + weight * b.y);
    z = float(beta * a.z + weight * b.z);
    w = float(beta * a.w + weight * b.w);
}
