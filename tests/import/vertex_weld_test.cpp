// The import's own weld of unrolled vertices: equal values are one vertex,
// numbered in the order their first one comes, the same on one core or
// several; and what an OBJ's v/vt/vn corners and an STL's facets come to.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "host/import/model_import.h"
#include "host/import/vertex_weld.h"
#include "tests/app/run_q5view.h"

namespace {

struct FloatKeys final : host::WeldKeys {
    explicit FloatKeys(std::vector<float> v) : values(std::move(v)) {}
    uint64_t Hash(uint32_t i) const override {
        return host::MixFloats(host::kWeldSeed, &values[i], 1);
    }
    bool Equal(uint32_t a, uint32_t b) const override { return values[a] == values[b]; }
    std::vector<float> values;
};

TEST(VertexWeld, EqualValuesAreOneInTheOrderTheirFirstComesOnAnyNumberOfCores) {
    const float nan = std::nanf("");
    struct Case {
        const char* what;
        std::vector<float> values;
        std::vector<uint32_t> index, first;
    } cases[] = {
        {"no repeats", {3, 1, 2}, {0, 1, 2}, {0, 1, 2}},
        {"repeats point at the first", {5, 7, 5, 7, 7}, {0, 1, 0, 1, 1}, {0, 1}},
        {"-0 is 0", {0.0f, -0.0f, 1}, {0, 0, 1}, {0, 2}},
        {"a NaN equals nothing", {nan, nan, 1}, {0, 1, 2}, {0, 1, 2}},
        {"none", {}, {}, {}},
    };
    for (const Case& c : cases)
        for (unsigned threads : {1u, 2u, 4u}) {
            const host::Welded welded =
                host::Weld(uint32_t(c.values.size()), FloatKeys(c.values), threads);
            EXPECT_EQ(welded.index, c.index) << c.what << ", " << threads << " threads";
            EXPECT_EQ(welded.first, c.first) << c.what << ", " << threads << " threads";
        }
}

// Enough items to be split between cores by default.
TEST(VertexWeld, ALargeMeshSplitByHashWeldsAsOneCoreDoes) {
    const uint32_t count = 2 * host::kWeldOnOneCore + 7, distinct = 1000;
    std::vector<float> values(count);
    for (uint32_t i = 0; i < count; ++i)
        values[i] = float((i * 7919u) % distinct);
    const FloatKeys keys(values);
    const host::Welded split = host::Weld(count, keys);
    ASSERT_EQ(split.first.size(), distinct);
    // Item k < distinct is the first of its value (7919 is prime to 1000).
    for (uint32_t i = 0; i < count; i += 97)
        ASSERT_EQ(values[split.first[split.index[i]]], values[i]) << i;
    for (uint32_t k = 0; k < distinct; ++k)
        ASSERT_EQ(split.first[k], k);
    const host::Welded one = host::Weld(count, keys, 1);
    EXPECT_EQ(split.index, one.index);
}

TEST(VertexWeld, UnrolledCornersEqualInEveryValueKeptAreOneVertex) {
    const char* kSquare = "v 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\n"
                          "vt 0 0\nvt 1 0\nvt 1 1\nvt 0 1\nvt 0.5 0.5\nvn 0 0 1\nvn 0 1 0\n";
    const char* kStlFacet = "facet normal 0 0 %s\nouter loop\nvertex %s\nvertex %s\nvertex "
                            "%s\nendloop\nendfacet\n";
    auto stl = [&](const char* secondNormal) {
        char first[256], second[256];
        std::snprintf(first, sizeof first, kStlFacet, "1", "0 0 0", "1 0 0", "1 1 0");
        std::snprintf(second, sizeof second, kStlFacet, secondNormal, "0 0 0", "1 1 0", "0 1 0");
        return std::string("solid s\n") + first + second + "endsolid s\n";
    };
    struct Case {
        const char* what;
        const char* name;
        std::string text;
        uint32_t vertices;
    } cases[] = {
        // two triangles sharing corners 1 and 3 by v/vt/vn
        {"shared v/vt/vn", "a.obj",
         std::string(kSquare) + "f 1/1/1 2/2/1 3/3/1\nf 1/1/1 3/3/1 4/4/1\n", 4},
        // corner 3 of the second face has a texture coordinate of its own
        {"another vt", "b.obj", std::string(kSquare) + "f 1/1/1 2/2/1 3/3/1\nf 1/1/1 3/5/1 4/4/1\n",
         5},
        // and corner 1 a normal of its own
        {"another vn", "c.obj", std::string(kSquare) + "f 1/1/1 2/2/1 3/3/1\nf 1/1/2 3/3/1 4/4/1\n",
         5},
        // one facet normal for both: the diagonal's corners are shared
        {"coplanar facets", "d.stl", stl("1"), 4},
        // the facets' normals differ: every corner its own
        {"folded facets", "e.stl", stl("-1"), 6},
    };
    for (const Case& c : cases) {
        q5test::TempDir dir;
        host::ImportedModel model;
        std::string error;
        ASSERT_TRUE(host::ImportModel(dir.Write(c.name, c.text), {}, &model, &error))
            << c.what << ": " << error;
        EXPECT_EQ(model.triangles, 2u) << c.what;
        EXPECT_EQ(model.mesh->VertexCount(), c.vertices) << c.what;
    }
}

} // namespace
