// The opt-in static-mesh cache: a face range of an object, as one pass's
// corner layout sends it (glCorners.h), kept in GL buffers and drawn
// indexed. Unless the host declares its meshes static, it sends no
// mesh-change notification, so every paint hashes what the range's vertices
// are made of (positions, normals, texture coordinates, colours, tangents)
// and rebuilds the buffers once a changed hash has settled.
//
// A host under the static contract that says an object's vertices moved
// (1105: its positions and what follows from them, nothing else) gets the
// object's ranges built movable: a vertex is merged only with corners of the
// same moving sources (CornerSource::Sources), and the moving floats of all
// vertices lie in one block before the still ones, so that a move rewrites
// that block in place (glBufferSubData) and keeps the indices.
#pragma once

#include <GL/gl.h>
#include <cstddef>
#include <cstdint>
#include <map>
#include <set>
#include <tuple>
#include <vector>

#include "drvOpenGL/glCorners.h"

struct TOBJ3D;
struct MATERIAL3D;
class Q5GL;

namespace q5gl {

// The GL buffers of one face range in one layout, and what decides when
// they are (re)built: a range whose hash changed is drawn immediately, its
// hash checked less and less often while it keeps changing, and built again
// once two checks in a row agree.
struct CachedMesh {
    MATERIAL3D* material = nullptr; // freed with it
    uint64_t hash = 0;
    bool hashed = false; // `hash` is a checked value
    bool built = false;
    bool stale = false;      // static meshes: the host said the object changed
    bool oversize = false;   // alone over the byte cap: drawn immediately
    bool recoloured = false; // in colours that replaced another copy's, not yet held
    bool movable = false;    // the object's vertices move (1105): built movable from now on
    bool moved = false;      // they moved since the buffers were filled
    uint8_t changes = 0;     // checks in a row that found another hash
    uint16_t wait = 0;       // paints to draw immediately before the next check
    uint32_t validatedInPaint = 0;
    uint32_t seenInPaint = 0;
    uint32_t drawnInFrame = 0;
    GLuint buffers[2] = {0, 0}; // vertices, indices
    GLsizei indexCount = 0;
    GLuint vertexCount = 0;
    std::size_t bytes = 0; // of both buffers
    // Built movable: each vertex's first corner, from which a move makes its
    // moving floats again. Empty otherwise.
    std::vector<uint32_t> firstCorners;
};

// Hash of what faces first .. end - 1 are drawn from in the layout: the face
// records, corner order, the used polygons' index lists and the values they
// reach. False when the range cannot be drawn from arrays (a polygon without
// the coordinates the layout sends).
bool HashMeshSources(TOBJ3D* obj, int first, int end, const CornerLayout& layout, uint64_t& hash);

// Fills `mesh`'s two buffers (made when it has none) with faces first ..
// end - 1 in the layout: distinct vertices and one index per corner; built
// movable when `mesh.movable`. False when a corner lacks what the layout
// sends, or GL could not take the data.
bool BuildMeshBuffers(Q5GL& gl, TOBJ3D* obj, int first, int end, const CornerLayout& layout,
                      CachedMesh& mesh);

// A movable range's moving block made again from the host arrays and sent
// over the old one, in place. False when GL could not take it.
bool RewriteMovingBlock(Q5GL& gl, TOBJ3D* obj, int first, const CornerLayout& layout,
                        const CachedMesh& mesh);

class MeshCache {
public:
    // Ranges of fewer faces stay immediate: the arrays' set-up, the lookup
    // and the hash of a draw cost more than sending so few triangles.
    static constexpr int kMinFaces = 256;
    // A range not drawn for this many frames (Clear calls) loses its buffers.
    static constexpr uint32_t kIdleFrames = 60;
    // `capBytes`: what the buffers of all ranges may hold together.
    MeshCache(Q5GL& driver, std::size_t capBytes) : gl_(driver), capBytes_(capBytes) {}
    ~MeshCache() = default; // the owner releases the buffers with its context current
    MeshCache(const MeshCache&) = delete;
    MeshCache& operator=(const MeshCache&) = delete;

