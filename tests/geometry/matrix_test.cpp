// MATRIX3D: layout and convention, construction, edits, products, the
// transforms and their rounding point, the affine inverse and comparisons.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "geometry/matrix3d.h"
#include "tests/geometry/geometry_testing.h"

namespace {
using geomtest::BitEqual;
using geomtest::Identity;
using geomtest::kPi;
using geomtest::MatrixNear;
using geomtest::PointNear;
using geomtest::Product;

// Checks MATRIX3D against hand-computed values and seeded random cases. Points are row vectors, so
// the translation sits in row 3 and a product a x b applies a first. The helpers supply a matrix
// counting 1 to 16 row by row, in which a moved element shows where it came from, a diagonal
// matrix with a translation, and a determinant worked out by a second method. Results that must
// agree exactly are compared bit for bit or with tolerance 0, the others within a rounding
// allowance. The tests build their own matrices and seed their own generators, so they do not
// depend on the order they run in.
MATRIX3D Counting() {
    MATRIX3D m;
    for (int k = 0; k < 16; ++k)
        m.m[k / 4][k % 4] = k + 1;
    return m;
}

// The factors pass through float, so exact comparisons need values that float holds exactly, such
// as 0.125. MoveTo stores t in row 3 as it is, not multiplied by the factors.
MATRIX3D DiagonalWithTranslation(double a, double b, double c, const POINT3D& t) {
    MATRIX3D m;
    m.SetScale(POINT3D(float(a), float(b), float(c)));
    m.MoveTo(t);
    return m;
}

TEST(MatrixLayout, SixteenPackedDoublesRowAfterRow) {
    EXPECT_EQ(sizeof(MATRIX3D), 128u);
    // An alignment of 1 lets a matrix start at any byte offset, which UnalignedMatrixAndPoints
    // depends on.
    EXPECT_EQ(alignof(MATRIX3D), 1u);
    MATRIX3D m;
    m.SetTranslate(POINT3D(5, 6, 7));
    double raw[16];
    // Copying the bytes checks the memory order itself: m[3][0] must land at index 3 * 4 + 0 = 12.
    std::memcpy(raw, &m, sizeof raw);
    // The translation is elements 12, 13, 14: where glLoadMatrixd wants it.
    EXPECT_EQ(raw[12], 5.0);
    EXPECT_EQ(raw[13], 6.0);
    EXPECT_EQ(raw[14], 7.0);
    EXPECT_EQ(raw[15], 1.0);
}

TEST(MatrixConstruction, FromArraysOfSixteenOrTwelve) {
    double a[16];
    float f[16];
    for (int k = 0; k < 16; ++k) {
        a[k] = k;
        f[k] = float(k) + 0.1f;
    }
    const MATRIX3D full(a, 16);
    for (int k = 0; k < 16; ++k)
        EXPECT_EQ(full.m[k / 4][k % 4], double(k));
    // Widening a float is exact, so 0.1f must arrive with its float rounding intact and not as the
    // double 0.1.
    const MATRIX3D widened(f, 16);
    for (int k = 0; k < 16; ++k)
        EXPECT_EQ(widened.m[k / 4][k % 4], double(f[k]));

    double b[12];
    for (int k = 0; k < 12; ++k)
        b[k] = k + 1;
    // Twelve values are four rows of three: column 3 is filled in as (0, 0, 0, 1), and the last
    // three values become the translation.
    const MATRIX3D affine(b, 12);
    const double expected[4][4] = {{1, 2, 3, 0}, {4, 5, 6, 0}, {7, 8, 9, 0}, {10, 11, 12, 1}};
    EXPECT_TRUE(MatrixNear(affine, MATRIX3D(&expected[0][0], 16), 0));
    // Any other count leaves nothing unset: the identity.
    EXPECT_TRUE(MatrixNear(MATRIX3D(a, 9), Identity(), 0));
}

TEST(MatrixConvention, RowVectorsAndRightHandedRotations) {
    const double a = 0.3, c = std::cos(a), s = std::sin(a);
    MATRIX3D rx, ry, rz;
    rx.SetRotateX(a);
    ry.SetRotateY(a);
    rz.SetRotateZ(a);
    // A unit row vector picks out one row of the matrix, so y through rx is row 1, (0, cos a, sin
    // a). The positive sines mean that y turns towards z, z towards x and x towards y.
    const _point3d x{1, 0, 0}, y{0, 1, 0}, z{0, 0, 1};
    EXPECT_TRUE(PointNear(rx.PointTransform(y), 0, c, s, 0));
    EXPECT_TRUE(PointNear(ry.PointTransform(z), s, 0, c, 0));
    EXPECT_TRUE(PointNear(rz.PointTransform(x), c, s, 0, 0));
    // The elements the table sets, and nothing else.
    MATRIX3D expected = Identity();
    expected.m[1][1] = c;
    expected.m[1][2] = s;
    expected.m[2][1] = -s;
    expected.m[2][2] = c;
    EXPECT_TRUE(BitEqual(rx, expected));
}

TEST(MatrixConvention, TransformAppliesThisFirstThenTheArgument) {
    MATRIX3D object, view;
    object.SetTranslate(POINT3D(1, 0, 0));
    view.SetRotateZ(kPi / 2);
    // The other order would give a different point: the turn leaves the origin in place and the
    // move then takes it to (1,0,0).
    MATRIX3D objectThenView = object;
    objectThenView.Transform(view);
    // (0,0,0) moves to (1,0,0), then turns to (0,1,0).
    EXPECT_TRUE(PointNear(objectThenView.PointTransform(_point3d{0, 0, 0}), 0, 1, 0, 1e-15));
    EXPECT_TRUE(MatrixNear(objectThenView, Product(object, view), 0));
}

TEST(MatrixTransforms, PointFormsSumInDoubleAndRoundOnce) {
    // x term 1, y term 1e8, z term -1e8: summed in float the 1 is lost.
    MATRIX3D m = Identity();
    // Floats near 1e8 are 8 apart, so 1 + 1e8 would round back to 1e8 and the z term would leave
    // 0. The translation is zero, so the vector form must give the same 1.
    m.m[1][0] = 1;
    m.m[2][0] = -1e8;
    const POINT3D p(1, 1e8f, 1);
    EXPECT_EQ(m.PointTransform(p).x, 1.0f);
    POINT3D out;
    m.p_Transform(p, out);
    EXPECT_EQ(out.x, 1.0f);
    m.v_Transform(p, out);
    EXPECT_EQ(out.x, 1.0f);
    // The double forms stay double.
    MATRIX3D tiny = Identity();
    // A point picks up the translation and a vector does not. Float steps just above 1 are about
    // 1.2e-7, so 1e-12 would vanish if the result passed through float.
    tiny.m[3][0] = 1e-12;
    EXPECT_EQ(tiny.PointTransform(_point3d{1, 0, 0}).x, 1.0 + 1e-12);
    EXPECT_EQ(tiny.VectorTransform(_point3d{1, 0, 0}).x, 1.0);
}

TEST(MatrixTransforms, QuarterTurnLeavesTheCosineResidue) {
    MATRIX3D m;
    m.SetRotateX(kPi / 2);
    const POINT3D p = m.PointTransform(POINT3D(0, 1, 0));
    EXPECT_EQ(p.x, 0.0f);
    // kPi / 2 is not exactly a quarter turn, so its cosine is about 6e-17. Float can hold a number
    // that small, and the transform must not snap it to zero.
    EXPECT_EQ(p.y, float(std::cos(kPi / 2)));
    EXPECT_NE(p.y, 0.0f);
    EXPECT_EQ(p.z, 1.0f);
}

TEST(MatrixTransforms, ArraysInPlaceAndBetweenBuffers) {
    MATRIX3D m;
    m.SetRotateZ(0.7);
    // Offset adds to row 3 after the rotation is set, so transformed points and vectors differ by
    // just (1, 2, 3).
    m.Offset(POINT3D(1, 2, 3));
    geomtest::Random random(7);
    std::vector<POINT3D> in(33);
    for (POINT3D& p : in)
        p = random.Translation();

    std::vector<POINT3D> out(in.size()), inPlace = in, vectors(in.size());
    m.TransformPoints(in.data(), out.data(), int(in.size()));
    m.TransformPoints(inPlace.data(), int(inPlace.size()));
    m.TransformVectors(in.data(), vectors.data(), int(in.size()));
    for (std::size_t i = 0; i < in.size(); ++i) {
        // The array forms must match the single-point form exactly, hence the tolerance of 0.
        const POINT3D p = m.PointTransform(in[i]);
        EXPECT_TRUE(PointNear(out[i], p.x, p.y, p.z, 0));
        EXPECT_TRUE(PointNear(inPlace[i], p.x, p.y, p.z, 0));
        const POINT3D v = m.VectorTransform(in[i]);
        EXPECT_TRUE(PointNear(vectors[i], v.x, v.y, v.z, 0));
        // Coordinates reach about 73, where floats are 7.6e-6 apart, so 1e-4 leaves room for the
        // roundings of both results and of the subtraction.
        EXPECT_TRUE(PointNear(vectors[i], p.x - 1, p.y - 2, p.z - 3, 1e-4));
    }
    // The same pointer for in and out is the in-place form.
    std::vector<POINT3D> same = in;
    m.TransformPoints(same.data(), same.data(), int(same.size()));
    EXPECT_EQ(std::memcmp(same.data(), inPlace.data(), same.size() * sizeof(POINT3D)), 0);
    // Zero points: nothing is touched.
    m.TransformPoints(same.data(), 0);
    EXPECT_EQ(std::memcmp(same.data(), inPlace.data(), same.size() * sizeof(POINT3D)), 0);

    std::vector<_point3d> d{{1, 0, 0}, {0, 1, 0}};
    m.TransformPoints(d.data(), int(d.size()));
    const _point3d first = m.PointTransform(_point3d{1, 0, 0});
    EXPECT_TRUE(PointNear(d[0], first.x, first.y, first.z, 0));
    std::vector<_point3d> dv{{1, 0, 0}}, dvOut(1);
    // The two-buffer call has to come first, since the in-place call below overwrites dv.
    m.TransformVectors(dv.data(), dvOut.data(), 1);
    m.TransformVectors(dv.data(), 1);
    EXPECT_TRUE(PointNear(dvOut[0], std::cos(0.7), std::sin(0.7), 0, 1e-15));
    EXPECT_TRUE(PointNear(dv[0], std::cos(0.7), std::sin(0.7), 0, 1e-15));
}

TEST(MatrixTransforms, UnalignedMatrixAndPoints) {
    // A matrix and points at odd byte offsets, as inside host records.
    std::vector<unsigned char> buffer(3 + sizeof(MATRIX3D) + 2 * sizeof(POINT3D));
    auto* m = reinterpret_cast<MATRIX3D*>(buffer.data() + 3);
    auto* pts = reinterpret_cast<POINT3D*>(buffer.data() + 3 + sizeof(MATRIX3D));
    m->SetScale(POINT3D(2, 4, 8));
    m->Offset(POINT3D(1, 1, 1));
    pts[0] = POINT3D(1, 1, 1);
    pts[1] = POINT3D(-1, 0, 0.5f);
    // (1, 1, 1) becomes (2 + 1, 4 + 1, 8 + 1), and (-1, 0, 0.5) becomes (-2 + 1, 0 + 1, 4 + 1).
    m->TransformPoints(pts, 2);
    EXPECT_TRUE(PointNear(pts[0], 3, 5, 9, 0));
    EXPECT_TRUE(PointNear(pts[1], -1, 1, 5, 0));
    // The inverse scales by 0.5, 0.25 and 0.125 and moves by the negatives of these, taking (-1,
    // 1, 5) back to (-1, 0, 0.5). All these values are exact in float, so the tolerance can be 0.
    m->Invert();
    m->TransformPoints(pts, 2);
    EXPECT_TRUE(PointNear(pts[1], -1, 0, 0.5, 0));
}

TEST(MatrixEdits, TranslationEdits) {
    MATRIX3D m = Counting();
    m.MoveTo(POINT3D(1, 2, 3));
    EXPECT_TRUE(PointNear(_point3d{m.m[3][0], m.m[3][1], m.m[3][2]}, 1, 2, 3, 0));
    // MoveTo replaces the three translation elements and leaves the corner alone; Offset below
    // adds to them.
    EXPECT_EQ(m.m[3][3], 16.0);
    m.Offset(POINT3D(1, 1, -3));
    EXPECT_TRUE(PointNear(_point3d{m.m[3][0], m.m[3][1], m.m[3][2]}, 2, 3, 0, 0));
    m.NoTranslate();
    EXPECT_TRUE(PointNear(_point3d{m.m[3][0], m.m[3][1], m.m[3][2]}, 0, 0, 0, 0));
    // The block still holds counting values, not an identity, so the comparison shows that
    // NoRotate leaves the matrix as it is.
    const MATRIX3D before = m;
    m.NoRotate();
    EXPECT_TRUE(BitEqual(m, before));
}

TEST(MatrixEdits, NoScaleNormalisesRowsInSinglePrecision) {
    MATRIX3D m = Identity();
    m.m[0][0] = 3;
    m.m[0][2] = 4;
    // A row without length cannot be divided by it; it becomes (0, 0, 1) whatever its index, so
    // row 1 does not turn into (0, 1, 0).
    m.m[1][0] = m.m[1][1] = m.m[1][2] = 0; // zero row
    m.m[2][0] = 0;
    m.m[2][1] = 2;
    m.m[2][2] = 0;
    m.m[3][0] = 9;
    m.NoScale();
    // Row 0 is (3, 0, 4) with length 5. The quotient is rounded to float before it is stored, so
    // it differs from the double 0.6.
    EXPECT_EQ(m.m[0][0], double(3.0f / 5.0f));
    EXPECT_EQ(m.m[0][2], double(4.0f / 5.0f));
    EXPECT_TRUE(PointNear(_point3d{m.m[1][0], m.m[1][1], m.m[1][2]}, 0, 0, 1, 0));
    EXPECT_TRUE(PointNear(_point3d{m.m[2][0], m.m[2][1], m.m[2][2]}, 0, 1, 0, 0));
    EXPECT_EQ(m.m[3][0], 9.0);
}

TEST(MatrixEdits, TransposeAndFlip) {
    MATRIX3D m = Counting();
    m.Transpose();
    for (int k = 0; k < 16; ++k)
        EXPECT_EQ(m.m[k % 4][k / 4], k + 1.0);

    const MATRIX3D original = Counting();
    MATRIX3D f = original;
    // Row 1 takes 9, 10, 11 from row 2 and reorders them to 9, 11, 10, but keeps its own 8 in
    // column 3. Being a pure exchange, a second Flip restores every bit.
    f.Flip();
    // Rows and columns 1 and 2 exchange; column 3 stays.
    const double expected[4][4] = {{1, 3, 2, 4}, {9, 11, 10, 8}, {5, 7, 6, 12}, {13, 15, 14, 16}};
    EXPECT_TRUE(MatrixNear(f, MATRIX3D(&expected[0][0], 16), 0));
    f.Flip();
    EXPECT_TRUE(BitEqual(f, original));
}

TEST(MatrixEdits, ScaleByOneIsExactlyNothing) {
    MATRIX3D m = Counting();
    m.m[0][1] = -0.0; // a product with the identity would turn it into +0
    const MATRIX3D before = m;
    m.Scale(POINT3D(1, 1, 1));
    EXPECT_TRUE(BitEqual(m, before));

    m = Counting();
    // Scale multiplies columns, as a product from the right does, so the translation is scaled
    // too: 14 in row 3 becomes -14.
    m.Scale(POINT3D(1, -1, -1));
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            EXPECT_EQ(m.m[r][c], (c == 1 || c == 2 ? -1 : 1) * Counting().m[r][c]);

    m = Identity();
    m.Scale(POINT3D(2, 3, 4));
    EXPECT_TRUE(MatrixNear(m, DiagonalWithTranslation(2, 3, 4, POINT3D(0, 0, 0)), 0));
}

TEST(MatrixProducts, TransformSetMulAndAxisRotations) {
    const MATRIX3D a = Counting();
    MATRIX3D b = Counting();
    // With b the transpose of a, element [r][c] of the product is row r of a dotted with row c of
    // a: 30 at [0][0] and 45 + 60 + 77 + 96 = 278 at [1][2].
    b.Transpose();
    MATRIX3D product;
    product.SetMul(a, b);
    // Row r of a dotted with column c of b, by hand for two elements.
    EXPECT_EQ(product.m[0][0], 1.0 * 1 + 2 * 2 + 3 * 3 + 4 * 4);
    EXPECT_EQ(product.m[1][2], 5.0 * 9 + 6 * 10 + 7 * 11 + 8 * 12);

    MATRIX3D square = a;
    // Every result element needs a whole row and column of the old values, so elements must not be
    // overwritten while they are still to be read.
    square.Transform(square); // the argument may be the matrix itself
    EXPECT_TRUE(MatrixNear(square, Product(a, a), 0));

    MATRIX3D rotated = a, rx;
    // The rotation multiplies from the right, so it acts after a and turns a's translation as
    // well. The tolerance allows for sums rounded in a different order.
    rotated.RotateX(0.4);
    rx.SetRotateX(0.4);
    EXPECT_TRUE(MatrixNear(rotated, Product(a, rx), 1e-13));
    MATRIX3D ry, rz, byY = a, byZ = a;
    ry.SetRotateY(0.4);
    rz.SetRotateZ(0.4);
    byY.RotateY(0.4);
    byZ.RotateZ(0.4);
    EXPECT_TRUE(MatrixNear(byY, Product(a, ry), 1e-13));
    EXPECT_TRUE(MatrixNear(byZ, Product(a, rz), 1e-13));
}

TEST(MatrixInverse, SingularBlocksGiveTheIdentity) {
    struct Row {
        const char* what;
        double block[3][3];
    };
    // In the third row the determinant is -3 + 12 - 9 = 0. In the last, the added 1e-14 meets the
    // minor 1 * 5 - 2 * 4 = -3; dividing by so small a determinant would give elements of about
    // 1e14.
    const Row rows[] = {
        {"all zero", {{0, 0, 0}, {0, 0, 0}, {0, 0, 0}}},
        {"zero row", {{1, 2, 3}, {0, 0, 0}, {4, 5, 7}}},
        {"dependent rows", {{1, 2, 3}, {4, 5, 6}, {7, 8, 9}}},
        // Cancels to about -3e-14 against products of size 100.
        {"cancelled", {{1, 2, 3}, {4, 5, 6}, {7, 8, 9 + 1e-14}}},
    };
    for (const Row& row : rows) {
        MATRIX3D m = Identity();
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 3; ++c)
                m.m[r][c] = row.block[r][c];
        // The translation is there to show that a singular block yields the complete identity,
        // with row 3 cleared as well.
        m.MoveTo(POINT3D(1, 2, 3));
        MATRIX3D inverse;
        inverse.Invert(m);
        EXPECT_TRUE(BitEqual(inverse, Identity())) << row.what;
        m.Invert();
        EXPECT_TRUE(BitEqual(m, Identity())) << row.what;
    }
}

