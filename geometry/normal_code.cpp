// The 32-bit packing of a direction as two quantised spherical angles.
#include <cmath>
#include <cstdint>

#include "geometry/constants.h"
#include "geometry/point3d.h"

using q5geometry::kPi;
using q5geometry::kTwoPi;

namespace {
double FoldFullTurn(double angle) { return angle >= kTwoPi ? angle - kTwoPi : angle; }

// Rounds a non-negative step count to the nearest integer. The count is
// taken through 64 bits and only its low 16 bits are kept by the caller, so
// that large step numbers wrap instead of overflowing an int. A NaN angle (a
// NaN component) counts no steps: converting it would be undefined.
uint32_t StepCount(double steps) {
    if (!(steps >= 0.0 && steps < 9.0e18))
        return 0;
    return uint32_t(int64_t(steps + 0.5));
}
} // namespace

unsigned POINT3D::EncodeNormal(unsigned steps) const {
    const double dx = x, dy = y, dz = z;
    const double r = std::sqrt(dx * dx + dy * dy);
    // Azimuth about +z, and the polar angle from +z (in [0, pi], r >= 0).
    double phi = FoldFullTurn(p_GetAngleByXY(dx, dy));
    double theta = FoldFullTurn(p_GetAngleByXY(dz, r));
    _round(phi, 0.0001);
    _round(theta, 0.0001);
    phi = FoldFullTurn(phi);
    theta = FoldFullTurn(theta);
    // A direction along the z axis has no azimuth.
    if (std::sin(theta) == 0.0)
        phi = 0.0;
    const double n = double(uint32_t(steps));
    const double u = phi / kTwoPi * n;
    const double v = theta / kPi * n;
    return (StepCount(u) & 0xFFFFu) | (StepCount(v) << 16);
}

void POINT3D::DecodeNormal(unsigned code, unsigned steps) {
    const double n = double(uint32_t(steps));
    const double phi = double(code & 0xFFFFu) / n * kTwoPi;
    const double theta = double(code >> 16) / n * kPi;
    x = float(std::cos(phi) * std::sin(theta));
    y = float(std::sin(phi) * std::sin(theta));
    z = float(std::cos(theta));
}
