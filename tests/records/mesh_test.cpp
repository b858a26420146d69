// The mesh builder on meshes whose answers are known, and the object
// operations the driver calls (tangents, texture-coordinate channels).
#include <cmath>
#include <gtest/gtest.h>

#include <set>
#include <stdexcept>
#include <utility>

#include "host/mesh_builder.h"
#include "host/picture.h"
#include "host/shapes.h"

namespace {

using host::Material;
using host::Mesh;
using host::MeshBuilder;
using host::Ref;

// Stands in an edge's second face when the edge lies on the border of the surface.
constexpr uint32_t kNoFace = EdgeRecord::kNoFace;

// The two vertices an edge record joins, through its first face's corners.
std::pair<uint32_t, uint32_t> EdgeVertices(const Mesh& mesh, const EdgeRecord& e) {
    // An edge stores corner numbers of its first face, not vertices; FaceVertex turns them into
    // vertices, with or without a corner order table.
    const uint32_t a = mesh.FaceVertex(e.face[0], e.StartCorner());
    const uint32_t b = mesh.FaceVertex(e.face[0], e.EndCorner());
    // Sorted, so an edge gives the same pair whichever way it runs: from 2 to 0 and from 0 to 2
    // both give {0, 2}.
    return {std::min(a, b), std::max(a, b)};
}

bool FaceHasVertex(const Mesh& mesh, uint32_t face, uint32_t vertex) {
    for (int c = 0; c < 3; ++c)
        if (mesh.FaceVertex(face, c) == vertex)
            return true;
    return false;
}

// An edge counts either as shared or as border, so these two add up to the edge count; visible
// cuts across both.
struct EdgeCounts {
    int shared = 0, border = 0, visible = 0;
};

// Checks what must hold for every edge record and counts the kinds.
EdgeCounts CheckEdges(const Mesh& mesh) {
    EdgeCounts counts;
    std::set<std::pair<uint32_t, uint32_t>> seen;
    for (uint32_t i = 0; i < mesh.EdgeCount(); ++i) {
        const EdgeRecord& e = mesh.Edge(i);
        EXPECT_LT(e.face[0], mesh.FaceCount());
        EXPECT_NE(e.StartCorner(), e.EndCorner());
        EXPECT_LE(e.StartCorner(), 2);
        EXPECT_LE(e.EndCorner(), 2);
        const auto ends = EdgeVertices(mesh, e);
        // insert reports false for a pair already in the set: two faces that meet at an edge must
        // share one record instead of having one each.
        EXPECT_TRUE(seen.insert(ends).second) << "edge " << i << " listed twice";
        if (e.face[1] == kNoFace) {
            ++counts.border;
        } else {
            ++counts.shared;
            EXPECT_LT(e.face[1], mesh.FaceCount());
            EXPECT_NE(e.face[1], e.face[0]);
            // In a triangle any two distinct vertices form a side, so finding both ends among its
            // corners is enough.
            EXPECT_TRUE(FaceHasVertex(mesh, e.face[1], ends.first) &&
                        FaceHasVertex(mesh, e.face[1], ends.second))
                << "edge " << i << " is not a side of its second face";
        }
        // The mark bits must come from the builder together or not at all; a single one would be a
        // half-marked edge.
        const int visibleBits = e.flags & EdgeRecord::kVisible;
        EXPECT_TRUE(visibleBits == 0 || visibleBits == EdgeRecord::kVisible);
        counts.visible += visibleBits != 0;
    }
    return counts;
}

// A 2 by 1 rectangle as one polygon. It is cut from corner 0 into the faces (0, 1, 2) and (0, 2,
// 3), with the diagonal 0-2 between them.
Ref<Mesh> Quad() {
    MeshBuilder b;
    b.AddVertices({{0, 0, 0}, {2, 0, 0}, {2, 1, 0}, {0, 1, 0}});
    b.AddPolygon({0, 1, 2, 3});
    return b.Build();
}

TEST(MeshBuilder, QuadPolygonHasTwoFacesFiveEdgesAndOneSharedDiagonal) {
    Ref<Mesh> quad = Quad();
    ASSERT_TRUE(quad);
    const TOBJ3D* r = quad->Record();
    EXPECT_EQ(quad->FaceCount(), 2u);
    // Two faces have six sides; the diagonal takes two of them, which leaves 4 + 1 = 5 edges.
    EXPECT_EQ(r->edgeCount, 5u);
    const EdgeCounts counts = CheckEdges(*quad);
    EXPECT_EQ(counts.shared, 1);
    EXPECT_EQ(counts.border, 4);
    EXPECT_EQ(counts.visible, 4) << "the diagonal inside the polygon is not visible";
    for (uint32_t i = 0; i < quad->EdgeCount(); ++i) {
        const EdgeRecord& e = quad->Edge(i);
        if (e.face[1] != kNoFace) {
            EXPECT_EQ(EdgeVertices(*quad, e), std::make_pair(0u, 2u));
            EXPECT_EQ(e.flags & EdgeRecord::kVisible, 0);
        }
    }
    // Faces of one polygon; the second needs the corner order (0, 2, 3).
    EXPECT_EQ(r->faces[0].polygon, 0u);
    EXPECT_EQ(r->faces[1].polygon, 0u);
    ASSERT_NE(r->cornerOrder, nullptr);
    // The table holds three entries per face, so entries 3 to 5 are those of face 1.
    EXPECT_EQ(r->cornerOrder[3], 0);
    EXPECT_EQ(r->cornerOrder[4], 2);
    EXPECT_EQ(r->cornerOrder[5], 3);
    // The polygon keeps its four corners in one list, whatever faces it is cut into.
    EXPECT_EQ(r->polygonVertices[0][3], 3u);
}

TEST(MeshBuilder, TwoTrianglesShareAVisibleEdgeAndNeedNoCornerOrder) {
    MeshBuilder b;
    b.AddVertices({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}});
    b.AddTriangles({0, 1, 2, 0, 2, 3});
    Ref<Mesh> m = b.Build();
    ASSERT_TRUE(m);
    // Here the same diagonal lies between two polygons, so it is visible and the count is five
    // instead of the quad's four. Each face takes its polygon's corners in order, so no table is
    // made.
    EXPECT_EQ(m->PolygonCount(), 2u);
    EXPECT_EQ(m->Record()->cornerOrder, nullptr);
    const EdgeCounts counts = CheckEdges(*m);
    EXPECT_EQ(counts.shared, 1);
    EXPECT_EQ(counts.visible, 5);
}

