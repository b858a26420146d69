// The host's resized picture copy (the path of pictures whose size is not a
// legal texture size) beside the float resampler it replaced, which works
// tap by tap on unpacked floats. Items are destination pixels.
#include <benchmark/benchmark.h>

#include <random>

#include "host/picture.h"
#include "reference/picture_resize.h"

namespace {

host::Ref<host::Picture> Photo(int32_t edge, int bits) {
    host::Ref<host::Picture> p = host::Picture::Create(edge, edge, bits);
    std::mt19937 engine(7);
    std::uniform_int_distribution<int> noise(0, 31);
    for (int32_t y = 0; y < edge; ++y)
        for (int32_t x = 0; x < edge; ++x)
            p->SetPixel(x, y,
                        {uint8_t(x + noise(engine)), uint8_t(y + noise(engine)),
                         uint8_t((x ^ y) + noise(engine)), uint8_t(255 - noise(engine))});
    return p;
}

struct Case {
    int32_t from, to;
    int bits;
    bool grey;
};

Case CaseOf(const benchmark::State& state) {
    return {int32_t(state.range(0)), int32_t(state.range(1)), int(state.range(2)),
            state.range(3) != 0};
}

void Pixels(benchmark::State& state, const Case& c) {
    state.SetItemsProcessed(state.iterations() * int64_t(c.to) * c.to);
}

void BM_ResizedCopy_Host(benchmark::State& state) {
    const Case c = CaseOf(state);
    const host::Ref<host::Picture> source = Photo(c.from, c.bits);
    for (auto _ : state) {
        host::Ref<host::Picture> copy =
            source->ResizedCopy(c.to, c.to, c.grey ? TPicture::kGrey : TPicture::kTrueColour);
        benchmark::DoNotOptimize(copy->MemoryRow(0));
    }
    Pixels(state, c);
}

void BM_ResizedCopy_Plain(benchmark::State& state) {
    const Case c = CaseOf(state);
    const host::Ref<host::Picture> source = Photo(c.from, c.bits);
    for (auto _ : state) {
        host::Ref<host::Picture> copy = reference::Resized(*source, c.to, c.to, c.grey);
        benchmark::DoNotOptimize(copy->MemoryRow(0));
    }
    Pixels(state, c);
}

// Arguments: source edge, destination edge, bits, grey (mode 5). Growing to
// the next power of two is the upload's case; shrinking is a picture past
// the largest texture; grey copies feed normal and opacity maps.
void Cases(benchmark::internal::Benchmark* b) {
    b->Args({1000, 1024, 24, 0})
        ->Args({1000, 1024, 32, 0})
        ->Args({1000, 1024, 24, 1})
        ->Args({3000, 1024, 24, 0})
        ->Unit(benchmark::kMillisecond);
}

BENCHMARK(BM_ResizedCopy_Plain)->Apply(Cases);
BENCHMARK(BM_ResizedCopy_Host)->Apply(Cases);

} // namespace

BENCHMARK_MAIN();
