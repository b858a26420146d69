/*
 * Implements the component-wise operations of the point types, with the float and double versions
 * sharing small by-value templates. Each helper takes a copy of a component and returns the new
 * value, which the method stores back. Lengths and normalisation work on the sum of squares, and
 * the Euler constructor goes through a rotation matrix.
 */
#include "geometry/point3d.h"

#include <cmath>

#include "geometry/matrix3d.h"
#include "geometry/quat.h"

// Components are read into locals before any reference-taking helper sees
// them: the types are packed, so a member cannot bind to a float&.

POINT3D::POINT3D(const QUAT& q) : x(0.0f), y(0.0f), z(0.0f) {
    MATRIX3D rotation;
    rotation.SetRotate(q);
    rotation.GetRotate(*this);
}

float POINT3D::Length() const { return float(std::sqrt(double(x * x + y * y + z * z))); }

void POINT3D::Normalize() {
    const float squared = x * x + y * y + z * z;
    // Returning here keeps the exact bits of a vector already at unit length.
    if (squared == 1.0f)
        return;
    const float length = float(std::sqrt(double(squared)));
    // The test is on the computed length, so components whose squares underflow to zero also end
    // up as +z.
    if (length == 0.0f) {
        *this = POINT3D(0.0f, 0.0f, 1.0f);
        return;
    }
    // For (3, 0, 4) the squared length is 25 and the length 5, giving about (0.6, 0, 0.8).
    x /= length;
    y /= length;
    z /= length;
}

namespace {
// A NaN fails both comparisons and comes back unchanged.
template <typename T> T Clamped(T c, T lo, T hi) {
    if (c < lo)
        return lo;
    if (c > hi)
        return hi;
    return c;
}

template <typename T> T Rounded(T c, T step) {
    _round(c, step);
    return c;
}

template <typename T> T Positive(T c) { return c < 0 ? -c : c; }
} // namespace

void POINT3D::Limit(float lo, float hi) {
    x = Clamped(float(x), lo, hi);
    y = Clamped(float(y), lo, hi);
    z = Clamped(float(z), lo, hi);
}

void POINT3D::Round(float step) {
    x = Rounded(float(x), step);
    y = Rounded(float(y), step);
    z = Rounded(float(z), step);
}

void(POINT3D::ABS)() {
    x = Positive(float(x));
    y = Positive(float(y));
    z = Positive(float(z));
}

void POINT3D::Swap(int mode) {
    // The copies keep the old values available while *this is overwritten. From (1, 2, 3), mode 3
    // gives (2, 3, 1) and mode 4 gives (3, 1, 2); these two undo each other, while modes 1, 2 and
    // 5 undo themselves.
    const float a = x, b = y, c = z;
    switch (mode) {
    case 0:
        break;
    case 1:
        *this = POINT3D(a, c, b);
        break;
    case 2:
        *this = POINT3D(b, a, c);
        break;
    case 3:
        *this = POINT3D(b, c, a);
        break;
    case 4:
        *this = POINT3D(c, a, b);
        break;
    case 5:
        *this = POINT3D(c, b, a);
        break;
    default:
        break;
    }
}

double _point3d::Length() const { return std::sqrt(x * x + y * y + z * z); }

void _point3d::Normalize() {
    const double squared = x * x + y * y + z * z;
    if (squared == 1.0)
        return;
    const double length = std::sqrt(squared);
    if (length == 0.0) {
        *this = _point3d{0.0, 0.0, 1.0};
        return;
    }
    x /= length;
    y /= length;
    z /= length;
}

void _point3d::Limit(double lo, double hi) {
    x = Clamped(double(x), lo, hi);
    y = Clamped(double(y), lo, hi);
    z = Clamped(double(z), lo, hi);
}

void _point3d::Round(double step) {
    x = Rounded(double(x), step);
    y = Rounded(double(y), step);
    z = Rounded(double(z), step);
}

void(_point3d::ABS)() {
    x = Positive(double(x));
    y = Positive(double(y));
    z = Positive(double(z));
}

float POINT2D::Length() const { return float(std::sqrt(double(x * x + y * y))); }
