// Rotation matrices from Euler triples, angle-axis pairs and quaternions,
// and the rotation readers that are not decompositions.
#include <cmath>

#include "geometry/affine_parts.h"
#include "geometry/euler_angles.h"
#include "geometry/matrix3d.h"

namespace {
// The row-vector matrix turning points by angle about the unit axis u,
// right-handed: m[i][j] = c d_ij + (1 - c) u_i u_j + s e_ijk u_k.
void SetAngleAxis(MATRIX3D& matrix, double ux, double uy, double uz, double angle) {
    // With u = (0, 0, 1) the rows become (c, s, 0), (-s, c, 0) and (0, 0, 1), so the point (1, 0,
    // 0) moves to (c, s, 0). Callers normalise the axis first; with another length the rows would
    // not be orthonormal.
    const double c = std::cos(angle), s = std::sin(angle), t = 1.0 - c;
    // The nine writes below leave row 3 and column 3 alone, so this reset has to supply them.
    matrix.IdentityMatrix();
    matrix.m[0][0] = t * ux * ux + c;
    matrix.m[0][1] = t * ux * uy + s * uz;
    matrix.m[0][2] = t * ux * uz - s * uy;
    matrix.m[1][0] = t * ux * uy - s * uz;
    matrix.m[1][1] = t * uy * uy + c;
    matrix.m[1][2] = t * uy * uz + s * ux;
    matrix.m[2][0] = t * ux * uz + s * uy;
    matrix.m[2][1] = t * uy * uz - s * ux;
    matrix.m[2][2] = t * uz * uz + c;
}

// p' = (p - c) R + c: the translation row becomes c - c R.
void AboutCentre(MATRIX3D& matrix, double cx, double cy, double cz) {
    if (cx == 0.0 && cy == 0.0 && cz == 0.0)
        return;
    for (int j = 0; j < 3; ++j) {
        // For a quarter turn about z through (1, 0, 0), row 0 is (0, 1, 0), so row 3 becomes (1,
        // 0, 0) - (0, 1, 0) = (1, -1, 0) and the centre maps to itself.
        const double column = cx * matrix.m[0][j] + cy * matrix.m[1][j] + cz * matrix.m[2][j];
        const double centre = j == 0 ? cx : j == 1 ? cy : cz;
        matrix.m[3][j] = centre - column;
    }
}

MATRIX3D Elementary(int axis, double angle) {
    MATRIX3D rotation;
    if (axis == 0)
        rotation.SetRotateX(angle);
    else if (axis == 1)
        rotation.SetRotateY(angle);
    else
        rotation.SetRotateZ(angle);
    return rotation;
}
} // namespace

void MATRIX3D::SetRotate(const POINT3D& e) { SetRotate(_point3d{e.x, e.y, e.z}); }

void MATRIX3D::SetRotate(const _point3d& e) {
    // The x turn replaces the old matrix, then y and z are combined with it. Rotations do not
    // commute, so the order of the calls is part of the result.
    SetRotateX(e.x);
    Transform(Elementary(1, e.y));
    Transform(Elementary(2, e.z));
}

void MATRIX3D::Rotate(const POINT3D& e) { Rotate(_point3d{e.x, e.y, e.z}); }

void MATRIX3D::Rotate(const _point3d& e) {
    Transform(Elementary(0, e.x));
    Transform(Elementary(1, e.y));
    Transform(Elementary(2, e.z));
}

void MATRIX3D::SetRotate(const ANGLEAXIS& a) {
    POINT3D u = a.axis;
    u.Normalize(); // an axis of length 0 becomes +z
    SetAngleAxis(*this, u.x, u.y, u.z, a.angle);
}

void MATRIX3D::SetRotate(const _point3d& axis, double angle) {
    _point3d u = axis;
    u.Normalize();
    SetAngleAxis(*this, u.x, u.y, u.z, angle);
}

void MATRIX3D::SetRotate(const ANGLEAXISex& a) {
    // The rotation comes first because AboutCentre derives the translation from the finished 3x3
    // block.
    SetRotate(ANGLEAXIS(a.axis, a.angle));
    AboutCentre(*this, a.center.x, a.center.y, a.center.z);
}

void MATRIX3D::SetRotate(const _point3d& center, const _point3d& axis, double angle) {
    SetRotate(axis, angle);
    AboutCentre(*this, center.x, center.y, center.z);
}

void MATRIX3D::SetRotate(const QUAT& q) {
    // Products in single precision; the diagonal's 1 - (...) in double.
    const float x = q.x, y = q.y, z = q.z, w = q.w;
    // Doubling here puts the factor 2 into each product once. q must be of unit length, since
    // nothing normalises it. The w terms have the opposite sign to the s terms of SetAngleAxis: q
    // = (0, 0, sin(a/2), cos(a/2)) gives m[0][1] = -sin(a).
    const float x2 = x + x, y2 = y + y, z2 = z + z;
    const float xx = x * x2, xy = x * y2, xz = x * z2;
    const float yy = y * y2, yz = y * z2, zz = z * z2;
    const float wx = w * x2, wy = w * y2, wz = w * z2;
    IdentityMatrix();
    m[0][0] = 1.0 - (yy + zz);
    m[0][1] = xy - wz;
    m[0][2] = xz + wy;
    m[1][0] = xy + wz;
    m[1][1] = 1.0 - (xx + zz);
    m[1][2] = yz - wx;
    m[2][0] = xz - wy;
    m[2][1] = yz + wx;
    m[2][2] = 1.0 - (xx + yy);
}

void MATRIX3D::Rotate(const ANGLEAXIS& a) {
    MATRIX3D rotation;
    rotation.SetRotate(a);
    Transform(rotation);
}

void MATRIX3D::Rotate(const QUAT& q) {
    MATRIX3D rotation;
    rotation.SetRotate(q);
    Transform(rotation);
}

void MATRIX3D::Rotate(const ANGLEAXISex& a) {
    // A zero angle gives the identity about any finite centre, so the product can be skipped.
    if (a.angle == 0.0f)
        return;
    MATRIX3D rotation;
    rotation.SetRotate(a);
    Transform(rotation);
}

void MATRIX3D::SetRotateYPW(float a, float b, float c) {
    IdentityMatrix();
    // The turns are applied in the order z, x, y, the reverse of neither the argument list nor its
    // order: c goes to z, b to x and a to y.
    RotateZ(c);
    RotateX(b);
    RotateY(a);
}

void MATRIX3D::GetRotate(ANGLEAXIS& a) const { a = ANGLEAXIS(*this); }

POINT3D MATRIX3D::GetEulerAngles(int type) const {
    HMatrix h;
    MtoH(this, h);
    // type is cast without a range check, so the caller must pass a valid convEulTypes value.
    const EulerAngles angles = Eul_FromHMatrix(h, convEulTypes(type));
    return POINT3D(float(angles.x), float(angles.y), float(angles.z));
}
