// Polar decomposition and composition of a MATRIX3D, and the orientation
// tests built on it.
#include "geometry/affine_parts.h"

#include <cmath>

#include "geometry/polar_decomp.h"

void MtoH(const MATRIX3D* m, double (&h)[4][4]) {
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            h[i][j] = m->m[j][i];
}

void Convert(HAFFINEPARTS& h, AFFINEPARTS& a) {
    a.t = POINT3D(float(h.t.x), float(h.t.y), float(h.t.z));
    a.q = QUAT(float(h.q.x), float(h.q.y), float(h.q.z), float(h.q.w));
    a.u = QUAT(float(h.u.x), float(h.u.y), float(h.u.z), float(h.u.w));
    a.k = POINT3D(float(h.k.x), float(h.k.y), float(h.k.z));
    a.f = float(h.f);
}

void Convert(AFFINEPARTS& a, HAFFINEPARTS& h) {
    h.t = Qt_(a.t.x, a.t.y, a.t.z, 0.0);
    h.q = Qt_(a.q.x, a.q.y, a.q.z, a.q.w);
    h.u = Qt_(a.u.x, a.u.y, a.u.z, a.u.w);
    h.k = Qt_(a.k.x, a.k.y, a.k.z, 0.0);
    h.f = a.f;
}

float matrix_sign(HMatrix h) {
    HMatrix Q, S;
    return polar_decomp(h, Q, S) < 0.0 ? -1.0f : 1.0f;
}

namespace {

double BlockDeterminant(HMatrix m) {
    return m[0][0] * (m[1][1] * m[2][2] - m[1][2] * m[2][1]) -
           m[0][1] * (m[1][0] * m[2][2] - m[1][2] * m[2][0]) +
           m[0][2] * (m[1][0] * m[2][1] - m[1][1] * m[2][0]);
}

// For a singular block the rank-deficient branches may leave a reflection as
// the orthogonal factor Q while the sign stays +1, and its quaternion is then
// no rotation at all. The stretch S = U K U^T has a null direction v, so Q S
// equals Q (I - 2 v v^T) S: that product is a rotation and the same
// decomposition. Returns the rotation's quaternion, or leaves `q` alone when
// the factor already is one.
void TurnSingularReflection(HMatrix h, Quat& q) {
    HMatrix Q, S, U;
    if (polar_decomp(h, Q, S) != 0.0 || BlockDeterminant(Q) >= 0.0)
        return;
    const HVect k = spect_decomp(S, U);
    const double factors[3] = {std::fabs(k.x), std::fabs(k.y), std::fabs(k.z)};
    int null = 0;
    for (int j = 1; j < 3; ++j)
        if (factors[j] < factors[null])
            null = j;
    const double v[3] = {U[0][null], U[1][null], U[2][null]};
    HMatrix turned;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            turned[i][j] = Q[i][j];
    for (int i = 0; i < 3; ++i) {
        const double qv = Q[i][0] * v[0] + Q[i][1] * v[1] + Q[i][2] * v[2];
        for (int j = 0; j < 3; ++j)
            turned[i][j] = Q[i][j] - 2.0 * qv * v[j];
    }
    q = Qt_FromMatrix(turned);
}

} // namespace

void MATRIX3D::AffineDecompose(AFFINEPARTS& parts) const {
    HMatrix h;
    MtoH(this, h);
    HAFFINEPARTS published;
    decomp_affine(h, &published);
    TurnSingularReflection(h, published.q);
    Convert(published, parts);
    // The published rotation is that of the column-vector matrix, the
    // transpose of this one: its inverse is the rotation in our convention.
    parts.q.Invert();
}

void MATRIX3D::AffineCompose(const AFFINEPARTS& parts) {
    SetScale(parts.k);
    if (parts.f < 0.0f)
        Scale(POINT3D(-1.0f, -1.0f, -1.0f));
    Rotate(parts.q);
    Offset(parts.t);
}

void MATRIX3D::GetRotate(QUAT& q) const {
    AFFINEPARTS parts;
    AffineDecompose(parts);
    q = parts.q;
}

bool MATRIX3D::IsFlipped() const {
    const POINT3D a{float(m[0][0]), float(m[0][1]), float(m[0][2])};
    const POINT3D b{float(m[1][0]), float(m[1][1]), float(m[1][2])};
    const POINT3D c{float(m[2][0]), float(m[2][1]), float(m[2][2])};
    const float triple = a.x * (b.y * c.z - b.z * c.y) + a.y * (b.z * c.x - b.x * c.z) +
                         a.z * (b.x * c.y - b.y * c.x);
    return triple < 0.0f;
}

float MATRIX3D::Sign() const {
    HMatrix h;
    MtoH(this, h);
    return matrix_sign(h);
}
