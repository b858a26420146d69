// matrix3d: a single-precision copy of a MATRIX3D, for transforming many
// points cheaply. Same convention: row vectors on the left, translation in
// row 3, column 3 ignored.
#pragma once

#include "geometry/matrix3d.h"
#include "geometry/point3d.h"
#include "common/q5_export.h"

#pragma pack(push, 1)

struct Q5_EXPORT matrix3d {
    float m[4][4];

    matrix3d() = default;
    // Each element converted from double to float.
    explicit matrix3d(const MATRIX3D& source);

    // All arithmetic in single precision; out must not be in.
    void p_Transform(const POINT3D& in, POINT3D& out) const;
    void v_Transform(const POINT3D& in, POINT3D& out) const;
    // p_Transform of n points; in and out must not overlap.
    void TransformPoints(const POINT3D* in, POINT3D* out, int n) const;
};

#pragma pack(pop)

static_assert(sizeof(matrix3d) == 64, "matrix3d is sixteen packed floats");
