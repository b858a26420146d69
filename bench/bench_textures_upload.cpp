// A 1024 x 1024 picture uploaded through LoadTexture (and unloaded again)
// beside the bare GL calls the same upload needs. On the no-copy path (a
// legal 24-bit picture) the ratio should stay close to 1; the copy path and
// mipmapped uploads are shown for scale. Needs a display (run it through
// scripts/with-xvfb.sh). Items are texels.
#include <benchmark/benchmark.h>

#include <GL/glu.h>
#include <cstdio>
#include <cstdlib>
#include <gtk/gtk.h>

#include "drvOpenGL/Q5GL.h"
#include "host/camera.h"
#include "host/picture.h"
#include "host/scene.h"
#include "host/services.h"
#include "host/viewport.h"

extern "C" intptr_t Q5DLLFunc(uint32_t command, wchar_t* buffer, void* param);

namespace {

constexpr int kEdge = 1024;

// One attached driver for the whole program.
struct Rig {
    host::Services services;
    GtkWidget* window = nullptr;
    host::Ref<host::Scene> scene = host::Scene::Create();
    host::Ref<host::Camera> camera = host::Camera::Perspective(
        {0.0f, 0.0f, 10.0f}, {0.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f}, 0.5, 1.0, 100.0);
    host::Viewport viewport{scene.get(), camera.get()};
    Q5GL* gl = nullptr;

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
        gtk_widget_set_size_request(area, 64, 64);
        gtk_container_add(GTK_CONTAINER(window), area);
        gtk_widget_show_all(window);
        gtk_widget_realize(area);
        while (gtk_events_pending())
            gtk_main_iteration_do(FALSE);
        return gl != nullptr && gl->Attach(area, viewport.Record(), nullptr, 0) == 1;
    }
};

Rig& TheRig() {
    static Rig* rig = [] {
        auto* r = new Rig;
        if (!r->Start()) {
            std::fprintf(stderr, "bench_textures_upload: no display or no GL context\n");
            std::exit(1);
        }
        return r;
    }();
    return *rig;
}

host::Ref<host::Picture> Picture(int bits) {
    host::Ref<host::Picture> picture = host::Picture::Create(kEdge, kEdge, bits);
    for (int y = 0; y < kEdge; y += 7)
        for (int x = 0; x < kEdge; x += 5)
            picture->SetPixel(x, y, {uint8_t(x), uint8_t(y), uint8_t(x ^ y), 255});
    return picture;
}

void SetSmoothing(bool on) { TheRig().scene->Settings().textureSmoothing = on ? 1 : 0; }

void Texels(benchmark::State& state) {
    state.SetItemsProcessed(state.iterations() * int64_t(kEdge) * kEdge);
}

// Through the driver: load (upload) and unload (delete), finished.
void LoadUnload(benchmark::State& state, int bits, bool direct) {
    Rig& rig = TheRig();
    host::Ref<host::Picture> picture = Picture(bits);
    for (auto _ : state) {
        rig.gl->LoadTexture(picture->Record(), true, kMapDiffuse, direct);
        glFinish();
        rig.gl->LoadTexture(picture->Record(), false, kMapDiffuse, direct);
    }
    Texels(state);
}

// The same GL work without the driver.
void BareUpload(benchmark::State& state, bool mipmaps) {
    TheRig();
    host::Ref<host::Picture> picture = Picture(24);
    const void* bits = picture->Record()->bits;
    for (auto _ : state) {
        GLuint name = 0;
        glGenTextures(1, &name);
        glBindTexture(GL_TEXTURE_2D, name);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER,
                        mipmaps ? GL_LINEAR_MIPMAP_LINEAR : GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, mipmaps ? GL_LINEAR : GL_NEAREST);
        if (mipmaps)
            gluBuild2DMipmaps(GL_TEXTURE_2D, 3, kEdge, kEdge, GL_BGR, GL_UNSIGNED_BYTE, bits);
        else
            glTexImage2D(GL_TEXTURE_2D, 0, 3, kEdge, kEdge, 0, GL_BGR, GL_UNSIGNED_BYTE, bits);
        glFinish();
        glDeleteTextures(1, &name);
    }
    Texels(state);
}

void BM_BareTexImage2D(benchmark::State& state) { BareUpload(state, false); }

void BM_LoadTextureNoCopy(benchmark::State& state) {
    SetSmoothing(false); // one glTexImage2D, as the bare upload
    LoadUnload(state, 24, false);
}

void BM_LoadTextureCopy(benchmark::State& state) {
    SetSmoothing(false);
    LoadUnload(state, 32, false); // 32 bits without alpha: copied, converted to 24
}

void BM_BareBuild2DMipmaps(benchmark::State& state) { BareUpload(state, true); }

void BM_LoadTextureNoCopyMipmapped(benchmark::State& state) {
    SetSmoothing(true);
    LoadUnload(state, 24, false);
}

BENCHMARK(BM_BareTexImage2D)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadTextureNoCopy)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadTextureCopy)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BareBuild2DMipmaps)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadTextureNoCopyMipmapped)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