TEST(MeshBuilder, WithoutTheWireTheMeshHasNoEdgesNorWireColoursButAllElse) {
    MeshBuilder b;
    b.AddVertices({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}});
    b.AddTriangles({0, 1, 2, 0, 2, 3});
    b.OutlinePolygons();
    Ref<Mesh> whole = b.Build();
    // The builder can build again: it keeps its geometry, and the second mesh differs by the
    // left-out wire, which makes the comparisons below fair.
    Ref<Mesh> m = b.LeaveOutWire().Build();
    ASSERT_TRUE(whole && m);
    EXPECT_EQ(m->EdgeCount(), 0u);
    EXPECT_EQ(m->Record()->edgeCount, 0u);
    EXPECT_EQ(m->Record()->edges, nullptr);
    EXPECT_EQ(m->Record()->faceColours, nullptr);
    EXPECT_NE(whole->Record()->faceColours, nullptr);
    EXPECT_EQ(m->FaceCount(), whole->FaceCount());
    // Outlines are lines, not wire edges, so they are still there.
    EXPECT_EQ(m->LineCount(), whole->LineCount());
    EXPECT_EQ(m->Record()->normalEntryCount, whole->Record()->normalEntryCount);
    ASSERT_NE(m->Record()->faceNormals, nullptr);
}

TEST(MeshBuilder, WithoutLinesThePolygonsAreKeptOpenAndFaceTheSameCorners) {
    const auto build = [](bool lines) {
        MeshBuilder b;
        // This call has to come before the geometry: at the end of the test it throws
        // std::logic_error once vertices and triangles have been added.
        if (!lines)
            b.LeaveOutLines();
        b.AddVertices({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {2, 0, 0}});
        b.AddPolygon({0, 1, 2, 3});
        b.AddTriangles({1, 4, 2});
        b.AddLine({0, 4});
        return b.OutlinePolygons().Build();
    };
    Ref<Mesh> whole = build(true), m = build(false);
    ASSERT_TRUE(whole && m);
    EXPECT_EQ(m->LineCount(), 0u);
    EXPECT_EQ(m->Record()->lineCount, 0u);
    EXPECT_EQ(whole->LineCount(), 2u);
    ASSERT_EQ(m->FaceCount(), whole->FaceCount());
    for (uint32_t f = 0; f < m->FaceCount(); ++f)
        for (int c = 0; c < 3; ++c)
            EXPECT_EQ(m->FaceVertex(f, c), whole->FaceVertex(f, c)) << f << " " << c;
    EXPECT_EQ(m->Record()->polygonVertices[1][0], 1u) << "no repeated corner between polygons";
    // The quad's four corners are followed directly by the triangle's; a closing corner repeated
    // after the quad would make the distance 5.
    EXPECT_EQ(m->Record()->polygonVertices[1] - m->Record()->polygonVertices[0], 4);
    EXPECT_EQ(m->EdgeCount(), whole->EdgeCount());

    MeshBuilder late;
    late.AddVertices({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}});
    late.AddTriangles({0, 1, 2});
    EXPECT_THROW(late.LeaveOutLines(), std::logic_error);
}