    // A new PaintSolid call: each range is hashed again once.
    void NewPaint() { ++paint_; }
    // A new frame: ranges idle for kIdleFrames frames are dropped.
    void NewFrame();
    // Static meshes: a built range is checked again only after the host
    // names its object as changed (or all objects, with null).
    void SetStatic(bool on) { static_ = on; }
    bool Static() const { return static_; }
    void ObjectChanged(const TOBJ3D* obj);
    // The object's vertices moved, nothing else changed (all objects with
    // null): its built ranges are rewritten in place on their next draw
    // (built movable first, once, where they were not).
    void ObjectMoved(const TOBJ3D* obj);
    void SetCapBytes(std::size_t bytes);
    std::size_t CapBytes() const { return capBytes_; }

    // Draws faces first .. end - 1 of obj in the layout from the cache,
    // (re)building it when the mesh changed and has settled. False when the
    // range is not drawn from buffers this time (nothing is drawn then): the
    // immediate pass draws it.
    bool Draw(TOBJ3D* obj, MATERIAL3D* material, int first, int end, const CornerLayout& layout);
    // Frees the buffers of every range painted with the material.
    void DropMaterial(const MATERIAL3D* material);
    // Frees every buffer.
    void ReleaseAll();
    // GL buffer names held (two per built range) and their bytes.
    std::size_t BufferCount() const;
    std::size_t BufferBytes() const { return bytes_; }

private:
    using Key = std::tuple<const TOBJ3D*, int, int, CornerLayout>;
    using Map = std::map<Key, CachedMesh>;

    // The range's buffers can be drawn without hashing it now.
    bool Trusted(const CachedMesh& mesh) const;
    // A trusted range whose vertices moved: its buffers brought up to date,
    // in place when built movable, else built again movable. False when
    // they could not be (they are gone then).
    bool FollowMove(const Key& key, CachedMesh& mesh, bool& cacheable);
    // Hashes the range and decides: true when its buffers hold it now
    // (kept, or built because it settled), false to draw it immediately.
    // Throws nothing but std::bad_alloc; `cacheable` false when arrays
    // cannot draw the range at all.
    bool Validate(const Key& key, CachedMesh& mesh, bool& cacheable);
    // False with `cacheable` true when the range alone is over the cap.
    bool Build(const Key& key, CachedMesh& mesh, bool& cacheable);
    // Draws the range immediately for the next few paints, more of them
    // each time in a row.
    static void BackOff(CachedMesh& mesh);
    // Drops the object's other ranges of the layout that overlap the key's
    // faces and were not drawn in this frame: the host paints another range.
    void DropOverlapping(const Key& key);
    // A new key's range under other baked colours: copies not drawn in this
    // frame are superseded (an animated colour) and go at once, and the new
    // copy is drawn immediately until it is drawn again in its colours.
    void Supersede(const Key& key, CachedMesh& mesh);
    // Frees ranges not drawn in this frame, least recently drawn first,
    // until `extra` more bytes fit under the cap.
    void MakeRoom(std::size_t extra);
    void Release(CachedMesh& mesh);
    // Frees the key's buffers and drops it.
    void Forget(const Key& key);
    Map::iterator Erase(Map::iterator it);
    void DrawBuffers(const CachedMesh& mesh, const CornerLayout& layout);

    Q5GL& gl_;
    Map meshes_;
    // Objects whose vertices the host said moved (1105): their new ranges
    // are built movable. An object it names as changed (1101) leaves.
    std::set<const TOBJ3D*> moving_;
    uint32_t paint_ = 0;
    uint32_t frame_ = 0;
    bool static_ = false;
    std::size_t capBytes_;
    std::size_t bytes_ = 0;
};

} // namespace q5gl