TEST(MatrixInverse, TheSingularityTestIsRelative) {
    // A tiny but well-conditioned block inverts.
    MATRIX3D small = Identity(), expected = Identity();
    // The determinant here is 1e-15, smaller than the -3e-14 that counts as singular above. Only a
    // test relative to the size of the products can accept this block and reject that one.
    for (int i = 0; i < 3; ++i) {
        small.m[i][i] = 1e-5;
        expected.m[i][i] = 1e5;
    }
    small.m[0][1] = 1e-6;
    // The inverse of an upper triangle has -b / (a * d) off the diagonal, here -1e-6 / 1e-10 =
    // -1e4.
    expected.m[0][1] = -1e-6 / (1e-5 * 1e-5);
    MATRIX3D inverse;
    inverse.Invert(small);
    EXPECT_TRUE(MatrixNear(inverse, expected, 1e-6));
}

TEST(MatrixInverse, DiagonalWithTranslation) {
    const POINT3D t(3, -5, 7);
    MATRIX3D inverse;
    inverse.Invert(DiagonalWithTranslation(2, 4, 8, t));
    // The inverse translation is -t divided by the factors: -3/2, 5/4 and -7/8. Every value is
    // exact in binary, so the match can be bit for bit, including the signs of zeros.
    EXPECT_TRUE(BitEqual(inverse, DiagonalWithTranslation(
                                      0.5, 0.25, 0.125, POINT3D(-3.0f / 2, 5.0f / 4, -7.0f / 8))));
}