TEST(MeshBuilder, CubeHasTwelveFacesEighteenEdgesAndNoBorder) {
    Ref<Mesh> cube = host::shapes::Box({1, 1, 1}).Build();
    ASSERT_TRUE(cube);
    EXPECT_EQ(cube->VertexCount(), 8u);
    EXPECT_EQ(cube->FaceCount(), 12u);
    // Twelve triangles have 36 sides, and on a closed surface two faces meet at each edge, so 36 /
    // 2 = 18.
    EXPECT_EQ(cube->EdgeCount(), 18u);
    const EdgeCounts counts = CheckEdges(*cube);
    EXPECT_EQ(counts.border, 0);
    EXPECT_EQ(counts.shared, 18);
    EXPECT_EQ(counts.visible, 12) << "the cube's edges, not the six diagonals";
}

TEST(MeshBuilder, OpenStripHasItsOutlineAsBorderEdges) {
    // Three quads in a row: vertices 0..3 along the bottom, 4..7 along the top.
    MeshBuilder b;
    for (int i = 0; i < 4; ++i)
        b.AddVertex({float(i), 0, 0});
    for (int i = 0; i < 4; ++i)
        b.AddVertex({float(i), 1, 0});
    // The first quad is {0, 1, 5, 4}, counter-clockwise seen from +z; neighbours share the upright
    // sides 1-5 and 2-6.
    for (uint32_t i = 0; i < 3; ++i)
        b.AddPolygon({i, i + 1, i + 5, i + 4});
    Ref<Mesh> strip = b.Build();
    ASSERT_TRUE(strip);
    EXPECT_EQ(strip->FaceCount(), 6u);
    const EdgeCounts counts = CheckEdges(*strip);
    // Six faces have 18 sides: 8 on the border and 2 for each of the 5 shared edges.
    EXPECT_EQ(counts.border, 8); // 3 + 3 along the long sides, 2 at the ends
    EXPECT_EQ(counts.shared, 5); // 2 between quads, 3 diagonals
    std::set<std::pair<uint32_t, uint32_t>> border;
    for (uint32_t i = 0; i < strip->EdgeCount(); ++i)
        if (strip->Edge(i).face[1] == kNoFace)
            border.insert(EdgeVertices(*strip, strip->Edge(i)));
    // Pairs are written with the lower vertex first, the form EdgeVertices returns.
    const std::set<std::pair<uint32_t, uint32_t>> outline = {{0, 1}, {1, 2}, {2, 3}, {4, 5},
                                                             {5, 6}, {6, 7}, {0, 4}, {3, 7}};
    EXPECT_EQ(border, outline);
}

TEST(MeshBuilder, TangentsOfAUvMappedQuadFollowTheUvAxes) {
    struct Case {
        const char* what;
        std::vector<host::Uv> uvs; // for corners (0,0,0) (2,0,0) (2,1,0) (0,1,0)
        // The expected unit directions in which u and v grow. In the turned case v goes from 0 to
        // 1 along +x, so b is (1, 0, 0), and u falls along +y, so a is (0, -1, 0).
        POINT3D a, b;
    };
    // The scaled case expects the same answer as the plain one: tangents have length 1 however far
    // the picture is stretched.
    const Case cases[] = {
        {"plain", {{0, 0}, {1, 0}, {1, 1}, {0, 1}}, {1, 0, 0}, {0, 1, 0}},
        {"scaled", {{0, 0}, {4, 0}, {4, 3}, {0, 3}}, {1, 0, 0}, {0, 1, 0}},
        {"u mirrored", {{1, 0}, {0, 0}, {0, 1}, {1, 1}}, {-1, 0, 0}, {0, 1, 0}},
        {"turned", {{0, 0}, {0, 1}, {-1, 1}, {-1, 0}}, {0, -1, 0}, {1, 0, 0}},
    };
    for (const Case& c : cases) {
        MeshBuilder b;
        b.AddVertices({{0, 0, 0}, {2, 0, 0}, {2, 1, 0}, {0, 1, 0}});
        b.AddPolygon({0, 1, 2, 3});
        b.SetVertexUvs(0, c.uvs);
        Ref<Mesh> quad = b.Build();
        ASSERT_TRUE(quad);
        TOBJ3D* r = quad->Record();
        EXPECT_EQ(r->tangents, nullptr) << "made only on request";
        r->MakeTangents(); // position 81, as a bump pass asks
        ASSERT_NE(r->tangents, nullptr);
        // Both faces lie in one plane under one mapping, so they must agree.
        for (uint32_t f = 0; f < 2; ++f) {
            const TangentRecord& t = r->tangents[f];
            EXPECT_NEAR(t.a.x, c.a.x, 1e-6) << c.what;
            EXPECT_NEAR(t.a.y, c.a.y, 1e-6) << c.what;
            EXPECT_NEAR(t.a.z, c.a.z, 1e-6) << c.what;
            EXPECT_NEAR(t.b.x, c.b.x, 1e-6) << c.what;
            EXPECT_NEAR(t.b.y, c.b.y, 1e-6) << c.what;
            EXPECT_NEAR(t.b.z, c.b.z, 1e-6) << c.what;
        }
    }
}

