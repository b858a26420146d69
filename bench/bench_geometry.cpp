// MATRIX3D::TransformPoints on a million POINT3D and MATRIX3D::Invert, each
// beside a plain loop doing the same arithmetic on aligned locals (widen to
// double, sum x, y, z terms and the translation, round to float; the
// adjugate inverse). The ratio of the rates should be close to 1.
#include <benchmark/benchmark.h>

#include <cmath>
#include <random>
#include <vector>

#include "geometry/matrix3d.h"

namespace {
// Used both as the length of the point vectors and as the count in the points/s rate, so the two
// stay in step.
constexpr int kPoints = 1000000;
constexpr int kMatrices = 4096;

// The scale factors multiply to 1.5, so the matrix is invertible, which the invert-then-transform
// benchmark needs.
MATRIX3D SampleMatrix() {
    MATRIX3D m;
    m.SetRotate(POINT3D(0.3f, -0.7f, 1.1f));
    m.Scale(POINT3D(1.5f, 2.0f, 0.5f));
    m.Offset(POINT3D(10, -20, 30));
    return m;
}

std::vector<POINT3D> SamplePoints() {
    // A fixed seed gives each benchmark the same points, so a driver row and its plain row work on
    // equal input.
    std::mt19937 engine(1);
    std::uniform_real_distribution<float> value(-100.0f, 100.0f);
    std::vector<POINT3D> points(kPoints);
    for (POINT3D& p : points)
        p = POINT3D(value(engine), value(engine), value(engine));
    return points;
}

std::vector<MATRIX3D> SampleMatrices() {
    std::mt19937 engine(2);
    std::uniform_real_distribution<double> value(-4.0, 4.0);
    std::vector<MATRIX3D> matrices(kMatrices);
    for (MATRIX3D& m : matrices) {
        // The random fill below covers only columns 0 to 2. The fourth column keeps its identity
        // values 0, 0, 0, 1, the affine form that PlainInvert assumes.
        m.IdentityMatrix();
        for (int r = 0; r < 4; ++r)
            for (int c = 0; c < 3; ++c)
                m.m[r][c] = value(engine);
    }
    return matrices;
}

void ReportPoints(benchmark::State& state, int perIteration) {
    // kIsRate divides the total by the elapsed time: 300 iterations of 1,000,000 points in 2 s
    // report 1.5e8 points/s.
    state.counters["points/s"] =
        benchmark::Counter(double(state.iterations()) * perIteration, benchmark::Counter::kIsRate);
}

void BM_TransformPointsInPlace_Matrix3D(benchmark::State& state) {
    const MATRIX3D m = SampleMatrix();
    // Built before the timed loop. The loop then transforms in place without a reset, so each
    // iteration starts from the previous one's output, as in the plain version.
    std::vector<POINT3D> points = SamplePoints();
    for (auto _ : state) {
        m.TransformPoints(points.data(), kPoints);
        // Makes the compiler treat memory as read and written here, so the stores of one iteration
        // are not merged into the next.
        benchmark::ClobberMemory();
    }
    ReportPoints(state, kPoints);
}
BENCHMARK(BM_TransformPointsInPlace_Matrix3D)->Unit(benchmark::kMillisecond);

void BM_TransformPointsInPlace_Plain(benchmark::State& state) {
    const MATRIX3D source = SampleMatrix();
    // Points are row vectors: rows 0 to 2 are weighted by x, y and z, and row 3 is the
    // translation.
    double r[4][3];
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 3; ++j)
            r[i][j] = source.m[i][j];
    std::vector<POINT3D> points = SamplePoints();
    for (auto _ : state) {
        for (POINT3D& p : points) {
            // All three coordinates are read before any is written, because p.y and p.z still need
            // the old x after p.x is replaced.
            const double x = p.x, y = p.y, z = p.z;
            p.x = float(x * r[0][0] + y * r[1][0] + z * r[2][0] + r[3][0]);
            p.y = float(x * r[0][1] + y * r[1][1] + z * r[2][1] + r[3][1]);
            p.z = float(x * r[0][2] + y * r[1][2] + z * r[2][2] + r[3][2]);
        }
        benchmark::ClobberMemory();
    }
    ReportPoints(state, kPoints);
}
BENCHMARK(BM_TransformPointsInPlace_Plain)->Unit(benchmark::kMillisecond);

void BM_TransformPointsToBuffer_Matrix3D(benchmark::State& state) {
    const MATRIX3D m = SampleMatrix();
    const std::vector<POINT3D> in = SamplePoints();
    // A separate destination leaves the input untouched, so every iteration computes the same
    // values.
    std::vector<POINT3D> out(kPoints);
    for (auto _ : state) {
        m.TransformPoints(in.data(), out.data(), kPoints);
        benchmark::ClobberMemory();
    }
    ReportPoints(state, kPoints);
}
BENCHMARK(BM_TransformPointsToBuffer_Matrix3D)->Unit(benchmark::kMillisecond);

void BM_TransformPointsToBuffer_Plain(benchmark::State& state) {
    const MATRIX3D source = SampleMatrix();
    double r[4][3];
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 3; ++j)
            r[i][j] = source.m[i][j];
    const std::vector<POINT3D> in = SamplePoints();
    std::vector<POINT3D> out(kPoints);
    for (auto _ : state) {
        for (int i = 0; i < kPoints; ++i) {
            const double x = in[i].x, y = in[i].y, z = in[i].z;
            out[i].x = float(x * r[0][0] + y * r[1][0] + z * r[2][0] + r[3][0]);
            out[i].y = float(x * r[0][1] + y * r[1][1] + z * r[2][1] + r[3][1]);
            out[i].z = float(x * r[0][2] + y * r[1][2] + z * r[2][2] + r[3][2]);
        }
        benchmark::ClobberMemory();
    }
    ReportPoints(state, kPoints);
}
BENCHMARK(BM_TransformPointsToBuffer_Plain)->Unit(benchmark::kMillisecond);

