// Polar matrix decomposition after Graphics Gems IV (Ken Shoemake): the
// Higham iteration for the orthogonal factor, Householder reductions for
// rank-deficient blocks, Jacobi sweeps for the spectral decomposition of
// the stretch, and the axis adjustment ("snuggling") of the stretch
// rotation, in double precision.
#include "geometry/polar_decomp.h"

#include <cmath>
#include <utility>

namespace {
enum QuatPart { X = 0, Y = 1, Z = 2, W = 3 };

constexpr double kPolarTolerance = 1.0e-6;
constexpr int kMaxJacobiSweeps = 20;
constexpr double kSqrtHalf = 0.7071067811865476;

const HMatrix kIdentity = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};

void CopyMatrix(HMatrix to, const HMatrix from, int n) {
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j)
            to[i][j] = from[i][j];
}

void TransposeBlock(HMatrix to, const HMatrix from) {
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            to[i][j] = from[j][i];
}

// Row and column 3 of the identity around a 3x3 block.
void PadBlock(HMatrix M) {
    for (int i = 0; i < 3; ++i) {
        M[i][3] = 0.0;
        M[3][i] = 0.0;
    }
    M[3][3] = 1.0;
}
} // namespace

void mat_mult(HMatrix A, HMatrix B, HMatrix AB) {
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            AB[i][j] = A[i][0] * B[0][j] + A[i][1] * B[1][j] + A[i][2] * B[2][j];
}

double vdot(double* va, double* vb) { return va[0] * vb[0] + va[1] * vb[1] + va[2] * vb[2]; }

void vcross(double* va, double* vb, double* v) {
    v[0] = va[1] * vb[2] - va[2] * vb[1];
    v[1] = va[2] * vb[0] - va[0] * vb[2];
    v[2] = va[0] * vb[1] - va[1] * vb[0];
}

void adjoint_transpose(HMatrix M, HMatrix MadjT) {
    vcross(M[1], M[2], MadjT[0]);
    vcross(M[2], M[0], MadjT[1]);
    vcross(M[0], M[1], MadjT[2]);
}

double mat_norm(HMatrix M, int tpose) {
    double largest = 0.0;
    for (int i = 0; i < 3; ++i) {
        const double sum = tpose ? std::fabs(M[0][i]) + std::fabs(M[1][i]) + std::fabs(M[2][i])
                                 : std::fabs(M[i][0]) + std::fabs(M[i][1]) + std::fabs(M[i][2]);
        if (largest < sum)
            largest = sum;
    }
    return largest;
}

double norm_inf(HMatrix M) { return mat_norm(M, 0); }

double norm_one(HMatrix M) { return mat_norm(M, 1); }

int find_max_col(HMatrix M) {
    double largest = 0.0;
    int column = -1;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) {
            const double magnitude = std::fabs(M[i][j]);
            if (magnitude > largest) {
                largest = magnitude;
                column = j;
            }
        }
    return column;
}

void make_reflector(double* v, double* u) {
    const double length = std::sqrt(vdot(v, v));
    u[0] = v[0];
    u[1] = v[1];
    // Adding the length with v's own sign avoids cancellation.
    u[2] = v[2] + (v[2] < 0.0 ? -length : length);
    const double scale = std::sqrt(2.0 / vdot(u, u));
    u[0] *= scale;
    u[1] *= scale;
    u[2] *= scale;
}

void reflect_cols(HMatrix M, double* u) {
    for (int i = 0; i < 3; ++i) {
        const double s = u[0] * M[0][i] + u[1] * M[1][i] + u[2] * M[2][i];
        for (int j = 0; j < 3; ++j)
            M[j][i] -= u[j] * s;
    }
}

void reflect_rows(HMatrix M, double* u) {
    for (int i = 0; i < 3; ++i) {
        const double s = vdot(u, M[i]);
        for (int j = 0; j < 3; ++j)
            M[i][j] -= u[j] * s;
    }
}

void do_rank1(HMatrix M, HMatrix Q) {
    // Work on a copy: Q may be M, and Q is reset before M has been read.
    HMatrix work;
    CopyMatrix(work, M, 3);
    CopyMatrix(Q, kIdentity, 4);
    // A block of rank 1 has a non-zero column; rank 0 keeps the identity.
    const int column = find_max_col(work);
    if (column < 0)
        return;
    // Two reflections bring the block to diag(0, 0, s).
    double v1[3] = {work[0][column], work[1][column], work[2][column]};
    make_reflector(v1, v1);
    reflect_cols(work, v1);
    double v2[3] = {work[2][0], work[2][1], work[2][2]};
    make_reflector(v2, v2);
    reflect_rows(work, v2);
    if (work[2][2] < 0.0)
        Q[2][2] = -1.0;
    reflect_cols(Q, v1);
    reflect_rows(Q, v2);
}

