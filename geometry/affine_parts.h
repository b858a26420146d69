// The parts of the polar decomposition of a MATRIX3D (see
// MATRIX3D::AffineDecompose) and the conversions to and from the published
// code's double-precision record.
#pragma once

#include "geometry/gems_types.h"
#include "geometry/matrix3d.h"
#include "geometry/point3d.h"
#include "geometry/quat.h"
#include "common/q5_export.h"

#pragma pack(push, 1)

struct Q5_EXPORT AFFINEPARTS {
    POINT3D t; // translation
    QUAT q;    // essential rotation, in this library's quaternion convention
    QUAT u;    // stretch rotation
    POINT3D k; // stretch factors
    float f;   // +1 or -1: the sign of the determinant
};

#pragma pack(pop)

static_assert(sizeof(AFFINEPARTS) == 60, "AFFINEPARTS is packed");

// h[i][j] = m[j][i]: the column-vector form of a MATRIX3D.
Q5_EXPORT void MtoH(const MATRIX3D* m, double (&h)[4][4]);
// Each double rounded to float.
Q5_EXPORT void Convert(HAFFINEPARTS& h, AFFINEPARTS& a);
// Widened to double, with t.w = k.w = 0.
Q5_EXPORT void Convert(AFFINEPARTS& a, HAFFINEPARTS& h);
// -1 when the polar decomposition's determinant of the block is negative,
// +1 otherwise (a singular block gives +1).
Q5_EXPORT float matrix_sign(HMatrix h);