void ReportInversions(benchmark::State& state) {
    state.counters["inversions/s"] =
        benchmark::Counter(double(state.iterations()) * kMatrices, benchmark::Counter::kIsRate);
}

void BM_Invert_Matrix3D(benchmark::State& state) {
    const std::vector<MATRIX3D> matrices = SampleMatrices();
    std::vector<MATRIX3D> inverses(kMatrices);
    for (auto _ : state) {
        for (int i = 0; i < kMatrices; ++i)
            inverses[i].Invert(matrices[i]);
        benchmark::ClobberMemory();
    }
    ReportInversions(state);
}
BENCHMARK(BM_Invert_Matrix3D)->Unit(benchmark::kMicrosecond);

// The same adjugate arithmetic on plain aligned arrays.
void PlainInvert(const double a[4][4], double out[4][4]) {
    // Starting from identity settles the fourth column and is also the result when the early
    // return is taken. It is written before `a` is read, so `out` must not overlap `a`.
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            out[r][c] = r == c ? 1.0 : 0.0;
    // The six signed products of the upper 3x3 determinant, kept apart so that their cancellation
    // can be measured.
    const double p[6] = {a[0][0] * a[1][1] * a[2][2],  a[0][1] * a[1][2] * a[2][0],
                         a[0][2] * a[1][0] * a[2][1],  -a[0][2] * a[1][1] * a[2][0],
                         -a[0][1] * a[1][0] * a[2][2], -a[0][0] * a[1][2] * a[2][1]};
    // Summing by sign makes pos + neg the determinant and pos - neg the total magnitude of its
    // terms.
    double pos = 0, neg = 0;
    for (double v : p)
        (v >= 0 ? pos : neg) += v;
    const double det = pos + neg;
    // The limit is relative, so small scale alone is accepted: a diagonal of 1e-5 gives det 1e-15
    // against a limit of 1e-27. Terms of 1 and -1 + 1e-13 nearly cancel and are rejected. The zero
    // test is needed for an all-zero 3x3, where 0 < 0 is false.
    if (det == 0.0 || std::fabs(det) < (pos - neg) * 1e-12)
        return;
    const double k = 1.0 / det;
    // Transposed cofactors times 1/det. For a diagonal of 2, 4, 5, det is 40 and this entry is 20
    // / 40 = 0.5.
    out[0][0] = (a[1][1] * a[2][2] - a[2][1] * a[1][2]) * k;
    out[0][1] = (a[2][1] * a[0][2] - a[0][1] * a[2][2]) * k;
    out[0][2] = (a[0][1] * a[1][2] - a[1][1] * a[0][2]) * k;
    out[1][0] = (a[2][0] * a[1][2] - a[1][0] * a[2][2]) * k;
    out[1][1] = (a[0][0] * a[2][2] - a[2][0] * a[0][2]) * k;
    out[1][2] = (a[1][0] * a[0][2] - a[0][0] * a[1][2]) * k;
    out[2][0] = (a[1][0] * a[2][1] - a[2][0] * a[1][1]) * k;
    out[2][1] = (a[2][0] * a[0][1] - a[0][0] * a[2][1]) * k;
    out[2][2] = (a[0][0] * a[1][1] - a[1][0] * a[0][1]) * k;
    // Must follow the 3x3 part, which it reads: the new translation is the old one, negated,
    // through the inverse. With scale 2 and translation 10 along x, it is -(10 * 0.5) = -5.
    for (int j = 0; j < 3; ++j)
        out[3][j] = -(a[3][0] * out[0][j] + a[3][1] * out[1][j] + a[3][2] * out[2][j]);
}

void BM_Invert_Plain(benchmark::State& state) {
    // A bare array cannot be a vector element, so a struct wraps it.
    struct Plain {
        double m[4][4];
    };
    const std::vector<MATRIX3D> source = SampleMatrices();
    std::vector<Plain> matrices(kMatrices), inverses(kMatrices);
    for (int i = 0; i < kMatrices; ++i)
        for (int r = 0; r < 4; ++r)
            for (int c = 0; c < 4; ++c)
                matrices[i].m[r][c] = source[i].m[r][c];
    for (auto _ : state) {
        for (int i = 0; i < kMatrices; ++i)
            PlainInvert(matrices[i].m, inverses[i].m);
        benchmark::ClobberMemory();
    }
    ReportInversions(state);
}
BENCHMARK(BM_Invert_Plain)->Unit(benchmark::kMicrosecond);

// Invert once and take a million points back through the inverse.
void BM_InvertThenTransformPoints_Matrix3D(benchmark::State& state) {
    const MATRIX3D m = SampleMatrix();
    std::vector<POINT3D> points = SamplePoints();
    for (auto _ : state) {
        // Constructed inside the loop so that the inversion is timed too, though the reported rate
        // counts only points.
        MATRIX3D inverse;
        inverse.Invert(m);
        inverse.TransformPoints(points.data(), kPoints);
        benchmark::ClobberMemory();
    }
    ReportPoints(state, kPoints);
}
BENCHMARK(BM_InvertThenTransformPoints_Matrix3D)->Unit(benchmark::kMillisecond);
} // namespace

// Defines main, so it has to stand outside the unnamed namespace.
BENCHMARK_MAIN();
