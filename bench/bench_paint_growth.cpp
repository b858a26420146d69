// How the cost of PaintSolid grows with what it paints, on the lit plane of
// 100,352 triangles: with the number of ranges (1, 100 and 10,000 materials
// over the same mesh, each range drawn in its own material) and with the
// number of lights (1, 2, 4, 8: fixed-function lighting, and one bump pass
// per light). Beside each, the bare immediate-mode loop doing the same GL
// work; the ranges also from the static-mesh cache. The rows count their
// ranges or lights as items, which the report's growth table fits.
// Arguments: ranges, or kind and lights.
#include <benchmark/benchmark.h>

#include <vector>

#include "bench/bench_paint.h"

namespace {

using bench::PaintRig;

constexpr int kGrid = 224; // 50,176 quads, 100,352 triangles

// The plane with its quads in `ranges` runs of equal material, one material
// per run (untextured, colours apart).
struct Ranged {
    host::Ref<host::Mesh> mesh;
    std::vector<host::Ref<host::Material>> materials;
};

Ranged& RangedPlane(int ranges) {
    static std::map<int, Ranged> planes;
    Ranged& r = planes[ranges];
    if (r.mesh)
        return r;
    PaintRig& rig = PaintRig::The();
    host::MeshBuilder b = host::shapes::Plane(15, 11, kGrid, kGrid);
    const int quads = kGrid * kGrid;
    for (int i = 0; i < ranges; ++i) {
        const float t = float(i) / float(ranges);
        r.materials.push_back(host::Material::Create({0.3f + 0.6f * t, 0.6f, 0.9f - 0.6f * t}));
        rig.scene->AddMaterial(r.materials.back().get());
    }
    for (int q = 0; q < quads; ++q)
        b.SetPolygonMaterial(uint32_t(q), r.materials[std::size_t(q) * ranges / quads].get());
    r.mesh = b.Build();
    if (!r.mesh) {
        std::fprintf(stderr, "bench_paint_growth: the mesh could not be built\n");
        std::exit(1);
    }
    return r;
}

void Ranges(benchmark::State& state, bool cached) {
    PaintRig& rig = PaintRig::The();
    const int ranges = int(state.range(0));
    Ranged& r = RangedPlane(ranges);
    rig.SetLights(1);
    rig.SetCache(cached);
    rig.Frame(bench::kPaintWidth);
    rig.Paint(*r.mesh); // untimed: the cached buffers
    rig.EndFrame();
    for (auto _ : state) {
        rig.Frame(bench::kPaintWidth);
        benchmark::DoNotOptimize(rig.Paint(*r.mesh));
        rig.EndFrame();
    }
    rig.SetCache(false);
    state.counters["items"] = double(ranges);
}

void BM_PaintRanges_Driver(benchmark::State& state) { Ranges(state, false); }
void BM_PaintRanges_Cached(benchmark::State& state) { Ranges(state, true); }

// Each range as the fixed-function pass draws it: its material's colours,
// then its triangles.
void BM_PaintRanges_Bare(benchmark::State& state) {
    PaintRig& rig = PaintRig::The();
    const int ranges = int(state.range(0));
    Ranged& r = RangedPlane(ranges);
    TOBJ3D* obj = r.mesh->Record();
    const uint32_t faces = r.mesh->FaceCount();
    // Range ends, found as the driver finds them: by material pointer.
    std::vector<std::pair<uint32_t, MATERIAL3D*>> ends;
    for (uint32_t f = 0; f < faces; ++f) {
        MATERIAL3D* m = obj->polygonMaterials[bench::ReadBareFace(obj, f).polygon];
        if (ends.empty() || ends.back().second != m)
            ends.push_back({f, m});
    }
    rig.SetLights(1);
    const GLfloat black[4] = {0, 0, 0, 1};
    for (auto _ : state) {
        rig.Frame(bench::kPaintWidth);
        glShadeModel(GL_SMOOTH);
        glEnable(GL_CULL_FACE);
        glEnable(GL_LIGHTING);
        glLightModeli(GL_LIGHT_MODEL_COLOR_CONTROL, GL_SEPARATE_SPECULAR_COLOR);
        for (std::size_t i = 0; i < ends.size(); ++i) {
            const MATERIAL3D* m = ends[i].second;
            const GLfloat diffuse[4] = {m->diffuse.x, m->diffuse.y, m->diffuse.z, 1.0f};
            glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT, black);
            glMaterialfv(GL_FRONT_AND_BACK, GL_DIFFUSE, diffuse);
            glMaterialfv(GL_FRONT_AND_BACK, GL_SPECULAR, black);
            glMaterialfv(GL_FRONT_AND_BACK, GL_EMISSION, black);
            glMaterialf(GL_FRONT_AND_BACK, GL_SHININESS, m->shininess);
            const uint32_t end = i + 1 < ends.size() ? ends[i + 1].first : faces;
            bench::FixedLoop(obj, ends[i].first, end, false);
            glGetError(); // the driver checks after each range
        }
        glLightModeli(GL_LIGHT_MODEL_COLOR_CONTROL, GL_SINGLE_COLOR);
        glDisable(GL_LIGHTING);
        glDisable(GL_CULL_FACE);
        rig.EndFrame();
    }
    state.counters["items"] = double(ranges);
}

void Lights(benchmark::State& state, bool bare) {
    PaintRig& rig = PaintRig::The();
    const int kind = int(state.range(0)), lights = int(state.range(1));
    rig.SetLights(lights);
    rig.SetCache(false);
    host::Mesh& mesh = rig.Plane(kGrid, rig.MaterialOf(kind));
    rig.Frame(bench::kPaintWidth);
    rig.Paint(mesh); // untimed: the material's passes for these lights
    rig.EndFrame();
    for (auto _ : state) {
        rig.Frame(bench::kPaintWidth);
        if (bare)
            bench::BarePaint(rig, mesh.Record(), 0, mesh.FaceCount(), kind);
        else
            benchmark::DoNotOptimize(rig.Paint(mesh));
        rig.EndFrame();
    }
    state.counters["items"] = double(lights);
}

void BM_PaintLights_Driver(benchmark::State& state) { Lights(state, false); }
void BM_PaintLights_Bare(benchmark::State& state) { Lights(state, true); }

void RangeRows(benchmark::internal::Benchmark* b) {
    b->ArgNames({"ranges"});
    for (int ranges : {1, 100, 10000})
        b->Args({ranges});
    b->Unit(benchmark::kMillisecond)->UseRealTime();
}

void LightRows(benchmark::internal::Benchmark* b) {
    b->ArgNames({"kind", "lights"});
    for (int kind : {bench::kUntextured, bench::kBump})
        for (int lights : {1, 2, 4, 8})
            b->Args({kind, lights});
    b->Unit(benchmark::kMillisecond)->UseRealTime();
}

BENCHMARK(BM_PaintRanges_Driver)->Apply(RangeRows);
BENCHMARK(BM_PaintRanges_Bare)->Apply(RangeRows);
BENCHMARK(BM_PaintRanges_Cached)->Apply(RangeRows);
BENCHMARK(BM_PaintLights_Driver)->Apply(LightRows);
BENCHMARK(BM_PaintLights_Bare)->Apply(LightRows);

} // namespace

BENCHMARK_MAIN();