TEST(MatrixInverse, ColumnThreeIsIgnored) {
    geomtest::Random random(11);
    MATRIX3D m = random.Affine();
    MATRIX3D withColumn = m;
    // Invert reads column 3 as (0, 0, 0, 1) whatever it holds and writes it that way, so the
    // corner comes out as 1 and not 1/7.
    withColumn.m[0][3] = 0.5;
    withColumn.m[1][3] = -2;
    withColumn.m[2][3] = 3;
    withColumn.m[3][3] = 7;
    MATRIX3D a, b;
    a.Invert(m);
    b.Invert(withColumn);
    EXPECT_TRUE(BitEqual(a, b));
    EXPECT_EQ(b.m[0][3], 0.0);
    EXPECT_EQ(b.m[3][3], 1.0);
}

TEST(MatrixInverse, InverseTimesMatrixIsTheIdentityOverRandomMatrices) {
    geomtest::Random random(1234);
    for (int i = 0; i < 200; ++i) {
        // Affine redraws blocks with a small determinant. For a singular one Invert would return
        // the identity, and the product would be m itself.
        const MATRIX3D m = random.Affine();
        MATRIX3D inverse = m;
        inverse.Invert();
        // Elements up to 4 and determinants of at least 0.5: the products
        // are identities to well within 1e-12.
        EXPECT_TRUE(MatrixNear(Product(m, inverse), Identity(), 1e-12)) << "case " << i;
        EXPECT_TRUE(MatrixNear(Product(inverse, m), Identity(), 1e-12)) << "case " << i;
    }
}

