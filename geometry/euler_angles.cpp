// Euler angle conversion after Graphics Gems IV (Ken Shoemake): one set of
// formulas for the "even parity, static frame" case of each of the two
// families (repeating and not), with the other orders reduced to it by
// negating the angles (odd parity) or swapping the first and last (rotating
// frame).
#include "geometry/euler_angles.h"

#include <cmath>
#include <utility>

namespace {
// The two-bit axis field of an order code can hold 3; mapping that to 0 keeps i within 0 to 2.
constexpr int kSafeAxis[4] = {0, 1, 2, 0};
// The fourth entry serves Decode's index i + 1 when i is 2, so the wrap-around needs no modulo.
constexpr int kNextAxis[4] = {1, 2, 0, 1};

struct Order {
    int i, j, k; // the first axis and the two after it, in rotation order
    bool odd;    // parity
    bool repeat; // the first axis comes again last
    bool rotating;
};

// Only the low five bits count. Code 12 (01100 in binary) has axis 1 and odd parity, giving i, j,
// k = 1, 0, 2, which is static YXZ. A rotating code holds its axes reversed: 21 (XYZr) decodes to
// 2, 1, 0, so the callers swap the first and last angles.
Order Decode(int code) {
    const unsigned o = unsigned(code);
    Order order;
    order.rotating = (o & 1u) != 0;
    order.repeat = ((o >> 1) & 1u) != 0;
    order.odd = ((o >> 2) & 1u) != 0;
    order.i = kSafeAxis[(o >> 3) & 3u];
    order.j = kNextAxis[order.i + (order.odd ? 1 : 0)];
    order.k = kNextAxis[order.i + (order.odd ? 0 : 1)];
    return order;
}

void PadHomogeneous(HMatrix M) {
    for (int a = 0; a < 3; ++a) {
        M[3][a] = 0.0;
        M[a][3] = 0.0;
    }
    M[3][3] = 1.0;
}
} // namespace

EulerAngles Eul_(float ai, float aj, float ah, int order) {
    return EulerAngles{ai, aj, ah, double(order)};
}

void Eul_ToHMatrix(EulerAngles ea, HMatrix M) {
    const Order o = Decode(int(ea.w));
    if (o.rotating)
        std::swap(ea.x, ea.z);
    // In an odd order i, j, k form a left-handed triple, in which the formulas below would turn
    // the wrong way; negating all three angles corrects that.
    if (o.odd) {
        ea.x = -ea.x;
        ea.y = -ea.y;
        ea.z = -ea.z;
    }
    const double ci = std::cos(ea.x), cj = std::cos(ea.y), ch = std::cos(ea.z);
    const double si = std::sin(ea.x), sj = std::sin(ea.y), sh = std::sin(ea.z);
    const double cc = ci * ch, cs = ci * sh, sc = si * ch, ss = si * sh;
    const int i = o.i, j = o.j, k = o.k;
    if (o.repeat) {
        // R_i(h) R_j(aj) R_i(ai).
        M[i][i] = cj;
        M[i][j] = sj * si;
        M[i][k] = sj * ci;
        M[j][i] = sj * sh;
        M[j][j] = -cj * ss + cc;
        M[j][k] = -cj * cs - sc;
        M[k][i] = -sj * ch;
        M[k][j] = cj * sc + cs;
        M[k][k] = cj * cc - ss;
    } else {
        // R_k(h) R_j(aj) R_i(ai).
        M[i][i] = cj * ch;
        M[i][j] = sj * sc - cs;
        M[i][k] = sj * cc + ss;
        M[j][i] = cj * sh;
        M[j][j] = sj * ss + cc;
        M[j][k] = sj * cs - sc;
        M[k][i] = -sj;
        M[k][j] = cj * si;
        M[k][k] = cj * ci;
    }
    PadHomogeneous(M);
}

// The result follows the column-vector convention, so Eul_FromQuat reads it as the opposite
// rotation: 90 degrees about x comes back as -90 unless the quaternion is conjugated first.
Quat Eul_ToQuat(EulerAngles ea) {
    const Order o = Decode(int(ea.w));
    if (o.rotating)
        std::swap(ea.x, ea.z);
    // Together with the sign change of v[o.j] at the end, this equals negating all three angles
    // and then the whole vector part.
    if (o.odd)
        ea.y = -ea.y;
    const double ti = ea.x * 0.5, tj = ea.y * 0.5, th = ea.z * 0.5;
    const double ci = std::cos(ti), cj = std::cos(tj), ch = std::cos(th);
    const double si = std::sin(ti), sj = std::sin(tj), sh = std::sin(th);
    const double cc = ci * ch, cs = ci * sh, sc = si * ch, ss = si * sh;
    double v[3];
    double w;
    if (o.repeat) {
        v[o.i] = cj * (cs + sc);
        v[o.j] = sj * (cc + ss);
        v[o.k] = sj * (cs - sc);
        w = cj * (cc - ss);
    } else {
        v[o.i] = cj * sc - sj * cs;
        v[o.j] = cj * ss + sj * cc;
        v[o.k] = cj * cs - sj * sc;
        w = cj * cc + sj * ss;
    }
    if (o.odd)
        v[o.j] = -v[o.j];
    return Quat{v[0], v[1], v[2], w};
}

