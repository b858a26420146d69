// Batch throughput: q5view --batch over 200 small models, one process per
// file, at 1 job (BM_Batch_Plain) and at 2, 4 and the number of cores
// (BM_Batch_Jobs/jobs:N), side by side in one run. The report holds each
// ratio against one job to the scaling goal: N jobs at least 0.7 x N times as
// fast (bench_report.py, SCALING).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <glib.h>
#include <string>
#include <unistd.h>

#include "host/services.h"

namespace {

constexpr int kModels = 200;

// A small coloured box of 12 triangles per model, in ten folders, each with
// a material library of its own.
struct Library {
    std::string root;
    Library() {
        char dir[] = "/tmp/q5bench-batch-XXXXXX";
        root = mkdtemp(dir) != nullptr ? dir : "/tmp";
        for (int i = 0; i < kModels; ++i) {
            const std::string folder = root + "/models/set" + std::to_string(i % 10);
            g_mkdir_with_parents(folder.c_str(), 0755);
            const std::string name = folder + "/box" + std::to_string(i);
            std::ofstream(name + ".mtl")
                << "newmtl m\nKd " << (i % 7) / 7.0 << " 0.5 " << (i % 5) / 5.0 << "\n";
            std::ofstream obj(name + ".obj");
            obj << "mtllib box" << i << ".mtl\nusemtl m\n";
            for (int v = 0; v < 8; ++v)
                obj << "v " << (v & 1) << " " << ((v >> 1) & 1) << " " << ((v >> 2) & 1) << "\n";
            obj << "f 1 3 4 2\nf 5 6 8 7\nf 1 2 6 5\nf 3 7 8 4\nf 1 5 7 3\nf 2 4 8 6\n";
        }
    }
    ~Library() {
        const std::string command = "rm -rf '" + root + "'";
        if (std::system(command.c_str()) != 0)
            std::fprintf(stderr, "bench_batch: %s left behind\n", root.c_str());
    }
};

void RunBatch(benchmark::State& state, int jobs) {
    static Library library;
    const std::string command = host::ExecutableFolder() + "q5view --batch '" + library.root +
                                "/models' --out-dir '" + library.root +
                                "/out' --force --size 128x128 --jobs " + std::to_string(jobs) +
                                " >/dev/null 2>&1";
    for (auto _ : state)
        if (std::system(command.c_str()) != 0)
            state.SkipWithError("q5view --batch failed");
    state.counters["items"] = kModels;
    state.SetItemsProcessed(state.iterations() * kModels);
}

void BM_Batch_Plain(benchmark::State& state) { RunBatch(state, 1); }
void BM_Batch_Jobs(benchmark::State& state) { RunBatch(state, int(state.range(0))); }

void JobCounts(benchmark::internal::Benchmark* b) {
    const long cores = sysconf(_SC_NPROCESSORS_ONLN);
    b->ArgName("jobs");
    for (long jobs : {2L, 4L})
        if (jobs < cores)
            b->Arg(jobs);
    b->Arg(cores);
}

// A run of 200 renders is long: a few repetitions of one iteration each.
BENCHMARK(BM_Batch_Plain)->Unit(benchmark::kSecond)->Iterations(1)->Repetitions(3)->UseRealTime();
BENCHMARK(BM_Batch_Jobs)
    ->Apply(JobCounts)
    ->Unit(benchmark::kSecond)
    ->Iterations(1)
    ->Repetitions(3)
    ->UseRealTime();

} // namespace

BENCHMARK_MAIN();