void do_rank2(HMatrix M, HMatrix MadjT, HMatrix Q) {
    // A block of rank 2 has a non-zero column in its adjoint transpose.
    const int column = find_max_col(MadjT);
    if (column < 0) {
        do_rank1(M, Q);
        return;
    }
    // Reflect the null direction to z, then the plane of the rows to xy.
    double v1[3] = {MadjT[0][column], MadjT[1][column], MadjT[2][column]};
    make_reflector(v1, v1);
    reflect_cols(M, v1);
    double v2[3];
    vcross(M[0], M[1], v2);
    make_reflector(v2, v2);
    reflect_rows(M, v2);
    // The orthogonal factor of the remaining 2x2 block: a rotation when its
    // determinant is positive, a reflection otherwise.
    const double w = M[0][0], x = M[0][1], y = M[1][0], z = M[1][1];
    double c, s;
    if (w * z > x * y) {
        c = z + w;
        s = y - x;
        const double d = std::sqrt(c * c + s * s);
        c /= d;
        s /= d;
        Q[0][0] = Q[1][1] = c;
        Q[1][0] = s;
        Q[0][1] = -s;
    } else {
        c = z - w;
        s = y + x;
        const double d = std::sqrt(c * c + s * s);
        c /= d;
        s /= d;
        Q[1][1] = c;
        Q[0][0] = -c;
        Q[0][1] = Q[1][0] = s;
    }
    Q[0][2] = Q[2][0] = Q[1][2] = Q[2][1] = 0.0;
    Q[2][2] = 1.0;
    reflect_cols(Q, v1);
    reflect_rows(Q, v2);
}

double polar_decomp(HMatrix M, HMatrix Q, HMatrix S) {
    // Iterate on the transpose: its orthogonal factor is Q transposed.
    HMatrix Mk, MadjTk, Ek;
    TransposeBlock(Mk, M);
    double M_one = norm_one(Mk), M_inf = norm_inf(Mk);
    double det, E_one;
    do {
        adjoint_transpose(Mk, MadjTk);
        det = vdot(Mk[0], MadjTk[0]);
        if (det == 0.0) {
            do_rank2(Mk, MadjTk, Mk);
            break;
        }
        // Mk = (gamma Mk + Mk^-T / gamma) / 2, with the scaling gamma that
        // speeds up convergence.
        const double MadjT_one = norm_one(MadjTk), MadjT_inf = norm_inf(MadjTk);
        const double gamma =
            std::sqrt(std::sqrt((MadjT_one * MadjT_inf) / (M_one * M_inf)) / std::fabs(det));
        const double g1 = gamma * 0.5;
        const double g2 = 0.5 / (gamma * det);
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j) {
                Ek[i][j] = Mk[i][j];
                Mk[i][j] = g1 * Mk[i][j] + g2 * MadjTk[i][j];
                Ek[i][j] -= Mk[i][j];
            }
        E_one = norm_one(Ek);
        M_one = norm_one(Mk);
        M_inf = norm_inf(Mk);
    } while (E_one > M_one * kPolarTolerance);
    TransposeBlock(Q, Mk);
    PadBlock(Q);
    mat_mult(Mk, M, S);
    PadBlock(S);
    // S is symmetric up to rounding; make it exactly so.
    for (int i = 0; i < 3; ++i)
        for (int j = i; j < 3; ++j)
            S[i][j] = S[j][i] = 0.5 * (S[i][j] + S[j][i]);
    return det;
}

HVect spect_decomp(HMatrix S, HMatrix U) {
    CopyMatrix(U, kIdentity, 4);
    double diag[3] = {S[X][X], S[Y][Y], S[Z][Z]};
    // Off-diagonal elements, indexed by the index they omit.
    double off[3] = {S[Y][Z], S[Z][X], S[X][Y]};
    static const int kNext[3] = {Y, Z, X};
    for (int sweep = kMaxJacobiSweeps; sweep > 0; --sweep) {
        if (std::fabs(off[X]) + std::fabs(off[Y]) + std::fabs(off[Z]) == 0.0)
            break;
        for (int i = Z; i >= X; --i) {
            // Zero the element (p, q) with one plane rotation.
            const int p = kNext[i], q = kNext[p];
            const double abs_off = std::fabs(off[i]);
            if (!(abs_off > 0.0))
                continue;
            const double h = diag[q] - diag[p];
            const double abs_h = std::fabs(h);
            double t;
            if (abs_h + 100.0 * abs_off == abs_h) {
                t = off[i] / h;
            } else {
                const double theta = 0.5 * h / off[i];
                t = 1.0 / (std::fabs(theta) + std::sqrt(theta * theta + 1.0));
                if (theta < 0.0)
                    t = -t;
            }
            const double c = 1.0 / std::sqrt(t * t + 1.0);
            const double s = t * c;
            const double tau = s / (c + 1.0);
            const double ta = t * off[i];
            off[i] = 0.0;
            diag[p] -= ta;
            diag[q] += ta;
            const double off_q = off[q];
            off[q] -= s * (off[p] + tau * off[q]);
            off[p] += s * (off_q - tau * off[p]);
            for (int j = Z; j >= X; --j) {
                const double a = U[j][p], b = U[j][q];
                U[j][p] -= s * (b + tau * a);
                U[j][q] += s * (a - tau * b);
            }
        }
    }
    return Quat{diag[X], diag[Y], diag[Z], 1.0};
}

