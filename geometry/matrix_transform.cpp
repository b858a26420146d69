// Point and direction transforms by a MATRIX3D (row vectors on the left).
#include "geometry/matrix3d.h"

namespace {
// The twelve elements the transforms read, copied once into aligned locals:
// the matrix itself is packed and may sit anywhere.
struct AffineRows {
    // Rows 0 to 2 hold the linear part and row 3 the translation; column 3 is not copied, so it
    // cannot affect a result.
    double r[4][3];

    explicit AffineRows(const MATRIX3D& matrix) {
        for (int i = 0; i < 4; ++i)
            for (int j = 0; j < 3; ++j)
                r[i][j] = matrix.m[i][j];
    }

    // Widened to double, summed x term, y term, z term, then the
    // translation, and rounded once to the point's own precision.
    template <typename P> P Point(const P& in) const {
        // C is float for a POINT3D and double for a _point3d, so only the final cast narrows. With
        // an identity block and the translation (5, 0, 0), the point (1, 2, 3) becomes (6, 2, 3).
        const double x = in.x, y = in.y, z = in.z;
        using C = decltype(in.x + 0);
        P out;
        out.x = C(x * r[0][0] + y * r[1][0] + z * r[2][0] + r[3][0]);
        out.y = C(x * r[0][1] + y * r[1][1] + z * r[2][1] + r[3][1]);
        out.z = C(x * r[0][2] + y * r[1][2] + z * r[2][2] + r[3][2]);
        return out;
    }

    // The sums of Point without row 3: under that same translation the vector (1, 2, 3) stays (1,
    // 2, 3). Normals get no special treatment, so under uneven scaling the result need not stay
    // perpendicular to its surface.
    template <typename P> P Vector(const P& in) const {
        const double x = in.x, y = in.y, z = in.z;
        using C = decltype(in.x + 0);
        P out;
        out.x = C(x * r[0][0] + y * r[1][0] + z * r[2][0]);
        out.y = C(x * r[0][1] + y * r[1][1] + z * r[2][1]);
        out.z = C(x * r[0][2] + y * r[1][2] + z * r[2][2]);
        return out;
    }
};

template <typename P> void PointsInPlace(const MATRIX3D& matrix, P* pts, int n) {
    // The matrix is read once, before the loop, so the work per point is arithmetic on the local
    // rows alone. A count of zero or less changes nothing.
    const AffineRows rows(matrix);
    for (int i = 0; i < n; ++i) {
        const P copy = pts[i];
        pts[i] = rows.Point(copy);
    }
}

template <typename P> void VectorsInPlace(const MATRIX3D& matrix, P* pts, int n) {
    const AffineRows rows(matrix);
    for (int i = 0; i < n; ++i) {
        const P copy = pts[i];
        pts[i] = rows.Vector(copy);
    }
}

template <typename P> void Points(const MATRIX3D& matrix, const P* in, P* out, int n) {
    // Only an exact match of the two pointers is taken as in-place work. Ranges that overlap
    // partly must not be passed: with out = in + 1, writing out[0] would replace in[1] before it
    // is read.
    if (in == out) {
        PointsInPlace(matrix, out, n);
        return;
    }
    const AffineRows rows(matrix);
    for (int i = 0; i < n; ++i)
        out[i] = rows.Point(in[i]);
}

template <typename P> void Vectors(const MATRIX3D& matrix, const P* in, P* out, int n) {
    // The same rule as in Points: the arrays are either identical or separate.
    if (in == out) {
        VectorsInPlace(matrix, out, n);
        return;
    }
    const AffineRows rows(matrix);
    for (int i = 0; i < n; ++i)
        out[i] = rows.Vector(in[i]);
}
} // namespace

void MATRIX3D::p_Transform(const POINT3D& in, POINT3D& out) const {
    // Point returns a finished value before the assignment, so in and out may be the same object.
    out = AffineRows(*this).Point(in);
}

void MATRIX3D::p_Transform(const _point3d& in, _point3d& out) const {
    out = AffineRows(*this).Point(in);
}

void MATRIX3D::v_Transform(const POINT3D& in, POINT3D& out) const {
    out = AffineRows(*this).Vector(in);
}

void MATRIX3D::v_Transform(const _point3d& in, _point3d& out) const {
    out = AffineRows(*this).Vector(in);
}

POINT3D MATRIX3D::PointTransform(const POINT3D& p) const { return AffineRows(*this).Point(p); }

_point3d MATRIX3D::PointTransform(const _point3d& p) const { return AffineRows(*this).Point(p); }

POINT3D MATRIX3D::VectorTransform(const POINT3D& v) const { return AffineRows(*this).Vector(v); }

_point3d MATRIX3D::VectorTransform(const _point3d& v) const { return AffineRows(*this).Vector(v); }

void MATRIX3D::TransformPoints(POINT3D* pts, int n) const { PointsInPlace(*this, pts, n); }

void MATRIX3D::TransformPoints(_point3d* pts, int n) const { PointsInPlace(*this, pts, n); }

void MATRIX3D::TransformPoints(const POINT3D* in, POINT3D* out, int n) const {
    Points(*this, in, out, n);
}

void MATRIX3D::TransformPoints(const _point3d* in, _point3d* out, int n) const {
    Points(*this, in, out, n);
}

void MATRIX3D::TransformVectors(POINT3D* pts, int n) const { VectorsInPlace(*this, pts, n); }

void MATRIX3D::TransformVectors(_point3d* pts, int n) const { VectorsInPlace(*this, pts, n); }

void MATRIX3D::TransformVectors(const POINT3D* in, POINT3D* out, int n) const {
    Vectors(*this, in, out, n);
}

void MATRIX3D::TransformVectors(const _point3d* in, _point3d* out, int n) const {
    Vectors(*this, in, out, n);
}

Vector4* V4MulPointByMatrix(Vector4* pin, MATRIX3D* m, Vector4* pout) {
    // All four inputs are read before pout is written, so pout may be pin.
    const double x = pin->x, y = pin->y, z = pin->z, w = pin->w;
    double result[4];
    // Unlike the affine transforms, this one uses column 3 too and lets w weight the translation
    // row: w = 1 adds it in full, w = 0 drops it. The result is not divided by its w.
    for (int c = 0; c < 4; ++c)
        result[c] = x * m->m[0][c] + y * m->m[1][c] + z * m->m[2][c] + w * m->m[3][c];
    pout->x = result[0];
    pout->y = result[1];
    pout->z = result[2];
    pout->w = result[3];
    return pout;
}
