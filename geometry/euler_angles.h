// Euler angles in any of the 24 orders, after the Euler angle conversion of
// Graphics Gems IV, under its published names and order codes, in double
// precision.
//
// An order code has four bits, high to low: the inner axis (two bits,
// through the safe-axis table), parity (odd when the axes run x, z, y
// cyclically), repetition (the first axis is used again last) and frame
// (rotating instead of static axes). The angles are listed in the order of
// the axes in the order's name; matrices are HMatrix (column vectors).
#pragma once

#include "geometry/gems_types.h"
#include "common/q5_export.h"

enum EulerOrder {
    // Static axes.
    EulOrdXYZs = 0,
    EulOrdXYXs = 2,
    EulOrdXZYs = 4,
    EulOrdXZXs = 6,
    EulOrdYZXs = 8,
    EulOrdYZYs = 10,
    EulOrdYXZs = 12,
    EulOrdYXYs = 14,
    EulOrdZXYs = 16,
    EulOrdZXZs = 18,
    EulOrdZYXs = 20,
    EulOrdZYZs = 22,
    // Rotating axes.
    EulOrdZYXr = 1,
    EulOrdXYXr = 3,
    EulOrdYZXr = 5,
    EulOrdXZXr = 7,
    EulOrdXZYr = 9,
    EulOrdYZYr = 11,
    EulOrdZXYr = 13,
    EulOrdYXYr = 15,
    EulOrdYXZr = 17,
    EulOrdZXZr = 19,
    EulOrdXYZr = 21,
    EulOrdZYZr = 23,
};

// Below this the middle angle's cosine (or, for repeating orders, sine)
// counts as zero: the order is in gimbal lock and the last angle is 0.
constexpr double kEulerGimbalThreshold = 1.9073486328125e-06; // 16 * FLT_EPSILON

Q5_EXPORT EulerAngles Eul_(float ai, float aj, float ah, int order);
Q5_EXPORT Quat Eul_ToQuat(EulerAngles ea);
Q5_EXPORT void Eul_ToHMatrix(EulerAngles ea, HMatrix M);
Q5_EXPORT EulerAngles Eul_FromHMatrix(HMatrix M, int order);
// The angles of the quaternion's rotation, with the quaternion read in this
// library's convention (see quat.h): the result is what the published
// conversion gives for the conjugate quaternion, so that it agrees with
// Eul_FromHMatrix of the MATRIX3D the quaternion stands for.
Q5_EXPORT EulerAngles Eul_FromQuat(Quat q, int order);

// The order code of a library Euler type: the low 8 bits index the axis
// sequence (0 XYZ, 1 XYX, 2 XZY, 3 XZX, 4 YZX, 5 YZY, 6 YXZ, 7 YXY, 8 ZXY,
// 9 ZXZ, 10 ZYX, 11 ZYZ), bit 0x100 selects rotating axes; indices of 12 and
// above give 0 (static XYZ). Other bits are ignored.
Q5_EXPORT int convEulTypes(int type);