// The bump passes read the bump map's channel: the tangents follow that
// channel's coordinates (mirrored in u here), and channel 0 for a material
// without a bump map.
TEST(MeshBuilder, TangentsFollowTheChannelOfTheFaceMaterialsBumpMap) {
    Ref<host::Picture> map = host::Picture::Create(8, 8, 24);
    Ref<Material> bumped = Material::Create();
    bumped->SetMap(kMapBump, map.get()).SetChannel(kMapBump, 1);
    Ref<Material> plain = Material::Create();
    MeshBuilder b;
    b.AddVertices({{0, 0, 0}, {2, 0, 0}, {2, 1, 0}, {0, 1, 0}});
    b.AddTriangles({0, 1, 2, 0, 2, 3});
    b.SetVertexUvs(0, {{0, 0}, {1, 0}, {1, 1}, {0, 1}});
    // Channel 1 is channel 0 with u mirrored, so the sign of a.x alone tells which channel a
    // face's tangents came from.
    b.SetVertexUvs(1, {{1, 0}, {0, 0}, {0, 1}, {1, 1}});
    // One mesh holds both kinds of material, so the channel must be picked per face, not per mesh.
    b.SetPolygonMaterial(0, bumped.get()).SetPolygonMaterial(1, plain.get());
    Ref<Mesh> quad = b.Build();
    ASSERT_TRUE(quad) << b.Error();
    quad->Record()->MakeTangents();
    const TangentRecord* t = quad->Record()->tangents;
    ASSERT_NE(t, nullptr);
    EXPECT_NEAR(t[0].a.x, -1.0, 1e-6) << "the bump map's channel 1";
    EXPECT_NEAR(t[0].b.y, 1.0, 1e-6);
    EXPECT_NEAR(t[1].a.x, 1.0, 1e-6) << "channel 0 without a bump map";
    EXPECT_NEAR(t[1].b.y, 1.0, 1e-6);
}

TEST(MeshBuilder, TangentsWithoutUvsArePerpendicularToTheFace) {
    Ref<Mesh> quad = Quad();
    quad->Record()->MakeTangents();
    const TangentRecord& t = quad->Record()->tangents[0];
    // The quad lies in the plane z = 0, so its normal is along z and the z component of the cross
    // product is enough below.
    const POINT3D n = quad->Record()->faceNormals[0];
    EXPECT_NEAR(t.a.x * n.x + t.a.y * n.y + t.a.z * n.z, 0.0, 1e-6);
    EXPECT_NEAR(t.b.x * n.x + t.b.y * n.y + t.b.z * n.z, 0.0, 1e-6);
    EXPECT_NEAR(t.a.x * t.b.x + t.a.y * t.b.y + t.a.z * t.b.z, 0.0, 1e-6);
    // A x B along the normal.
    EXPECT_NEAR(t.a.x * t.b.y - t.a.y * t.b.x, n.z, 1e-6);
}

TEST(MeshBuilder, ChannelsComeThroughPosition99) {
    MeshBuilder b;
    b.AddVertices({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}});
    b.AddTriangles({0, 1, 2, 0, 2, 3});
    // Channel 1 only: polygon 1 has no coordinates there; channel 0 is empty.
    b.SetCornerUvs(1, {{0.25f, 0.5f}, {0.75f, 0.5f}, {0.75f, 1}}, {{0, 1, 2}, {}});
    Ref<Mesh> m = b.Build();
    ASSERT_TRUE(m) << b.Error();
    TOBJ3D* r = m->Record();

    // Both pointers start as non-null junk, so a null found later proves that the call wrote it.
    uint32_t** table = reinterpret_cast<uint32_t**>(1);
    float* coords = reinterpret_cast<float*>(1);
    r->TexCoordChannel(1, &table, &coords);
    ASSERT_NE(table, nullptr);
    ASSERT_NE(coords, nullptr);
    ASSERT_NE(table[0], nullptr);
    // A polygon without coordinates has a null entry, which a reader must test before indexing it.
    EXPECT_EQ(table[1], nullptr);
    // The pairs lie flat, u at twice the index and v one after. Corner 1 has index 1, so its u is
    // coords[2] = 0.75; corner 2 has index 2, so its v is coords[5] = 1.
    EXPECT_EQ(coords[2 * table[0][1]], 0.75f);
    EXPECT_EQ(coords[2 * table[0][2] + 1], 1.0f);

    // Channel 0 was given no coordinates, 2 is not used and -1 is out of range; the three must
    // answer alike, with null in both pointers.
    for (int channel : {0, 2, -1}) {
        table = reinterpret_cast<uint32_t**>(1);
        coords = reinterpret_cast<float*>(1);
        r->TexCoordChannel(channel, &table, &coords);
        EXPECT_EQ(table, nullptr) << "channel " << channel;
        EXPECT_EQ(coords, nullptr) << "channel " << channel;
    }
}

