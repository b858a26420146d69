// Batch throughput in files a second: q5view --batch over 300 small models,
// one render process per file, at 1 and 4 jobs and one per usable CPU
// (BM_Batch_Jobs/jobs:N), beside a loop that runs one q5view --out per file
// (BM_Batch_Plain), as a script without --batch would, side by side in one
// run. The report holds each ratio against the loop to the scaling goal: N
// jobs at least 0.7 x N times as fast (bench_report.py, SCALING).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <glib.h>
#include <sched.h>
#include <string>
#include <unistd.h>

#include "host/services.h"

namespace {

constexpr int kModels = 300;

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

Library& Models() {
    static Library library;
    return library;
}

void Run(benchmark::State& state, const std::string& command) {
    for (auto _ : state)
        if (std::system(command.c_str()) != 0)
            state.SkipWithError(command.c_str());
    state.counters["items"] = kModels;
    state.SetItemsProcessed(state.iterations() * kModels);
}

// The loop: each model by a q5view of its own, one after the other.
void BM_Batch_Plain(benchmark::State& state) {
    const std::string root = Models().root;
    Run(state, "find '" + root + "/models' -name '*.obj' | while read -r m; do " +
                   host::ExecutableFolder() + "q5view \"$m\" --out '" + root +
                   "/loop.png' --size 128x128 -q || exit 1; done");
}

void BM_Batch_Jobs(benchmark::State& state) {
    const std::string root = Models().root;
    Run(state, host::ExecutableFolder() + "q5view --batch '" + root + "/models' --out-dir '" +
                   root + "/out' --force --size 128x128 --jobs " + std::to_string(state.range(0)) +
                   " >/dev/null 2>&1");
}

long UsableCpus() {
    cpu_set_t set;
    CPU_ZERO(&set);
    return sched_getaffinity(0, sizeof set, &set) == 0 ? CPU_COUNT(&set) : 1;
}

void JobCounts(benchmark::internal::Benchmark* b) {
    const long cpus = UsableCpus();
    b->ArgName("jobs");
    for (long jobs : {1L, 4L})
        if (jobs < cpus)
            b->Arg(jobs);
    b->Arg(cpus);
}

// A run of 300 renders is long: a few repetitions of one iteration each.
BENCHMARK(BM_Batch_Plain)->Unit(benchmark::kSecond)->Iterations(1)->Repetitions(3)->UseRealTime();
BENCHMARK(BM_Batch_Jobs)
    ->Apply(JobCounts)
    ->Unit(benchmark::kSecond)
    ->Iterations(1)
    ->Repetitions(3)
    ->UseRealTime();

} // namespace

BENCHMARK_MAIN();
