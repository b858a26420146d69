// Normal maps from height fields: the driver's builder, which computes runs
// of equal slopes once, beside a plain loop that computes every texel.
// Items are texels.
#include <benchmark/benchmark.h>
#include <cmath>
#include <cstdlib>
#include <random>
#include <vector>

#include "drvOpenGL/glTxt.h"
#include "reference/normal_map.h"

namespace {

enum Field { kRandom = 0, kSmooth = 1 };

// Random: every byte independent. Smooth: gentle hills sampled to bytes, so
// neighbouring slopes repeat as in painted bump maps.
const std::vector<float>& HeightField(int size, int kind) {
    static std::vector<float> fields[2][2];
    std::vector<float>& field = fields[size > 1024 ? 1 : 0][kind];
    if (!field.empty())
        return field;
    field.resize(std::size_t(size) * std::size_t(size));
    std::mt19937 random(11);
    std::uniform_int_distribution<int> byte(0, 255);
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            const double u = 6.283185307179586 * x / size, v = 6.283185307179586 * y / size;
            field[std::size_t(y) * size + x] =
                kind == kRandom ? float(byte(random))
                                : float(std::lround(127.5 + 127.0 * std::sin(2 * u) * std::cos(v)));
        }
    return field;
}

const float kScale = (float(std::exp(1.5)) - 1.0f) * 2.5f;

void BM_NormalMap_Driver(benchmark::State& state) {
    const int size = int(state.range(0));
    const std::vector<float>& field = HeightField(size, int(state.range(1)));
    for (auto _ : state) {
        void* texels = convertHeightFieldToNormalMap(field.data(), size, size, size, size, kScale);
        benchmark::DoNotOptimize(texels);
        std::free(texels);
    }
    state.SetItemsProcessed(state.iterations() * int64_t(size) * size);
}

void BM_NormalMap_Plain(benchmark::State& state) {
    const int size = int(state.range(0));
    const std::vector<float>& field = HeightField(size, int(state.range(1)));
    for (auto _ : state) {
        std::vector<uint8_t> texels = reference::NormalMap(field.data(), size, size, kScale);
        benchmark::DoNotOptimize(texels.data());
    }
    state.SetItemsProcessed(state.iterations() * int64_t(size) * size);
}

// Arguments: edge, field (0 random, 1 smooth).
BENCHMARK(BM_NormalMap_Driver)
    ->ArgsProduct({{1024, 4096}, {kRandom, kSmooth}})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_NormalMap_Plain)
    ->ArgsProduct({{1024, 4096}, {kRandom, kSmooth}})
    ->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
