// Rotations as quaternions and angle-axis pairs.
//
// Sign conventions (the matrices are this library's row-vector MATRIX3D):
// - ANGLEAXIS turns points by `angle` about `axis`, right-handed; an axis of
//   length 0 means +z.
// - QUAT (x, y, z, w) stands for the matrix whose upper-left block is
//   m[0][1] = 2(xy - wz), m[1][0] = 2(xy + wz), ... Read with row vectors
//   that matrix turns points by -theta about u when the quaternion is
//   (u sin(theta/2), cos(theta/2)): the quaternion of a matrix turning by
//   +theta about u is (-u sin(theta/2), cos(theta/2)).
// - ANGLEAXIS(const QUAT&) reads the textbook way, without that sign change,
//   so an ANGLEAXIS taken to a QUAT and back returns with its axis negated.
#pragma once

#include "geometry/point3d.h"
#include "common/q5_export.h"

struct MATRIX3D;
struct ANGLEAXIS;

#pragma pack(push, 1)

struct Q5_EXPORT QUAT {
    float x;
    float y;
    float z;
    float w;

    QUAT() = default;
    constexpr QUAT(float x, float y, float z, float w) : x(x), y(y), z(z), w(w) {}
    // From the stored elements of m as they are: a matrix with scale gives a
    // quaternion that is not of unit length.
    explicit QUAT(const MATRIX3D& m);
    explicit QUAT(const ANGLEAXIS& a);
    // From an Euler angle triple (see MATRIX3D::SetRotate(const POINT3D&)).
    explicit QUAT(const POINT3D& e);
    // Spherical interpolation from a (t = 0) to b (t = 1) the short way,
    // adding `spin` extra full turns of the rotation along the way.
    QUAT(float t, const QUAT& a, const QUAT& b, int spin);

    // sqrt, taken in double, of the single-precision sum of squares.
    float Length() const;
    // A zero quaternion is left unchanged.
    void Normalize();
    // Conjugate over squared norm; a zero quaternion is left unchanged.
    void Invert();
    // Converts between the y-up and the z-up axis conventions.
    void Flip();
    // The angles in the Euler order `type` selects (see convEulTypes).
    POINT3D GetEulerAngles(int type) const;
};

struct Q5_EXPORT ANGLEAXIS {
    POINT3D axis;
    float angle; // radians

    ANGLEAXIS() = default;
    constexpr ANGLEAXIS(const POINT3D& axis, float angle) : axis(axis), angle(angle) {}
    // A quaternion with a zero vector part reads as axis (1, 0, 0), angle 0.
    explicit ANGLEAXIS(const QUAT& q);
    explicit ANGLEAXIS(const MATRIX3D& m);
    // From an Euler angle triple.
    explicit ANGLEAXIS(const POINT3D& e);
};

// An angle-axis rotation about an axis through `center`.
struct Q5_EXPORT ANGLEAXISex {
    POINT3D center;
    POINT3D axis;
    float angle; // radians
};

#pragma pack(pop)

static_assert(sizeof(QUAT) == 16, "QUAT is four packed floats");
static_assert(sizeof(ANGLEAXIS) == 16, "ANGLEAXIS is an axis and an angle");
static_assert(sizeof(ANGLEAXISex) == 28, "ANGLEAXISex is a centre and an ANGLEAXIS");

// The Hamilton product a b in single precision.
Q5_EXPORT QUAT operator*(const QUAT& a, const QUAT& b);
// The unit quaternion of a b^-1. A zero b gives a normalised copy of a.
Q5_EXPORT QUAT operator/(const QUAT& a, const QUAT& b);
// Each component times s, in double, stored as float.
Q5_EXPORT QUAT Qt_Scale(QUAT q, double s);