TEST(MatrixInverse, RelativeProductsAndTheirAliasing) {
    geomtest::Random random(99);
    const MATRIX3D a = random.Affine(), b = random.Affine();
    MATRIX3D m1, m2, local;
    // SetM1 is a times the inverse of b, SetM2 the inverse of b times a, and SetLocalMatrix b
    // times the inverse of a. Multiplying back by the inverted matrix checks each without
    // inverting anything in the test.
    m1.SetM1(a, b);
    EXPECT_TRUE(MatrixNear(Product(m1, b), a, 1e-11)); // m1 x b = a
    m2.SetM2(a, b);
    EXPECT_TRUE(MatrixNear(Product(b, m2), a, 1e-11)); // b x m2 = a
    local.SetLocalMatrix(a, b);
    EXPECT_TRUE(MatrixNear(Product(local, a), b, 1e-11)); // local x a = b

    // The free forms compute into temporaries: out may be an input.
    MATRIX3D out = a;
    // The output is the middle argument of MT_MF1 but the last one of MT_MF2. Each is called with
    // out doubling as a and then as b, and out is loaded again before each call because the
    // previous one overwrote it.
    MT_MF1(&out, &out, &b);
    EXPECT_TRUE(MatrixNear(out, m1, 0));
    out = b;
    MT_MF1(&a, &out, &out);
    MATRIX3D expected;
    expected.SetM1(a, b);
    EXPECT_TRUE(MatrixNear(out, expected, 0));
    out = a;
    MT_MF2(&out, &b, &out);
    EXPECT_TRUE(MatrixNear(out, m2, 0));
    out = b;
    MT_MF2(&a, &out, &out);
    EXPECT_TRUE(MatrixNear(out, m2, 0));
}

