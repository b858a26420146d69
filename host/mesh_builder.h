// MeshBuilder: turns vertices and polygons (or indexed triangles) with their
// attributes into a Mesh with every array of TOBJ3D.
//
//   host::MeshBuilder b;
//   b.AddVertices({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}});
//   b.AddPolygon({0, 1, 2, 3});
//   b.SetVertexUvs(0, {{0, 0}, {1, 0}, {1, 1}, {0, 1}});
//   b.SetDefaultMaterial(material.get());
//   host::Ref<host::Mesh> quad = b.Build();
//
// What the record gets:
// - Polygons are fans: polygon corners 0, k, k + 1 make face k - 1, in
//   polygon order, so faces of one polygon are consecutive. The corner
//   order table is published when some face is not (0, 1, 2) (or always on
//   request); a polygon is front-facing where its corners run
//   counter-clockwise.
// - Face normals are unit normals of the triangles. Normal entries: with
//   smooth normals (the default: vertex normals weighted by the faces' angles
//   at the vertex, or the given vertex normals) one entry per vertex; with flat normals one per
//   polygon corner, all corners of a polygon sharing its normal; with NoNormals none (the record's
//   entry pointer null).
// - Edges: every pair of face corners once, in the order the faces meet
//   them; the second face of an edge two faces share, 0xFFFFFFFF on a
//   border (a third face on an edge starts a record of its own). Bits 4-5 and
//   6-7 are the first face's corners where the edge starts and ends in the
//   face's winding; bits 2-3 (0x0C) are set on polygon sides and clear on the
//   diagonals inside a polygon.
// - Face colours: both triples are the polygon's wire colour: the one set,
//   else its polygon colour, else its material's diffuse colour, else white.
// - Normal-entry colours: the entry's vertex colour, else white.
// - The polygon material table is published when some polygon has a material
//   of its own; its other entries are the default material.
// - With vertex colours, the colour index table gives each corner its
//   vertex's colour.
// - Lines: per-line point counts, unless all lines have one length and the
//   common length is asked for; colours and materials only where set (the
//   others white and null). Polygon outlines of one corner count (a
//   triangle mesh's) publish the common length.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "host/mesh.h"

namespace host {

struct Rgb8 {
    uint8_t r, g, b;
};

class MeshBuilder {
public:
    uint32_t AddVertex(POINT3D position);
    MeshBuilder& AddVertices(std::vector<POINT3D> positions);
    // A polygon of three or more vertex indices; returns its index.
    uint32_t AddPolygon(const std::vector<uint32_t>& corners);
    // Every three indices make a triangle polygon of its own.
    MeshBuilder& AddTriangles(const std::vector<uint32_t>& indices);
    MeshBuilder& AddTriangles(const uint32_t* indices, std::size_t count);
    uint32_t PolygonCount() const { return uint32_t(polygonStart_.size() - 1); }

    MeshBuilder& SetDefaultMaterial(Material* material);
    MeshBuilder& SetPolygonMaterial(uint32_t polygon, Material* material);
    // The first call publishes a polygon colour array, white elsewhere.
    MeshBuilder& SetPolygonColour(uint32_t polygon, POINT3D colour);
    MeshBuilder& SetWireColour(uint32_t polygon, Rgb8 colour);
    // Face mark 0x20 on the polygon's faces.
    MeshBuilder& MarkPolygon(uint32_t polygon);
    MeshBuilder& SetVertexColours(std::vector<POINT3D> colours);
    MeshBuilder& SetDisplayFlags(uint32_t flags);

    MeshBuilder& SmoothNormals();
    MeshBuilder& FlatNormals();
    MeshBuilder& NoNormals();
    // One unit normal per vertex.
    MeshBuilder& SetVertexNormals(std::vector<POINT3D> normals);

    // UV channel `channel` (0 upwards; channels below it are made empty).
    // One coordinate per vertex:
    MeshBuilder& SetVertexUvs(int channel, std::vector<Uv> uvs);
    // A coordinate pool and, per polygon, one index per corner (an empty list:
    // the polygon has no coordinates in this channel):
    MeshBuilder& SetCornerUvs(int channel, const std::vector<Uv>& coords,
                              const std::vector<std::vector<uint32_t>>& perPolygon);

