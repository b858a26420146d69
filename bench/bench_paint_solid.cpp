// PaintSolid of a lit mesh of about a million triangles (an untextured
// material, kind 1, and a full-strength diffuse map drawn by the textured
// fixed-function pass, kind 3) beside a bare immediate-mode loop that sends
// the same vertices, normals and texture coordinates, read through the same
// host arrays, with the same GL state. At 640 x 480 and at 1 x 1 (where
// rasterisation is nearly free and the call overhead shows). Needs a display
// (scripts/bench.sh runs it with the others and reports the ratios of
// BM_PaintSolid_Driver against BM_PaintSolid_Bare; by hand it needs a
// display, scripts/with-xvfb.sh). Arguments: kind (1 or 3), grid (quads per
// side), view width.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <gtk/gtk.h>
#include <array>
#include <map>
#include <vector>
#include <string>

#include "drvOpenGL/Q5GL.h"
#include "host/camera.h"
#include "host/light.h"
#include "host/material.h"
#include "host/mesh.h"
#include "host/picture.h"
#include "host/render_spec.h"
#include "host/scene.h"
#include "host/services.h"
#include "host/shapes.h"
#include "host/viewport.h"

extern "C" intptr_t Q5DLLFunc(uint32_t command, wchar_t* buffer, void* param);

namespace {

// 224 x 224 quads: 100,352 triangles; 708 x 708: 1,002,528.
constexpr int kGrids[] = {224, 708};
constexpr int kWidth = 640;
constexpr int kHeight = 480;

struct Rig {
    host::Services services;
    GtkWidget* window = nullptr;
    host::Ref<host::Scene> scene = host::Scene::Create();
    host::Ref<host::Camera> camera = host::Camera::Orthographic(
        {0.0f, 0.0f, 10.0f}, {0.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 10.0f}, 8.0f, 6.0f, 1.0, 100.0);
    host::Viewport viewport{scene.get(), camera.get()};
    Q5GL* gl = nullptr;
    host::Ref<host::Material> plain = host::Material::Create({0.8f, 0.6f, 0.4f});
    host::Ref<host::Material> textured = host::Material::Create({1.0f, 1.0f, 1.0f});
    host::Ref<host::Picture> picture;
    std::map<int, host::Ref<host::Mesh>> plainMeshes, texturedMeshes;

    bool Start() {
        int argc = 0;
        char** argv = nullptr;
        if (!gtk_init_check(&argc, &argv))
            return false;
        services.GetMessages().SetEcho(false);
        Q5DLLFunc(0x1001, reinterpret_cast<wchar_t*>(services.Api()), this);
        char name[] = "viewport_OPENGL";
        gl = static_cast<Q5GL*>(reinterpret_cast<q5_DRIVER*>(
            Q5DLLFunc(0x10002, reinterpret_cast<wchar_t*>(name), nullptr)));
        window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
        GtkWidget* area = gtk_drawing_area_new();
        gtk_widget_set_size_request(area, kWidth, kHeight);
        gtk_container_add(GTK_CONTAINER(window), area);
        gtk_widget_show_all(window);
        gtk_widget_realize(area);
        while (gtk_events_pending())
            gtk_main_iteration_do(FALSE);
        if (gl == nullptr || gl->Attach(area, viewport.Record(), nullptr, 0) != 1)
            return false;
        camera->SetWindowSize(kWidth, kHeight);
        scene->AddLight(host::DirectionalLight({0, 0, -1}, {1, 1, 1}));
        scene->AddMaterial(plain.get());
        scene->AddMaterial(textured.get());
        picture = host::Picture::Create(256, 256, 24);
        for (int y = 0; y < 256; ++y)
            for (int x = 0; x < 256; ++x)
                picture->SetPixel(x, y, {uint8_t(x), uint8_t(y), uint8_t(x ^ y), 255});
        gl->RenderPhase(RPHASE_BEGIN);
        gl->LoadTexture(picture->Record(), true, kMapDiffuse, false);
        textured->SetMap(kMapDiffuse, picture.get(), 1.0f, MAP3D::kDiffuseModulatesSpecular);
        return true;
    }