// A mesh large enough to share its building with a second core: every
// corner names its vertex's entry, every entry its vertex's normal.
TEST(MeshBuilder, EntriesOfALargeSmoothMeshAreItsVertices) {
    // The grid has one more vertex than cells in each direction: 301 x 201 = 60,501 vertices.
    constexpr int kColumns = 300, kRows = 200; // 120,000 faces
    std::vector<POINT3D> positions;
    for (int j = 0; j <= kRows; ++j)
        for (int i = 0; i <= kColumns; ++i) {
            const float x = float(i) / 75.0f, y = float(j) / 100.0f;
            // The ripple is 0.01 high, with slopes up to 0.07 in x and 0.05 in y, so a true
            // normal's z stays above 0.99. The bound of 0.9 below therefore catches a wrong
            // normal, not rounding.
            positions.push_back({x, y, 0.01f * std::sin(7.0f * x) * std::cos(5.0f * y)});
        }
    std::vector<uint32_t> triangles;
    for (int j = 0; j < kRows; ++j)
        for (int i = 0; i < kColumns; ++i) {
            // Rows have kColumns + 1 vertices, so b is directly above a: with i = 0 and j = 1, a
            // is 301 and b is 602. Both triangles of a cell use the diagonal from a to b + 1.
            const uint32_t a = uint32_t(j * (kColumns + 1) + i), b = a + kColumns + 1;
            triangles.insert(triangles.end(), {a, a + 1, b + 1, a, b + 1, b});
        }
    MeshBuilder builder;
    builder.AddVertices(positions).AddTriangles(triangles);
    Ref<Mesh> large = builder.Build();
    ASSERT_TRUE(large);
    const TOBJ3D* r = large->Record();
    ASSERT_EQ(r->normalEntryCount, large->VertexCount());
    for (uint32_t v = 0; v < large->VertexCount(); ++v) {
        ASSERT_EQ(r->normalEntries[v].vertex, v);
        // The normals lie in one array in vertex order, so entry v points v places after the
        // normal of entry 0.
        ASSERT_EQ(r->normalEntries[v].normal, &r->normalEntries[0].normal[v]);
        ASSERT_GT(r->normalEntries[v].normal->z, 0.9f) << v;
    }
    for (uint32_t f = 0; f < large->FaceCount(); ++f)
        for (int c = 0; c < 3; ++c)
            ASSERT_EQ(large->Face(f).normal[c], large->FaceVertex(f, c)) << f << " " << c;
}

TEST(MeshBuilder, NormalEntriesFollowTheNormalMode) {
    // Smooth: one entry per vertex, reached from the faces' normal indices.
    Ref<Mesh> plane = host::shapes::Plane(2, 2, 2, 2).Build();
    const TOBJ3D* r = plane->Record();
    // Two cells each way make 3 x 3 = 9 vertices.
    EXPECT_EQ(r->normalEntryCount, 9u);
    for (uint32_t f = 0; f < plane->FaceCount(); ++f)
        for (int c = 0; c < 3; ++c) {
            // A face's normal[c] is an index into the entries; the entry names the vertex and
            // points to its normal.
            const NormalEntry& entry = r->normalEntries[r->faces[f].normal[c]];
            EXPECT_EQ(entry.vertex, plane->FaceVertex(f, c));
            EXPECT_EQ(entry.normal->z, 1.0f);
        }

    // Flat: a box's corners carry their face's normal.
    Ref<Mesh> box = host::shapes::Box({2, 2, 2}).Build();
    const TOBJ3D* rb = box->Record();
    // Six sides with four corners each: the two triangles of a side share entries, while a vertex
    // has one for each of the three sides it meets.
    EXPECT_EQ(rb->normalEntryCount, 24u);
    for (uint32_t f = 0; f < box->FaceCount(); ++f)
        for (int c = 0; c < 3; ++c) {
            const NormalEntry& entry = rb->normalEntries[rb->faces[f].normal[c]];
            EXPECT_EQ(entry.vertex, box->FaceVertex(f, c));
            EXPECT_EQ(entry.normal->x, rb->faceNormals[f].x);
            EXPECT_EQ(entry.normal->y, rb->faceNormals[f].y);
            EXPECT_EQ(entry.normal->z, rb->faceNormals[f].z);
        }

    // Smooth without given normals: the ridge of a tent points straight up,
    // although one roof is cut into faces differently at the ridge.
    MeshBuilder tent;
    tent.AddVertices({{-1, 0, 0}, {0, 0, 1}, {1, 0, 0}, {-1, 1, 0}, {0, 1, 1}, {1, 1, 0}});
    tent.AddPolygon({0, 1, 4, 3});
    tent.AddPolygon({1, 2, 5, 4});
    Ref<Mesh> t = tent.Build();
    ASSERT_TRUE(t);
    // One face of the left roof but two of the right one meet at vertex 1, so a plain mean of the
    // three normals would lean to +x. Both roofs make a right angle there, and weighing the faces
    // by their angle gives straight up.
    const POINT3D ridge = *t->Record()->normalEntries[1].normal;
    EXPECT_NEAR(ridge.x, 0.0, 1e-6);
    EXPECT_NEAR(ridge.z, 1.0, 1e-6);

    // None: no entries at all.
    MeshBuilder none;
    none.AddVertices({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}).AddTriangles({0, 1, 2});
    none.NoNormals();
    Ref<Mesh> n = none.Build();
    EXPECT_EQ(n->Record()->normalEntries, nullptr);
    EXPECT_EQ(n->Record()->normalEntryCount, 0u);
}

