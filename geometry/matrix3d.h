// MATRIX3D: sixteen doubles m[r][c] stored row after row. Points are row
// vectors multiplied on the left (p' = p x M), the translation is row 3, and
// the memory order is the one glLoadMatrixd expects.
#pragma once

#include "geometry/point3d.h"
#include "plugin/q5_export.h"

#pragma pack(push, 1)

struct Q5_EXPORT MATRIX3D {
    double m[4][4];

    void IdentityMatrix();
};

#pragma pack(pop)

static_assert(sizeof(MATRIX3D) == 128, "MATRIX3D is sixteen packed doubles");
