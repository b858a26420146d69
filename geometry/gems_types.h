// The double-precision types of the published Euler-angle and polar
// decomposition code, and its small quaternion helpers.
//
// HMatrix is in the column-vector convention: the transpose of a MATRIX3D
// (MtoH converts). Quat is (x, y, z, w) with w the real part.
#pragma once

#include "common/q5_export.h"

struct Quat {
    double x;
    double y;
    double z;
    double w;
};

// A homogeneous 3-D vector, laid out as a Quat.
typedef Quat HVect;
// Three angles in x, y, z and the order code (as a double) in w.
typedef Quat EulerAngles;
typedef double HMatrix[4][4];

// The parts of decomp_affine: the matrix is T F R U K U^T.
struct HAFFINEPARTS {
    HVect t;  // translation
    Quat q;   // essential rotation
    Quat u;   // stretch rotation
    HVect k;  // stretch factors
    double f; // sign of the determinant
};

Q5_EXPORT Quat Qt_(double x, double y, double z, double w);
Q5_EXPORT Quat Qt_Conj(Quat q);
// The Hamilton product l r.
Q5_EXPORT Quat Qt_Mul(Quat l, Quat r);
Q5_EXPORT Quat Qt_Scale(Quat q, double s);
// The quaternion of a column-vector rotation matrix; w >= 0 when the trace
// is not negative. A matrix whose [3][3] is not 1 scales the result by
// 1 / sqrt of it.
Q5_EXPORT Quat Qt_FromMatrix(HMatrix mat);
