// Single- and double-precision points and vectors, the angle of a 2-D
// direction, rounding to a step and the 32-bit packing of unit directions.
//
// Everything is byte-packed: a POINT3D may sit at any byte offset inside a
// host record or a stream buffer, so no code may take the address of a
// component as a typed pointer or reference (copy it to a local instead).
// Angles are radians.
#pragma once

#include <type_traits>

#include "common/q5_export.h"

struct QUAT;
struct q5_STREAM;

#pragma pack(push, 1)

// The point, normal, direction and colour type of the host records. Member
// arithmetic is single precision unless a comment says otherwise.
struct Q5_EXPORT POINT3D {
    float x;
    float y;
    float z;

    POINT3D() = default;
    constexpr POINT3D(float x, float y, float z) : x(x), y(y), z(z) {}
    // The Euler angle triple (see MATRIX3D::GetRotate) of the rotation q
    // stands for.
    explicit POINT3D(const QUAT& q);

    // sqrt, taken in double, of the single-precision sum of squares.
    float Length() const;
    // Leaves a point of squared length exactly 1 untouched; the zero vector
    // becomes (0, 0, 1).
    void Normalize();
    // Clamps each component; the lower bound is tested first.
    void Limit(float lo, float hi);
    void Round(float step);
    // Negates the negative components (0 and -0 stay as they are). The name
    // is parenthesised because GLib defines a function-like ABS macro; code
    // that includes GLib calls it as (p.ABS)().
    void(ABS)();
    // Permutes the components: 0 xyz, 1 xzy, 2 yxz, 3 yzx, 4 zxy, 5 zyx; any
    // other mode changes nothing.
    void Swap(int mode);
    // Packs the direction into two quantised spherical angles: the azimuth
    // step count in the low 16 bits, the polar one in the high 16 bits.
    // The point need not be of unit length.
    unsigned EncodeNormal(unsigned steps) const;
    // The unit direction `code` stands for; pass the steps it was encoded
    // with.
    void DecodeNormal(unsigned code, unsigned steps);

    // The three floats as one array; 1 on success, -8 when the stream fails.
    // A non-zero id wraps the record in a chunk of its own.
    int Save(q5_STREAM* s, unsigned short id) const;
    int Load(q5_STREAM* s);
};

struct Q5_EXPORT _point3d {
    double x;
    double y;
    double z;

    // The POINT3D rules in double precision.
    double Length() const;
    void Normalize();
    void Limit(double lo, double hi);
    void Round(double step);
    void(ABS)();
};

struct Q5_EXPORT POINT2D {
    float x;
    float y;

    // sqrt, taken in double, of the single-precision sum of squares.
    float Length() const;
};

struct Q5_EXPORT POINT4D {
    float x;
    float y;
    float z;
    float w;
};

struct Q5_EXPORT _point4d {
    double x;
    double y;
    double z;
    double w;
};

// The double vectors of the decomposition helpers.
struct Q5_EXPORT Vector3 {
    double x;
    double y;
    double z;
};

struct Q5_EXPORT Vector4 {
    double x;
    double y;
    double z;
    double w;
};

#pragma pack(pop)

static_assert(sizeof(POINT3D) == 12, "POINT3D is three packed floats");
static_assert(sizeof(_point3d) == 24, "_point3d is three packed doubles");
static_assert(sizeof(POINT2D) == 8, "POINT2D is two packed floats");
static_assert(sizeof(POINT4D) == 16, "POINT4D is four packed floats");
static_assert(sizeof(_point4d) == 32, "_point4d is four packed doubles");
static_assert(sizeof(Vector3) == 24, "Vector3 is three packed doubles");
static_assert(sizeof(Vector4) == 32, "Vector4 is four packed doubles");
// Host records embed points and copy them bytewise.
static_assert(std::is_trivial<POINT3D>::value && std::is_standard_layout<POINT3D>::value,
              "POINT3D stays a plain record");

// Rounds v to a multiple of step, halves away from zero, computing in double
// and storing the result as a float. A step that is not positive (or not a
// number) leaves v unchanged.
Q5_EXPORT void _round(float& v, float step);
Q5_EXPORT void _round(double& v, double step);

// The direction angle of (x, y) in [-pi/2, 3pi/2). (0, 0) gives 0.
Q5_EXPORT double GetAngleByXY(double x, double y);
// The direction angle of (x, y) in [0, 2pi]: the positive x axis gives 2pi,
// not 0, and callers that need [0, 2pi) fold it themselves.
Q5_EXPORT double p_GetAngleByXY(double x, double y);

Q5_EXPORT double V3SquaredLength(Vector3* a);
Q5_EXPORT double V3Length(Vector3* a);
// Rescales v to the length newlen; a zero vector is left as it is.
Q5_EXPORT Vector3* V3Scale(Vector3* v, double newlen);
Q5_EXPORT double V3Dot(Vector3* a, Vector3* b);
// result = ascl * a + bscl * b.
Q5_EXPORT Vector3* V3Combine(Vector3* a, Vector3* b, Vector3* result, double ascl, double bscl);
// c = a x b; c must be neither a nor b.
Q5_EXPORT Vector3* V3Cross(Vector3* a, Vector3* b, Vector3* c);
