// MATRIX3D construction, in-place edits, products and queries.
#include "geometry/matrix3d.h"

#include <cmath>

namespace {
// With n = 12 the source has no fourth column, so a[7] lands in m[2][1]; with n = 16 it lands in
// m[1][3]. For other sizes the array is not read.
template <typename T> void FromArray(MATRIX3D& matrix, const T* a, int n) {
    matrix.IdentityMatrix();
    if (n == 16) {
        for (int k = 0; k < 16; ++k)
            matrix.m[k / 4][k % 4] = double(a[k]);
    } else if (n == 12) {
        for (int r = 0; r < 4; ++r)
            for (int c = 0; c < 3; ++c)
                matrix.m[r][c] = double(a[3 * r + c]);
    }
}

double Identity(int r, int c) { return r == c ? 1.0 : 0.0; }
} // namespace

// Elements the array does not supply keep the identity's values, so that no
// element is ever left unset.
MATRIX3D::MATRIX3D(const float* a, int n) { FromArray(*this, a, n); }

MATRIX3D::MATRIX3D(const double* a, int n) { FromArray(*this, a, n); }

void MATRIX3D::IdentityMatrix() {
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            m[r][c] = Identity(r, c);
}

void MATRIX3D::SetTranslate(const _point3d& t) {
    IdentityMatrix();
    m[3][0] = t.x;
    m[3][1] = t.y;
    m[3][2] = t.z;
}

void MATRIX3D::SetTranslate(const POINT3D& t) { SetTranslate(_point3d{t.x, t.y, t.z}); }

void MATRIX3D::SetScale(const POINT3D& s) {
    IdentityMatrix();
    m[0][0] = s.x;
    m[1][1] = s.y;
    m[2][2] = s.z;
}

void MATRIX3D::SetRotateX(double a) {
    const double c = std::cos(a), s = std::sin(a);
    IdentityMatrix();
    m[1][1] = c;
    m[1][2] = s;
    m[2][1] = -s;
    m[2][2] = c;
}

// The minus sign sits in row 0, unlike in the x and z rotations, because a positive turn about y
// carries z toward x: (0, 0, 1) becomes (sin a, 0, cos a).
void MATRIX3D::SetRotateY(double a) {
    const double c = std::cos(a), s = std::sin(a);
    IdentityMatrix();
    m[0][0] = c;
    m[0][2] = -s;
    m[2][0] = s;
    m[2][2] = c;
}

void MATRIX3D::SetRotateZ(double a) {
    const double c = std::cos(a), s = std::sin(a);
    IdentityMatrix();
    m[0][0] = c;
    m[0][1] = s;
    m[1][0] = -s;
    m[1][1] = c;
}

void MATRIX3D::MoveTo(const POINT3D& p) {
    m[3][0] = p.x;
    m[3][1] = p.y;
    m[3][2] = p.z;
}

// Adding to row 3 alone equals a product with a translation matrix only while column 3 is (0, 0,
// 0, 1).
void MATRIX3D::Offset(const POINT3D& p) {
    m[3][0] += p.x;
    m[3][1] += p.y;
    m[3][2] += p.z;
}

void MATRIX3D::NoTranslate() { MoveTo(POINT3D(0.0f, 0.0f, 0.0f)); }

void MATRIX3D::NoRotate() {}

// Each row is normalised by itself, so shear between the axes remains and a mirrored axis stays
// mirrored: (0, 0, -2) becomes (0, 0, -1). The translation is kept.
void MATRIX3D::NoScale() {
    for (int r = 0; r < 3; ++r) {
        POINT3D axis{float(m[r][0]), float(m[r][1]), float(m[r][2])};
        axis.Normalize();
        m[r][0] = axis.x;
        m[r][1] = axis.y;
        m[r][2] = axis.z;
    }
}

void MATRIX3D::Transpose() {
    // Starting c at r + 1 visits each pair once; a full loop would swap every pair back.
    for (int r = 0; r < 4; ++r)
        for (int c = r + 1; c < 4; ++c) {
            const double t = m[r][c];
            m[r][c] = m[c][r];
            m[c][r] = t;
        }
}

