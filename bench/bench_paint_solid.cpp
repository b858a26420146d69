// PaintSolid of a lit plane of about 10,000, 100,000 and 1,000,000
// triangles: untextured (kind 1), a full diffuse map drawn by the textured
// fixed-function pass (kind 3), the unbumped program pass (kind 7, diffuse
// and specular maps) and the bump program passes (kind 6, one pass per
// light, with one and four lights); at 640 x 480 and at 1 x 1 (where
// rasterisation is nearly free and the per-vertex cost shows). Beside each:
// the bare immediate-mode loop with the same state, programs, textures and
// attributes (Bare), and the same paint from the static-mesh cache (Cached,
// hash of the arrays included). Needs a display (scripts/bench.sh).
// Arguments: kind, lights, grid (quads per side), view width.
#include <benchmark/benchmark.h>

#include "bench/bench_paint.h"

namespace {

using bench::PaintRig;

// 71 x 71 quads: 10,082 triangles; 224 x 224: 100,352; 708 x 708: 1,002,528.
constexpr int kSmallGrids[] = {71, 224};
constexpr int kLargeGrid = 708;

struct Row {
    int kind, lights, grid, width;
};

Row RowOf(const benchmark::State& state) {
    return {int(state.range(0)), int(state.range(1)), int(state.range(2)), int(state.range(3))};
}

host::Mesh& Prepare(PaintRig& rig, const Row& row, bool cached) {
    rig.SetLights(row.lights);
    rig.SetCache(cached);
    host::Mesh& mesh = rig.Plane(row.grid, rig.MaterialOf(row.kind));
    // Untimed: the material's cache and programs for these lights, and the
    // cached buffers for the cached row.
    rig.Frame(row.width);
    rig.Paint(mesh);
    rig.EndFrame();
    return mesh;
}

void Paint(benchmark::State& state, bool cached) {
    PaintRig& rig = PaintRig::The();
    const Row row = RowOf(state);
    host::Mesh& mesh = Prepare(rig, row, cached);
    for (auto _ : state) {
        rig.Frame(row.width);
        benchmark::DoNotOptimize(rig.Paint(mesh));
        rig.EndFrame();
    }
    rig.SetCache(false);
    state.counters["triangles"] = double(mesh.FaceCount());
}

void BM_PaintSolid_Driver(benchmark::State& state) { Paint(state, false); }
void BM_PaintSolid_Cached(benchmark::State& state) { Paint(state, true); }

void BM_PaintSolid_Bare(benchmark::State& state) {
    PaintRig& rig = PaintRig::The();
    const Row row = RowOf(state);
    host::Mesh& mesh = Prepare(rig, row, false);
    for (auto _ : state) {
        rig.Frame(row.width);
        bench::BarePaint(rig, mesh.Record(), 0, mesh.FaceCount(), row.kind);
        rig.EndFrame();
    }
    state.counters["triangles"] = double(mesh.FaceCount());
}

const Row kKinds[] = {{1, 1, 0, 0}, {3, 1, 0, 0}, {7, 1, 0, 0}, {6, 1, 0, 0}, {6, 4, 0, 0}};

void Rows(benchmark::internal::Benchmark* b, bool large) {
    b->ArgNames({"kind", "lights", "grid", "width"});
    for (const Row& k : kKinds)
        for (int width : {bench::kPaintWidth, 1}) {
            if (large)
                b->Args({k.kind, k.lights, kLargeGrid, width});
            else
                for (int grid : kSmallGrids)
                    b->Args({k.kind, k.lights, grid, width});
        }
    b->Unit(benchmark::kMillisecond)->UseRealTime();
}

void SmallRows(benchmark::internal::Benchmark* b) { Rows(b, false); }
// A million triangles take up to a second a frame: fewer repetitions.
void LargeRows(benchmark::internal::Benchmark* b) {
    Rows(b, true);
    b->Repetitions(5);
}

BENCHMARK(BM_PaintSolid_Driver)->Apply(SmallRows);
BENCHMARK(BM_PaintSolid_Bare)->Apply(SmallRows);
BENCHMARK(BM_PaintSolid_Cached)->Apply(SmallRows);
BENCHMARK(BM_PaintSolid_Driver)->Apply(LargeRows);
BENCHMARK(BM_PaintSolid_Bare)->Apply(LargeRows);
BENCHMARK(BM_PaintSolid_Cached)->Apply(LargeRows);

} // namespace

BENCHMARK_MAIN();
