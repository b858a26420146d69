// The static-mesh cache against its limits, untextured lit plane (kind 1):
// - CachedFrame: a frame drawn from the cache (validated every paint:
//   Cached; under the static-mesh contract: Static) beside a bare indexed
//   VBO of the same vertices drawn with the same state (Bare), from 100,000
//   to 6.4 million triangles, at 1 x 1 (vertex-bound) and 640 x 480.
// - ChangingMesh: a mesh that changes every frame, with the cache on
//   (Cached) and off (Driver), beside the bare immediate loop (Bare).
// - RecolouredMesh: a plane of corner colours whose material colour (baked
//   into the cached vertices) changes every frame, cache on and off.
// - MeshBuild: the paints that build a range's buffers; its counters give
//   the peak growth of the process's resident memory during them (driver
//   and GL) against the growth that stays after them (the kept buffers).
// Arguments: grid (quads per side; 2 grid^2 triangles), view width.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <malloc.h>
#include <map>
#include <thread>
#include <unistd.h>
#include <unordered_map>
#include <vector>

#include "bench/bench_paint.h"

namespace {

// Memory of the process for MeshBuild: resident bytes, read from the
// kernel, and their peak sampled every 100 us by a thread while the paints
// run. Large blocks are mapped and unmapped (no dynamic threshold), so freed
// memory leaves the resident set at once.
long long ResidentBytes() {
    FILE* f = std::fopen("/proc/self/statm", "r");
    if (f == nullptr)
        return -1;
    long long pages = 0, resident = -1;
    if (std::fscanf(f, "%lld %lld", &pages, &resident) != 2)
        resident = -1;
    std::fclose(f);
    return resident * sysconf(_SC_PAGESIZE);
}

class PeakSampler {
public:
    PeakSampler() : peak_(ResidentBytes()), thread_([this] { Run(); }) {}
    ~PeakSampler() { Stop(); }
    PeakSampler(const PeakSampler&) = delete;
    PeakSampler& operator=(const PeakSampler&) = delete;
    long long Stop() {
        if (thread_.joinable()) {
            done_ = true;
            thread_.join();
        }
        return std::max(peak_.load(), ResidentBytes());
    }

private:
    void Run() {
        while (!done_) {
            const long long now = ResidentBytes();
            if (now > peak_)
                peak_ = now;
            std::this_thread::sleep_for(std::chrono::microseconds(100));
        }
    }
    std::atomic<bool> done_{false};
    std::atomic<long long> peak_;
    std::thread thread_;
};

const bool kFixedMmapThreshold = mallopt(M_MMAP_THRESHOLD, 128 * 1024) == 1;

} // namespace

