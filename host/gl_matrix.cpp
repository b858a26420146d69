/*
 * Provides the matrix arithmetic behind the camera's projection and its inverse. Vectors are
 * columns, so in a product the right-hand matrix acts first. Results are built in local storage
 * and handed over at the end, so an output may share storage with an input.
 */
#include "host/gl_matrix.h"

#include <cmath>
#include <utility>

namespace host {

GlMatrix GlIdentity() { return {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}; }

GlMatrix GlMultiply(const GlMatrix& a, const GlMatrix& b) {
    // Must start at zero, because the loops add into it.
    GlMatrix out{};
    for (int c = 0; c < 4; ++c)
        for (int r = 0; r < 4; ++r)
            for (int k = 0; k < 4; ++k)
                out[4 * c + r] += a[4 * k + r] * b[4 * c + k];
    return out;
}

bool GlInvert(const GlMatrix& m, GlMatrix* out) {
    // Gauss-Jordan elimination with partial pivoting on [m | I], by rows.
    double a[4][8];
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) {
            a[r][c] = m[4 * c + r];
            a[r][c + 4] = r == c ? 1.0 : 0.0;
        }
    for (int col = 0; col < 4; ++col) {
        int pivot = col;
        // Taking the largest entry in the column limits rounding error and avoids dividing by a
        // zero on the diagonal when a lower row has a usable value.
        for (int r = col + 1; r < 4; ++r)
            if (std::fabs(a[r][col]) > std::fabs(a[pivot][col]))
                pivot = r;
        // Only an exact zero counts as singular; a nearly singular matrix still gets an inverse,
        // with large entries.
        if (a[pivot][col] == 0.0)
            return false;
        if (pivot != col)
            for (int c = 0; c < 8; ++c)
                std::swap(a[pivot][c], a[col][c]);
        const double scale = 1.0 / a[col][col];
        for (int c = 0; c < 8; ++c)
            a[col][c] *= scale;
        for (int r = 0; r < 4; ++r) {
            if (r == col || a[r][col] == 0.0)
                continue;
            // Copied first, because the loop overwrites a[r][col] at c == col.
            const double f = a[r][col];
            for (int c = 0; c < 8; ++c)
                a[r][c] -= f * a[col][c];
        }
    }
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            (*out)[4 * c + r] = a[r][c + 4];
    return true;
}

// Needs l != r, b != t and n != f, which are divisors. Element 11 puts -z into w for the
// perspective division. With n = 1 and f = 3, elements 10 and 14 are -2 and -3: z = -1 gives -1 /
// 1 = -1, and z = -3 gives 3 / 3 = 1.
GlMatrix GlFrustum(double l, double r, double b, double t, double n, double f) {
    GlMatrix m{};
    m[0] = 2 * n / (r - l);
    m[5] = 2 * n / (t - b);
    m[8] = (r + l) / (r - l);
    m[9] = (t + b) / (t - b);
    m[10] = -(f + n) / (f - n);
    m[11] = -1;
    m[14] = -2 * f * n / (f - n);
    return m;
}

// w stays 1, so depth is linear: with n = 1 and f = 3, z = -2 maps to 2 - 2 = 0.
GlMatrix GlOrtho(double l, double r, double b, double t, double n, double f) {
    GlMatrix m{};
    m[0] = 2 / (r - l);
    m[5] = 2 / (t - b);
    m[10] = -2 / (f - n);
    m[12] = -(r + l) / (r - l);
    m[13] = -(t + b) / (t - b);
    m[14] = -(f + n) / (f - n);
    m[15] = 1;
    return m;
}

GlMatrix GlScale(double x, double y, double z) {
    GlMatrix m = GlIdentity();
    m[0] = x;
    m[5] = y;
    m[10] = z;
    return m;
}

// Leaves the result undivided; the caller divides by w, after checking it for zero.
std::array<double, 4> GlTransform(const GlMatrix& m, const std::array<double, 4>& v) {
    std::array<double, 4> out{};
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            out[r] += m[4 * c + r] * v[c];
    return out;
}

} // namespace host