    // A polyline through the given vertices; returns its index.
    uint32_t AddLine(const std::vector<uint32_t>& vertices);
    MeshBuilder& SetLineColour(uint32_t line, POINT3D colour);
    MeshBuilder& SetLineMaterial(uint32_t line, Material* material);
    // Leave the per-line counts null and publish the common length (all
    // lines must then have the same number of points).
    MeshBuilder& UseCommonLineLength();
    // The lines are the polygons' closed outlines (corners 0 .. n - 1, 0), in
    // their polygons' materials, sharing the polygons' arrays; lines added
    // are then ignored.
    MeshBuilder& OutlinePolygons();
    // No edges and no face wire colours (EdgeCount 0, the record's edges
    // and faceColours null): for a mesh that is never painted wired, the
    // only reader of either.
    MeshBuilder& LeaveOutWire();
    // No lines at all (line count 0: neither the polygon outlines nor lines
    // added), and the polygons kept without their first corner repeated:
    // for a mesh never painted as lines, their only reader. Before the first
    // polygon is added.
    MeshBuilder& LeaveOutLines();
    // No normal-entry colours (the record's pointer null): for a mesh whose
    // normal entries are never painted as shading points, their only reader.
    MeshBuilder& LeaveOutShadingPoints();

    MeshBuilder& AlwaysPublishCornerOrder();
    // Make the tangent records at once instead of on the driver's request.
    MeshBuilder& WithTangents();

    // Null when the input is inconsistent; Error() then says why. On a
    // builder about to go, the arrays move into the mesh instead.
    Ref<Mesh> Build() &;
    Ref<Mesh> Build() &&;
    const std::string& Error() const { return error_; }

private:
    enum class NormalMode { kSmooth, kFlat, kGiven, kNone };
    // What few polygons have: kept only once some polygon has one.
    struct PolygonLooks {
        bool hasColour = false;
        POINT3D colour{1, 1, 1};
        bool hasWire = false;
        Rgb8 wire{255, 255, 255};
        bool marked = false;
    };
    struct LineLooks {
        bool hasColour = false;
        POINT3D colour{1, 1, 1};
        Material* material = nullptr;
    };
    struct ChannelInput {
        bool perVertex = false;
        std::vector<Uv> coords;
        std::vector<uint32_t> indices;    // per polygon, flat
        std::vector<uint32_t> indexStart; // one per polygon and one past
    };

    uint32_t CornerCount(uint32_t polygon) const {
        return polygonStart_[polygon + 1] - polygonStart_[polygon] - (lines_ ? 1 : 0);
    }
    const uint32_t* Corners(uint32_t polygon) const { return &corners_[polygonStart_[polygon]]; }
    Material* PolygonMaterial(uint32_t polygon) const;
    PolygonLooks& Looks(uint32_t polygon);
    LineLooks& LookOfLine(uint32_t line);
    bool CheckPolygons();
    bool CheckChannels();
    bool CheckLines();
    bool Check();
    ChannelInput& ChannelAt(int channel);
    Ref<Mesh> Make(bool take);
    void BuildPolygons(Mesh& mesh, bool take);
    void BuildFaces(Mesh& mesh) const;
    void BuildNormals(Mesh& mesh, bool take);
    void BuildEdges(Mesh& mesh) const;
    void BuildColours(Mesh& mesh, bool take);
    void BuildChannels(Mesh& mesh, bool take);
    void BuildLines(Mesh& mesh) const;
    static void MakeVertexNormalEntries(Mesh& mesh);
    void KeepMaterials(Mesh& mesh) const;

    std::vector<POINT3D> positions_;
    // Each polygon's corners and its first corner again (the mesh's layout).
    std::vector<uint32_t> corners_;
    std::vector<uint32_t> polygonStart_{0};
    std::vector<Material*> polygonMaterials_; // empty until one is set
    std::vector<PolygonLooks> polygonLooks_;  // empty until one is set
    std::vector<uint32_t> lineCorners_;
    std::vector<uint32_t> lineStart_{0};
    std::vector<LineLooks> lineLooks_; // empty until one is set
    std::vector<ChannelInput> channels_;
    std::vector<POINT3D> vertexColours_;
    std::vector<POINT3D> vertexNormals_;
    Material* defaultMaterial_ = nullptr;
    NormalMode normals_ = NormalMode::kSmooth;
    bool anyPolygonColour_ = false;
    bool anyLineColour_ = false;
    bool anyLineMaterial_ = false;
    bool commonLineLength_ = false;
    bool outlines_ = false;
    bool alwaysCorners_ = false;
    bool tangents_ = false;
    bool wire_ = true;
    bool shadingPoints_ = true;
    bool lines_ = true; // also: each polygon's first corner repeated after its last
    uint32_t displayFlags_ = 0;
    std::string error_;
};

} // namespace host
