// The polar decomposition code: its factors, the rank-deficient branches,
// the spectral decomposition, the axis adjustment and the affine parts.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "geometry/polar_decomp.h"
#include "tests/geometry/geometry_testing.h"

namespace {
using geomtest::kPi;

void SetBlock(HMatrix m, const double b[3][3]) {
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            m[r][c] = r < 3 && c < 3 ? b[r][c] : (r == c ? 1 : 0);
}

void Mul(HMatrix a, HMatrix b, HMatrix out) {
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) {
            out[r][c] = 0;
            for (int k = 0; k < 3; ++k)
                out[r][c] += a[r][k] * b[k][c];
        }
}

void Transposed(HMatrix a, HMatrix out) {
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            out[r][c] = a[c][r];
}

::testing::AssertionResult BlockNear(HMatrix a, HMatrix b, double tol) {
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            if (!(std::fabs(a[r][c] - b[r][c]) <= tol))
                return ::testing::AssertionFailure()
                       << "[" << r << "][" << c << "] is " << a[r][c] << ", expected " << b[r][c];
    return ::testing::AssertionSuccess();
}

::testing::AssertionResult Orthogonal(HMatrix q, double tol) {
    HMatrix qt, product, identity;
    Transposed(q, qt);
    Mul(qt, q, product);
    const double id[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    SetBlock(identity, id);
    return BlockNear(product, identity, tol);
}

double Det3(HMatrix m) {
    return m[0][0] * (m[1][1] * m[2][2] - m[1][2] * m[2][1]) -
           m[0][1] * (m[1][0] * m[2][2] - m[1][2] * m[2][0]) +
           m[0][2] * (m[1][0] * m[2][1] - m[1][1] * m[2][0]);
}

// The column-vector rotation of a unit quaternion.
void Rotation(const Quat& q, HMatrix m) {
    const double x = q.x, y = q.y, z = q.z, w = q.w;
    const double b[3][3] = {{1 - 2 * (y * y + z * z), 2 * (x * y - w * z), 2 * (x * z + w * y)},
                            {2 * (x * y + w * z), 1 - 2 * (x * x + z * z), 2 * (y * z - w * x)},
                            {2 * (x * z - w * y), 2 * (y * z + w * x), 1 - 2 * (x * x + y * y)}};
    SetBlock(m, b);
}

// U K U^T for a stretch rotation u and factors k.
void Stretch(const Quat& u, const HVect& k, HMatrix out) {
    HMatrix U, K, UT, UK;
    Rotation(u, U);
    const double kb[3][3] = {{k.x, 0, 0}, {0, k.y, 0}, {0, 0, k.z}};
    SetBlock(K, kb);
    Transposed(U, UT);
    Mul(U, K, UK);
    Mul(UK, UT, out);
}

// The affine matrix T F R U K U^T the parts stand for.
void Rebuild(const HAFFINEPARTS& p, HMatrix out) {
    HMatrix R, S;
    Rotation(p.q, R);
    Stretch(p.u, p.k, S);
    Mul(R, S, out);
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 3; ++c)
            out[r][c] *= p.f;
        out[r][3] = r == 0 ? p.t.x : r == 1 ? p.t.y : p.t.z;
        out[3][r] = 0;
    }
    out[3][3] = 1;
}

void RandomBlock(geomtest::Random& random, HMatrix m) {
    double b[3][3];
    for (auto& row : b)
        for (double& v : row)
            v = random.Uniform(-3, 3);
    SetBlock(m, b);
}

// The iteration stops when a step changes the iterate by 1e-6 of its size;
// converging quadratically, it is then within about 1e-12 of orthogonal,
// times the condition of the block.
void CheckPolar(HMatrix M, const char* what) {
    HMatrix Q, S, QS;
    const double det = polar_decomp(M, Q, S);
    EXPECT_TRUE(Orthogonal(Q, 1e-9)) << what;
    Mul(Q, S, QS);
    EXPECT_TRUE(BlockNear(QS, M, 1e-9)) << what;
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            EXPECT_EQ(S[r][c], S[c][r]) << what;
    // S is positive semi-definite: its eigenvalues are not negative.
    HMatrix U;
    const HVect k = spect_decomp(S, U);
    EXPECT_GE(k.x, -1e-12) << what;
    EXPECT_GE(k.y, -1e-12) << what;
    EXPECT_GE(k.z, -1e-12) << what;
    const double d = Det3(M);
    if (std::fabs(d) > 1e-9) {
        EXPECT_EQ(det < 0, d < 0) << what;
        EXPECT_NEAR(Det3(Q), d < 0 ? -1 : 1, 1e-9) << what;
    }
    EXPECT_EQ(Q[3][3], 1.0);
    EXPECT_EQ(S[0][3], 0.0);
}

