/*
 * Narrows a double-precision matrix to floats once, then applies it to row vectors in single
 * precision, so a batch of points repeats only float arithmetic.
 */
#include "geometry/matrix3d_float.h"

matrix3d::matrix3d(const MATRIX3D& source) {
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            m[r][c] = float(source.m[r][c]);
}

void matrix3d::p_Transform(const POINT3D& in, POINT3D& out) const {
    const float x = in.x, y = in.y, z = in.z;
    out.x = x * m[0][0] + y * m[1][0] + z * m[2][0] + m[3][0];
    out.y = x * m[0][1] + y * m[1][1] + z * m[2][1] + m[3][1];
    out.z = x * m[0][2] + y * m[1][2] + z * m[2][2] + m[3][2];
}

// Row 3 is left out, so a direction turns and scales but does not shift.
void matrix3d::v_Transform(const POINT3D& in, POINT3D& out) const {
    const float x = in.x, y = in.y, z = in.z;
    out.x = x * m[0][0] + y * m[1][0] + z * m[2][0];
    out.y = x * m[0][1] + y * m[1][1] + z * m[2][1];
    out.z = x * m[0][2] + y * m[1][2] + z * m[2][2];
}

void matrix3d::TransformPoints(const POINT3D* in, POINT3D* out, int n) const {
    for (int i = 0; i < n; ++i)
        p_Transform(in[i], out[i]);
}