// The square roots below are not negative, so the middle angle lies in 0 to pi for repeating
// orders and in -pi/2 to pi/2 for the others. Angles outside that range return as an equivalent
// triple: static XYZ (0, 120, 0) degrees gives y = 60 with x and z as half turns.
EulerAngles Eul_FromHMatrix(HMatrix M, int order) {
    const Order o = Decode(order);
    const int i = o.i, j = o.j, k = o.k;
    EulerAngles ea;
    if (o.repeat) {
        const double sy = std::sqrt(M[i][j] * M[i][j] + M[i][k] * M[i][k]);
        ea.y = std::atan2(sy, M[i][i]);
        // Each atan2 pair shares the factor sy, which cancels; when sy is near 0 only rounding
        // noise would be left in both elements.
        if (sy > kEulerGimbalThreshold) {
            ea.x = std::atan2(M[i][j], M[i][k]);
            ea.z = std::atan2(M[j][i], -M[k][i]);
        } else {
            ea.x = std::atan2(-M[j][k], M[j][j]);
            ea.z = 0.0;
        }
    } else {
        const double cy = std::sqrt(M[i][i] * M[i][i] + M[j][i] * M[j][i]);
        ea.y = std::atan2(-M[k][i], cy);
        if (cy > kEulerGimbalThreshold) {
            ea.x = std::atan2(M[k][j], M[k][k]);
            ea.z = std::atan2(M[j][i], M[i][i]);
        } else {
            // In gimbal lock the first and last axes line up and only their combined turn is
            // known, so x takes all of it. Static XYZ (30, 90, 10) degrees comes back as (20, 90,
            // 0).
            ea.x = std::atan2(-M[j][k], M[j][j]);
            ea.z = 0.0;
        }
    }
    if (o.odd) {
        ea.x = -ea.x;
        ea.y = -ea.y;
        ea.z = -ea.z;
    }
    // For a rotating order this also moves the 0 set in gimbal lock from z to x.
    if (o.rotating)
        std::swap(ea.x, ea.z);
    ea.w = order;
    return ea;
}

EulerAngles Eul_FromQuat(Quat q, int order) {
    const double norm = q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w;
    // Dividing by the norm lets a quaternion of any nonzero length stand for its unit form; a zero
    // one gives s = 0 and so the identity matrix.
    const double s = norm > 0.0 ? 2.0 / norm : 0.0;
    const double xs = q.x * s, ys = q.y * s, zs = q.z * s;
    const double wx = q.w * xs, wy = q.w * ys, wz = q.w * zs;
    const double xx = q.x * xs, xy = q.x * ys, xz = q.x * zs;
    const double yy = q.y * ys, yz = q.y * zs, zz = q.z * zs;
    // The transpose of the column-vector rotation of q: the library's
    // quaternions stand for the row-vector matrix with these entries.
    HMatrix M;
    M[0][0] = 1.0 - (yy + zz);
    M[0][1] = xy + wz;
    M[0][2] = xz - wy;
    M[1][0] = xy - wz;
    M[1][1] = 1.0 - (xx + zz);
    M[1][2] = yz + wx;
    M[2][0] = xz + wy;
    M[2][1] = yz - wx;
    M[2][2] = 1.0 - (xx + yy);
    PadHomogeneous(M);
    return Eul_FromHMatrix(M, order);
}

int convEulTypes(int type) {
    // Static and rotating codes of the twelve axis sequences.
    static const int kStatic[12] = {EulOrdXYZs, EulOrdXYXs, EulOrdXZYs, EulOrdXZXs,
                                    EulOrdYZXs, EulOrdYZYs, EulOrdYXZs, EulOrdYXYs,
                                    EulOrdZXYs, EulOrdZXZs, EulOrdZYXs, EulOrdZYZs};
    static const int kRotating[12] = {EulOrdXYZr, EulOrdXYXr, EulOrdXZYr, EulOrdXZXr,
                                      EulOrdYZXr, EulOrdYZYr, EulOrdYXZr, EulOrdYXYr,
                                      EulOrdZXYr, EulOrdZXZr, EulOrdZYXr, EulOrdZYZr};
    // The mask keeps the index non-negative even for a negative type. For example 0x10A has index
    // 10 and the rotating bit, giving EulOrdZYXr.
    const int index = type & 0xFF;
    if (index >= 12)
        return 0;
    return (type & 0x100) != 0 ? kRotating[index] : kStatic[index];
}