TEST(PolarDecomp, FactorsOfRandomMatrices) {
    geomtest::Random random(31);
    for (int n = 0; n < 200; ++n) {
        HMatrix M;
        RandomBlock(random, M);
        CheckPolar(M, ("random " + std::to_string(n)).c_str());
    }
}

TEST(PolarDecomp, RankDeficientBlocks) {
    // Rank 2, rank 1 (with and without a turn) and 0 take the reduction
    // branches; the factors still multiply back to the block.
    const double c = std::cos(0.7), s = std::sin(0.7);
    struct Row {
        const char* what;
        double block[3][3];
    };
    const Row rows[] = {
        {"rank 2", {{1, 2, 3}, {4, 5, 6}, {7, 8, 9}}},
        {"rank 2, parallel rows", {{1, 0, 0}, {2, 0, 0}, {0, 1, 0}}},
        {"rank 1", {{2, 0, 0}, {0, 0, 0}, {0, 0, 0}}},
        {"rank 1, negative", {{-2, 0, 0}, {0, 0, 0}, {0, 0, 0}}},
        // A turn about z of diag(2, 0, 0): the orthogonal factor is not the
        // identity, so Q S = M tells whether the block was really read.
        {"rank 1, turned", {{2 * c, 0, 0}, {2 * s, 0, 0}, {0, 0, 0}}},
        {"rank 1, outer product", {{1, 2, 3}, {2, 4, 6}, {-1, -2, -3}}},
        {"zero", {{0, 0, 0}, {0, 0, 0}, {0, 0, 0}}},
    };
    for (const Row& row : rows) {
        HMatrix M;
        SetBlock(M, row.block);
        CheckPolar(M, row.what);
        HMatrix Q, S;
        EXPECT_EQ(polar_decomp(M, Q, S), 0.0) << row.what;
    }
}

TEST(PolarDecomp, RankOneReductionMayWriteOverItsInput) {
    const double c = std::cos(0.7), s = std::sin(0.7);
    const double b[3][3] = {{2 * c, 0, 0}, {2 * s, 0, 0}, {0, 0, 0}};
    HMatrix M, Q, aliased;
    SetBlock(M, b);
    SetBlock(aliased, b);
    do_rank1(M, Q);
    do_rank1(aliased, aliased);
    EXPECT_TRUE(BlockNear(aliased, Q, 0));
    EXPECT_TRUE(Orthogonal(Q, 1e-12));
    // Q maps the block's column direction (c, s, 0), up to sign.
    EXPECT_NEAR(std::fabs(Q[0][0] * c + Q[1][0] * s), 1, 1e-12);
}

TEST(PolarDecomp, SmallHelpers) {
    double a[3] = {1, 2, 3}, b[3] = {4, 5, 6}, v[3];
    EXPECT_EQ(vdot(a, b), 32.0);
    vcross(a, b, v);
    EXPECT_EQ(v[0], -3.0);
    EXPECT_EQ(v[1], 6.0);
    EXPECT_EQ(v[2], -3.0);

    const double block[3][3] = {{1, -2, 3}, {-4, 5, 0}, {0, 0, -7}};
    HMatrix M;
    SetBlock(M, block);
    EXPECT_EQ(norm_inf(M), 9.0);  // largest row sum
    EXPECT_EQ(norm_one(M), 10.0); // largest column sum
    EXPECT_EQ(mat_norm(M, 1), 10.0);
    EXPECT_EQ(find_max_col(M), 2);
    HMatrix zero;
    const double z[3][3] = {};
    SetBlock(zero, z);
    EXPECT_EQ(find_max_col(zero), -1);

    // The adjoint transpose is det times the inverse transpose.
    HMatrix adj, product;
    adjoint_transpose(M, adj);
    HMatrix adjT;
    Transposed(adj, adjT);
    Mul(M, adjT, product);
    const double det = Det3(M);
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            EXPECT_NEAR(product[r][c], r == c ? det : 0, 1e-12);

    // The reflector takes v onto the z axis, and the reflections apply it.
    double u[3] = {3, 0, 4};
    make_reflector(u, u);
    HMatrix column;
    const double cb[3][3] = {{3, 0, 0}, {0, 1, 0}, {4, 0, 1}};
    SetBlock(column, cb);
    reflect_cols(column, u);
    EXPECT_NEAR(column[0][0], 0, 1e-15);
    EXPECT_NEAR(column[1][0], 0, 1e-15);
    EXPECT_NEAR(std::fabs(column[2][0]), 5, 1e-15);
    HMatrix rowForm;
    const double rb[3][3] = {{3, 0, 4}, {0, 1, 0}, {0, 0, 1}};
    SetBlock(rowForm, rb);
    reflect_rows(rowForm, u);
    EXPECT_NEAR(rowForm[0][0], 0, 1e-15);
    EXPECT_NEAR(std::fabs(rowForm[0][2]), 5, 1e-15);

    HMatrix A, B, AB;
    SetBlock(A, block);
    SetBlock(B, cb);
    mat_mult(A, B, AB);
    EXPECT_EQ(AB[0][0], 1 * 3 + -2 * 0 + 3 * 4.0);
    EXPECT_EQ(AB[2][2], -7.0);
}

