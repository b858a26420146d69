// Rounding to a step and the angle of a 2-D direction.
#include <cmath>

#include "geometry/constants.h"
#include "geometry/point3d.h"

using q5geometry::kHalfPi;
using q5geometry::kPi;
using q5geometry::kThreeHalvesPi;
using q5geometry::kTwoPi;

namespace {
// Halves round away from zero. `step > 0` is false for a NaN step too.
double RoundToStep(double v, double step) {
    if (v > 0)
        return std::floor(v / step + 0.5) * step;
    return -std::floor(-v / step + 0.5) * step;
}
} // namespace

void _round(float& v, float step) {
    if (!(step > 0.0f))
        return;
    v = float(RoundToStep(double(v), double(step)));
}

void _round(double& v, double step) {
    if (!(step > 0.0))
        return;
    v = RoundToStep(v, step);
}

double GetAngleByXY(double x, double y) {
    if (x == 0.0) {
        if (y == 0.0)
            return 0.0;
        return y > 0.0 ? kHalfPi : -kHalfPi;
    }
    const double a = std::atan(std::fabs(y) / std::fabs(x));
    if (y > 0.0)
        return x > 0.0 ? a : kPi - a;
    return x > 0.0 ? -a : kPi + a;
}

double p_GetAngleByXY(double x, double y) {
    if (x == 0.0) {
        if (y == 0.0)
            return 0.0;
        return y > 0.0 ? kHalfPi : kThreeHalvesPi;
    }
    const double a = std::atan(std::fabs(y) / std::fabs(x));
    if (y > 0.0)
        return x > 0.0 ? a : kPi - a;
    return x > 0.0 ? kTwoPi - a : kPi + a;
}
