// PaintWired of a grid of about 1.5 million edges beside bare GL_LINES loops
// sending the same end points in the same order (goal: at most 1.05 against
// the indexed loop, BM_PaintWired_Bare). The indexed loop reads the mesh's
// vertex array through a pair of vertex indices per edge; the flat loop reads
// the end points from one array made beforehand, the least memory any loop
// can read. All finish the frame, so the comparison includes what GL does
// with the lines. scripts/bench.sh runs it with the others and reports the
// ratios; by hand it needs a display (scripts/with-xvfb.sh). Items are edges.
#include <benchmark/benchmark.h>

#include <GL/gl.h>
#include <cstdio>
#include <cstdlib>
#include <gtk/gtk.h>
#include <vector>

#include "bench/bench_rig.h"
#include "drvOpenGL/Q5GL.h"
#include "host/camera.h"
#include "host/scene.h"
#include "host/services.h"
#include "host/shapes.h"
#include "host/viewport.h"

namespace {

constexpr int kCells = 707; // 3 x 707 x 707 + 2 x 707 edges

struct Rig {
    host::Services services;
    GtkWidget* window = nullptr;
    host::Ref<host::Scene> scene = host::Scene::Create();
    host::Ref<host::Camera> camera = host::Camera::Orthographic(
        {0.0f, 0.0f, 10.0f}, {0.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f}, 1.0f, 1.0f, 1.0, 100.0);
    host::Viewport viewport{scene.get(), camera.get()};
    Q5GL* gl = nullptr;
    host::Ref<host::Mesh> mesh;
    std::vector<POINT3D> ends;     // two per edge, in the driver's order
    std::vector<uint32_t> indices; // their vertex indices

    bool Start() {
        gl = bench::StartDriver(services, viewport.Record(), 128, 128, &window);
        if (gl == nullptr)
            return false;
        camera->SetWindowSize(128, 128);
        gl->RenderPhase(RPHASE_BEGIN);
        gl->SetSize(128, 128);
        gl->Clear(0);

        mesh = host::shapes::Plane(1.8f, 1.8f, kCells, kCells).NoNormals().Build();
        if (!mesh)
            return false;
        const TOBJ3D& record = *mesh->Record();
        for (uint32_t e = 0; e < mesh->EdgeCount(); ++e) {
            const EdgeRecord& edge = mesh->Edge(e);
            indices.push_back(mesh->FaceVertex(edge.face[0], edge.EndCorner()));
            indices.push_back(mesh->FaceVertex(edge.face[0], edge.StartCorner()));
        }
        for (uint32_t v : indices)
            ends.push_back(record.vertices[v]);
        return true;
    }
};

Rig& TheRig() {
    static Rig* rig = [] {
        auto* r = new Rig;
        if (!r->Start()) {
            std::fprintf(stderr, "bench_wired: no display, no GL context or no mesh\n");
            std::exit(1);
        }
        return r;
    }();
    return *rig;
}

void Edges(benchmark::State& state) {
    state.SetItemsProcessed(state.iterations() * int64_t(TheRig().mesh->EdgeCount()));
}

void BM_PaintWired_Bare(benchmark::State& state) {
    Rig& rig = TheRig();
    const POINT3D* vertices = rig.mesh->Record()->vertices;
    glDisable(GL_TEXTURE_2D);
    for (auto _ : state) {
        glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
        glBegin(GL_LINES);
        for (uint32_t v : rig.indices) {
            const POINT3D& p = vertices[v];
            glVertex3f(p.x, p.y, p.z);
        }
        glEnd();
        glFinish();
    }
    Edges(state);
}

void BM_PaintWired_BareFlat(benchmark::State& state) {
    Rig& rig = TheRig();
    glDisable(GL_TEXTURE_2D);
    for (auto _ : state) {
        glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
        glBegin(GL_LINES);
        for (const POINT3D& p : rig.ends)
            glVertex3f(p.x, p.y, p.z);
        glEnd();
        glFinish();
    }
    Edges(state);
}

void BM_PaintWired_Driver(benchmark::State& state) {
    Rig& rig = TheRig();
    for (auto _ : state) {
        benchmark::DoNotOptimize(rig.gl->PaintWired(rig.mesh->Record(), 0x00FFFFFFul, 0));
        glFinish();
    }
    Edges(state);
}

BENCHMARK(BM_PaintWired_Bare)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PaintWired_BareFlat)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PaintWired_Driver)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