TEST(SpectDecomp, DiagonalisesSymmetricMatrices) {
    geomtest::Random random(41);
    for (int n = 0; n < 100; ++n) {
        double b[3][3];
        for (int r = 0; r < 3; ++r)
            for (int c = r; c < 3; ++c)
                b[r][c] = b[c][r] = random.Uniform(-2, 2);
        HMatrix S, U, rebuilt;
        SetBlock(S, b);
        const HVect k = spect_decomp(S, U);
        EXPECT_EQ(k.w, 1.0);
        EXPECT_TRUE(Orthogonal(U, 1e-12));
        EXPECT_NEAR(Det3(U), 1, 1e-12); // plane rotations only
        Quat u = Qt_FromMatrix(U);
        Stretch(u, k, rebuilt);
        EXPECT_TRUE(BlockNear(rebuilt, S, 1e-11)) << "case " << n;
    }
}

// The 24 rotations that permute the axes, as quaternions.
std::vector<Quat> AxisRotations() {
    std::vector<Quat> all;
    const double h = 0.5, r = std::sqrt(0.5);
    for (int i = 0; i < 4; ++i) {
        double v[4] = {0, 0, 0, 0};
        v[i] = 1;
        all.push_back(Quat{v[0], v[1], v[2], v[3]});
    }
    for (int i = 0; i < 4; ++i)
        for (int j = i + 1; j < 4; ++j)
            for (double sj : {r, -r}) {
                double v[4] = {0, 0, 0, 0};
                v[i] = r;
                v[j] = sj;
                all.push_back(Quat{v[0], v[1], v[2], v[3]});
            }
    for (int signs = 0; signs < 8; ++signs)
        all.push_back(Quat{signs & 1 ? -h : h, signs & 2 ? -h : h, signs & 4 ? -h : h, h});
    return all;
}

// Unit to double precision: the matrix formula above holds for unit
// quaternions only.
Quat RandomUnit(geomtest::Random& random) {
    const QUAT q = random.Rotation();
    const double n =
        std::sqrt(double(q.x) * q.x + double(q.y) * q.y + double(q.z) * q.z + double(q.w) * q.w);
    return Quat{q.x / n, q.y / n, q.z / n, q.w / n};
}

TEST(Snuggle, DistinctFactorsTakeTheSmallestAxisPermutation) {
    const std::vector<Quat> group = AxisRotations();
    ASSERT_EQ(group.size(), 24u);
    geomtest::Random random(53);
    for (int n = 0; n < 300; ++n) {
        const Quat u = RandomUnit(random);
        HVect k{1, 2, 3, 1};
        HMatrix before, after;
        Stretch(u, k, before);
        HVect permuted = k;
        const Quat p = snuggle(u, &permuted);
        const Quat up = Qt_Mul(u, p);
        // p is one of the axis rotations...
        bool inGroup = false;
        for (const Quat& g : group)
            inGroup |=
                std::fabs(std::fabs(g.x * p.x + g.y * p.y + g.z * p.z + g.w * p.w) - 1) < 1e-12;
        EXPECT_TRUE(inGroup) << "case " << n;
        // ...the one that leaves the least rotation...
        for (const Quat& g : group)
            EXPECT_GE(std::fabs(up.w), std::fabs(Qt_Mul(u, g).w) - 1e-12) << "case " << n;
        // ...and the factors follow it.
        Stretch(up, permuted, after);
        EXPECT_TRUE(BlockNear(after, before, 1e-12)) << "case " << n;
    }
}

