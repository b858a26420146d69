/*
 * Keeps a mesh's arrays in vectors and shows them to the driver as a record of raw pointers with a
 * table of functions. The functions in that table take the record's address, find the mesh behind
 * it and forward to its methods. BindRecord copies the vectors' addresses and sizes into the
 * record, so it has to run again after a change that resizes or reallocates them. When vertices
 * move in place, the derived data is rebuilt in order: face normals, then smooth normals, then
 * tangents, since the later ones read the earlier. Lifetime is by reference count, and the last
 * release deletes the mesh.
 */
#include "host/mesh.h"

#include <algorithm>
#include <cmath>

#include "host/guarded.h"
#include "host/slot_table.h"
#include "host/vec_math.h"

namespace host {
namespace {
struct MeshTag {
    static constexpr const char kName[] = "object";
};

Mesh* Self(const void* record) { return Mesh::From(record); }

// Drops every remaining reference, whoever holds it: a count of 3 takes three calls. The loop
// tests the returned count and not the mesh, which is gone once that count is 0.
void DestroyThunk(const void* self) {
    while (Self(self)->Release() > 0) {
    }
}
int32_t AddRefThunk(const void* self) { return Self(self)->AddRef(); }
int32_t ReleaseThunk(const void* self) { return Self(self)->Release(); }
// Without room for them the record keeps no tangents (the driver then
// draws without).
void MakeTangentsThunk(const void* self, int32_t, int32_t, int32_t) {
    if (!GuardedVoid([&] { Self(self)->MakeTangents(); }))
        Self(self)->Record()->tangents = nullptr;
}
void ChannelThunk(const void* self, int32_t channel, uint32_t*** indices, float** coords) {
    Self(self)->TexCoordChannel(channel, indices, coords);
}

using MeshTable = SlotTable<MeshTag, 128>;

// Built once, on first use, and shared: each mesh's record points at it, so it must outlive them
// all.
const MeshTable& Table() {
    static const MeshTable table = [] {
        MeshTable t;
        t.Set(0, &DestroyThunk)
            .Set(1, &AddRefThunk)
            .Set(2, &ReleaseThunk)
            .Set(TOBJ3D::kMakeTangents, &MakeTangentsThunk)
            .Set(TOBJ3D::kTexCoordChannel, &ChannelThunk);
        return t;
    }();
    return table;
}

int gLiveMeshes = 0;

// atan2(y, x) for y >= 0, within 1e-5 rad of it and several times faster:
// smooth normals weigh every corner of every face by its angle.
float CornerAngle(float y, float x) {
    const float ax = std::fabs(x);
    // Both lengths zero would make the division below 0 / 0; a collapsed corner weighs nothing
    // instead.
    if (y <= 0.0f && ax == 0.0f)
        return 0.0f;
    // Dividing the smaller by the larger keeps t within 0..1, the range the polynomial is for. The
    // steep half is then mirrored about 90 degrees and negative x about the vertical: y = 1, x =
    // -1 gives t = 1, about 0.7854, and returns about 2.3562.
    const bool steep = y > ax;
    const float t = steep ? ax / y : y / ax;
    const float t2 = t * t;
    float angle =
        t *
        (0.99997726f +
         t2 * (-0.33262347f +
               t2 * (0.19354346f + t2 * (-0.11643287f + t2 * (0.05265332f - t2 * 0.01172120f)))));
    if (steep)
        angle = 1.57079633f - angle;
    return x < 0.0f ? 3.14159265f - angle : angle;
}

// The record marks an absent array by null, while data() of an empty vector may be something else.
template <typename T> T* DataOrNull(std::vector<T>& v) { return v.empty() ? nullptr : v.data(); }

// Capacity, not size: memory reserved but not filled is counted too.
template <typename T> std::size_t BytesOf(const std::vector<T>& v) {
    return v.capacity() * sizeof(T);
}

// Any unit vector perpendicular to n, and the one that completes the pair.
void PerpendicularPair(const POINT3D& n, POINT3D* a, POINT3D* b) {
    // The axis must not be nearly parallel to n, or the cross product would be close to zero and
    // its direction lost. For n = (0, 0, 1) the x axis is taken, giving a = (0, -1, 0) and b = (1,
    // 0, 0), with a x b = n.
    const POINT3D axis = std::fabs(n.x) < 0.9f ? POINT3D{1, 0, 0} : POINT3D{0, 1, 0};
    *a = Normalized(Cross(axis, n));
    *b = Normalized(Cross(n, *a));
}

// The coordinates the bump passes read: the channel of the face's bump map,
// else channel 0.
int32_t TangentChannel(const TOBJ3D& record, uint32_t polygon) {
    const MATERIAL3D* material = record.polygonMaterials != nullptr
                                     ? record.polygonMaterials[polygon]
                                     : record.defaultMaterial;
    if (material == nullptr || material->maps[kMapBump].picture == nullptr)
        return 0;
    return material->maps[kMapBump].channel;
}

// Solves e1 = du1 A + dv1 B, e2 = du2 A + dv2 B: A follows increasing u, B
// increasing v, also where the coordinates run backwards (then A x B points
// against the normal). False when the three coordinates lie on one line.
bool TangentsFromUvs(const POINT3D p[3], const Uv uv[3], TangentRecord* t) {
    const POINT3D e1 = Sub(p[1], p[0]), e2 = Sub(p[2], p[0]);
    const float du1 = uv[1].u - uv[0].u, dv1 = uv[1].v - uv[0].v;
    const float du2 = uv[2].u - uv[0].u, dv2 = uv[2].v - uv[0].v;
    const float det = du1 * dv2 - du2 * dv1;
    // With no area in the coordinates the equations have no single solution; `t` stays as it was
    // and the caller picks a pair from the normal.
    if (det == 0.0f)
        return false;
    // Dividing by det matters although the length is normalised away, because its sign survives.
    // With e1 = (1, 0, 0), e2 = (0, 1, 0), u falling by 1 along e1 and v rising by 1 along e2, det
    // is -1, A is (-1, 0, 0) and B (0, 1, 0).
    t->a = Normalized(Scale(Sub(Scale(e1, dv2), Scale(e2, dv1)), 1.0f / det));
    t->b = Normalized(Scale(Sub(Scale(e2, du1), Scale(e1, du2)), 1.0f / det));
    return true;
}

} // namespace

// The table starts with one entry that belongs to no polygon, so that end() - 1 in BindRecord is
// valid for an empty mesh too.
Mesh::Mesh() : record_{}, polygonTable_(1, nullptr) {
    record_.vtable = Table().Table();
    ++gLiveMeshes;
}

Mesh::~Mesh() { --gLiveMeshes; }

int Mesh::LiveCount() { return gLiveMeshes; }

int32_t Mesh::Release() {
    if (--refs_ == 0) {
        // No member may be read after this, hence the literal 0 below.
        delete this;
        return 0;
    }
    return refs_;
}

// Points the record at the vectors' present storage, with null for the empty ones. The record owns
// nothing: a vector that grows later leaves a stale pointer there until this runs again.
void Mesh::BindRecord() {
    record_.vertices = DataOrNull(positions_);
    record_.vertexCount = uint32_t(positions_.size());
    record_.colours = DataOrNull(colours_);
    record_.polygonColours = DataOrNull(polygonColours_);
    record_.polygonMaterials = DataOrNull(polygonMaterials_);
    // The table has an entry even without polygons, so DataOrNull would not give null here.
    record_.polygonVertices = PolygonCount() > 0 ? polygonTable_.data() : nullptr;
    // A table of its own (the corners are shared): a host may change it.
    colourTable_.clear();
    // The extra last entry is left out, leaving one pointer per polygon.
    if (!colours_.empty())
        colourTable_.assign(polygonTable_.begin(), polygonTable_.end() - 1);
    record_.colourIndices = DataOrNull(colourTable_);

    record_.commonLineLength = commonLineLength_;
    record_.lineCount = lineCount_;
    record_.lineColours = DataOrNull(lineColours_);
    record_.lineLengths = DataOrNull(lineLengths_);
    // Lines that are the polygons' outlines borrow the polygon tables, which is why those fields
    // must be set further up.
    if (linesAreOutlines_) {
        record_.lineVertices = record_.polygonVertices;
        record_.lineMaterials = record_.polygonMaterials;
    } else {
        record_.lineVertices = DataOrNull(lineTable_);
        record_.lineMaterials = DataOrNull(lineMaterials_);
    }

    record_.normalEntries = DataOrNull(normalEntries_);
    record_.normalEntryColours = DataOrNull(normalEntryColours_);
    record_.normalEntryCount = uint32_t(normalEntries_.size());

    record_.faces = DataOrNull(faces_);
    record_.faceColours = DataOrNull(faceColours_);
    record_.cornerOrder = DataOrNull(corners_);
    record_.faceNormals = DataOrNull(faceNormals_);
    record_.tangents = DataOrNull(tangents_);
    record_.edges = DataOrNull(edges_);
    record_.edgeCount = uint32_t(edges_.size());
}

uint32_t* const* Mesh::ChannelTable(const Channel& channel) const {
    // Coordinates stored one per vertex are indexed by the polygons' own vertex corners, so no
    // second table is needed.
    if (channel.byVertex)
        return PolygonCount() > 0 ? polygonTable_.data() : nullptr;
    return channel.table.empty() ? nullptr : channel.table.data();
}

// Sums the arrays' memory, without the Mesh object itself. An array added to the class has to be
// added here too, or it goes uncounted.
std::size_t Mesh::ArrayBytes() const {
    std::size_t bytes = BytesOf(positions_) + BytesOf(polygonCorners_) + BytesOf(polygonTable_) +
                        BytesOf(polygonMaterials_) + BytesOf(colours_) + BytesOf(colourTable_) +
                        BytesOf(polygonColours_) + BytesOf(lineCorners_) + BytesOf(lineTable_) +
                        BytesOf(lineLengths_) + BytesOf(lineColours_) + BytesOf(lineMaterials_) +
                        BytesOf(normals_) + BytesOf(normalEntries_) + BytesOf(normalEntryColours_) +
                        BytesOf(faces_) + BytesOf(faceColours_) + BytesOf(corners_) +
                        BytesOf(faceNormals_) + BytesOf(tangents_) + BytesOf(edges_);
    for (const Channel& channel : channels_)
        bytes += BytesOf(channel.coords) + BytesOf(channel.indices) + BytesOf(channel.table);
    return bytes;
}

// Gives each face a tangent pair from its texture coordinates, or any pair square to its normal
// where those are missing or degenerate. Vertices, materials and face normals are read through the
// record, so it must be bound first.
void Mesh::MakeTangents() {
    tangents_.assign(FaceCount(), TangentRecord{});
    const TOBJ3D& record = record_;
    for (uint32_t f = 0; f < FaceCount(); ++f) {
        const uint32_t polygon = Face(f).polygon;
        uint32_t** indices = nullptr;
        float* coords = nullptr;
        TexCoordChannel(TangentChannel(record, polygon), &indices, &coords);
        const uint32_t* corners =
            indices != nullptr && coords != nullptr ? indices[polygon] : nullptr;
        POINT3D p[3];
        Uv uv[3];
        for (int c = 0; c < 3; ++c) {
            p[c] = record.vertices[FaceVertex(f, c)];
            if (corners != nullptr) {
                // `coords` is a flat run of floats, two to a coordinate: index 5 reads floats 10
                // and 11. Widening before the product keeps large indices from wrapping at 32
                // bits.
                const float* at = coords + 2 * std::size_t(corners[PolygonCorner(f, c)]);
                uv[c] = {at[0], at[1]};
            }
        }
        TangentRecord& t = tangents_[f];
        // `uv` is unset when there are no corners; the null test comes first so that it is not
        // read then.
        if (corners == nullptr || !TangentsFromUvs(p, uv, &t))
            PerpendicularPair(record.faceNormals[f], &t.a, &t.b);
    }
    // The assign above may have moved the storage, so the record's pointer is renewed.
    record_.tangents = DataOrNull(tangents_);
}

// Needs current face normals and `normals_` already sized to one per vertex, since the sums are
// indexed by vertex.
void Mesh::SumSmoothNormals() {
    // Each face adds its unit normal weighted by its angle at the vertex, so
    // that the way a polygon is cut into faces does not matter.
    std::fill(normals_.begin(), normals_.end(), POINT3D{0, 0, 0});
    const POINT3D* positions = positions_.data();
    POINT3D* sums = normals_.data();
    for (uint32_t f = 0; f < FaceCount(); ++f) {
        const POINT3D& n = faceNormals_[f];
        const uint32_t v[3] = {FaceVertex(f, 0), FaceVertex(f, 1), FaceVertex(f, 2)};
        // The angle at a corner is atan2(|a x b|, a . b) of the edges
        // leaving it; |a x b| is twice the face's area at every corner.
        const POINT3D edge[3] = {Sub(positions[v[1]], positions[v[0]]),
                                 Sub(positions[v[2]], positions[v[1]]),
                                 Sub(positions[v[0]], positions[v[2]])};
        const float twiceArea = Length(Cross(edge[0], edge[1]));
        for (int corner = 0; corner < 3; ++corner) {
            // The other edge at this corner runs towards it, and the minus sign turns it to leave.
            // In the triangle (0, 0), (1, 0), (0, 1) twice the area is 1; corner 0 gets along = 0,
            // a right angle, and corner 1 gets along = 1, which is 45 degrees.
            const float along = -Dot(edge[corner], edge[(corner + 2) % 3]);
            POINT3D& s = sums[v[corner]];
            s = Add(s, Scale(n, CornerAngle(twiceArea, along)));
        }
    }
    for (POINT3D& s : normals_)
        s = Normalized(s);
}

// The stored normals that whoever moves the vertices must turn along with them. Null when they are
// not one per vertex, or when they were made from the faces, as VerticesMoved then sums them anew.
POINT3D* Mesh::MovableVertexNormals() {
    const bool byVertex = !normals_.empty() && normals_.size() == positions_.size() &&
                          normalEntries_.size() == normals_.size();
    return byVertex && !normalsMade_ ? normals_.data() : nullptr;
}

// To be called after positions change in place, with the vertex count and faces as they were.
// Sizes stay the same, so the record's pointers to positions and face normals still hold.
void Mesh::VerticesMoved() {
    const POINT3D* p = positions_.data();
    for (uint32_t f = 0; f < FaceCount(); ++f) {
        const POINT3D& a = p[FaceVertex(f, 0)];
        const POINT3D& b = p[FaceVertex(f, 1)];
        const POINT3D& c = p[FaceVertex(f, 2)];
        faceNormals_[f] = Normalized(Cross(Sub(b, a), Sub(c, a)));
    }
    // Comes after the loop because it sums the face normals just computed; normals that came with
    // the model are left to the caller.
    if (normalsMade_)
        SumSmoothNormals();
    // Tangents are renewed only if they were made before; otherwise they wait until the driver
    // asks for them.
    if (!tangents_.empty())
        MakeTangents();
}

// An unknown channel, negative ones included, answers null for both, which MakeTangents takes as
// no coordinates. Either output may be null if the caller does not want it.
void Mesh::TexCoordChannel(int32_t channel, uint32_t*** indices, float** coords) {
    const bool known = channel >= 0 && channel < int32_t(channels_.size());
    Channel* c = known ? &channels_[std::size_t(channel)] : nullptr;
    if (indices != nullptr)
        *indices = c != nullptr ? const_cast<uint32_t**>(ChannelTable(*c)) : nullptr;
    // Hands out the u, v pairs as plain floats, the layout that MakeTangents steps through two at
    // a time.
    if (coords != nullptr)
        *coords = c != nullptr && !c->coords.empty() ? &c->coords[0].u : nullptr;
}

} // namespace host