TEST(MeshBuilder, MaterialsColoursAndMarksReachTheirArrays) {
    // The counts are compared with these starting values, as materials made by other tests may
    // still be alive.
    const int live = Material::LiveCount();
    const int meshes = Mesh::LiveCount();
    {
        Ref<Material> red = Material::Create({1, 0, 0});
        Ref<Material> blue = Material::Create({0, 0, 1});
        MeshBuilder b;
        b.AddVertices({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}});
        b.AddTriangles({0, 1, 2, 0, 2, 3});
        b.SetDefaultMaterial(red.get());
        Ref<Mesh> plain = b.Build();
        EXPECT_EQ(plain->Record()->polygonMaterials, nullptr) << "the default material only";
        EXPECT_EQ(plain->Record()->defaultMaterial, red->Record());
        // Face colours follow the material's diffuse colour.
        EXPECT_EQ(plain->Record()->faceColours[0].second[0], 255);
        EXPECT_EQ(plain->Record()->faceColours[0].second[2], 0);

        // The same builder goes on from here, so the triangles and the default material still
        // apply to what is built next.
        b.SetPolygonMaterial(1, blue.get()).MarkPolygon(1);
        b.SetVertexColours({{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {1, 1, 1}});
        b.SetPolygonColour(0, {0.5f, 0.5f, 0.5f}).SetWireColour(1, {1, 2, 3});
        b.SetDisplayFlags(TOBJ3D::kHighlighted);
        Ref<Mesh> m = b.Build();
        ASSERT_TRUE(m);
        const TOBJ3D* r = m->Record();
        ASSERT_NE(r->polygonMaterials, nullptr);
        EXPECT_EQ(r->polygonMaterials[0], red->Record());
        EXPECT_EQ(r->polygonMaterials[1], blue->Record());
        EXPECT_EQ(r->faces[0].flags & FaceRecord::kMarked, 0);
        EXPECT_EQ(r->faces[1].flags & FaceRecord::kMarked, FaceRecord::kMarked);
        // Corner colours through the colour index table.
        ASSERT_NE(r->colourIndices, nullptr);
        EXPECT_EQ(r->colours[r->colourIndices[1][2]].x, 1.0f); // vertex 3, white
        EXPECT_EQ(r->colours[r->colourIndices[0][1]].y, 1.0f); // vertex 1, green
        ASSERT_NE(r->polygonColours, nullptr);
        EXPECT_EQ(r->polygonColours[0].x, 0.5f);
        EXPECT_EQ(r->polygonColours[1].x, 1.0f); // not set: white
        // 0.5 x 255 = 127.5, which rounds up to 128.
        EXPECT_EQ(r->faceColours[0].second[0], 128);
        // The wire colour set for polygon 1 wins over its blue material, whose third byte would be
        // 255.
        EXPECT_EQ(r->faceColours[1].second[2], 3);
        EXPECT_EQ(r->normalEntryColours[1].green, 255); // vertex 1 is green
        EXPECT_EQ(r->normalEntryColours[1].red, 0);
        EXPECT_EQ(r->displayFlags, uint32_t(TOBJ3D::kHighlighted));

        // With the test's own references gone, the count can stay two higher only if others still
        // hold the materials. Leaving the scope must then bring both counts back to where they
        // began.
        red.Reset();
        blue.Reset();
        EXPECT_EQ(Material::LiveCount(), live + 2) << "the meshes keep their materials";
    }
    EXPECT_EQ(Material::LiveCount(), live);
    EXPECT_EQ(Mesh::LiveCount(), meshes);
}

