// Decompose (unmatrixing) and the affine decomposition of MATRIX3D, with the
// orientation tests.
#include <gtest/gtest.h>

#include <cmath>

#include "geometry/affine_parts.h"
#include "geometry/matrix3d.h"
#include "tests/geometry/geometry_testing.h"

namespace {
using geomtest::Identity;
using geomtest::kPi;
using geomtest::MatrixNear;
using geomtest::PointNear;
using geomtest::Product;
using geomtest::QuatNear;

// Takes matrices apart into translation, rotation, scale, shear and perspective, or into affine
// parts, and checks the parts and the matrix rebuilt from them. Hand-made cases pin down exact
// figures, signs and refusals, while seeded random loops test that decomposing and composing are
// inverse to each other. Where several sets of parts describe the same matrix, only the rebuilt
// matrix is compared. Vectors are rows here: the leftmost factor of a product applies first and
// translation sits in the last row.
MATRIX3D Scaled(float x, float y, float z) {
    MATRIX3D m;
    m.SetScale(POINT3D(x, y, z));
    return m;
}

// SetScale(s) x shear x SetRotate(r), then the translation t: the order in
// which Decompose reads its parts back.
MATRIX3D Compose(const _point3d& s, const _point3d& shear, const _point3d& r, const _point3d& t) {
    // Scale and shear start as identities because only some of their elements are set below;
    // SetRotate fills the rotation.
    MATRIX3D scale = Identity(), sh = Identity(), rotation;
    scale.m[0][0] = s.x;
    scale.m[1][1] = s.y;
    scale.m[2][2] = s.z;
    sh.m[1][0] = shear.x; // xy
    sh.m[2][0] = shear.y; // xz
    sh.m[2][1] = shear.z; // yz
    rotation.SetRotate(r);
    MATRIX3D m = Product(Product(scale, sh), rotation);
    // Written after the product, so that the translation is neither scaled nor turned.
    m.m[3][0] = t.x;
    m.m[3][1] = t.y;
    m.m[3][2] = t.z;
    return m;
}

TEST(Decompose, ScaleRotationTranslation) {
    MATRIX3D m = Scaled(2, 3, 4), r;
    r.SetRotate(_point3d{0.1, 0.2, 0.3});
    // Transform appends the rotation after the scale, and Offset then adds the translation, so 5,
    // 6, 7 can be expected back with no tolerance.
    m.Transform(r);
    m.Offset(POINT3D(5, 6, 7));
    _point3d t, rotation, s, shear;
    _point4d p;
    ASSERT_EQ(m.Decompose(&t, &rotation, &s, &shear, &p), 1);
    EXPECT_TRUE(PointNear(t, 5, 6, 7, 0));
    EXPECT_TRUE(PointNear(rotation, 0.1, 0.2, 0.3, 1e-14));
    EXPECT_TRUE(PointNear(s, 2, 3, 4, 1e-14));
    EXPECT_TRUE(PointNear(shear, 0, 0, 0, 1e-14));
    EXPECT_EQ(p.x, 0.0);
    // Without perspective the whole vector is zero, w included; a matrix with perspective gives w
    // = 1, as the next test shows.
    EXPECT_EQ(p.w, 0.0);
    // GetScale works in float, hence a tolerance far wider than the 1e-14 above.
    EXPECT_TRUE(PointNear(m.GetScale(), 2, 3, 4, 1e-6));
    // The float form is the double form narrowed.
    POINT3D ft, fr, fs, fsh;
    POINT4D fp;
    ASSERT_EQ(m.Decompose(&ft, &fr, &fs, &fsh, &fp), 1);
    EXPECT_EQ(fr.y, float(rotation.y));
    EXPECT_EQ(fs.z, float(s.z));
    EXPECT_EQ(fp.w, 0.0f);
    // Null outputs are skipped.
    EXPECT_EQ(m.Decompose(static_cast<_point3d*>(nullptr), nullptr, nullptr, nullptr, nullptr), 1);
    // The cast chooses the float overload, as a bare nullptr would fit both, and one wanted output
    // among skipped ones must also work.
    EXPECT_EQ(m.Decompose(static_cast<POINT3D*>(nullptr), nullptr, &fs, nullptr, nullptr), 1);
}

TEST(Decompose, ShearPerspectiveAndHomogeneousScale) {
    MATRIX3D sheared = Identity();
    // Row 1 becomes (0.5, 1, 0). Its component along row 0 is the xy shear of 0.5, and what
    // remains has length 1, so the scale stays 1.
    sheared.m[1][0] = 0.5;
    _point3d s, shear;
    ASSERT_EQ(sheared.Decompose(nullptr, nullptr, &s, &shear, nullptr), 1);
    EXPECT_TRUE(PointNear(s, 1, 1, 1, 0));
    EXPECT_TRUE(PointNear(shear, 0.5, 0, 0, 0));

    MATRIX3D perspective = Identity();
    // The last column of the first three rows holds the perspective.
    perspective.m[0][3] = 0.1;
    _point4d p;
    ASSERT_EQ(perspective.Decompose(nullptr, nullptr, nullptr, nullptr, &p), 1);
    EXPECT_EQ(p.x, 0.1);
    EXPECT_EQ(p.y, 0.0);
    EXPECT_EQ(p.z, 0.0);
    EXPECT_EQ(p.w, 1.0);

    // The perspective is solved against the rest of the matrix.
    MATRIX3D both = Scaled(2, 2, 2);
    // The scale of 2 has to be divided out of the perspective: 0.5 / 2 = 0.25.
    both.m[1][3] = 0.5;
    ASSERT_EQ(both.Decompose(nullptr, nullptr, &s, nullptr, &p), 1);
    EXPECT_TRUE(PointNear(_point3d{p.x, p.y, p.z}, 0, 0.25, 0, 1e-15));
    EXPECT_TRUE(PointNear(s, 2, 2, 2, 0));

    MATRIX3D homogeneous = Identity();
    // The matrix is first divided by its corner element 2, which halves the translation from 4 to
    // 2 and the unit scale to 0.5.
    homogeneous.m[3][3] = 2;
    homogeneous.m[3][0] = 4;
    _point3d t;
    ASSERT_EQ(homogeneous.Decompose(&t, nullptr, &s, nullptr, nullptr), 1);
    EXPECT_TRUE(PointNear(t, 2, 0, 0, 0));
    EXPECT_TRUE(PointNear(s, 0.5, 0.5, 0.5, 0));
}

TEST(Decompose, MirrorsAndSingularMatrices) {
    const MATRIX3D mirror = Scaled(-1, 1, 1);
    _point3d s, r;
    ASSERT_EQ(mirror.Decompose(nullptr, &r, &s, nullptr, nullptr), 1);
    // A mirror is reported as three negative scales, whichever axis was mirrored. The rotation
    // makes up for it: a half turn about x is diag(1, -1, -1), and -1 times that is diag(-1, 1,
    // 1).
    EXPECT_TRUE(PointNear(s, -1, -1, -1, 0));
    EXPECT_TRUE(PointNear(r, -kPi, 0, 0, 0));
    EXPECT_TRUE(mirror.IsFlipped());
    EXPECT_EQ(mirror.Sign(), -1.0f);

    // Two mirrored axes amount to a half turn, so the determinant is positive and nothing counts
    // as flipped.
    const MATRIX3D halfTurn = Scaled(-1, -1, 1);
    EXPECT_FALSE(halfTurn.IsFlipped());
    EXPECT_EQ(halfTurn.Sign(), 1.0f);

    const MATRIX3D flat = Scaled(0, 1, 1);
    _point3d untouched{7, 8, 9};
    // A singular matrix is refused before anything is written. The same variable serves as four
    // outputs, so a write through one of them would show.
    EXPECT_EQ(flat.Decompose(&untouched, &untouched, &untouched, &untouched, nullptr), 0);
    EXPECT_TRUE(PointNear(untouched, 7, 8, 9, 0));
    // A determinant of zero counts as not flipped, with sign +1.
    EXPECT_FALSE(flat.IsFlipped());
    EXPECT_EQ(flat.Sign(), 1.0f);
    POINT3D e(1, 2, 3);
    // On a matrix that cannot be decomposed, GetRotate leaves the caller's angles as they were, in
    // the float and the double form alike.
    flat.GetRotate(e);
    EXPECT_TRUE(PointNear(e, 1, 2, 3, 0));
    _point3d de{1, 2, 3};
    flat.GetRotate(de);
    EXPECT_TRUE(PointNear(de, 1, 2, 3, 0));
    // What is there to read of a rejected matrix's scale: its row lengths.
    MATRIX3D squashed = Scaled(0, 3, 1);
    squashed.m[2][0] = 1; // row 2 = (1, 0, 1)
    EXPECT_TRUE(PointNear(squashed.GetScale(), 0, 3, std::sqrt(2.0), 1e-6));

    MATRIX3D noW = Identity();
    // With a zero corner element the matrix cannot be normalised, so it is refused although its 3
    // x 3 block is an identity.
    noW.m[3][3] = 0;
    EXPECT_EQ(noW.Decompose(&untouched, nullptr, nullptr, nullptr, nullptr), 0);
}

TEST(Decompose, ComposingThePartsGivesTheMatrixBack) {
    geomtest::Random random(2024);
    for (int n = 0; n < 300; ++n) {
        const POINT3D k = random.Scale(n % 2 ? 0.3 : 0.0); // every other case may mirror
        const _point3d s{k.x, k.y, k.z};
        const _point3d shear{random.Uniform(-1, 1), random.Uniform(-1, 1), random.Uniform(-1, 1)};
        const POINT3D e = random.Angles();
        // The angles are drawn as floats and widened, which loses nothing, so the double parts can
        // be compared closely.
        const _point3d r{e.x, e.y, e.z};
        const POINT3D tf = random.Translation();
        const _point3d t{tf.x, tf.y, tf.z};
        const MATRIX3D m = Compose(s, shear, r, t);

        _point3d dt, dr, ds, dsh;
        ASSERT_EQ(m.Decompose(&dt, &dr, &ds, &dsh, nullptr), 1) << "case " << n;
        // This holds for mirrored cases too, where the parts found may differ from those put in
        // but must describe the same matrix.
        EXPECT_TRUE(MatrixNear(Compose(ds, dsh, dr, dt), m, 1e-12)) << "case " << n;
        // Signs are ambiguous otherwise: scales of (-1, -1, 1) are the same matrix as scales of 1
        // with a half turn about z.
        if (s.x > 0 && s.y > 0 && s.z > 0) {
            // Without a mirror the parts themselves come back.
            EXPECT_TRUE(PointNear(ds, s.x, s.y, s.z, 1e-12)) << "case " << n;
            EXPECT_TRUE(PointNear(dsh, shear.x, shear.y, shear.z, 1e-12)) << "case " << n;
            EXPECT_TRUE(PointNear(dr, r.x, r.y, r.z, 1e-11)) << "case " << n;
        }
        // The orientation tests must agree with the sign of the determinant for sheared matrices
        // as well.
        EXPECT_EQ(m.IsFlipped(), m.Det() < 0) << "case " << n;
        EXPECT_EQ(m.Sign(), m.Det() < 0 ? -1.0f : 1.0f) << "case " << n;
    }
}

TEST(AffineDecompose, ScaleRotationTranslation) {
    MATRIX3D m = Scaled(2, 3, 4), r;
    r.SetRotate(POINT3D(0.1f, 0.2f, 0.3f));
    m.Transform(r);
    m.Offset(POINT3D(5, 6, 7));
    AFFINEPARTS parts;
    m.AffineDecompose(parts);
    EXPECT_TRUE(PointNear(parts.t, 5, 6, 7, 0));
    EXPECT_TRUE(PointNear(parts.k, 2, 3, 4, 1e-6));
    // The factor f carries the orientation: 1 here, and -1 for a mirrored matrix.
    EXPECT_EQ(parts.f, 1.0f);
    const QUAT q{r};
    EXPECT_TRUE(QuatNear(parts.q, q.x, q.y, q.z, q.w, 1e-6));
    QUAT viaGetRotate;
    m.GetRotate(viaGetRotate);
    // The tolerance is 0 because GetRotate must give exactly the quaternion of the affine parts,
    // not just a similar one.
    EXPECT_TRUE(QuatNear(viaGetRotate, parts.q.x, parts.q.y, parts.q.z, parts.q.w, 0));
    // Distinct stretch factors along the object's axes: no stretch rotation.
    EXPECT_TRUE(QuatNear(parts.u, 0, 0, 0, 1, 1e-6));
    MATRIX3D back;
    back.AffineCompose(parts);
    EXPECT_TRUE(MatrixNear(back, m, 1e-5));
}

TEST(AffineDecompose, ComposeRebuildsScaleRotateTranslateMatricesMirrorsIncluded) {
    geomtest::Random random(4096);
    for (int n = 0; n < 300; ++n) {
        // Scales of 0.3..3 (mirrored in a third of the components), unit
        // rotations and translations within 50: the float parts keep every
        // element within 2e-5.
        const POINT3D k = random.Scale(0.33);
        MATRIX3D m = Scaled(k.x, k.y, k.z);
        m.Rotate(random.Rotation());
        m.Offset(random.Translation());
        AFFINEPARTS parts;
        m.AffineDecompose(parts);
        // Only the parity of the mirrored axes matters: one or three give -1, none or two give 1.
        EXPECT_EQ(parts.f, m.Det() < 0 ? -1.0f : 1.0f) << "case " << n;
        EXPECT_EQ(parts.f, m.Sign()) << "case " << n;
        MATRIX3D back;
        back.AffineCompose(parts);
        EXPECT_TRUE(MatrixNear(back, m, 2e-5)) << "case " << n;
    }
}

TEST(AffineDecompose, EqualStretchFactors) {
    // Uniform and two-equal scales take the axis adjustment's other branches.
    const POINT3D scales[] = {{2, 2, 2}, {-2, -2, -2}, {2, 2, 5}, {1.5f, 3, 1.5f}, {4, 1, 1}};
    geomtest::Random random(8);
    for (const POINT3D& k : scales) {
        MATRIX3D m = Scaled(k.x, k.y, k.z);
        m.Rotate(random.Rotation());
        AFFINEPARTS parts;
        m.AffineDecompose(parts);
        MATRIX3D back;
        back.AffineCompose(parts);
        // Equal stretch factors leave the stretch axes undetermined, so the individual parts are
        // not compared, only their product.
        EXPECT_TRUE(MatrixNear(back, m, 2e-5)) << k.x << ", " << k.y << ", " << k.z;
    }
}

// A singular block still gives a rotation: a unit quaternion that, with the
// stretch factors, rebuilds a block scaled along its own axes and turned.
TEST(AffineDecompose, SingularBlocksGiveARotation) {
    struct Row {
        const char* what;
        POINT3D scale;
        POINT3D turn; // Euler triple, applied after the scale
    } rows[] = {
        {"rank 1", {2, 0, 0}, {0, 0, 0}},
        {"rank 1, turned", {2, 0, 0}, {0, 0, 0.7f}},
        {"rank 1 on y, turned", {0, 3, 0}, {0.3f, -0.5f, 1.1f}},
        {"rank 1, mirrored", {-2, 0, 0}, {0, 0, 0}},
        {"rank 2", {2, 3, 0}, {0, 0, 0}},
        {"rank 2, turned", {2, 3, 0}, {0.4f, 0.2f, -0.9f}},
        {"rank 2, one axis mirrored", {-2, 3, 0}, {0, 0, 0}},
        {"rank 2, mirrored and turned", {0, -1.5f, 4}, {1.2f, 0.1f, 0.6f}},
    };
    for (const Row& r : rows) {
        MATRIX3D m = Scaled(r.scale.x, r.scale.y, r.scale.z);
        MATRIX3D turn;
        turn.SetRotate(r.turn);
        m.Transform(turn);
        m.Offset(POINT3D(1, -2, 3));
        AFFINEPARTS parts;
        m.AffineDecompose(parts);
        // A zero row or column gives no direction to normalise, so this catches a quaternion that
        // came out as zero or NaN.
        EXPECT_NEAR(parts.q.Length(), 1.0, 1e-6) << r.what;
        // The determinant is zero, so f stays 1 even in the rows with a mirrored axis.
        EXPECT_EQ(parts.f, 1.0f) << r.what << ": a singular block is not flipped";
        QUAT viaGetRotate;
        m.GetRotate(viaGetRotate);
        EXPECT_TRUE(QuatNear(viaGetRotate, parts.q.x, parts.q.y, parts.q.z, parts.q.w, 0))
            << r.what;
        MATRIX3D back;
        back.AffineCompose(parts);
        // The translation and any mirrored axis have to survive too, although f cannot record the
        // mirror.
        EXPECT_TRUE(MatrixNear(back, m, 1e-5)) << r.what;
    }
}

TEST(AffineDecompose, ConversionsBetweenThePartRecords) {
    // The 9s fill the w of the translation and the stretch, which the float record does not carry;
    // after the way back they must read 0.
    HAFFINEPARTS h{{1.5, 2, 3, 9}, {0.1, 0.2, 0.3, 0.9}, {0, 0, 0, 1}, {4, 5, 6, 9}, -1};
    AFFINEPARTS a;
    Convert(h, a);
    EXPECT_TRUE(PointNear(a.t, 1.5, 2, 3, 0));
    EXPECT_EQ(a.q.x, 0.1f);
    EXPECT_EQ(a.k.z, 6.0f);
    EXPECT_EQ(a.f, -1.0f);
    HAFFINEPARTS back;
    Convert(a, back);
    EXPECT_EQ(back.t.w, 0.0);
    EXPECT_EQ(back.k.w, 0.0);
    // Narrowing happened on the way in, so the double that returns is the float nearest to 0.1,
    // not 0.1 itself.
    EXPECT_EQ(back.q.x, double(0.1f));
    EXPECT_EQ(back.f, -1.0);

    MATRIX3D m;
    // Each element gets its own value, 4 x row + column, so that a misplaced one shows.
    for (int k = 0; k < 16; ++k)
        m.m[k / 4][k % 4] = k;
    double hm[4][4];
    // MtoH transposes, going from row vectors to column vectors: hm[0][1] must be m[1][0], which
    // is 4.
    MtoH(&m, hm);
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            EXPECT_EQ(hm[i][j], m.m[j][i]);
}
} // namespace
