// The opt-in static-mesh cache: a face range of an object, as one pass
// layout sends it, kept in GL buffers and drawn indexed. The host sends no
// mesh-change notification, so every paint hashes what the range's vertices
// are made of (positions, normals, texture coordinates, colours, tangents)
// and rebuilds the buffers when the hash differs.
#pragma once

#include <GL/gl.h>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <map>
#include <tuple>
#include <vector>

struct TOBJ3D;
struct MATERIAL3D;
class Q5GL;

namespace q5gl {

// What a pass sends per corner.
struct MeshLayout {
    static constexpr int kUnits = 8;
    enum Colour : uint8_t { kNoColour = 0, kCornerColours = 1, kPolygonColours = 2 };

    bool smooth = false;   // per-vertex normals, else the face normal
    bool tangents = false; // generic attributes 6 and 7, once per face
    Colour colour = kNoColour;
    // UV channel of each texture unit; -1 when the unit gets no coordinates.
    int16_t channel[kUnits] = {-1, -1, -1, -1, -1, -1, -1, -1};
    // The factors of the colours: the driver's diffuse colour and the alpha.
    // They are baked into the buffers, so they are part of the key (a bump
    // pass's diffuse colour is its light's).
    float diffuse[3] = {0, 0, 0};
    float alpha = 1.0f;

    // The factors by their bits: a strict order even for a NaN.
    static uint32_t Bits(float v) {
        uint32_t bits;
        std::memcpy(&bits, &v, sizeof bits);
        return bits;
    }
    auto Tie() const {
        return std::make_tuple(smooth, tangents, colour, channel[0], channel[1], channel[2],
                               channel[3], channel[4], channel[5], channel[6], channel[7],
                               Bits(diffuse[0]), Bits(diffuse[1]), Bits(diffuse[2]), Bits(alpha));
    }
    bool operator<(const MeshLayout& o) const { return Tie() < o.Tie(); }
    // Floats of one vertex and the offsets of its parts (in floats; -1 absent).
    int Stride() const;
    int ColourOffset() const;
    int UnitOffset(int unit) const;
    int TangentOffset() const;
};

// The GL buffers of one face range in one layout.
struct CachedMesh {
    MATERIAL3D* material = nullptr; // freed with it
    uint64_t hash = 0;
    bool built = false;
    uint32_t validatedInPaint = 0;
    GLuint buffers[2] = {0, 0}; // vertices, indices
    GLsizei indexCount = 0;
    GLuint vertexCount = 0;
};

// Hash of what faces first .. end - 1 are drawn from in the layout: the face
// records, corner order, the used polygons' index lists and the values they
// reach. False when the range cannot be drawn from arrays (a polygon without
// the coordinates the layout sends).
bool HashMeshSources(TOBJ3D* obj, int first, int end, const MeshLayout& layout, uint64_t& hash);

class MeshCache {
public:
    // Ranges of fewer faces stay immediate: the arrays' set-up, the lookup
    // and the hash of a draw cost more than sending so few triangles.
    static constexpr int kMinFaces = 256;

    explicit MeshCache(Q5GL& driver) : gl_(driver) {}
    ~MeshCache() = default; // the owner releases the buffers with its context current
    MeshCache(const MeshCache&) = delete;
    MeshCache& operator=(const MeshCache&) = delete;

    // A new PaintSolid call: each range is hashed again once.
    void NewPaint() { ++paint_; }
    // Draws faces first .. end - 1 of obj in the layout from the cache,
    // (re)building it when the mesh changed. False when the range cannot be
    // cached (nothing is drawn then): the immediate path draws it.
    bool Draw(TOBJ3D* obj, MATERIAL3D* material, int first, int end, const MeshLayout& layout);
    // Frees the buffers of every range painted with the material.
    void DropMaterial(const MATERIAL3D* material);
    // Frees every buffer.
    void ReleaseAll();
    // GL buffer names held (two per built range).
    std::size_t BufferCount() const;

private:
    using Key = std::tuple<const TOBJ3D*, int, int, MeshLayout>;

    bool Build(CachedMesh& mesh, TOBJ3D* obj, int first, int end, const MeshLayout& layout);
    void Release(CachedMesh& mesh);
    // Frees the key's buffers and drops it.
    void Forget(const Key& key);
    void DrawBuffers(const CachedMesh& mesh, const MeshLayout& layout);

    Q5GL& gl_;
    std::map<Key, CachedMesh> meshes_;
    uint32_t paint_ = 0;
};

} // namespace q5gl