TEST(Snuggle, EqualFactorsTurnFreelyInTheirPlane) {
    const std::vector<Quat> group = AxisRotations();
    geomtest::Random random(59);
    const HVect factors[] = {{2, 2, 5, 1}, {2, 5, 2, 1}, {5, 2, 2, 1}};
    for (const HVect& k : factors)
        for (int n = 0; n < 100; ++n) {
            const Quat u = RandomUnit(random);
            HMatrix before, after;
            Stretch(u, k, before);
            HVect permuted = k;
            const Quat up = Qt_Mul(u, snuggle(u, &permuted));
            Stretch(up, permuted, after);
            EXPECT_TRUE(BlockNear(after, before, 1e-12)) << "case " << n;
            // No axis rotation alone leaves less rotation than the twist.
            for (const Quat& g : group)
                EXPECT_GE(std::fabs(up.w), std::fabs(Qt_Mul(u, g).w) - 1e-12) << "case " << n;
            const double norm = up.x * up.x + up.y * up.y + up.z * up.z + up.w * up.w;
            EXPECT_NEAR(norm, 1, 1e-12);
        }
    // All equal: whatever q, the result cancels it.
    HVect same{3, 3, 3, 1};
    const Quat u = RandomUnit(random);
    const Quat up = Qt_Mul(u, snuggle(u, &same));
    EXPECT_NEAR(up.w, 1, 1e-12);
    EXPECT_EQ(same.x, 3.0);
}

TEST(DecompAffine, PartsRebuildGeneralAffineMatrices) {
    geomtest::Random random(61);
    for (int n = 0; n < 200; ++n) {
        HMatrix A;
        RandomBlock(random, A);
        A[0][3] = random.Uniform(-9, 9);
        A[1][3] = random.Uniform(-9, 9);
        A[2][3] = random.Uniform(-9, 9);
        if (std::fabs(Det3(A)) < 0.1)
            continue;
        HAFFINEPARTS parts;
        decomp_affine(A, &parts);
        EXPECT_EQ(parts.f, Det3(A) < 0 ? -1.0 : 1.0) << "case " << n;
        EXPECT_EQ(parts.t.w, 0.0);
        HMatrix rebuilt;
        Rebuild(parts, rebuilt);
        EXPECT_TRUE(BlockNear(rebuilt, A, 1e-10)) << "case " << n;
        EXPECT_EQ(rebuilt[0][3], A[0][3]);

        // The inverse's parts rebuild the inverse.
        HAFFINEPARTS inverse;
        invert_affine(&parts, &inverse);
        HMatrix inv, product;
        Rebuild(inverse, inv);
        Mul(inv, A, product);
        for (int r = 0; r < 3; ++r) {
            for (int c = 0; c < 3; ++c)
                EXPECT_NEAR(product[r][c], r == c ? 1 : 0, 1e-9) << "case " << n;
            // inv (A x + t) = x: the translations cancel.
            const double t = inv[r][0] * A[0][3] + inv[r][1] * A[1][3] + inv[r][2] * A[2][3];
            EXPECT_NEAR(t + inv[r][3], 0, 1e-8) << "case " << n;
        }
    }
}

TEST(DecompAffine, InverseKeepsZeroStretchAtZero) {
    HAFFINEPARTS parts{{1, 2, 3, 0}, {0, 0, 0, 1}, {0, 0, 0, 1}, {2, 0, 4, 1}, 1};
    HAFFINEPARTS inverse;
    invert_affine(&parts, &inverse);
    EXPECT_EQ(inverse.k.x, 0.5);
    EXPECT_EQ(inverse.k.y, 0.0);
    EXPECT_EQ(inverse.k.z, 0.25);
    EXPECT_NEAR(inverse.t.x, -0.5, 1e-15);
    EXPECT_NEAR(inverse.t.y, 0, 1e-15);
    EXPECT_NEAR(inverse.t.z, -0.75, 1e-15);
}
} // namespace
