// Anti-aliasing a still: which is faster for the same quality, the driver's
// multisample visual (4 samples a pixel, resolved by the read-back) or
// supersampling (the frame drawn at twice the width and height, 4 samples a
// pixel too, and box-filtered down on the host)? Each row draws a whole
// 640 x 480 frame (gradient, a lit sphere and torus, read-back): None
// without anti-aliasing, Multisample and Supersample as above, each through
// a driver whose window is the size of its frames (a larger window's swap
// would count against the row). The counter edgeError is the mean
// difference, in 8-bit levels, of the row's frame from a reference drawn at
// 8 x 8 the size and box-filtered down, over the pixels where the reference
// differs from None by more than 8 levels (the edges); None's own is the
// error left without anti-aliasing. Needs a display.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <map>
#include <string>

#include "bench/bench_rig.h"
#include "host/light.h"
#include "host/material.h"
#include "host/mesh.h"
#include "host/picture.h"
#include "host/render_spec.h"
#include "host/shapes.h"

namespace {

using bench::Rig;

constexpr int kWidth = 640, kHeight = 480;
constexpr int kSamples = 4;
constexpr int kReferenceScale = 8;
constexpr uint32_t kTop = 0x00804020, kBottom = 0x00204080;
constexpr int kEdgeThreshold = 8;

// A driver and its scene.
struct View {
    Rig* rig = nullptr;
    host::Ref<host::Material> material = host::Material::Create({0.8f, 0.75f, 0.7f});
    host::Ref<host::Mesh> sphere, torus;
};

// The view drawing frames `scale` times the size, with `samples`.
View& ViewFor(int scale, int samples) {
    static std::map<std::pair<int, int>, View> views;
    View& view = views[{scale, samples}];
    if (view.rig != nullptr)
        return view;
    view.rig = new Rig;
    if (!view.rig->Start(kWidth * scale, kHeight * scale, samples)) {
        std::fprintf(stderr, "benchmark: no display or no GL context\n");
        std::exit(1);
    }
    if (samples > 1 &&
        view.rig->gl->GetParam(Q5_PARAM_MULTISAMPLE_VISUAL, 0, Q5_VALUE_UNSIGNED) < samples) {
        std::fprintf(stderr, "benchmark: the display offers no multisample visual\n");
        std::exit(1);
    }
    host::Scene& scene = *view.rig->scene;
    scene.Settings2().secondBackground = kBottom;
    scene.AddLight(host::DirectionalLight({-0.3f, -0.5f, -1.0f}, {0.9f, 0.9f, 0.9f}));
    scene.AddMaterial(view.material.get());
    view.sphere =
        host::shapes::Sphere(1.0f, 48, 24).SetDefaultMaterial(view.material.get()).Build();
    view.torus =
        host::shapes::Torus(1.8f, 0.25f, 64, 16).SetDefaultMaterial(view.material.get()).Build();
    return view;
}

host::Ref<host::Picture> DrawFrame(int scale, int samples) {
    View& view = ViewFor(scale, samples);
    const int width = kWidth * scale, height = kHeight * scale;
    auto picture = host::Picture::Create(width, height, 24);
    view.rig->camera->SetWindowSize(width, height);
    DRIVER3D* driver = view.rig->gl;
    MATRIX3D identity;
    identity.IdentityMatrix();
    driver->RenderPhase(RPHASE_BEGIN);
    driver->SetSize(width, height);
    driver->Clear(kTop);
    driver->SetMatrix(&identity);
    for (host::Mesh* mesh : {view.sphere.get(), view.torus.get()}) {
        const RENDER_SPEC spec = host::MakeRenderSpec(0, mesh->FaceCount());
        driver->PaintSolid(mesh->Record(), &spec);
    }
    driver->SetMatrix(nullptr);
    driver->RenderPhase(RPHASE_END);
    driver->SetImage(picture->Record());
    driver->Present(nullptr, nullptr);
    return picture;
}

host::Ref<host::Picture> Plain() { return DrawFrame(1, 0); }
host::Ref<host::Picture> Multisampled() { return DrawFrame(1, kSamples); }
host::Ref<host::Picture> Supersampled(int scale) {
    return DrawFrame(scale, 0)->ResizedCopy(kWidth, kHeight, 1);
}

int Difference(host::Colour8 a, host::Colour8 b) {
    return (std::abs(a.r - b.r) + std::abs(a.g - b.g) + std::abs(a.b - b.b)) / 3;
}

// Mean difference from the reference over its edge pixels.
double EdgeError(const host::Picture& frame) {
    auto reference = Supersampled(kReferenceScale);
    auto none = Plain();
    long sum = 0, count = 0;
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            const host::Colour8 r = reference->Pixel(x, y);
            if (Difference(r, none->Pixel(x, y)) <= kEdgeThreshold)
                continue;
            sum += Difference(r, frame.Pixel(x, y));
            ++count;
        }
    return count > 0 ? double(sum) / double(count) : 0.0;
}

template <typename Draw> void Frames(benchmark::State& state, Draw draw, const char* name) {
    host::Ref<host::Picture> frame = draw(); // the driver's start outside the timing
    for (auto _ : state)
        frame = draw();
    state.counters["frames/s"] =
        benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["edgeError"] = EdgeError(*frame);
    // Q5_BENCH_FRAMES=DIR keeps the last frame of each row, to look at.
    if (const char* folder = std::getenv("Q5_BENCH_FRAMES")) {
        std::string error;
        frame->Save(std::string(folder) + "/anti-aliasing-" + name + ".png", &error);
    }
}

void BM_AntiAliasing_None(benchmark::State& state) { Frames(state, Plain, "none"); }
void BM_AntiAliasing_Multisample(benchmark::State& state) {
    Frames(state, Multisampled, "multisample");
}
void BM_AntiAliasing_Supersample(benchmark::State& state) {
    Frames(
        state, [] { return Supersampled(2); }, "supersample");
}

BENCHMARK(BM_AntiAliasing_None)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AntiAliasing_Multisample)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AntiAliasing_Supersample)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