// The determinant by the permutation (Leibniz) formula, independently of
// the cofactor expansion.
double Leibniz(const MATRIX3D& m) {
    // The order must start sorted: next_permutation returns false after the last arrangement, so
    // only a sorted start visits all 24.
    int p[4] = {0, 1, 2, 3};
    double sum = 0;
    do {
        // The number of pairs out of order gives the sign: 1, 0, 2, 3 has one such pair, so its
        // product is subtracted.
        int inversions = 0;
        for (int i = 0; i < 4; ++i)
            for (int j = i + 1; j < 4; ++j)
                inversions += p[i] > p[j];
        double product = inversions % 2 ? -1 : 1;
        for (int r = 0; r < 4; ++r)
            product *= m.m[r][p[r]];
        sum += product;
    } while (std::next_permutation(p, p + 4));
    return sum;
}

TEST(MatrixQueries, DeterminantOfAllSixteenElements) {
    EXPECT_EQ(det2x2(1, 2, 3, 4), -2.0);
    // Columns (1,0,0), (2,1,0), (3,4,5): an upper triangle of determinant 5.
    EXPECT_EQ(det3x3(1, 0, 0, 2, 1, 0, 3, 4, 5), 5.0);
    // These are the arguments above transposed, so reading them by rows or by columns gives 1 * 1
    // * 5 = 5 either way.
    EXPECT_EQ(det3x3(1, 2, 3, 0, 1, 4, 0, 0, 5), 5.0);
    geomtest::Random random(5);
    for (int i = 0; i < 20; ++i) {
        // All sixteen elements are drawn, column 3 included, so Det has to expand the full 4x4
        // matrix and cannot take that column as (0, 0, 0, 1) the way Invert does.
        MATRIX3D m;
        for (int k = 0; k < 16; ++k)
            m.m[k / 4][k % 4] = random.Uniform(-3, 3);
        EXPECT_NEAR(m.Det(), Leibniz(m), 1e-11) << "case " << i;
    }
    // The translation does not enter: with column 3 at (0, 0, 0, 1) the result is 2 * 3 * 4.
    EXPECT_EQ(DiagonalWithTranslation(2, 3, 4, POINT3D(9, 9, 9)).Det(), 24.0);
}