namespace {

using bench::PaintRig;

// 224: 100,352 triangles; 447: 399,618; 708: 1,002,528; 1000: 2,000,000;
// 1415: 4,004,450; 1789: 6,401,042.
constexpr int kGrowthGrids[] = {224, 447, 708, 1000, 1415, 1789};

struct Row {
    int grid, width;
};

Row RowOf(const benchmark::State& state) { return {int(state.range(0)), int(state.range(1))}; }

host::Mesh& PlaneOf(PaintRig& rig, int grid) {
    return rig.Plane(grid, rig.MaterialOf(bench::kUntextured));
}

// The row's lit plane, painted `paints` times with the cache off, untimed:
// the material's cache, and GL's own working memory.
host::Mesh& PaintedPlane(PaintRig& rig, const Row& row, int paints) {
    rig.SetLights(1);
    host::Mesh& mesh = PlaneOf(rig, row.grid);
    rig.SetCache(false);
    for (int i = 0; i < paints; ++i) {
        rig.Frame(row.width);
        rig.Paint(mesh);
        rig.EndFrame();
    }
    return mesh;
}

// The driver's cache mode: 0 off, 1 validated every paint, 2 static meshes.
void PaintFrames(benchmark::State& state, int mode) {
    PaintRig& rig = PaintRig::The();
    const Row row = RowOf(state);
    rig.SetLights(1);
    host::Mesh& mesh = PlaneOf(rig, row.grid);
    rig.gl->SetParam(Q5_PARAM_MESH_CACHE, uint32_t(mode), Q5_VALUE_UNSIGNED);
    for (int i = 0; i < 2; ++i) { // untimed: the material, the buffers
        rig.Frame(row.width);
        rig.Paint(mesh);
        rig.EndFrame();
    }
    for (auto _ : state) {
        rig.Frame(row.width);
        benchmark::DoNotOptimize(rig.Paint(mesh));
        rig.EndFrame();
    }
    rig.SetCache(false);
    state.counters["triangles"] = double(mesh.FaceCount());
}

// A bare indexed VBO of the plane as the fixed pass sends it: position and
// normal per distinct (vertex, normal entry) pair.
struct BareVbo {
    GLuint buffers[2] = {0, 0};
    GLsizei indexCount = 0;
    GLuint vertexCount = 0;
};

BareVbo MakeBareVbo(Q5GL& gl, const TOBJ3D* obj, uint32_t faces) {
    std::unordered_map<uint64_t, uint32_t> seen;
    std::vector<float> vertices;
    std::vector<uint32_t> indices;
    indices.reserve(3 * std::size_t(faces));
    for (uint32_t f = 0; f < faces; ++f) {
        const bench::BareFace face = bench::ReadBareFace(obj, f);
        const uint32_t* list = obj->polygonVertices[face.polygon];
        for (int c = 0; c < 3; ++c) {
            const uint32_t v = list[face.corners[c]];
            const uint64_t key = (uint64_t(v) << 32) | face.normal[c];
            auto [it, added] = seen.try_emplace(key, uint32_t(seen.size()));
            if (added) {
                const float* p = &obj->vertices[v].x;
                const float* n = &obj->normalEntries[face.normal[c]].normal->x;
                vertices.insert(vertices.end(), p, p + 3);
                vertices.insert(vertices.end(), n, n + 3);
            }
            indices.push_back(it->second);
        }
    }
    BareVbo vbo;
    gl.glGenBuffersARB(2, vbo.buffers);
    gl.glBindBufferARB(GL_ARRAY_BUFFER_ARB, vbo.buffers[0]);
    gl.glBufferDataARB(GL_ARRAY_BUFFER_ARB, GLsizeiptrARB(sizeof(float) * vertices.size()),
                       vertices.data(), GL_STATIC_DRAW_ARB);
    gl.glBindBufferARB(GL_ELEMENT_ARRAY_BUFFER_ARB, vbo.buffers[1]);
    gl.glBufferDataARB(GL_ELEMENT_ARRAY_BUFFER_ARB,
                       GLsizeiptrARB(sizeof(uint32_t) * indices.size()), indices.data(),
                       GL_STATIC_DRAW_ARB);
    gl.glBindBufferARB(GL_ARRAY_BUFFER_ARB, 0);
    gl.glBindBufferARB(GL_ELEMENT_ARRAY_BUFFER_ARB, 0);
    vbo.indexCount = GLsizei(indices.size());
    vbo.vertexCount = GLuint(vertices.size() / 6);
    return vbo;
}

void DrawBareVbo(Q5GL& gl, const BareVbo& vbo) {
    const GLsizei stride = 6 * sizeof(float);
    gl.glBindBufferARB(GL_ARRAY_BUFFER_ARB, vbo.buffers[0]);
    glEnableClientState(GL_VERTEX_ARRAY);
    glVertexPointer(3, GL_FLOAT, stride, nullptr);
    glEnableClientState(GL_NORMAL_ARRAY);
    glNormalPointer(GL_FLOAT, stride, reinterpret_cast<const void*>(3 * sizeof(float)));
    gl.glBindBufferARB(GL_ELEMENT_ARRAY_BUFFER_ARB, vbo.buffers[1]);
    glDrawRangeElements(GL_TRIANGLES, 0, vbo.vertexCount - 1, vbo.indexCount, GL_UNSIGNED_INT,
                        nullptr);
    glDisableClientState(GL_NORMAL_ARRAY);
    glDisableClientState(GL_VERTEX_ARRAY);
    gl.glBindBufferARB(GL_ELEMENT_ARRAY_BUFFER_ARB, 0);
    gl.glBindBufferARB(GL_ARRAY_BUFFER_ARB, 0);
}

void BM_CachedFrame_Bare(benchmark::State& state) {
    PaintRig& rig = PaintRig::The();
    const Row row = RowOf(state);
    host::Mesh& mesh = PaintedPlane(rig, row, 1);
    const BareVbo vbo = MakeBareVbo(*rig.gl, mesh.Record(), mesh.FaceCount());
    for (auto _ : state) {
        rig.Frame(row.width);
        bench::SetUpFixedPass(rig, bench::kUntextured);
        DrawBareVbo(*rig.gl, vbo);
        bench::TakeDownFixedPass(bench::kUntextured);
        rig.EndFrame();
    }
    rig.gl->glDeleteBuffersARB(2, vbo.buffers);
    state.counters["triangles"] = double(mesh.FaceCount());
}

void BM_CachedFrame_Cached(benchmark::State& state) { PaintFrames(state, 1); }
void BM_CachedFrame_Static(benchmark::State& state) { PaintFrames(state, 2); }

// Moves one vertex a little each frame, back and forth: the range's
// vertices differ from the last paint's.
void Change(host::Mesh& mesh, int frame) {
    mesh.Record()->vertices[0].z += (frame & 1) != 0 ? 1e-3f : -1e-3f;
}

void ChangingFrames(benchmark::State& state, int mode) {
    PaintRig& rig = PaintRig::The();
    const Row row = RowOf(state);
    host::Mesh& mesh = PaintedPlane(rig, row, 1);
    rig.gl->SetParam(Q5_PARAM_MESH_CACHE, uint32_t(mode), Q5_VALUE_UNSIGNED);
    int frame = 0;
    auto paint = [&] {
        Change(mesh, ++frame);
        rig.Frame(row.width);
        if (mode < 0)
            bench::BarePaint(rig, mesh.Record(), 0, mesh.FaceCount(), bench::kUntextured);
        else
            benchmark::DoNotOptimize(rig.Paint(mesh));
        rig.EndFrame();
    };
    // Untimed: the first paints of a mesh that has been changing all along
    // (with the cache, the build of the first sight and the change seen).
    for (int i = 0; i < 3; ++i)
        paint();
    for (auto _ : state)
        paint();
    if ((frame & 1) != 0)
        Change(mesh, 0);
    rig.SetCache(false);
    state.counters["triangles"] = double(mesh.FaceCount());
}

// The corner-coloured plane of a grid, made on first use.
host::Mesh& ColouredPlane(PaintRig& rig, int grid) {
    static std::map<int, host::Ref<host::Mesh>> planes;
    host::Ref<host::Mesh>& mesh = planes[grid];
    if (!mesh) {
        const std::size_t vertices = std::size_t(grid + 1) * std::size_t(grid + 1);
        std::vector<POINT3D> colours(vertices);
        for (std::size_t i = 0; i < vertices; ++i)
            colours[i] = {float(i % 5) / 4.0f, float(i % 7) / 6.0f, float(i % 3) / 2.0f};
        mesh = host::shapes::Plane(15, 11, grid, grid).SetVertexColours(colours).Build();
    }
    mesh->Record()->defaultMaterial = rig.MaterialOf(bench::kUntextured).Record();
    return *mesh;
}

void RecolouredFrames(benchmark::State& state, int mode) {
    PaintRig& rig = PaintRig::The();
    const Row row = RowOf(state);
    rig.SetLights(1);
    host::Mesh& mesh = ColouredPlane(rig, row.grid);
    MATERIAL3D* material = mesh.Record()->defaultMaterial;
    const POINT3D diffuse = material->diffuse;
    rig.gl->SetParam(Q5_PARAM_MESH_CACHE, uint32_t(mode), Q5_VALUE_UNSIGNED);
    int frame = 0;
    auto paint = [&] {
        ++frame;
        material->diffuse = {0.2f + 0.01f * float(frame % 64), 0.5f, 0.3f};
        rig.Frame(row.width);
        benchmark::DoNotOptimize(rig.Paint(mesh));
        rig.EndFrame();
    };
    for (int i = 0; i < 3; ++i) // untimed: the material, the first sight
        paint();
    for (auto _ : state)
        paint();
    state.counters["buffers"] = double(rig.gl->MeshCacheBuffers());
    rig.SetCache(false);
    material->diffuse = diffuse;
    state.counters["triangles"] = double(mesh.FaceCount());
}

void BM_RecolouredMesh_Driver(benchmark::State& state) { RecolouredFrames(state, 0); }
void BM_RecolouredMesh_Cached(benchmark::State& state) { RecolouredFrames(state, 1); }

void BM_ChangingMesh_Bare(benchmark::State& state) { ChangingFrames(state, -1); }
void BM_ChangingMesh_Driver(benchmark::State& state) { ChangingFrames(state, 0); }
void BM_ChangingMesh_Cached(benchmark::State& state) { ChangingFrames(state, 1); }

// One iteration: the cache switched on, the paints until the range is drawn
// from buffers, the cache switched off. Counters in bytes: the peak heap
// growth over those paints and the growth still allocated after them.
void BM_MeshBuild_Cached(benchmark::State& state) {
    PaintRig& rig = PaintRig::The();
    const Row row = RowOf(state);
    host::Mesh& mesh = PaintedPlane(rig, row, 2);
    if (!kFixedMmapThreshold || ResidentBytes() < 0) {
        state.SkipWithError("no fixed mmap threshold or no resident size");
        return;
    }
    double peak = 0, kept = 0;
    for (auto _ : state) {
        rig.SetCache(true);
        const long long before = ResidentBytes();
        PeakSampler sampler;
        for (int i = 0; i < 3 && rig.gl->MeshCacheBuffers() == 0; ++i) {
            rig.Frame(row.width);
            rig.Paint(mesh);
            rig.EndFrame();
        }
        peak = double(sampler.Stop() - before);
        kept = double(ResidentBytes() - before);
        rig.SetCache(false);
    }
    state.counters["triangles"] = double(mesh.FaceCount());
    state.counters["peak_bytes"] = peak;
    state.counters["kept_bytes"] = kept;
    state.counters["peak_over_kept"] = kept > 0 ? peak / kept : 0.0;
}

void Rows(benchmark::internal::Benchmark* b, bool growth) {
    b->ArgNames({"grid", "width"});
    for (int grid : kGrowthGrids) {
        b->Args({grid, 1});
        if (!growth || grid == 708 || grid == 1415)
            b->Args({grid, bench::kPaintWidth});
    }
    b->Unit(benchmark::kMillisecond)->UseRealTime();
}

void FrameRows(benchmark::internal::Benchmark* b) { Rows(b, true); }

void ChangingRows(benchmark::internal::Benchmark* b) {
    b->ArgNames({"grid", "width"});
    for (int grid : {224, 708})
        for (int width : {1, bench::kPaintWidth})
            b->Args({grid, width});
    b->Unit(benchmark::kMillisecond)->UseRealTime();
}

void BuildRows(benchmark::internal::Benchmark* b) {
    b->ArgNames({"grid", "width"});
    for (int grid : {224, 708, 1415})
        b->Args({grid, 1});
    b->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1)->Repetitions(3);
}

BENCHMARK(BM_CachedFrame_Bare)->Apply(FrameRows);
BENCHMARK(BM_CachedFrame_Cached)->Apply(FrameRows);
BENCHMARK(BM_CachedFrame_Static)->Apply(FrameRows);
BENCHMARK(BM_ChangingMesh_Bare)->Apply(ChangingRows);
BENCHMARK(BM_ChangingMesh_Driver)->Apply(ChangingRows);
BENCHMARK(BM_ChangingMesh_Cached)->Apply(ChangingRows);
BENCHMARK(BM_RecolouredMesh_Driver)->Apply(ChangingRows);
BENCHMARK(BM_RecolouredMesh_Cached)->Apply(ChangingRows);
BENCHMARK(BM_MeshBuild_Cached)->Apply(BuildRows);

} // namespace

BENCHMARK_MAIN();
