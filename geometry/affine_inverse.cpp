// The inverse of an affine MATRIX3D through the adjugate of its 3x3 block,
// with the relative singularity test of the published affine-matrix
// inversion (Graphics Gems II), and the products built on it.
#include "geometry/matrix3d.h"

#include <cmath>

namespace {
// Below this fraction of the sum of the magnitudes of its six products the
// determinant counts as cancelled to nothing.
constexpr double kPrecisionLimit = 1.0e-12;
} // namespace

void MATRIX3D::Invert(const MATRIX3D& a) {
    IdentityMatrix();

    const double products[6] = {
        a.m[0][0] * a.m[1][1] * a.m[2][2],  a.m[0][1] * a.m[1][2] * a.m[2][0],
        a.m[0][2] * a.m[1][0] * a.m[2][1],  -a.m[0][2] * a.m[1][1] * a.m[2][0],
        -a.m[0][1] * a.m[1][0] * a.m[2][2], -a.m[0][0] * a.m[1][2] * a.m[2][1],
    };
    double pos = 0.0, neg = 0.0;
    for (double product : products) {
        if (product >= 0.0)
            pos += product;
        else
            neg += product;
    }
    const double det = pos + neg;
    // Singular: the identity stays. The test is relative, so it does not
    // depend on the matrix's overall scale.
    if (det == 0.0 || std::fabs(det) < (pos - neg) * kPrecisionLimit)
        return;

    const double r = 1.0 / det;
    m[0][0] = (a.m[1][1] * a.m[2][2] - a.m[2][1] * a.m[1][2]) * r;
    m[0][1] = (a.m[2][1] * a.m[0][2] - a.m[0][1] * a.m[2][2]) * r;
    m[0][2] = (a.m[0][1] * a.m[1][2] - a.m[1][1] * a.m[0][2]) * r;
    m[1][0] = (a.m[2][0] * a.m[1][2] - a.m[1][0] * a.m[2][2]) * r;
    m[1][1] = (a.m[0][0] * a.m[2][2] - a.m[2][0] * a.m[0][2]) * r;
    m[1][2] = (a.m[1][0] * a.m[0][2] - a.m[0][0] * a.m[1][2]) * r;
    m[2][0] = (a.m[1][0] * a.m[2][1] - a.m[2][0] * a.m[1][1]) * r;
    m[2][1] = (a.m[2][0] * a.m[0][1] - a.m[0][0] * a.m[2][1]) * r;
    m[2][2] = (a.m[0][0] * a.m[1][1] - a.m[1][0] * a.m[0][1]) * r;

    for (int j = 0; j < 3; ++j)
        m[3][j] = -(a.m[3][0] * m[0][j] + a.m[3][1] * m[1][j] + a.m[3][2] * m[2][j]);
}

void MATRIX3D::Invert() {
    MATRIX3D inverse;
    inverse.Invert(*this);
    *this = inverse;
}

void MT_MF1(const MATRIX3D* a, MATRIX3D* out, const MATRIX3D* c) {
    MATRIX3D inverse, product;
    inverse.Invert(*c);
    product.SetMul(*a, inverse);
    *out = product;
}

void MT_MF2(const MATRIX3D* a, const MATRIX3D* b, MATRIX3D* out) {
    MATRIX3D inverse, product;
    inverse.Invert(*b);
    product.SetMul(inverse, *a);
    *out = product;
}

void MATRIX3D::SetM1(const MATRIX3D& a, const MATRIX3D& b) { MT_MF1(&a, this, &b); }

void MATRIX3D::SetM2(const MATRIX3D& a, const MATRIX3D& b) { MT_MF2(&a, &b, this); }

void MATRIX3D::SetLocalMatrix(const MATRIX3D& a, const MATRIX3D& b) { MT_MF1(&b, this, &a); }
