// Light records: the elements of a scene's light list.
#pragma once

#include <cstdint>

#include "geometry/point3d.h"
#include "plugin/layout.h"

#pragma pack(push, 1)

struct LIGHT3D {
    enum Type : int32_t { kPoint = 0, kSpot = 1, kDirectional = 2, kDirectional2 = 3 };

    uint8_t hostReserved0[20];
    POINT3D position;
    // Directions are unit vectors. `direction` and `spotDirection` point the
    // way the light shines (the fixed-function path sends -direction, w = 0,
    // as a directional light's position); `programDirection` points back
    // towards the light, as the programs' light vector L does.
    POINT3D direction;
    POINT3D spotDirection;
    POINT3D programDirection;
    POINT3D colour;
    uint8_t hostReserved1[12];
    int32_t type;
    uint8_t hostReserved2[12];
    float outerCone; // full angle, radians
    float innerCone; // full angle, radians
    uint8_t hostReserved3[140];
    int32_t glLight; // written by the driver: GL_LIGHT0 + n
};

#pragma pack(pop)

Q5_LAYOUT_CHECKS_BEGIN
Q5_CHECK_OFFSET(LIGHT3D, position, 20, 0);
Q5_CHECK_OFFSET(LIGHT3D, direction, 32, 0);
Q5_CHECK_OFFSET(LIGHT3D, spotDirection, 44, 0);
Q5_CHECK_OFFSET(LIGHT3D, programDirection, 56, 0);
Q5_CHECK_OFFSET(LIGHT3D, colour, 68, 0);
Q5_CHECK_OFFSET(LIGHT3D, type, 92, 0);
Q5_CHECK_OFFSET(LIGHT3D, outerCone, 108, 0);
Q5_CHECK_OFFSET(LIGHT3D, innerCone, 112, 0);
Q5_CHECK_OFFSET(LIGHT3D, glLight, 256, 0);
Q5_LAYOUT_CHECKS_END
