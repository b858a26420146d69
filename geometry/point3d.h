// Single- and double-precision points and vectors. Byte-packed: a POINT3D may
// sit at any byte offset inside a host record or a stream buffer.
#pragma once

#include "plugin/q5_export.h"

#pragma pack(push, 1)

struct Q5_EXPORT POINT3D {
    float x;
    float y;
    float z;
};

struct Q5_EXPORT _point3d {
    double x;
    double y;
    double z;
};

#pragma pack(pop)

static_assert(sizeof(POINT3D) == 12, "POINT3D is three packed floats");
static_assert(sizeof(_point3d) == 24, "_point3d is three packed doubles");