namespace {
double Signed(bool negative, double v) { return negative ? -v : v; }

void SwapFactors(double* k, int a, int b) { std::swap(k[a], k[b]); }

// Cycles the three stretch factors one place: forward takes (a, b, c) to
// (b, c, a), backward to (c, a, b).
void CycleFactors(double* k, bool forward) {
    const double a = k[0], b = k[1], c = k[2];
    if (forward) {
        k[0] = b;
        k[1] = c;
        k[2] = a;
    } else {
        k[0] = c;
        k[1] = a;
        k[2] = b;
    }
}

// Two equal stretch factors (the distinct one on `distinct`): the axis of
// the distinct factor may go to any axis, and the plane of the equal ones
// may turn freely.
Quat SnuggleWithTwist(Quat q, double* k, int distinct) {
    static const Quat kXtoZ = {0.0, kSqrtHalf, 0.0, kSqrtHalf};
    static const Quat kYtoZ = {kSqrtHalf, 0.0, 0.0, kSqrtHalf};
    static const Quat kCycle1Minus = {0.5, 0.5, -0.5, -0.5};
    static const Quat kCycle1Plus = {0.5, 0.5, 0.5, 0.5};
    static const Quat kCycle2Minus = {-0.5, 0.5, -0.5, -0.5};
    static const Quat kCycle2Plus = {0.5, 0.5, 0.5, -0.5};
    static const Quat kNoTurn = {0.0, 0.0, 0.0, 1.0};
    static const Quat kHalfTurnX = {1.0, 0.0, 0.0, 0.0};

    // Bring the distinct axis to z first.
    Quat to_z = kNoTurn;
    if (distinct == X) {
        to_z = kXtoZ;
        q = Qt_Mul(q, to_z);
        SwapFactors(k, X, Z);
    } else if (distinct == Y) {
        to_z = kYtoZ;
        q = Qt_Mul(q, to_z);
        SwapFactors(k, Y, Z);
    }
    q = Qt_Conj(q);
    // How far each candidate leaves room for the twist about z: the best
    // reachable w of q p is sqrt(magnitude + 0.5).
    double magnitude[3] = {q.z * q.z + q.w * q.w - 0.5, q.x * q.z - q.y * q.w,
                           q.y * q.z + q.x * q.w};
    bool negative[3];
    for (int i = 0; i < 3; ++i) {
        negative[i] = magnitude[i] < 0.0;
        if (negative[i])
            magnitude[i] = -magnitude[i];
    }
    int winner;
    if (magnitude[0] > magnitude[1])
        winner = magnitude[0] > magnitude[2] ? 0 : 2;
    else
        winner = magnitude[1] > magnitude[2] ? 1 : 2;

    Quat p;
    switch (winner) {
    case 0:
        p = negative[0] ? kHalfTurnX : kNoTurn;
        break;
    case 1:
        p = negative[1] ? kCycle1Minus : kCycle1Plus;
        CycleFactors(k, false);
        break;
    default:
        p = negative[2] ? kCycle2Minus : kCycle2Plus;
        CycleFactors(k, true);
        break;
    }
    const Quat qp = Qt_Mul(q, p);
    const double t = std::sqrt(magnitude[winner] + 0.5);
    p = Qt_Mul(p, Qt_(0.0, 0.0, -qp.z / t, qp.w / t));
    return Qt_Mul(to_z, Qt_Conj(p));
}

// Distinct stretch factors: p is one of the 24 rotations that permute the
// axes. q p has the largest w when conj(p) is the group element closest to
// q, which has one, two or four non-zero components of q's signs.
Quat SnuggleAxes(Quat q, double* k) {
    double a[4] = {q.x, q.y, q.z, q.w};
    double pa[4] = {0.0, 0.0, 0.0, 0.0};
    bool negative[4];
    bool parity = false;
    for (int i = 0; i < 4; ++i) {
        negative[i] = a[i] < 0.0;
        if (negative[i])
            a[i] = -a[i];
        parity ^= negative[i];
    }
    // hi and lo: the largest and second-largest magnitudes. Each pair picks
    // its larger (the later on a tie), then the pair winners are ranked.
    int lo = a[0] > a[1] ? 0 : 1;
    int hi = a[2] > a[3] ? 2 : 3;
    if (a[lo] > a[hi]) {
        if (a[lo ^ 1] > a[hi]) {
            hi = lo;
            lo ^= 1;
        } else {
            std::swap(hi, lo);
        }
    } else if (a[hi ^ 1] > a[lo]) {
        lo = hi ^ 1;
    }
    const double all = (a[0] + a[1] + a[2] + a[3]) * 0.5;
    const double two = (a[hi] + a[lo]) * kSqrtHalf;
    const double big = a[hi];
    if (all > two && all > big) {
        // A third of a turn about a diagonal: the axes cycle.
        for (int i = 0; i < 4; ++i)
            pa[i] = Signed(negative[i], 0.5);
        CycleFactors(k, parity);
    } else if (!(all > two) && two > big) {
        // A quarter turn about an axis, or a half turn about a diagonal of
        // a coordinate plane: two axes exchange.
        pa[hi] = Signed(negative[hi], kSqrtHalf);
        pa[lo] = Signed(negative[lo], kSqrtHalf);
        if (lo > hi)
            std::swap(hi, lo);
        if (hi == W) {
            static const int kOtherAxis[3] = {1, 2, 0};
            hi = kOtherAxis[lo];
            lo = 3 - hi - lo;
        }
        SwapFactors(k, hi, lo);
    } else {
        // The identity or a half turn about an axis: no exchange.
        pa[hi] = Signed(negative[hi], 1.0);
    }
    return Quat{-pa[0], -pa[1], -pa[2], pa[3]};
}
} // namespace

