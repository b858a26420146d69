// The published quaternion helpers, in double precision.
#include <cmath>

#include "geometry/gems_types.h"

Quat Qt_(double x, double y, double z, double w) { return Quat{x, y, z, w}; }

Quat Qt_Conj(Quat q) { return Quat{-q.x, -q.y, -q.z, q.w}; }

Quat Qt_Mul(Quat l, Quat r) {
    Quat p;
    p.w = l.w * r.w - l.x * r.x - l.y * r.y - l.z * r.z;
    p.x = l.w * r.x + l.x * r.w + l.y * r.z - l.z * r.y;
    p.y = l.w * r.y + l.y * r.w + l.z * r.x - l.x * r.z;
    p.z = l.w * r.z + l.z * r.w + l.x * r.y - l.y * r.x;
    return p;
}

Quat Qt_Scale(Quat q, double s) { return Quat{q.x * s, q.y * s, q.z * s, q.w * s}; }

Quat Qt_FromMatrix(HMatrix mat) {
    double q[4]; // x, y, z, w
    const double trace = mat[0][0] + mat[1][1] + mat[2][2];
    if (trace >= 0.0) {
        // |w| is the largest component: take it from the trace.
        double s = std::sqrt(trace + mat[3][3]);
        q[3] = s * 0.5;
        s = 0.5 / s;
        q[0] = (mat[2][1] - mat[1][2]) * s;
        q[1] = (mat[0][2] - mat[2][0]) * s;
        q[2] = (mat[1][0] - mat[0][1]) * s;
    } else {
        // Start from the largest diagonal element, for accuracy; a later
        // one wins only when strictly larger.
        int i = 0;
        if (mat[1][1] > mat[0][0])
            i = 1;
        if (mat[2][2] > mat[i][i])
            i = 2;
        const int j = (i + 1) % 3, k = (i + 2) % 3;
        double s = std::sqrt((mat[i][i] - (mat[j][j] + mat[k][k])) + mat[3][3]);
        q[i] = s * 0.5;
        s = 0.5 / s;
        q[j] = (mat[i][j] + mat[j][i]) * s;
        q[k] = (mat[k][i] + mat[i][k]) * s;
        q[3] = (mat[k][j] - mat[j][k]) * s;
    }
    Quat result{q[0], q[1], q[2], q[3]};
    if (mat[3][3] != 1.0)
        result = Qt_Scale(result, 1.0 / std::sqrt(mat[3][3]));
    return result;
}
