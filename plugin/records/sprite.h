// Host sprites: a textured quad whose image is the picture of its material's
// diffuse map. Packed; its floats are not 4-byte aligned.
#pragma once

#include <cstdint>

#include "geometry/point3d.h"
#include "plugin/layout.h"

struct MATERIAL3D;

#pragma pack(push, 1)

struct TSPRITE {
    uint8_t hostReserved0[124];
    MATERIAL3D* material;
    uint8_t hostReserved1[46];
    POINT3D corners[4];    // in drawing order
    float texCoords[4][2]; // (u, v) per corner, drawn as (u, 1 - v)
};

#pragma pack(pop)

Q5_LAYOUT_CHECKS_BEGIN
Q5_CHECK_OFFSET(TSPRITE, material, 124, 0);
Q5_CHECK_OFFSET(TSPRITE, corners, 174, 1);
Q5_CHECK_OFFSET(TSPRITE, texCoords, 222, 1);
Q5_LAYOUT_CHECKS_END
