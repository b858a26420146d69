// The host's model import of an indexed binary PLY grid (the load rows'
// model, bench/make_models.py): the import child, the hand-over and the host
// mesh, and the memory the mesh keeps per triangle (counter
// bytes_per_triangle; the report's load section shows it).
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <unistd.h>

#include "host/mesh.h"
#include "host/import/model_import.h"

namespace {

// A grid of side x side squares, two triangles each, as make_models.py writes it.
std::string WriteGrid(int64_t triangles) {
    const int side = std::max(1, int(std::sqrt(double(triangles) / 2)));
    const int n = side + 1;
    char path[] = "/tmp/q5bench-import-XXXXXX.ply";
    const int fd = mkstemps(path, 4);
    if (fd < 0)
        return {};
    FILE* out = fdopen(fd, "wb");
    std::fprintf(out,
                 "ply\nformat binary_little_endian 1.0\nelement vertex %d\nproperty float x\n"
                 "property float y\nproperty float z\nelement face %d\n"
                 "property list uchar int vertex_indices\nend_header\n",
                 n * n, 2 * side * side);
    for (int j = 0; j < n; ++j)
        for (int i = 0; i < n; ++i) {
            const float p[3] = {float(i) / side, float(j) / side,
                                0.05f * float((i * 7 + j * 3) % 11) / side};
            std::fwrite(p, sizeof p, 1, out);
        }
    for (int j = 0; j < side; ++j)
        for (int i = 0; i < side; ++i) {
            const int32_t a = j * n + i;
            const int32_t faces[2][3] = {{a, a + 1, a + n + 1}, {a, a + n + 1, a + n}};
            for (const auto& face : faces) {
                const uint8_t count = 3;
                std::fwrite(&count, 1, 1, out);
                std::fwrite(face, sizeof face, 1, out);
            }
        }
    std::fclose(out);
    return path;
}

// Argument all_paints: 1 keeps what every paint mode reads (the window's
// import), 0 only what the solid paint reads (a frame painted once solid:
// no edges, wire colours or lines).
void BM_Import_Host(benchmark::State& state) {
    const std::string path = WriteGrid(state.range(0));
    host::ImportedModel model;
    host::ImportOptions zUp;
    zUp.up = 'z';
    zUp.paints.wire = zUp.paints.lines = state.range(1) != 0;
    for (auto _ : state) {
        std::string error;
        if (!host::ImportModel(path, zUp, &model, &error)) {
            state.SkipWithError(error.c_str());
            break;
        }
    }
    if (model.mesh) {
        state.counters["triangles"] = double(model.triangles);
        state.counters["bytes_per_triangle"] =
            double(model.mesh->ArrayBytes()) / double(model.triangles);
        state.counters["all_paints"] = double(state.range(1));
    }
    std::remove(path.c_str());
}

BENCHMARK(BM_Import_Host)
    ->ArgNames({"triangles", "all_paints"})
    ->ArgsProduct({{1000000, 4000000}, {1, 0}})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

} // namespace

BENCHMARK_MAIN();
