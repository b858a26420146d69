// Matrix unmatrixing after Graphics Gems II (Spencer W. Thomas, "Decomposing
// a matrix into simple transformations"): translation, Euler angles, scale,
// shear and perspective of a MATRIX3D.
#include <cmath>

#include "geometry/matrix3d.h"

namespace {
Vector3 Row(const MATRIX3D& matrix, int r) {
    return Vector3{matrix.m[r][0], matrix.m[r][1], matrix.m[r][2]};
}

void Negate(Vector3& v) {
    v.x = -v.x;
    v.y = -v.y;
    v.z = -v.z;
}

// The perspective of L: its column 3 solved against the perspective-free
// part P. Clears the column.
_point4d Perspective(MATRIX3D& L, const MATRIX3D& P) {
    if (L.m[0][3] == 0.0 && L.m[1][3] == 0.0 && L.m[2][3] == 0.0)
        return _point4d{0.0, 0.0, 0.0, 0.0};
    Vector4 rhs{L.m[0][3], L.m[1][3], L.m[2][3], L.m[3][3]};
    MATRIX3D inverseTranspose;
    inverseTranspose.Invert(P);
    inverseTranspose.Transpose();
    Vector4 perspective;
    V4MulPointByMatrix(&rhs, &inverseTranspose, &perspective);
    L.m[0][3] = L.m[1][3] = L.m[2][3] = 0.0;
    L.m[3][3] = 1.0;
    return _point4d{perspective.x, perspective.y, perspective.z, perspective.w};
}
} // namespace

int MATRIX3D::Decompose(_point3d* t, _point3d* r, _point3d* s, _point3d* sh, _point4d* p) const {
    MATRIX3D L = *this;
    if (L.m[3][3] == 0.0)
        return 0;
    const double normaliser = L.m[3][3];
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            L.m[i][j] /= normaliser;

    MATRIX3D P = L;
    P.m[0][3] = P.m[1][3] = P.m[2][3] = 0.0;
    P.m[3][3] = 1.0;
    if (P.Det() == 0.0)
        return 0;

    const _point4d perspective = Perspective(L, P);

    const _point3d translation{L.m[3][0], L.m[3][1], L.m[3][2]};
    L.m[3][0] = L.m[3][1] = L.m[3][2] = 0.0;

    // Gram-Schmidt on the axis rows, collecting scale and shear.
    Vector3 row[3] = {Row(L, 0), Row(L, 1), Row(L, 2)};
    _point3d scale, shear;
    scale.x = V3Length(&row[0]);
    V3Scale(&row[0], 1.0);
    shear.x = V3Dot(&row[0], &row[1]); // xy
    V3Combine(&row[1], &row[0], &row[1], 1.0, -shear.x);
    scale.y = V3Length(&row[1]);
    V3Scale(&row[1], 1.0);
    shear.x /= scale.y;
    shear.y = V3Dot(&row[0], &row[2]); // xz
    V3Combine(&row[2], &row[0], &row[2], 1.0, -shear.y);
    shear.z = V3Dot(&row[1], &row[2]); // yz
    V3Combine(&row[2], &row[1], &row[2], 1.0, -shear.z);
    scale.z = V3Length(&row[2]);
    V3Scale(&row[2], 1.0);
    shear.y /= scale.z;
    shear.z /= scale.z;

    // A mirrored frame: negate the scale and the rows so that the rows
    // are a rotation.
    Vector3 cross;
    V3Cross(&row[1], &row[2], &cross);
    if (V3Dot(&row[0], &cross) < 0.0) {
        scale.x = -scale.x;
        scale.y = -scale.y;
        scale.z = -scale.z;
        for (Vector3& v : row)
            Negate(v);
    }

    // The rows are Rx(a) Ry(b) Rz(c): row 0 is (cb cc, cb sc, -sb).
    _point3d rotation;
    rotation.y = std::asin(-row[0].z);
    if (std::cos(rotation.y) != 0.0) {
        rotation.x = std::atan2(row[1].z, row[2].z);
        rotation.z = std::atan2(row[0].y, row[0].x);
    } else {
        rotation.x = std::atan2(row[1].x, row[1].y);
        rotation.z = 0.0;
    }

    if (t != nullptr)
        *t = translation;
    if (r != nullptr)
        *r = rotation;
    if (s != nullptr)
        *s = scale;
    if (sh != nullptr)
        *sh = shear;
    if (p != nullptr)
        *p = perspective;
    return 1;
}

namespace {
POINT3D Narrowed(const _point3d& v) { return POINT3D(float(v.x), float(v.y), float(v.z)); }
} // namespace

int MATRIX3D::Decompose(POINT3D* t, POINT3D* r, POINT3D* s, POINT3D* sh, POINT4D* p) const {
    _point3d dt, dr, ds, dsh;
    _point4d dp;
    if (!Decompose(&dt, &dr, &ds, &dsh, &dp))
        return 0;
    if (t != nullptr)
        *t = Narrowed(dt);
    if (r != nullptr)
        *r = Narrowed(dr);
    if (s != nullptr)
        *s = Narrowed(ds);
    if (sh != nullptr)
        *sh = Narrowed(dsh);
    if (p != nullptr)
        *p = POINT4D{float(dp.x), float(dp.y), float(dp.z), float(dp.w)};
    return 1;
}

void MATRIX3D::GetRotate(POINT3D& e) const {
    POINT3D rotation;
    if (Decompose(nullptr, &rotation, nullptr, nullptr, nullptr))
        e = rotation;
}

void MATRIX3D::GetRotate(_point3d& e) const {
    _point3d rotation;
    if (Decompose(nullptr, &rotation, nullptr, nullptr, nullptr))
        e = rotation;
}

POINT3D MATRIX3D::GetScale() const {
    POINT3D scale;
    if (Decompose(nullptr, nullptr, &scale, nullptr, nullptr))
        return scale;
    // Rejected (a singular block): the lengths of the axis rows.
    Vector3 rows[3] = {Row(*this, 0), Row(*this, 1), Row(*this, 2)};
    return POINT3D(float(V3Length(&rows[0])), float(V3Length(&rows[1])), float(V3Length(&rows[2])));
}