TEST(MeshBuilder, LinesPublishCountsOrTheCommonLength) {
    Ref<Material> green = Material::Create({0, 1, 0});
    MeshBuilder b;
    b.AddVertices({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}});
    // AddLine returns the line's index, which the setters take; the second line is 1.
    const uint32_t first = b.AddLine({0, 1, 2});
    b.AddLine({2, 3, 0});
    b.SetLineColour(first, {1, 0, 0}).SetLineMaterial(1, green.get());
    Ref<Mesh> m = b.Build();
    const TOBJ3D* r = m->Record();
    EXPECT_EQ(r->lineCount, 2u);
    ASSERT_NE(r->lineLengths, nullptr);
    EXPECT_EQ(r->lineLengths[1], 3);
    EXPECT_EQ(r->lineVertices[1][1], 3u);
    EXPECT_EQ(r->lineColours[0].x, 1.0f);
    EXPECT_EQ(r->lineColours[1].x, 1.0f); // not set: white
    EXPECT_EQ(r->lineMaterials[0], nullptr);
    EXPECT_EQ(r->lineMaterials[1], green->Record());
    // Lines alone make neither faces nor edges.
    EXPECT_EQ(r->faces, nullptr);
    EXPECT_EQ(r->edgeCount, 0u);

    b.UseCommonLineLength();
    Ref<Mesh> common = b.Build();
    EXPECT_EQ(common->Record()->lineLengths, nullptr);
    EXPECT_EQ(common->Record()->commonLineLength, 3u);
    // A line of 2 vertices breaks the common length of 3, so Build returns an empty reference.
    b.AddLine({0, 1});
    EXPECT_FALSE(b.Build()) << "lines of different lengths cannot share one";
}

TEST(MeshBuilder, OutlinesAreThePolygonsClosedInTheirMaterials) {
    Ref<Material> plain = Material::Create({1, 1, 1}), red = Material::Create({1, 0, 0});
    MeshBuilder b;
    b.AddVertices({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {2, 0, 0}});
    b.AddPolygon({0, 1, 2, 3});
    const uint32_t flat[] = {1, 4, 2};
    // The count is of indices, not triangles: 3 for the one triangle here, 6 for the two below.
    b.AddTriangles(flat, 3);
    b.SetDefaultMaterial(plain.get()).SetPolygonMaterial(1, red.get()).OutlinePolygons();
    b.AddLine({0, 4}); // outlines replace lines of their own
    Ref<Mesh> m = b.Build();
    ASSERT_TRUE(m) << b.Error();
    const TOBJ3D* r = m->Record();
    ASSERT_EQ(r->lineCount, 2u);
    // An outline repeats its first vertex at the end, so the quad's has 5 entries and the
    // triangle's 4.
    const std::vector<std::vector<uint32_t>> outlines = {{0, 1, 2, 3, 0}, {1, 4, 2, 1}};
    for (uint32_t l = 0; l < 2; ++l) {
        ASSERT_EQ(r->lineLengths[l], outlines[l].size()) << l;
        for (std::size_t k = 0; k < outlines[l].size(); ++k)
            EXPECT_EQ(r->lineVertices[l][k], outlines[l][k]) << l << " " << k;
        EXPECT_EQ(r->lineMaterials[l], r->polygonMaterials[l]) << l;
    }
    EXPECT_EQ(r->lineMaterials[0], plain->Record());
    EXPECT_EQ(r->lineMaterials[1], red->Record());
    // The triangle added flat is a polygon as any other.
    EXPECT_EQ(m->PolygonCount(), 2u);
    // The quad gives faces 0 and 1, so the triangle {1, 4, 2} is face 2 and its corner 1 is vertex
    // 4.
    EXPECT_EQ(m->FaceCount(), 3u);
    EXPECT_EQ(m->FaceVertex(2, 1), 4u);
    ASSERT_NE(r->cornerOrder, nullptr) << "the quad's second face is 0, 2, 3";

    MeshBuilder triangles;
    triangles.AddVertices({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}});
    const uint32_t both[] = {0, 1, 2, 0, 2, 3};
    triangles.AddTriangles(both, 6).OutlinePolygons();
    Ref<Mesh> t = triangles.Build();
    ASSERT_TRUE(t) << triangles.Error();
    EXPECT_EQ(t->Record()->lineLengths, nullptr) << "outlines of one length share it";
    // Both outlines have 3 + 1 = 4 entries. The second is {0, 2, 3, 0}, so its entry 3 is vertex 0
    // again.
    EXPECT_EQ(t->Record()->commonLineLength, 4u);
    EXPECT_EQ(t->Record()->lineVertices[1][3], 0u);
}