// Reads from a copy because the exchanged elements overwrite each other. The translation row takes
// part too, (1, 2, 3) becoming (1, 3, 2), while column 3 stays as it is.
void MATRIX3D::Flip() {
    static const int kSwapYZ[4] = {0, 2, 1, 3};
    const MATRIX3D old = *this;
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 3; ++c)
            m[r][c] = old.m[kSwapYZ[r]][kSwapYZ[c]];
}

// The scale applies after the matrix, so it also stretches the translation: an offset of (1, 0, 0)
// scaled by 2 becomes (2, 0, 0).
void MATRIX3D::Scale(const POINT3D& s) {
    if (s.x == 1.0f && s.y == 1.0f && s.z == 1.0f)
        return;
    MATRIX3D scale;
    scale.SetScale(s);
    Transform(scale);
}

void MATRIX3D::RotateX(double a) { Rotate(_point3d{a, 0.0, 0.0}); }

void MATRIX3D::RotateY(double a) { Rotate(_point3d{0.0, a, 0.0}); }

void MATRIX3D::RotateZ(double a) { Rotate(_point3d{0.0, 0.0, a}); }

// The product is built in a temporary since SetMul overwrites elements it still has to read; this
// is also what allows other to be this matrix.
void MATRIX3D::Transform(const MATRIX3D& other) {
    MATRIX3D product;
    product.SetMul(*this, other);
    *this = product;
}

void MATRIX3D::SetMul(const MATRIX3D& a, const MATRIX3D& b) {
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            m[r][c] = a.m[r][0] * b.m[0][c] + a.m[r][1] * b.m[1][c] + a.m[r][2] * b.m[2][c] +
                      a.m[r][3] * b.m[3][c];
}

double det2x2(double a, double b, double c, double d) { return a * d - b * c; }

double det3x3(double a1, double a2, double a3, double b1, double b2, double b3, double c1,
              double c2, double c3) {
    // Expands along the first row (a1, b1, c1), with the minus sign on the middle term.
    return a1 * det2x2(b2, b3, c2, c3) - b1 * det2x2(a2, a3, c2, c3) + c1 * det2x2(a2, a3, b2, b3);
}

double MATRIX3D::Det() const {
    // D(i, j, k): rows 1..3 restricted to columns i, j, k, each column given
    // top to bottom.
    auto minor = [this](int i, int j, int k) {
        return det3x3(m[1][i], m[2][i], m[3][i], m[1][j], m[2][j], m[3][j], m[1][k], m[2][k],
                      m[3][k]);
    };
    // Expansion along row 0 with alternating signs. When column 3 is (0, 0, 0, 1) this equals the
    // determinant of the 3x3 block, whatever the translation: SetScale of (2, 3, 4) gives 24.
    return m[0][0] * minor(1, 2, 3) - m[0][1] * minor(0, 2, 3) + m[0][2] * minor(0, 1, 3) -
           m[0][3] * minor(0, 1, 2);
}

// Both comparisons fail on a NaN element: "not within tolerance" is written
// as !(difference <= tol) so that a NaN difference does not pass.
bool MATRIX3D::IsIdentity(double tol) const {
    // So small a tolerance still demands an exact 1 on the diagonal, as the doubles next to 1 are
    // about 1e-16 away; it only forgives tiny values elsewhere.
    if (tol == 0.0)
        tol = 1e-20;
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            if (!(std::fabs(m[r][c] - Identity(r, c)) <= tol))
                return false;
    return true;
}

bool MATRIX3D::Equal(const MATRIX3D& o, double tol) const {
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) {
            // The exact branch accepts equal infinities, and 0 against -0. With a tolerance, two
            // equal infinities differ by NaN and so count as unequal.
            if (tol == 0.0) {
                if (m[r][c] != o.m[r][c])
                    return false;
            } else if (!(std::fabs(m[r][c] - o.m[r][c]) <= tol)) {
                return false;
            }
        }
    return true;
}
