/*
 * Builds small animations by hand as flat arrays that refer to each other by index, and plays
 * them. Channels, bones, meshes and targets name runs in shared arrays by first index and count,
 * so an entry added in the middle shifts what later runs mean. Play takes a scene made from such
 * data through Evaluate and Deform and hands back the vertices written.
 */
#include "tests/animation/fixtures.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace animtest {

using namespace host;

::testing::AssertionResult Near(const POINT3D& got, const POINT3D& want, float tol) {
    // A NaN fails every comparison and so ends in the failure below; with tol 0 the values must be
    // equal.
    if (std::fabs(got.x - want.x) <= tol && std::fabs(got.y - want.y) <= tol &&
        std::fabs(got.z - want.z) <= tol)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << "got (" << got.x << ", " << got.y << ", " << got.z << "), want (" << want.x << ", "
           << want.y << ", " << want.z << ")";
}

matrix3d Identity() { return Translation(0, 0, 0); }

matrix3d Translation(float x, float y, float z) {
    matrix3d m;
    std::memset(&m, 0, sizeof m);
    for (int i = 0; i < 4; ++i)
        m.m[i][i] = 1.0f;
    // Translation sits in the fourth row, so points are row vectors and a product applies its left
    // factor first.
    m.m[3][0] = x;
    m.m[3][1] = y;
    m.m[3][2] = z;
    return m;
}

namespace {

const AnimQuat kUnturned{0, 0, 0, 1};
// x, y, z, w, with the sine and cosine of half the angle: 45 degrees for a quarter turn.
const AnimQuat kQuarterTurnZ{0, 0, kHalfSqrt2, kHalfSqrt2};

KeyRun NoKeys() { return {0, 0, Interpolation::Linear}; }

} // namespace

AnimationData Spin(Interpolation how) {
    AnimationData d;
    d.nodes.push_back({kNoIndex, d.AddName("spin"), Identity()});
    d.rotationKeys.push_back({2.0, kUnturned, {0, 0, 0, 0}, {0, 0, 0.1f, 0}});
    d.rotationKeys.push_back({8.0, kQuarterTurnZ, {0, 0, 0, 0}, {0, 0, 0, 0}});
    d.channels.push_back({0, NoKeys(), {0, 2, how}, NoKeys()});
    d.animations.push_back({d.AddName("turn"), 10.0, 10.0, 0, 1, 0, 0});
    return d;
}

AnimationData TwoBoneArm() {
    AnimationData d;
    d.nodes.push_back({kNoIndex, d.AddName("root"), Identity()});
    d.nodes.push_back({0, d.AddName("tip"), Translation(1, 0, 0)});
    d.restPositions = {{0, 0, 0}, {1.5f, 0, 0}, {2, 0, 0}};
    d.restNormals = {{0, 1, 0}, {0, 1, 0}, {0, 1, 0}};
    d.weights = {{0, 1.0f}, {1, 1.0f}, {1, 1.0f}, {2, 1.0f}};
    d.bones.push_back({d.AddName("root"), 0, Identity(), 0, 2});
    // The offset takes the mesh into tip's space: v2 goes from x = 2 to 1, and tip's world adds
    // the 1 back at rest.
    d.bones.push_back({d.AddName("tip"), 1, Translation(-1, 0, 0), 2, 2});
    d.meshes.push_back({d.AddName("arm"), 0, 0, 0, 3, 0, 0, 0, 2, 0, 0, MorphKind::Deltas});
    d.rotationKeys.push_back({0.0, kUnturned, {}, {}});
    d.rotationKeys.push_back({10.0, kQuarterTurnZ, {}, {}});
    // Translation and scale: the rest matrix's.
    d.channels.push_back({1, NoKeys(), {0, 2, Interpolation::Spherical}, NoKeys()});
    d.animations.push_back({d.AddName("bend"), 10.0, 10.0, 0, 1, 0, 0});
    return d;
}

AnimationData TwoTargetMorph(MorphKind kind) {
    AnimationData d;
    d.nodes.push_back({kNoIndex, d.AddName("base"), Identity()});
    d.restPositions = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
    d.restNormals = {{0, 0, 1}, {0, 0, 1}, {0, 0, 1}};
    std::vector<POINT3D> a = {{0, 0, 1}, {0, 0, 1}, {0, 0, 1}};
    std::vector<POINT3D> aNormals = {{1, 0, 0}, {0, 0, 0}, {0, 0, 0}};
    std::vector<POINT3D> b = {{0, 0, 0}, {0, 0, 0}, {1, 0, 0}};
    // Whole targets store rest plus delta, so B's v2 becomes (0, 1, 0) + (1, 0, 0) = (1, 1, 0).
    if (kind == MorphKind::Whole)
        for (int v = 0; v < 3; ++v) {
            const POINT3D p = d.restPositions[v], n = d.restNormals[v];
            a[v] = {p.x + a[v].x, p.y + a[v].y, p.z + a[v].z};
            aNormals[v] = {n.x + aNormals[v].x, n.y + aNormals[v].y, n.z + aNormals[v].z};
            b[v] = {p.x + b[v].x, p.y + b[v].y, p.z + b[v].z};
        }
    d.targetPositions = a;
    d.targetPositions.insert(d.targetPositions.end(), b.begin(), b.end());
    d.targetNormals = aNormals;
    d.targets.push_back({d.AddName("A"), 0, 3, 0, 3, 0.0f});
    d.targets.push_back({d.AddName("B"), 3, 3, 0, 0, 0.0f});
    d.meshes.push_back({d.AddName("sheet"), 0, 0, 0, 3, 0, 0, 0, 0, 0, 2, kind});
    // Two weights a key, A then B; the key at tick 10 starts at index 2, so it reads (1, 0.5).
    d.weightValues = {0, 0, 1, 0.5f};
    d.weightKeys = {{0.0, 0}, {10.0, 2}};
    d.morphChannels.push_back({0, {0, 2, Interpolation::Linear}});
    d.animations.push_back({d.AddName("blend"), 10.0, 10.0, 0, 0, 0, 1});
    return d;
}

Written Play(SceneAnimation& scene, double seconds, unsigned cores) {
    uint32_t vertices = 0;
    for (const AnimMesh& mesh : scene.Data().meshes)
        vertices = std::max(vertices, mesh.firstVertex + mesh.vertices);
    // A value no fixture poses to, so a vertex left unwritten shows.
    Written w{std::vector<POINT3D>(vertices, POINT3D(-99, -99, -99)),
              std::vector<POINT3D>(vertices, POINT3D(-99, -99, -99))};
    scene.Evaluate(0, seconds);
    // The arrays are new on each call, so an unchanged pose must be written again too.
    scene.ForgetWritten();
    DeformOptions options;
    options.cores = cores;
    options.splitAbove = 1;
    scene.Deform({{w.positions.data(), w.normals.data(), vertices}}, options);
    return w;
}

} // namespace animtest