TEST(MatrixQueries, IdentityAndEqualityTolerances) {
    MATRIX3D m = Identity();
    m.m[2][1] = 1e-19;
    EXPECT_FALSE(m.IsIdentity(0.0)); // 0 means 1e-20
    m.m[2][1] = 1e-21;
    EXPECT_TRUE(m.IsIdentity(0.0));
    m.m[2][1] = 0.001;
    EXPECT_TRUE(m.IsIdentity(0.001)); // a difference equal to tol passes
    m.m[2][1] = 0.0011;
    EXPECT_FALSE(m.IsIdentity(0.001));

    const MATRIX3D a = Counting();
    MATRIX3D b = a;
    EXPECT_TRUE(a.Equal(b, 0.0));
    // The next double above 16 is about 3.6e-15 away: a tolerance of 0 must notice it and 1e-14
    // must accept it.
    b.m[3][3] = std::nextafter(16.0, 17.0);
    EXPECT_FALSE(a.Equal(b, 0.0));
    EXPECT_TRUE(a.Equal(b, 1e-14));
    // The difference of 0.5 is exact in binary, so this tests the limit itself: a difference equal
    // to the tolerance passes.
    b.m[3][3] = 16.5;
    EXPECT_TRUE(a.Equal(b, 0.5));
    EXPECT_FALSE(a.Equal(b, 0.25));
}

