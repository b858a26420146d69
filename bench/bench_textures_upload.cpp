// A 1024 x 1024 texture uploaded through LoadTexture (and unloaded again)
// beside the bare GL calls the same upload needs. On the no-copy path (a
// legal 24-bit picture) the ratio should stay close to 1; the copy path, the
// resized path (a 1000 x 1000 picture) and mipmapped uploads show what the
// copies cost. A bump picture flagged as a ready normal map, loaded and
// bound as a material's normal map, beside the same picture loaded and bound
// as a colour map: the ready map should cost no more (MapUpload rows). Needs
// a display (run it through scripts/with-xvfb.sh). Items are texels.
#include <benchmark/benchmark.h>

#include <GL/glu.h>

#include "bench/bench_rig.h"
#include "drvOpenGL/glMaterialData.h"
#include "host/material.h"
#include "host/picture.h"

namespace {

using bench::Rig;
using bench::TheRig;

constexpr int kEdge = 1024;
// Not a legal texture size: resized to kEdge x kEdge on the way.
constexpr int kResizedEdge = 1000;

host::Ref<host::Picture> Picture(int edge, int bits) {
    host::Ref<host::Picture> picture = host::Picture::Create(edge, edge, bits);
    for (int y = 0; y < edge; y += 7)
        for (int x = 0; x < edge; x += 5)
            picture->SetPixel(x, y, {uint8_t(x), uint8_t(y), uint8_t(x ^ y), 255});
    return picture;
}

void SetSmoothing(bool on) { TheRig().scene->Settings().textureSmoothing = on ? 1 : 0; }

// Items are the texels of the texture.
void Texels(benchmark::State& state) {
    state.SetItemsProcessed(state.iterations() * int64_t(kEdge) * kEdge);
}

// Through the driver: load (upload) and unload (delete), finished.
void LoadUnload(benchmark::State& state, int edge, int bits) {
    Rig& rig = TheRig();
    host::Ref<host::Picture> picture = Picture(edge, bits);
    for (auto _ : state) {
        rig.gl->LoadTexture(picture->Record(), true, kMapDiffuse, false);
        glFinish();
        rig.gl->LoadTexture(picture->Record(), false, kMapDiffuse, false);
    }
    Texels(state);
}

// The same GL work without the driver, from a picture of the texture's size.
void BareUpload(benchmark::State& state, bool mipmaps) {
    TheRig();
    host::Ref<host::Picture> picture = Picture(kEdge, 24);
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

void BM_LoadTexture_Bare(benchmark::State& state) { BareUpload(state, false); }

void BM_LoadTexture_NoCopy(benchmark::State& state) {
    SetSmoothing(false); // one glTexImage2D, as the bare upload
    LoadUnload(state, kEdge, 24);
}

void BM_LoadTexture_Copy(benchmark::State& state) {
    SetSmoothing(false);
    LoadUnload(state, kEdge, 32); // 32 bits without alpha: copied, converted to 24
}

void BM_LoadTexture_Resized(benchmark::State& state) {
    SetSmoothing(false);
    LoadUnload(state, kResizedEdge, 24); // the host's resized copy, then the upload
}

void BM_LoadTextureMipmapped_Bare(benchmark::State& state) { BareUpload(state, true); }

void BM_LoadTextureMipmapped_NoCopy(benchmark::State& state) {
    SetSmoothing(true);
    LoadUnload(state, kEdge, 24);
}

// A material with one map of the benchmark picture, and its driver cache.
struct MapMaterial {
    host::Ref<host::Picture> picture = Picture(kEdge, 24);
    host::Ref<host::Material> material = host::Material::Create();
    MATERIAL3D* record = material->Record();

    MapMaterial(Q5GL* gl, int kind, uint32_t flags) {
        SetSmoothing(true); // mipmaps and filters as the scene gives colour maps
        material->SetMap(kind, picture.get(), 1.0f, flags);
        record->driverCache = new MATERIAL_DATA(gl, record);
    }
    ~MapMaterial() {
        delete record->driverCache;
        record->driverCache = nullptr;
    }
};

// A colour map: loaded (uploaded), bound as a pass binds it, unloaded.
void BM_MapUpload_Colour(benchmark::State& state) {
    Rig& rig = TheRig();
    MapMaterial m(rig.gl, kMapDiffuse, 0);
    for (auto _ : state) {
        rig.gl->LoadTexture(m.picture->Record(), true, kMapDiffuse, false);
        rig.gl->BindTexture(m.record, kMapDiffuse);
        glFinish();
        rig.gl->LoadTexture(m.picture->Record(), false, kMapDiffuse, false);
    }
    Texels(state);
}

// A ready normal map, loaded once: its upload as the material's normal map
// at a bind, made again on every bind as after a change of amount.
void BM_MapUpload_ReadyNormal(benchmark::State& state) {
    Rig& rig = TheRig();
    MapMaterial m(rig.gl, kMapBump, MAP3D::kReadyNormalMap);
    rig.gl->LoadTexture(m.picture->Record(), true, kMapBump, false);
    for (auto _ : state) {
        m.record->driverCache->normalBumpAmount = -1.0f;
        rig.gl->BindTexture(m.record, kMapBump);
        glFinish();
    }
    rig.gl->LoadTexture(m.picture->Record(), false, kMapBump, false);
    Texels(state);
}

// The same with the bump picture's load (its height field) and unload.
void BM_MapUpload_ReadyNormalLoaded(benchmark::State& state) {
    Rig& rig = TheRig();
    MapMaterial m(rig.gl, kMapBump, MAP3D::kReadyNormalMap);
    for (auto _ : state) {
        rig.gl->LoadTexture(m.picture->Record(), true, kMapBump, false);
        m.record->driverCache->normalBumpAmount = -1.0f;
        rig.gl->BindTexture(m.record, kMapBump);
        glFinish();
        rig.gl->LoadTexture(m.picture->Record(), false, kMapBump, false);
    }
    Texels(state);
}

BENCHMARK(BM_LoadTexture_Bare)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadTexture_NoCopy)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadTexture_Copy)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadTexture_Resized)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadTextureMipmapped_Bare)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadTextureMipmapped_NoCopy)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MapUpload_Colour)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MapUpload_ReadyNormal)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MapUpload_ReadyNormalLoaded)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