TEST(MeshBuilder, InconsistentInputBuildsNothing) {
    struct Case {
        const char* what;
        // Called on a builder that already has three vertices, 0 to 2, and adds the part that does
        // not fit. Lambdas without captures convert to this plain pointer.
        void (*setUp)(MeshBuilder&);
    };
    const Case cases[] = {
        {"vertex out of range",
         [](MeshBuilder& b) {
             b.AddPolygon({0, 1, 9});
         }},
        {"two corners",
         [](MeshBuilder& b) {
             b.AddPolygon({0, 1});
         }},
        {"colours",
         [](MeshBuilder& b) {
             // One colour cannot serve three vertices.
             b.AddTriangles({0, 1, 2}).SetVertexColours({{1, 1, 1}});
         }},
        {"uvs",
         [](MeshBuilder& b) {
             b.AddTriangles({0, 1, 2}).SetVertexUvs(0, {{0, 0}});
         }},
        {"uv index",
         [](MeshBuilder& b) {
             // Index 5 reaches past the single coordinate pair.
             b.AddTriangles({0, 1, 2}).SetCornerUvs(0, {{0, 0}}, {{0, 0, 5}});
         }},
        {"polygon without material",
         [](MeshBuilder& b) {
             // Two polygons, of which the second gets neither a material of its own nor a default
             // one.
             b.AddTriangles({0, 1, 2, 0, 2, 1});
             // Static, so the material outlives this function and is still there when Build runs.
             static Ref<Material> m = Material::Create();
             b.SetPolygonMaterial(0, m.get());
         }},
    };
    for (const Case& c : cases) {
        MeshBuilder b;
        b.AddVertices({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}});
        c.setUp(b);
        EXPECT_FALSE(b.Build()) << c.what;
        EXPECT_FALSE(b.Error().empty()) << c.what;
    }
}

TEST(Shapes, ClosedShapesHaveNoBorderAndOutwardFaces) {
    struct Case {
        const char* what;
        MeshBuilder builder;
        // 2 for a surface like a sphere, 0 for a torus and 1 for an open sheet: the plane has 12 -
        // 23 + 12 = 1.
        int euler; // vertices - edges + faces
        bool closed;
        // Outward direction at a point: from the centre of the solid.
        POINT3D (*centre)(const POINT3D& p);
    };
    const auto origin = [](const POINT3D&) { return POINT3D{0, 0, 0}; };
    // A plane has no inside, so a point 1 below stands in for it; the faces must then look towards
    // +z.
    const auto below = [](const POINT3D& p) { return POINT3D{p.x, p.y, p.z - 1}; };
    // The middle of a torus lies in its hole, so the reference is the nearest point of the circle
    // of radius 2 that runs through the tube: for (2.5, 0, 0) it is (2, 0, 0). The division holds
    // because the surface stays well away from the z axis.
    const auto tube = [](const POINT3D& p) {
        const float r = std::sqrt(p.x * p.x + p.y * p.y);
        return POINT3D{2 * p.x / r, 2 * p.y / r, 0};
    };
    Case cases[] = {
        {"plane", host::shapes::Plane(3, 2, 3, 2), 1, false, below},
        {"box", host::shapes::Box({1, 2, 3}), 2, true, origin},
        {"sphere", host::shapes::Sphere(1.5f, 8, 5), 2, true, origin},
        {"torus", host::shapes::Torus(2, 0.5f, 8, 6), 0, true, tube},
    };
    for (Case& c : cases) {
        Ref<Mesh> m = c.builder.Build();
        ASSERT_TRUE(m) << c.what << ": " << c.builder.Error();
        const EdgeCounts counts = CheckEdges(*m);
        EXPECT_EQ(counts.border == 0, c.closed) << c.what;
        // The counts are unsigned; as int, a negative value on the way, such as 12 - 23, does not
        // wrap.
        EXPECT_EQ(int(m->VertexCount()) - int(m->EdgeCount()) + int(m->FaceCount()), c.euler)
            << c.what;
        const TOBJ3D* r = m->Record();
        for (uint32_t f = 0; f < m->FaceCount(); ++f) {
            POINT3D mid{0, 0, 0};
            for (int k = 0; k < 3; ++k) {
                const POINT3D& p = r->vertices[m->FaceVertex(f, k)];
                mid = {mid.x + p.x / 3, mid.y + p.y / 3, mid.z + p.z / 3};
            }
            const POINT3D inside = c.centre(mid);
            const POINT3D& n = r->faceNormals[f];
            // A positive dot product with the direction from the inside point means that the
            // normal points out; a face with its corners reversed would give a negative one.
            EXPECT_GT(n.x * (mid.x - inside.x) + n.y * (mid.y - inside.y) +
                          n.z * (mid.z - inside.z),
                      0.0f)
                << c.what << " face " << f;
        }
        uint32_t** table = nullptr;
        float* uv = nullptr;
        m->Record()->TexCoordChannel(0, &table, &uv);
        ASSERT_NE(table, nullptr) << c.what;
        // Build refuses polygons with fewer than three corners, so reading three from each stays
        // within its list.
        for (uint32_t p = 0; p < m->PolygonCount(); ++p)
            for (int k = 0; k < 3; ++k) {
                EXPECT_GE(uv[2 * table[p][k]], 0.0f);
                EXPECT_LE(uv[2 * table[p][k]], 1.0f);
                EXPECT_GE(uv[2 * table[p][k] + 1], 0.0f);
                EXPECT_LE(uv[2 * table[p][k] + 1], 1.0f);
            }
    }
}

} // namespace
