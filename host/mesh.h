// The reference host's objects (TOBJ3D as the driver sees it): a mesh of
// polygons split into triangular faces, with every array the record points
// to. Made by MeshBuilder; a mesh owns its arrays and holds a reference on
// every material it names.
//
// Operations at their positions: 0 destroy, 1 AddRef, 2 Release, 81 make
// tangent records, 99 texture-coordinate channel.
#pragma once

#include <cstdint>
#include <vector>

#include "host/material.h"
#include "host/ref.h"
#include "plugin/records/mesh.h"

namespace host {

struct Uv {
    float u, v;
};

class Mesh {
public:
    TOBJ3D* Record() { return &record_; }
    const TOBJ3D* Record() const { return &record_; }
    static Mesh* From(const void* record) {
        return reinterpret_cast<Mesh*>(const_cast<void*>(record));
    }

    uint32_t VertexCount() const { return uint32_t(positions_.size()); }
    uint32_t PolygonCount() const { return uint32_t(polygonTable_.size() - 1); }
    uint32_t FaceCount() const { return uint32_t(faces_.size()); }
    uint32_t EdgeCount() const { return uint32_t(edges_.size()); }
    uint32_t LineCount() const { return record_.lineCount; }
    const FaceRecord& Face(uint32_t f) const { return faces_[f]; }
    const EdgeRecord& Edge(uint32_t e) const { return edges_[e]; }
    // Polygon-local corner number of corner c of face f (the corner order;
    // without a published order every face is its polygon's 0, 1, 2).
    uint16_t PolygonCorner(uint32_t f, int c) const {
        return corners_.empty() ? uint16_t(c) : corners_[3 * std::size_t(f) + c];
    }
    // Vertex index of corner c of face f.
    uint32_t FaceVertex(uint32_t f, int c) const {
        return polygonTable_[faces_[f].polygon][PolygonCorner(f, c)];
    }
    // Bytes of the arrays the mesh owns (what the driver can read).
    std::size_t ArrayBytes() const;
    // Number of UV channels (0 .. count - 1).
    int ChannelCount() const { return int(channels_.size()); }

    // For a mesh whose vertices an animation moves: its positions, and its
    // normals where the file gave one per vertex (null otherwise), written
    // in place; then VerticesMoved makes what follows from them again (face
    // normals, the smooth normals the mesh made itself, tangents once made).
    POINT3D* MovablePositions() { return positions_.data(); }
    POINT3D* MovableVertexNormals();
    void VerticesMoved();

    // Position 81: one tangent record per face from the UV channel of the
    // face material's bump map (channel 0 without one): A is the unit
    // direction in which u grows across the face, B the one in which v grows,
    // so mirrored coordinates mirror A or B with them. A face without usable
    // UVs (no coordinates, or all three on one line) gets a unit pair
    // perpendicular to its normal, with A x B along the normal. Made again on
    // every call.
    void MakeTangents();
    // Position 99: channel `channel`'s index table (per polygon a pointer to
    // coordinate indices by corner, null for a polygon without coordinates)
    // and (u, v) array; both null for a channel the mesh does not have.
    void TexCoordChannel(int32_t channel, uint32_t*** indices, float** coords);

    int32_t AddRef() { return ++refs_; }
    int32_t Release();
    static int LiveCount();

private:
    friend class MeshBuilder;
    Mesh();
    ~Mesh();
    Mesh(const Mesh&) = delete;
    Mesh& operator=(const Mesh&) = delete;

    // Coordinates and, per polygon, a pointer to its coordinate indices by
    // corner (null: none). With one coordinate per vertex and every polygon
    // covered, the polygon table itself is the index table and `table` is
    // empty.
    struct Channel {
        std::vector<Uv> coords;
        std::vector<uint32_t> indices; // flat, polygon after polygon
        std::vector<uint32_t*> table;
        bool byVertex = false;
    };

    // Points the record at the arrays; optional arrays that are empty stay
    // null.
    void BindRecord();
    // The vertex normals from the faces' normals, each weighed by its angle.
    void SumSmoothNormals();
    uint32_t* const* ChannelTable(const Channel& channel) const;

    TOBJ3D record_; // must stay first: the driver sees this
    int32_t refs_ = 1;

    std::vector<POINT3D> positions_;
    // Polygons flat: each polygon's vertex indices followed by its first
    // one again, so that the same memory is its closed outline (not in a
    // mesh without lines). The table has one pointer per polygon and one
    // past the last.
    std::vector<uint32_t> polygonCorners_;
    std::vector<uint32_t*> polygonTable_;
    std::vector<MATERIAL3D*> polygonMaterials_;
    std::vector<POINT3D> colours_;       // by vertex
    std::vector<uint32_t*> colourTable_; // per polygon, into the polygons' corners
    std::vector<POINT3D> polygonColours_;

    // Lines of their own (flat, as polygons but not closed), or the polygon
    // outlines sharing the polygon table.
    bool linesAreOutlines_ = false;
    std::vector<uint32_t> lineCorners_;
    std::vector<uint32_t*> lineTable_;
    std::vector<uint16_t> lineLengths_;
    std::vector<POINT3D> lineColours_;
    std::vector<MATERIAL3D*> lineMaterials_;
    uint32_t lineCount_ = 0;
    uint32_t commonLineLength_ = 0;

    std::vector<POINT3D> normals_;
    bool normalsMade_ = false; // smooth normals of the mesh's own, not given
    std::vector<NormalEntry> normalEntries_;
    std::vector<NormalEntryColour> normalEntryColours_;

    std::vector<FaceRecord> faces_;
    std::vector<FaceColour> faceColours_;
    std::vector<uint16_t> corners_; // empty when every face is its polygon's 0, 1, 2
    std::vector<POINT3D> faceNormals_;
    std::vector<TangentRecord> tangents_;
    std::vector<EdgeRecord> edges_;

    std::vector<Channel> channels_;
    std::vector<Ref<Material>> materials_;
};

} // namespace host