Quat snuggle(Quat q, HVect* k) {
    double factors[3] = {k->x, k->y, k->z};
    int distinct = -1; // the axis whose factor differs from two equal ones
    bool all_equal = false;
    if (factors[X] == factors[Y]) {
        if (factors[X] == factors[Z])
            all_equal = true;
        else
            distinct = Z;
    } else if (factors[X] == factors[Z]) {
        distinct = Y;
    } else if (factors[Y] == factors[Z]) {
        distinct = X;
    }
    // Equal factors in every direction: any rotation will do, so cancel q.
    if (all_equal)
        return Qt_Conj(q);
    const Quat p = distinct >= 0 ? SnuggleWithTwist(q, factors, distinct) : SnuggleAxes(q, factors);
    k->x = factors[X];
    k->y = factors[Y];
    k->z = factors[Z];
    return p;
}

void decomp_affine(HMatrix A, HAFFINEPARTS* parts) {
    HMatrix Q, S, U;
    parts->t = Qt_(A[X][W], A[Y][W], A[Z][W], 0.0);
    const double det = polar_decomp(A, Q, S);
    if (det < 0.0) {
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j)
                Q[i][j] = -Q[i][j];
        parts->f = -1.0;
    } else {
        parts->f = 1.0;
    }
    parts->q = Qt_FromMatrix(Q);
    parts->k = spect_decomp(S, U);
    parts->u = Qt_FromMatrix(U);
    const Quat p = snuggle(parts->u, &parts->k);
    parts->u = Qt_Mul(parts->u, p);
}

void invert_affine(HAFFINEPARTS* parts, HAFFINEPARTS* inverse) {
    // The inverse of T F R U K U^T is U K^-1 U^T R^T F T^-1, rewritten as
    // T' F R' U' K' U'^T with R' = R^T, U' = R U and K' = K^-1.
    inverse->f = parts->f;
    inverse->q = Qt_Conj(parts->q);
    inverse->u = Qt_Mul(parts->q, parts->u);
    inverse->k.x = parts->k.x == 0.0 ? 0.0 : 1.0 / parts->k.x;
    inverse->k.y = parts->k.y == 0.0 ? 0.0 : 1.0 / parts->k.y;
    inverse->k.z = parts->k.z == 0.0 ? 0.0 : 1.0 / parts->k.z;
    inverse->k.w = parts->k.w;
    // t' = F R' U' K' U'^T (-t).
    Quat t = Qt_(-parts->t.x, -parts->t.y, -parts->t.z, 0.0);
    t = Qt_Mul(Qt_Conj(inverse->u), Qt_Mul(t, inverse->u));
    t = Qt_(inverse->k.x * t.x, inverse->k.y * t.y, inverse->k.z * t.z, 0.0);
    const Quat p = Qt_Mul(inverse->q, inverse->u);
    t = Qt_Mul(p, Qt_Mul(t, Qt_Conj(p)));
    inverse->t = inverse->f > 0.0 ? t : Qt_(-t.x, -t.y, -t.z, 0.0);
}
