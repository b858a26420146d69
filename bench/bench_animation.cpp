// Pose evaluation of a playing animation: the pose at the next time and the
// vertices it moves, written into an object's arrays (SceneAnimation's
// Evaluate and Deform), on one core and split among two and four, beside a
// plain loop doing the same arithmetic by hand with the animation's
// numbers worked into it. Two meshes: a grid of 100,352 triangles skinned
// to a chain of 16 bones (four weights a vertex, positions and normals),
// and a grid of 999,698 triangles with two morph targets (position and
// normal deltas). Every iteration is a new time, so every vertex moves.
//
// Frames of those meshes as host objects painted by the driver under the
// static-mesh contract, 640 x 480: Playing poses them (two cores), makes
// their face normals again and tells the driver that the vertices moved
// (SetParam(1105): rewritten in place in its buffers) before each paint;
// Changed does the same but tells the driver they changed (1101: hashed,
// drawn immediately while they keep changing); Still paints the same
// object unchanged. Playing against Still is the cost of playing;
// PoseSkin_Host/2 against Playing is the pose's share.
#include <benchmark/benchmark.h>

#include <cmath>
#include <string>
#include <vector>

#include "bench/bench_paint.h"
#include "host/animation/scene_animation.h"
#include "host/mesh_builder.h"

