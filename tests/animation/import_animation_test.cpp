// Animated glTF files written for the tests, through the import: the
// moving meshes in an object of their own, and their vertices posed at
// chosen times as worked out from the files' numbers.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "host/import/model_import.h"
#include "host/import/model_pose.h"
#include "tests/animation/fixtures.h"
#include "tests/support/collada_writer.h"
#include "tests/support/gltf_writer.h"
#include "tests/support/temp_dir.h"

namespace {

using animtest::Near;

constexpr float kPi = 3.14159265358979f;
// The import's vertices are single precision, turned through double
// matrices.
constexpr float kTol = 2e-6f;

host::ImportedModel Import(const std::string& text, char up = 'z',
                           const char* name = "model.gltf") {
    q5test::TempDir dir;
    const std::string path = dir.Write(name, text);
    host::ImportOptions options;
    options.up = up;
    host::ImportedModel model;
    std::string error;
    EXPECT_TRUE(host::ImportModel(path, options, &model, &error)) << error;
    return model;
}

POINT3D Turned(float x, float y, float degrees) {
    const float a = degrees * kPi / 180.0f;
    return {x * std::cos(a) - y * std::sin(a), x * std::sin(a) + y * std::cos(a), 0};
}

std::vector<POINT3D> Positions(const host::Mesh& mesh) {
    const POINT3D* p = mesh.Record()->vertices;
    return std::vector<POINT3D>(p, p + mesh.VertexCount());
}

struct PoseCase {
    const char* name;
    std::function<std::string()> file;
    double seconds;
    bool twoObjects;                            // a still object beside the moving one
    std::function<std::vector<POINT3D>()> want; // the moving object's vertices
};
void PrintTo(const PoseCase& c, std::ostream* os) { *os << c.name; }

std::vector<POINT3D> SpinAt(float degrees) {
    // The grid's order: row after row.
    return {Turned(0.5f, -0.5f, degrees), Turned(1.5f, -0.5f, degrees), Turned(0.5f, 0.5f, degrees),
            Turned(1.5f, 0.5f, degrees)};
}

// Root holds the x = 0 vertices; tip, at (1, 0, 0) and turned by a, takes
// a vertex (x, y) of the file to (1, 0) + R(a) (x - 1, y); x = 1 is half
// of each.
std::vector<POINT3D> StripAt(float degrees) {
    std::vector<POINT3D> want;
    for (float x : {0.0f, 1.0f, 2.0f})
        for (float y : {-0.25f, 0.25f}) {
            const POINT3D tip = Turned(x - 1, y, degrees);
            const POINT3D onTip{1 + tip.x, tip.y, 0};
            if (x == 0)
                want.push_back({x, y, 0});
            else if (x == 2)
                want.push_back(onTip);
            else
                want.push_back({(x + onTip.x) / 2, (y + onTip.y) / 2, 0});
        }
    return want;
}

// Weights (t, t / 2): "wide" adds (t, 0) to vertices 1 and 2, "tall"
// (0, t / 2) to 2 and 3 (its first `tall` vertices only).
std::vector<POINT3D> SquareAt(float t, int tall = 4) {
    const float up = t / 2;
    return {
        {0, 0, 0}, {1 + t, 0, 0}, {1 + t, tall > 2 ? 1 + up : 1, 0}, {0, tall > 3 ? 1 + up : 1, 0}};
}

const PoseCase kPoseCases[] = {
    {"spin_rest", [] { return q5test::SpinningSquare(); }, 0.0, true, [] { return SpinAt(0); }},
    // Spherical between the keys: the angle in proportion.
    {"spin_quarter", [] { return q5test::SpinningSquare(); }, 0.25, true,
     [] { return SpinAt(22.5f); }},
    {"spin_end", [] { return q5test::SpinningSquare(); }, 1.0, true, [] { return SpinAt(90); }},
    // Past the end: 2.5 s of a 2 s animation is 0.5 s.
    {"spin_looped", [] { return q5test::SpinningSquare(); }, 2.5, true, [] { return SpinAt(45); }},
    // assimp 5.2.5 reads steps and cubic splines as plain keys: at the keys'
    // own times their values.
    {"spin_step_at_key", [] { return q5test::SpinningSquare("STEP"); }, 1.0, true,
     [] { return SpinAt(90); }},
    {"spin_cubic_at_key", [] { return q5test::SpinningSquare("CUBICSPLINE"); }, 1.0, true,
     [] { return SpinAt(90); }},
    {"skin_rest", [] { return q5test::TwoBoneStrip(); }, 0.0, false, [] { return StripAt(0); }},
    {"skin_half", [] { return q5test::TwoBoneStrip(); }, 0.5, false, [] { return StripAt(45); }},
    {"skin_end", [] { return q5test::TwoBoneStrip(); }, 1.0, false, [] { return StripAt(90); }},
    {"morph_rest", [] { return q5test::TwoTargetSquare(); }, 0.0, false,
     [] { return SquareAt(0); }},
    {"morph_half", [] { return q5test::TwoTargetSquare(); }, 0.5, false,
     [] { return SquareAt(0.5f); }},
    {"morph_end", [] { return q5test::TwoTargetSquare(); }, 1.0, false, [] { return SquareAt(1); }},
};

class ImportedPose : public ::testing::TestWithParam<PoseCase> {};

TEST_P(ImportedPose, VerticesAsWorkedOut) {
    const PoseCase& c = GetParam();
    host::ImportedModel model = Import(c.file());
    ASSERT_NE(model.animation, nullptr);
    ASSERT_EQ(model.animation->Animations(), 1u);
    EXPECT_EQ(bool(model.movingMesh), c.twoObjects);
    const std::vector<POINT3D> stillBefore = Positions(*model.mesh);
    host::PoseModel(&model, 0, c.seconds);
    host::Mesh& moving = c.twoObjects ? *model.movingMesh : *model.mesh;
    const std::vector<POINT3D> want = c.want();
    const std::vector<POINT3D> got = Positions(moving);
    ASSERT_EQ(got.size(), want.size());
    for (std::size_t v = 0; v < want.size(); ++v)
        EXPECT_TRUE(Near(got[v], want[v], kTol)) << "vertex " << v;
    // Everything turns about z or moves in the plane: the normals stay +z.
    const TOBJ3D* record = moving.Record();
    for (uint32_t v = 0; v < moving.VertexCount(); ++v)
        EXPECT_TRUE(Near(*record->normalEntries[v].normal, {0, 0, 1}, kTol)) << v;
    for (uint32_t f = 0; f < moving.FaceCount(); ++f)
        EXPECT_TRUE(Near(record->faceNormals[f], {0, 0, 1}, kTol)) << f;
    if (c.twoObjects) {
        // The still square is where the file has it.
        EXPECT_EQ(model.mesh->FaceCount(), 2u);
        const std::vector<POINT3D> still = Positions(*model.mesh);
        ASSERT_EQ(still.size(), stillBefore.size());
        for (std::size_t v = 0; v < still.size(); ++v)
            EXPECT_TRUE(Near(still[v], stillBefore[v], 0)) << v;
    }
}

INSTANTIATE_TEST_SUITE_P(Files, ImportedPose, ::testing::ValuesIn(kPoseCases),
                         [](const auto& info) { return std::string(info.param.name); });

// COLLADA's corners come unrolled and the import welds them: the skin's
// weights follow the weld, and positions equal at rest that the skin moves
// apart (the split strip's two at each y of x = 1) stay two vertices.
struct ColladaCase {
    bool split;
    float degrees; // of tip at 0.5 s a second: 0, 45, 90
};
class ColladaSkin : public ::testing::TestWithParam<ColladaCase> {};

std::vector<POINT3D> SplitStripAt(float degrees) {
    std::vector<POINT3D> want;
    for (float x : {0.0f, 1.0f})
        for (float y : {-0.25f, 0.25f})
            want.push_back({x, y, 0});
    for (float x : {1.0f, 2.0f})
        for (float y : {-0.25f, 0.25f}) {
            const POINT3D tip = Turned(x - 1, y, degrees);
            want.push_back({1 + tip.x, tip.y, 0});
        }
    return want;
}

TEST_P(ColladaSkin, WeightsFollowTheWeld) {
    const ColladaCase c = GetParam();
    host::ImportedModel model = Import(q5test::TwoBoneColladaStrip(c.split), 'z', "strip.dae");
    ASSERT_NE(model.animation, nullptr);
    ASSERT_FALSE(model.movingMesh); // the strip is the only mesh
    host::PoseModel(&model, 0, c.degrees / 90);
    const std::vector<POINT3D> want = c.split ? SplitStripAt(c.degrees) : StripAt(c.degrees);
    const std::vector<POINT3D> got = Positions(*model.mesh);
    // The weld numbers the vertices: each wanted one is one of them.
    ASSERT_EQ(got.size(), want.size());
    std::vector<bool> taken(got.size(), false);
    for (const POINT3D& w : want) {
        std::size_t v = 0;
        while (v < got.size() && (taken[v] || !Near(got[v], w, kTol)))
            ++v;
        ASSERT_LT(v, got.size()) << "no vertex at (" << w.x << ", " << w.y << ")";
        taken[v] = true;
    }
    EXPECT_EQ(model.mesh->FaceCount(), 4u);
}

INSTANTIATE_TEST_SUITE_P(Strips, ColladaSkin,
                         ::testing::Values(ColladaCase{false, 0}, ColladaCase{false, 45},
                                           ColladaCase{false, 90}, ColladaCase{true, 0},
                                           ColladaCase{true, 45}, ColladaCase{true, 90}),
                         [](const auto& info) {
                             return std::string(info.param.split ? "split_" : "joined_") +
                                    std::to_string(int(info.param.degrees));
                         });

TEST(ImportedAnimation, TheUpAxisTurnIsAboveTheFilesNodes) {
    // y up: the file's (x, y, z) is the host's (x, -z, y).
    host::ImportedModel model = Import(q5test::SpinningSquare(), 'y');
    host::PoseModel(&model, 0, 1.0);
    const std::vector<POINT3D> got = Positions(*model.movingMesh);
    const std::vector<POINT3D> turned = SpinAt(90);
    ASSERT_EQ(got.size(), turned.size());
    for (std::size_t v = 0; v < got.size(); ++v)
        EXPECT_TRUE(Near(got[v], {turned[v].x, 0, turned[v].y}, kTol)) << v;
    EXPECT_STREQ(model.animation->Name(0), "spin");
    EXPECT_DOUBLE_EQ(model.animation->LengthSeconds(0), 2.0);
}

TEST(ImportedAnimation, AStillFileCarriesNone) {
    q5test::TempDir dir;
    const std::string path = dir.Write("tri.obj", "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n");
    host::ImportedModel model;
    std::string error;
    ASSERT_TRUE(host::ImportModel(path, {}, &model, &error)) << error;
    EXPECT_EQ(model.animation, nullptr);
    EXPECT_FALSE(model.movingMesh);
    EXPECT_TRUE(host::PoseModel(&model, 0, 1.0).empty());
}

TEST(ImportedAnimation, OnlyTheMovedObjectIsReportedAndOnlyWhenItMoves) {
    host::ImportedModel model = Import(q5test::SpinningSquare());
    const std::vector<host::Mesh*> first = host::PoseModel(&model, 0, 0.5);
    ASSERT_EQ(first.size(), 1u);
    EXPECT_EQ(first[0], model.movingMesh.get());
    // The same pose again writes nothing, nor does another time of the
    // same pose (the hold after 1 s); a new pose writes again.
    EXPECT_TRUE(host::PoseModel(&model, 0, 0.5).empty());
    EXPECT_EQ(host::PoseModel(&model, 0, 1.0).size(), 1u);
    EXPECT_TRUE(host::PoseModel(&model, 0, 1.5).empty());
}

} // namespace