    void Frame(int size) {
        gl->SetSize(size == 1 ? 1 : kWidth, size == 1 ? 1 : kHeight);
        gl->Clear(0);
        MATRIX3D identity;
        identity.IdentityMatrix();
        gl->SetMatrix(&identity);
    }
    void EndFrame() {
        gl->SetMatrix(nullptr);
        glFinish();
    }
};

Rig& TheRig() {
    static Rig* rig = [] {
        auto* r = new Rig;
        if (!r->Start()) {
            std::fprintf(stderr, "bench_paint_solid: no display or no GL context\n");
            std::exit(1);
        }
        return r;
    }();
    return *rig;
}

// Made on first use: the programs list rows without building meshes.
host::Mesh& MeshOf(bool textured, int grid) {
    Rig& rig = TheRig();
    auto& meshes = textured ? rig.texturedMeshes : rig.plainMeshes;
    host::Ref<host::Mesh>& mesh = meshes[grid];
    if (!mesh) {
        mesh = host::shapes::Plane(15, 11, grid, grid)
                   .SetDefaultMaterial((textured ? rig.textured : rig.plain).get())
                   .Build();
        if (!mesh) {
            std::fprintf(stderr, "bench_paint_solid: the mesh could not be built\n");
            std::exit(1);
        }
    }
    return *mesh;
}

// The GL state the driver's pass gives the mesh: lit, the material's
// colours, and for the textured one its texture on unit 0 modulated, with
// the highlight tinted by it (single colour).
void SetUpLikeThePass(bool textured) {
    Rig& rig = TheRig();
    MATERIAL3D* m = (textured ? rig.textured : rig.plain)->Record();
    glShadeModel(GL_SMOOTH);
    glEnable(GL_CULL_FACE);
    glEnable(GL_LIGHTING);
    glLightModeli(GL_LIGHT_MODEL_COLOR_CONTROL,
                  textured ? GL_SINGLE_COLOR : GL_SEPARATE_SPECULAR_COLOR);
    const GLfloat diffuse[4] = {m->diffuse.x, m->diffuse.y, m->diffuse.z, 1.0f};
    const GLfloat black[4] = {0, 0, 0, 1};
    glMaterialfv(GL_FRONT_AND_BACK, GL_DIFFUSE,
                 textured ? std::array<GLfloat, 4>{1, 1, 1, 1}.data() : diffuse);
    glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT, black);
    glMaterialfv(GL_FRONT_AND_BACK, GL_EMISSION, black);
    glMaterialfv(GL_FRONT_AND_BACK, GL_SPECULAR, black);
    glMaterialf(GL_FRONT_AND_BACK, GL_SHININESS, m->shininess);
    if (textured) {
        glBindTexture(GL_TEXTURE_2D, rig.gl->GetTextureData(rig.picture->Record(), 0));
        glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
        glEnable(GL_TEXTURE_2D);
    }
}

void TakeDown(bool textured) {
    if (textured) {
        glDisable(GL_TEXTURE_2D);
        glBindTexture(GL_TEXTURE_2D, 0);
    }
    glLightModeli(GL_LIGHT_MODEL_COLOR_CONTROL, GL_SINGLE_COLOR);
    glDisable(GL_LIGHTING);
    glDisable(GL_CULL_FACE);
}

// The same triangles through the same host arrays: corner order, polygon
// vertex lists, normal entries, UV channel 0.
void BareLoop(TOBJ3D* obj, uint32_t faces, bool textured) {
    uint32_t** uvIndices = nullptr;
    float* uvs = nullptr;
    if (textured)
        obj->TexCoordChannel(0, &uvIndices, &uvs);
    const uint8_t* records = reinterpret_cast<const uint8_t*>(obj->faces);
    static const uint16_t plainCorners[3] = {0, 1, 2};
    glBegin(GL_TRIANGLES);
    for (uint32_t f = 0; f < faces; ++f) {
        uint32_t polygon, normal[3];
        std::memcpy(&polygon, records + 17 * std::size_t(f), 4);
        std::memcpy(normal, records + 17 * std::size_t(f) + 5, 12);
        const uint16_t* corners =
            obj->cornerOrder != nullptr ? obj->cornerOrder + 3 * std::size_t(f) : plainCorners;
        const uint32_t* vertices = obj->polygonVertices[polygon];
        const uint32_t* uvList = uvIndices != nullptr ? uvIndices[polygon] : nullptr;
        for (int c = 0; c < 3; ++c) {
            if (uvList != nullptr)
                glTexCoord2fv(uvs + 2 * std::size_t(uvList[corners[c]]));
            glNormal3fv(&obj->normalEntries[normal[c]].normal->x);
            glVertex3fv(&obj->vertices[vertices[corners[c]]].x);
        }
    }
    glEnd();
}

void BM_PaintSolid_Driver(benchmark::State& state) {
    const bool textured = state.range(0) == 3;
    const int size = int(state.range(2));
    Rig& rig = TheRig();
    host::Mesh& mesh = MeshOf(textured, int(state.range(1)));
    const RENDER_SPEC spec = host::MakeRenderSpec(0, mesh.FaceCount());
    for (auto _ : state) {
        rig.Frame(size);
        benchmark::DoNotOptimize(rig.gl->PaintSolid(mesh.Record(), &spec));
        rig.EndFrame();
    }
    state.counters["triangles"] = double(mesh.FaceCount());
}

void BM_PaintSolid_Bare(benchmark::State& state) {
    const bool textured = state.range(0) == 3;
    const int size = int(state.range(2));
    Rig& rig = TheRig();
    host::Mesh& mesh = MeshOf(textured, int(state.range(1)));
    for (auto _ : state) {
        rig.Frame(size);
        SetUpLikeThePass(textured);
        BareLoop(mesh.Record(), mesh.FaceCount(), textured);
        TakeDown(textured);
        rig.EndFrame();
    }
    state.counters["triangles"] = double(mesh.FaceCount());
}

void Args(benchmark::internal::Benchmark* b) {
    b->ArgNames({"kind", "grid", "width"});
    for (int kind : {1, 3})
        for (int grid : kGrids)
            for (int width : {kWidth, 1})
                b->Args({kind, grid, width});
    b->Unit(benchmark::kMillisecond)->UseRealTime();
}

BENCHMARK(BM_PaintSolid_Driver)->Apply(Args);
BENCHMARK(BM_PaintSolid_Bare)->Apply(Args);

} // namespace

BENCHMARK_MAIN();
