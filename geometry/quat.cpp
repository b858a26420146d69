// QUAT and ANGLEAXIS: conversions and quaternion arithmetic.
#include "geometry/quat.h"

#include <cmath>

#include "geometry/euler_angles.h"
#include "geometry/gems_types.h"
#include "geometry/matrix3d.h"

namespace {
QUAT Narrowed(const Quat& q) { return QUAT(float(q.x), float(q.y), float(q.z), float(q.w)); }
} // namespace

QUAT::QUAT(const MATRIX3D& m) {
    // The stored elements as they are, not transposed: with the row-vector
    // reading this gives the library's sign convention.
    HMatrix mat;
    // The fourth row and column matter too: Qt_FromMatrix adds mat[3][3] under its square root and
    // rescales the result when it is not 1.
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            mat[r][c] = m.m[r][c];
    *this = Narrowed(Qt_FromMatrix(mat));
}

QUAT::QUAT(const ANGLEAXIS& a) {
    // Going through the matrix keeps the sign convention of QUAT(const MATRIX3D&): +90 degrees
    // about z gives about (0, 0, -0.707, 0.707).
    MATRIX3D rotation;
    rotation.SetRotate(a);
    *this = QUAT(rotation);
}

QUAT::QUAT(const POINT3D& e) {
    MATRIX3D rotation;
    rotation.SetRotate(e);
    *this = QUAT(rotation);
}

float QUAT::Length() const { return float(std::sqrt(double(x * x + y * y + z * z + w * w))); }

void QUAT::Normalize() {
    const float length = Length();
    if (length == 0.0f)
        return;
    x /= length;
    y /= length;
    z /= length;
    w /= length;
}

void QUAT::Invert() {
    // The negated test also turns away a NaN norm. For (0, 0, 0, 2) the norm is 4 and w becomes 2
    // / 4 = 0.5.
    const float norm = x * x + y * y + z * z + w * w;
    if (!(norm > 0.0f))
        return;
    const double r = 1.0 / double(norm);
    *this = QUAT(float(-x * r), float(-y * r), float(-z * r), float(w * r));
}

void QUAT::Flip() {
    MATRIX3D rotation;
    rotation.SetRotate(*this);
    rotation.Flip();
    rotation.GetRotate(*this);
}

POINT3D QUAT::GetEulerAngles(int type) const {
    const EulerAngles angles = Eul_FromQuat(Qt_(x, y, z, w), convEulTypes(type));
    return POINT3D(float(angles.x), float(angles.y), float(angles.z));
}

// Order matters: for unit inputs the stored matrix of a * b is a's matrix times b's, so with row
// vectors a acts first.
QUAT operator*(const QUAT& a, const QUAT& b) {
    QUAT p;
    p.w = a.w * b.w - a.x * b.x - a.y * b.y - a.z * b.z;
    p.x = a.w * b.x + a.x * b.w + a.y * b.z - a.z * b.y;
    p.y = a.w * b.y + a.y * b.w + a.z * b.x - a.x * b.z;
    p.z = a.w * b.z + a.z * b.w + a.x * b.y - a.y * b.x;
    return p;
}

QUAT operator/(const QUAT& a, const QUAT& b) {
    const float norm = b.x * b.x + b.y * b.y + b.z * b.z + b.w * b.w;
    QUAT result = a;
    // Dividing by a zero quaternion has no meaning: treat it as no rotation.
    if (norm > 0.0f) {
        result = a * QUAT(-b.x, -b.y, -b.z, b.w);
        result.x /= norm;
        result.y /= norm;
        result.z /= norm;
        result.w /= norm;
    }
    // This also covers the zero b case, where result is still a plain copy of a; a zero a stays
    // zero.
    result.Normalize();
    return result;
}

QUAT Qt_Scale(QUAT q, double s) {
    return QUAT(float(q.x * s), float(q.y * s), float(q.z * s), float(q.w * s));
}

ANGLEAXIS::ANGLEAXIS(const QUAT& q) {
    const float s = q.x * q.x + q.y * q.y + q.z * q.z;
    if (s > 0.0f) {
        // Rounding can push w slightly past 1, where acos would return NaN. The clamped range
        // gives angles from 0 to 2 pi; w = -0.5 gives 240 degrees.
        const double w = q.w < -1.0f ? -1.0 : q.w > 1.0f ? 1.0 : double(q.w);
        // Dividing by the vector part's own length gives a unit axis even when q is not of unit
        // length.
        const double length = std::sqrt(double(s));
        angle = float(2.0 * std::acos(w));
        axis = POINT3D(float(q.x / length), float(q.y / length), float(q.z / length));
    } else {
        axis = POINT3D(1.0f, 0.0f, 0.0f);
        angle = 0.0f;
    }
}

// The axis comes out negated: a matrix turning +90 degrees about +z reads as +90 degrees about -z.
ANGLEAXIS::ANGLEAXIS(const MATRIX3D& m) : ANGLEAXIS(QUAT(m)) {}

ANGLEAXIS::ANGLEAXIS(const POINT3D& e) : ANGLEAXIS(QUAT(e)) {}