TEST(MatrixQueries, NotANumberIsNeitherIdentityNorEqual) {
    MATRIX3D m = Identity();
    // Every ordered comparison with NaN is false, so the queries must require each difference to
    // be within the tolerance, not look for one beyond it. Such a matrix does not even equal
    // itself.
    m.m[1][1] = std::numeric_limits<double>::quiet_NaN();
    EXPECT_FALSE(m.IsIdentity(0.0));
    EXPECT_FALSE(m.IsIdentity(1.0));
    EXPECT_FALSE(m.Equal(m, 0.0));
    EXPECT_FALSE(m.Equal(m, 1.0));
}

TEST(MatrixQueries, FourComponentProductIncludesW) {
    const MATRIX3D m = Counting();
    // The w of 2 weights row 3, where PointTransform adds the translation once: x is 1 + 26 = 27
    // and w is 4 + 32 = 36. The call returns its output pointer.
    Vector4 in{1, 0, 0, 2}, out;
    EXPECT_EQ(V4MulPointByMatrix(&in, const_cast<MATRIX3D*>(&m), &out), &out);
    // Row 0 plus twice row 3.
    EXPECT_EQ(out.x, 1 + 2 * 13.0);
    EXPECT_EQ(out.y, 2 + 2 * 14.0);
    EXPECT_EQ(out.z, 3 + 2 * 15.0);
    EXPECT_EQ(out.w, 4 + 2 * 16.0);
}
} // namespace