namespace {

using namespace host;

constexpr uint32_t kBones = 16;
constexpr double kTicksPerSecond = 25.0;
constexpr double kLength = 100.0;    // ticks
constexpr double kStep = 0.013;      // seconds a frame
constexpr float kBend = 0.2f;        // radians each bone turns at tick 50
constexpr uint32_t kSkinGrid = 224;  // quads a side: 100,352 triangles
constexpr uint32_t kMorphGrid = 707; // 999,698 triangles

matrix3d Translation(float x) {
    matrix3d m{};
    for (int i = 0; i < 4; ++i)
        m.m[i][i] = 1.0f;
    m.m[3][0] = x;
    return m;
}

struct Grid {
    std::vector<POINT3D> positions;
    std::vector<POINT3D> normals;
    uint32_t triangles;
};

// (quads + 1)^2 vertices over [0, width] x [0, 1], normals +z.
Grid MakeGrid(uint32_t quads, float width) {
    Grid g;
    for (uint32_t j = 0; j <= quads; ++j)
        for (uint32_t i = 0; i <= quads; ++i) {
            g.positions.push_back({width * float(i) / float(quads), float(j) / float(quads), 0});
            g.normals.push_back({0, 0, 1});
        }
    g.triangles = 2 * quads * quads;
    return g;
}

// Vertex v's four bones and weights: the two about its x and one either
// side, weighted (1 - f) 0.2, (1 - f) 0.8, f 0.8, f 0.2.
struct FourWeights {
    uint32_t bone[4];
    float weight[4];
};

FourWeights WeightsAt(float x) {
    const uint32_t b = std::min(uint32_t(x), kBones - 1);
    const float f = x - float(b);
    const auto clamp = [](int64_t i) {
        return uint32_t(std::max<int64_t>(0, std::min<int64_t>(i, kBones - 1)));
    };
    return {{clamp(int64_t(b) - 1), b, clamp(int64_t(b) + 1), clamp(int64_t(b) + 2)},
            {(1 - f) * 0.2f, (1 - f) * 0.8f, f * 0.8f, f * 0.2f}};
}

// The chain: bone i a child of bone i - 1, at rest one along x from it; each
// turns about z from 0 at tick 0 to kBend at tick 50 and back at tick 100.
AnimationData SkinnedGrid(const Grid& grid) {
    AnimationData d;
    d.restPositions = grid.positions;
    d.restNormals = grid.normals;
    std::vector<std::vector<VertexWeight>> perBone(kBones);
    for (uint32_t v = 0; v < grid.positions.size(); ++v) {
        const FourWeights w = WeightsAt(grid.positions[v].x);
        for (int k = 0; k < 4; ++k)
            perBone[w.bone[k]].push_back({v, w.weight[k]});
    }
    const float s = std::sin(kBend / 2), c = std::cos(kBend / 2);
    d.rotationKeys = {
        {0.0, {0, 0, 0, 1}, {}, {}}, {50.0, {0, 0, s, c}, {}, {}}, {100.0, {0, 0, 0, 1}, {}, {}}};
    for (uint32_t b = 0; b < kBones; ++b) {
        const uint32_t name = d.AddName("bone" + std::to_string(b));
        d.nodes.push_back({b == 0 ? kNoIndex : b - 1, name, Translation(b == 0 ? 0.0f : 1.0f)});
        d.bones.push_back({name, b, Translation(-float(b)), uint32_t(d.weights.size()),
                           uint32_t(perBone[b].size())});
        d.weights.insert(d.weights.end(), perBone[b].begin(), perBone[b].end());
        d.channels.push_back({b,
                              {0, 0, Interpolation::Linear},
                              {0, 3, Interpolation::Spherical},
                              {0, 0, Interpolation::Linear}});
    }
    d.meshes.push_back({d.AddName("skin"), 0, 0, 0, uint32_t(grid.positions.size()), 0, 0, 0,
                        kBones, 0, 0, MorphKind::Deltas});
    d.animations.push_back({d.AddName("wave"), kLength, kTicksPerSecond, 0, kBones, 0, 0});
    return d;
}

// Target A lifts by sin x, B by cos y, their normal deltas leaning the same
// way; weights (0, 0) at tick 0, (1, 0.5) at tick 50, (0, 0) at tick 100.
AnimationData MorphedGrid(const Grid& grid) {
    AnimationData d;
    d.nodes.push_back({kNoIndex, d.AddName("sheet"), Translation(0)});
    d.restPositions = grid.positions;
    d.restNormals = grid.normals;
    const uint32_t n = uint32_t(grid.positions.size());
    for (int t = 0; t < 2; ++t)
        for (const POINT3D& p : grid.positions) {
            const float lift = t == 0 ? std::sin(p.x) : std::cos(3 * p.y);
            d.targetPositions.push_back({0, 0, lift});
            d.targetNormals.push_back({-0.5f * lift, 0.25f * lift, 0});
        }
    d.targets.push_back({d.AddName("A"), 0, n, 0, n, 0.0f});
    d.targets.push_back({d.AddName("B"), n, n, n, n, 0.0f});
    d.meshes.push_back({d.AddName("sheet"), 0, 0, 0, n, 0, 0, 0, 0, 0, 2, MorphKind::Deltas});
    d.weightValues = {0, 0, 1, 0.5f, 0, 0};
    d.weightKeys = {{0.0, 0}, {50.0, 2}, {100.0, 4}};
    d.morphChannels.push_back({0, {0, 3, Interpolation::Linear}});
    d.animations.push_back({d.AddName("breathe"), kLength, kTicksPerSecond, 0, 0, 0, 1});
    return d;
}

// The share of the way to tick 50's values (0 at ticks 0 and 100, 1 at 50).
float Rise(double seconds) {
    const double tick = std::fmod(seconds * kTicksPerSecond, kLength);
    return float(tick <= 50.0 ? tick / 50.0 : (100.0 - tick) / 50.0);
}

void Count(benchmark::State& state, uint32_t triangles) {
    state.counters["triangles"] = double(triangles);
}

// --- The library ---

void PlayHost(benchmark::State& state, AnimationData data, Grid& grid) {
    std::vector<std::string> warnings;
    SceneAnimation scene(std::move(data), &warnings);
    const std::vector<ObjectVertices> objects = {
        {grid.positions.data(), grid.normals.data(), uint32_t(grid.positions.size())}};
    DeformOptions options;
    options.cores = unsigned(state.range(0));
    double seconds = 0.0;
    for (auto _ : state) {
        seconds += kStep;
        scene.Evaluate(0, seconds);
        benchmark::DoNotOptimize(scene.Deform(objects, options));
        benchmark::ClobberMemory();
    }
    if (!warnings.empty())
        state.SkipWithError(warnings.front().c_str());
    Count(state, grid.triangles);
}

void BM_PoseSkin_Host(benchmark::State& state) {
    Grid grid = MakeGrid(kSkinGrid, float(kBones));
    PlayHost(state, SkinnedGrid(grid), grid);
}
BENCHMARK(BM_PoseSkin_Host)
    ->ArgName("cores")
    ->Arg(1)
    ->Arg(2)
    ->Arg(4)
    ->Unit(benchmark::kMillisecond);

void BM_PoseMorph_Host(benchmark::State& state) {
    Grid grid = MakeGrid(kMorphGrid, 4.0f);
    PlayHost(state, MorphedGrid(grid), grid);
}
BENCHMARK(BM_PoseMorph_Host)
    ->ArgName("cores")
    ->Arg(1)
    ->Arg(2)
    ->Arg(4)
    ->Unit(benchmark::kMillisecond);

// --- By hand ---

struct Rows {
    float r[3][3];
    float t[3];
};

// The normal through r's inverse transpose (its cofactors, signed by its
// determinant), normalised.
POINT3D Normal(const float (&r)[3][3], const POINT3D& n) {
    const float c[3][3] = {
        {r[1][1] * r[2][2] - r[1][2] * r[2][1], r[1][2] * r[2][0] - r[1][0] * r[2][2],
         r[1][0] * r[2][1] - r[1][1] * r[2][0]},
        {r[2][1] * r[0][2] - r[2][2] * r[0][1], r[2][2] * r[0][0] - r[2][0] * r[0][2],
         r[2][0] * r[0][1] - r[2][1] * r[0][0]},
        {r[0][1] * r[1][2] - r[0][2] * r[1][1], r[0][2] * r[1][0] - r[0][0] * r[1][2],
         r[0][0] * r[1][1] - r[0][1] * r[1][0]}};
    const float sign = r[0][0] * c[0][0] + r[0][1] * c[0][1] + r[0][2] * c[0][2] < 0 ? -1.0f : 1.0f;
    const float x = sign * (n.x * c[0][0] + n.y * c[1][0] + n.z * c[2][0]);
    const float y = sign * (n.x * c[0][1] + n.y * c[1][1] + n.z * c[2][1]);
    const float z = sign * (n.x * c[0][2] + n.y * c[1][2] + n.z * c[2][2]);
    const float inverse = 1.0f / std::sqrt(x * x + y * y + z * z);
    return {x * inverse, y * inverse, z * inverse};
}

POINT3D Point(const Rows& m, float x, float y, float z) {
    return {x * m.r[0][0] + y * m.r[1][0] + z * m.r[2][0] + m.t[0],
            x * m.r[0][1] + y * m.r[1][1] + z * m.r[2][1] + m.t[1],
            x * m.r[0][2] + y * m.r[1][2] + z * m.r[2][2] + m.t[2]};
}

// Bone i's world matrix turns by (i + 1) a about z and sits at the sum of
// the unit steps before it; its skinning matrix is T(-i) x that.
void SkinMatrices(float a, Rows (&skin)[kBones]) {
    float ox = 0, oy = 0;
    for (uint32_t i = 0; i < kBones; ++i) {
        const float angle = float(i + 1) * a;
        const float c = std::cos(angle), s = std::sin(angle);
        if (i > 0) {
            const float before = float(i) * a;
            ox += std::cos(before);
            oy += std::sin(before);
        }
        skin[i] = {{{c, s, 0}, {-s, c, 0}, {0, 0, 1}}, {-float(i) * c + ox, -float(i) * s + oy, 0}};
    }
}

void BM_PoseSkin_Plain(benchmark::State& state) {
    Grid grid = MakeGrid(kSkinGrid, float(kBones));
    const std::vector<POINT3D> rest = grid.positions, restNormals = grid.normals;
    std::vector<FourWeights> weights;
    for (const POINT3D& p : rest)
        weights.push_back(WeightsAt(p.x));
    double seconds = 0.0;
    Rows skin[kBones];
    for (auto _ : state) {
        seconds += kStep;
        SkinMatrices(kBend * Rise(seconds), skin);
        for (std::size_t v = 0; v < rest.size(); ++v) {
            Rows m{};
            for (int k = 0; k < 4; ++k) {
                const Rows& b = skin[weights[v].bone[k]];
                const float w = weights[v].weight[k];
                for (int i = 0; i < 3; ++i) {
                    for (int j = 0; j < 3; ++j)
                        m.r[i][j] += w * b.r[i][j];
                    m.t[i] += w * b.t[i];
                }
            }
            const POINT3D p = rest[v];
            grid.positions[v] = Point(m, p.x, p.y, p.z);
            grid.normals[v] = Normal(m.r, restNormals[v]);
        }
        benchmark::ClobberMemory();
    }
    Count(state, grid.triangles);
}
BENCHMARK(BM_PoseSkin_Plain)->Unit(benchmark::kMillisecond);

void BM_PoseMorph_Plain(benchmark::State& state) {
    Grid grid = MakeGrid(kMorphGrid, 4.0f);
    const AnimationData d = MorphedGrid(grid);
    const std::size_t n = grid.positions.size();
    const POINT3D* a = d.targetPositions.data();
    const POINT3D* b = a + n;
    const POINT3D* an = d.targetNormals.data();
    const POINT3D* bn = an + n;
    const Rows node{{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}, {0, 0, 0}};
    double seconds = 0.0;
    for (auto _ : state) {
        seconds += kStep;
        const float wa = Rise(seconds), wb = 0.5f * wa;
        for (std::size_t v = 0; v < n; ++v) {
            const POINT3D p = d.restPositions[v], q = d.restNormals[v];
            grid.positions[v] =
                Point(node, p.x + wa * a[v].x + wb * b[v].x, p.y + wa * a[v].y + wb * b[v].y,
                      p.z + wa * a[v].z + wb * b[v].z);
            grid.normals[v] = Normal(node.r, {q.x + wa * an[v].x + wb * bn[v].x,
                                              q.y + wa * an[v].y + wb * bn[v].y,
                                              q.z + wa * an[v].z + wb * bn[v].z});
        }
        benchmark::ClobberMemory();
    }
    Count(state, grid.triangles);
}
BENCHMARK(BM_PoseMorph_Plain)->Unit(benchmark::kMillisecond);

// --- Frames ---

// The grid as a host object with its normals given (as an imported mesh
// has them), in the untextured lit material.
host::Ref<host::Mesh> GridObject(const Grid& grid, uint32_t quads) {
    std::vector<uint32_t> indices;
    const uint32_t row = quads + 1;
    for (uint32_t j = 0; j < quads; ++j)
        for (uint32_t i = 0; i < quads; ++i) {
            const uint32_t a = j * row + i;
            indices.insert(indices.end(), {a, a + 1, a + row + 1, a, a + row + 1, a + row});
        }
    host::MeshBuilder builder;
    builder.AddVertices(grid.positions);
    builder.AddTriangles(indices);
    builder.SetVertexNormals(grid.normals);
    builder.SetDefaultMaterial(&bench::PaintRig::The().MaterialOf(bench::kUntextured));
    return std::move(builder).Build();
}

// Frames of `data`'s mesh: posed before each paint and the driver told with
// `notice` (1105 or 1101), or not posed (0).
void PaintFrames(benchmark::State& state, AnimationData data, const Grid& grid, uint32_t quads,
                 int32_t notice) {
    const bool playing = notice != 0;
    bench::PaintRig& rig = bench::PaintRig::The();
    rig.SetLights(1);
    host::Ref<host::Mesh> mesh = GridObject(grid, quads);
    std::vector<std::string> warnings;
    SceneAnimation scene(std::move(data), &warnings);
    const std::vector<ObjectVertices> objects = {
        {mesh->MovablePositions(), mesh->MovableVertexNormals(), mesh->VertexCount()}};
    rig.gl->SetParam(Q5_PARAM_MESH_CACHE, Q5_MESH_CACHE_STATIC, Q5_VALUE_UNSIGNED);
    // Centred in the 16 x 12 view.
    MATRIX3D place;
    place.IdentityMatrix();
    place.m[3][0] = -8;
    place.m[3][1] = -0.5;
    double seconds = 0.0;
    auto frame = [&] {
        if (playing) {
            seconds += kStep;
            scene.Evaluate(0, seconds);
            if (!scene.Deform(objects).empty()) {
                mesh->VerticesMoved();
                rig.gl->SetParam(notice, reinterpret_cast<uintptr_t>(mesh->Record()),
                                 Q5_VALUE_FLOAT_ADDRESS);
            }
        }
        rig.Frame(bench::kPaintWidth);
        rig.gl->SetMatrix(&place);
        benchmark::DoNotOptimize(rig.Paint(*mesh));
        rig.EndFrame();
    };
    for (int i = 0; i < 3; ++i) // untimed: the material, the buffers
        frame();
    for (auto _ : state)
        frame();
    rig.SetCache(false);
    if (!warnings.empty())
        state.SkipWithError(warnings.front().c_str());
    Count(state, grid.triangles);
}

void BM_PlayingSkin_Still(benchmark::State& state) {
    const Grid grid = MakeGrid(kSkinGrid, float(kBones));
    PaintFrames(state, SkinnedGrid(grid), grid, kSkinGrid, 0);
}
void BM_PlayingSkin_Playing(benchmark::State& state) {
    const Grid grid = MakeGrid(kSkinGrid, float(kBones));
    PaintFrames(state, SkinnedGrid(grid), grid, kSkinGrid, Q5_PARAM_MESH_MOVED);
}
void BM_PlayingSkin_Changed(benchmark::State& state) {
    const Grid grid = MakeGrid(kSkinGrid, float(kBones));
    PaintFrames(state, SkinnedGrid(grid), grid, kSkinGrid, Q5_PARAM_MESH_CHANGED);
}
void BM_PlayingMorph_Still(benchmark::State& state) {
    const Grid grid = MakeGrid(kMorphGrid, 4.0f);
    PaintFrames(state, MorphedGrid(grid), grid, kMorphGrid, 0);
}
void BM_PlayingMorph_Playing(benchmark::State& state) {
    const Grid grid = MakeGrid(kMorphGrid, 4.0f);
    PaintFrames(state, MorphedGrid(grid), grid, kMorphGrid, Q5_PARAM_MESH_MOVED);
}
void BM_PlayingMorph_Changed(benchmark::State& state) {
    const Grid grid = MakeGrid(kMorphGrid, 4.0f);
    PaintFrames(state, MorphedGrid(grid), grid, kMorphGrid, Q5_PARAM_MESH_CHANGED);
}
BENCHMARK(BM_PlayingSkin_Still)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlayingSkin_Playing)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlayingSkin_Changed)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlayingMorph_Still)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlayingMorph_Playing)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlayingMorph_Changed)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
