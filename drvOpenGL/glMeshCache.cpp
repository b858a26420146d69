// The static-mesh cache: face ranges as indexed GL buffers, validated on
// every paint by a hash of the vertices they are made of.
#include "drvOpenGL/glMeshCache.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <new>
#include <vector>

#define XXH_INLINE_ALL
#include <xxhash.h>

#include "drvOpenGL/Q5GL.h"

namespace q5gl {
namespace {

constexpr std::size_t kChunkCorners = 3 * 1024;

// The vertices of a face range in a layout, one corner at a time, as floats
// in the order CornerLayout's offsets give: the values the immediate pass
// sends (CornerSource).
class CornerStream {
public:
    static constexpr int kMaxStride = 6 + 4 + 2 * CornerLayout::kUnits + 6;

    CornerStream(TOBJ3D* obj, const CornerLayout& layout)
        : source_(obj, layout), stride_(layout.Stride()) {}

    int Stride() const { return stride_; }

    // Corner c of face f into `out` (Stride() floats). False when it lacks
    // what the immediate pass would skip (a polygon without coordinates):
    // arrays cannot leave a value out.
    bool Corner(int f, int c, float* out) const {
        const CornerLayout& layout = source_.Layout();
        CornerSource::Corner corner;
        source_.Read(f, c, corner);
        Put(out, corner.position, 3);
        Put(out, corner.normal, 3);
        if (layout.HasVertexColour())
            Put(out, corner.colour, 4);
        for (int i = 0; i < CornerLayout::kUnits; ++i) {
            if (layout.channel[i] < 0)
                continue;
            if (corner.uv[i] == nullptr)
                return false;
            Put(out, corner.uv[i], 2);
        }
        if (layout.tangents) {
            GLfloat tangents[6];
            source_.Tangents(f, tangents);
            Put(out, tangents, 6);
        }
        return true;
    }

    // Corner c of face f's moving floats (MovingFloats() of them): its
    // position, normal and tangents, as Corner has them.
    void Moving(int f, int c, float* out) const {
        const GLfloat *position, *normal;
        source_.Place(f, c, position, normal);
        Put(out, position, 3);
        Put(out, normal, 3);
        if (source_.Layout().tangents) {
            GLfloat tangents[6];
            source_.Tangents(f, tangents);
            Put(out, tangents, 6);
        }
    }

    CornerSource::MovingSources Sources(int f, int c) const { return source_.Sources(f, c); }

private:
    static void Put(float*& out, const GLfloat* from, int count) {
        std::memcpy(out, from, sizeof(float) * std::size_t(count));
        out += count;
    }

    CornerSource source_;
    int stride_;
};

// Distinct vertices of a range and the index of each corner, equal vertices
// merged (bit for bit, so the indexed draw sends the very values of the
// corners). A vertex is kept as the number of the first corner that had
// it and made again from the host arrays when compared, so the build holds
// no copy of the vertices beside the buffers. `bySources`: only corners of
// the same moving sources are merged, so that they stay one vertex when
// the vertices move.
class VertexMerger {
public:
    VertexMerger(CornerStream& stream, int first, std::size_t corners, bool bySources)
        : stream_(stream), first_(first), bytes_(sizeof(float) * std::size_t(stream.Stride())),
          bySources_(bySources) {
        // Sized from the range and grown with what it holds: most corners of
        // a closed mesh share their vertex.
        std::size_t capacity = 1024;
        while (capacity < corners / 2)
            capacity *= 2;
        slots_.assign(capacity, 0);
    }

    // The index of the vertex `floats` (corner number `corner`).
    uint32_t Add(uint32_t corner, const float* floats) {
        if (2 * (firstCorners_.size() + 1) > slots_.size())
            Grow();
        const std::size_t mask = slots_.size() - 1;
        for (std::size_t slot = Hash(corner, floats) & mask;; slot = (slot + 1) & mask) {
            const uint32_t held = slots_[slot];
            if (held == 0) {
                firstCorners_.push_back(corner);
                slots_[slot] = uint32_t(firstCorners_.size());
                return held + uint32_t(firstCorners_.size()) - 1;
            }
            const uint32_t other = firstCorners_[held - 1];
            MakeCorner(other, scratch_);
            if (std::memcmp(scratch_, floats, bytes_) == 0 &&
                (!bySources_ || SourcesOf(other) == SourcesOf(corner)))
                return held - 1;
        }
    }
    // The table is not needed once every corner has its index.
    void DropTable() { std::vector<uint32_t>().swap(slots_); }
    std::size_t Count() const { return firstCorners_.size(); }
    // Vertex v's floats into `out`.
    void MakeVertex(std::size_t v, float* out) { MakeCorner(firstCorners_[v], out); }
    std::vector<uint32_t> TakeFirstCorners() { return std::move(firstCorners_); }

private:
    void MakeCorner(uint32_t corner, float* out) {
        stream_.Corner(first_ + int(corner / 3), int(corner % 3), out);
    }
    CornerSource::MovingSources SourcesOf(uint32_t corner) const {
        return stream_.Sources(first_ + int(corner / 3), int(corner % 3));
    }
    uint64_t Hash(uint32_t corner, const float* floats) const {
        if (!bySources_)
            return XXH3_64bits(floats, bytes_);
        const CornerSource::MovingSources sources = SourcesOf(corner);
        return XXH3_64bits_withSeed(floats, bytes_, XXH3_64bits(&sources, sizeof sources));
    }
    void Grow() {
        std::vector<uint32_t>(2 * slots_.size(), 0).swap(slots_);
        const std::size_t mask = slots_.size() - 1;
        for (std::size_t v = 0; v < firstCorners_.size(); ++v) {
            MakeCorner(firstCorners_[v], scratch_);
            std::size_t slot = Hash(firstCorners_[v], scratch_) & mask;
            while (slots_[slot] != 0)
                slot = (slot + 1) & mask;
            slots_[slot] = uint32_t(v + 1);
        }
    }

    CornerStream& stream_;
    int first_;
    std::size_t bytes_;
    bool bySources_;
    std::vector<uint32_t> slots_;        // vertex index + 1, 0 when free
    std::vector<uint32_t> firstCorners_; // per vertex
    float scratch_[CornerStream::kMaxStride];
};

// With a buffer bound, GL reads its pointer arguments as byte offsets into that buffer: 10 floats
// become offset 40.
const void* Offset(int floats) {
    return reinterpret_cast<const void*>(sizeof(float) * std::size_t(floats));
}

// Sends the corners' indices into the bound element buffer, a chunk at a
// time. False when a corner lacks data.
bool UploadIndices(Q5GL& gl, CornerStream& stream, VertexMerger& merger, int first,
                   std::size_t corners) {
    std::vector<uint32_t> chunk;
    chunk.reserve(kChunkCorners);
    float floats[CornerStream::kMaxStride];
    std::size_t sent = 0;
    for (std::size_t corner = 0; corner < corners; ++corner) {
        if (!stream.Corner(first + int(corner / 3), int(corner % 3), floats))
            return false;
        chunk.push_back(merger.Add(uint32_t(corner), floats));
        if (chunk.size() == kChunkCorners || corner + 1 == corners) {
            gl.glBufferSubDataARB(GL_ELEMENT_ARRAY_BUFFER_ARB, GLintptrARB(sizeof(uint32_t) * sent),
                                  GLsizeiptrARB(sizeof(uint32_t) * chunk.size()), chunk.data());
            sent += chunk.size();
            chunk.clear();
        }
    }
    return true;
}

// Sends the distinct vertices into the bound array buffer, a chunk at a
// time.
void UploadVertices(Q5GL& gl, VertexMerger& merger, int stride) {
    const std::size_t count = merger.Count();
    const std::size_t chunkVertices = kChunkCorners;
    std::vector<float> chunk(chunkVertices * std::size_t(stride));
    for (std::size_t v = 0; v < count; v += chunkVertices) {
        const std::size_t n = std::min(chunkVertices, count - v);
        for (std::size_t i = 0; i < n; ++i)
            merger.MakeVertex(v + i, chunk.data() + i * std::size_t(stride));
        gl.glBufferSubDataARB(GL_ARRAY_BUFFER_ARB, GLintptrARB(sizeof(float) * stride * v),
                              GLsizeiptrARB(sizeof(float) * stride * n), chunk.data());
    }
}

// A movable range's vertices: the moving floats of all of them (position,
// normal, tangents), then the still ones (colour, coordinates), a chunk at
// a time into each block of the bound array buffer.
void UploadMovableVertices(Q5GL& gl, VertexMerger& merger, const CornerLayout& layout) {
    const std::size_t count = merger.Count();
    const std::size_t stride = std::size_t(layout.Stride());
    const std::size_t moving = std::size_t(layout.MovingFloats());
    const std::size_t still = std::size_t(layout.StillFloats());
    const std::size_t chunkVertices = kChunkCorners;
    std::vector<float> chunk(chunkVertices * stride);
    float floats[CornerStream::kMaxStride];
    for (std::size_t v = 0; v < count; v += chunkVertices) {
        const std::size_t n = std::min(chunkVertices, count - v);
        float* movingPart = chunk.data();
        float* stillPart = chunk.data() + n * moving;
        for (std::size_t i = 0; i < n; ++i) {
            merger.MakeVertex(v + i, floats);
            // Position and normal come first, tangents last (CornerLayout).
            std::memcpy(movingPart + i * moving, floats, sizeof(float) * 6);
            std::memcpy(movingPart + i * moving + 6, floats + stride - (moving - 6),
                        sizeof(float) * (moving - 6));
            std::memcpy(stillPart + i * still, floats + 6, sizeof(float) * still);
        }
        gl.glBufferSubDataARB(GL_ARRAY_BUFFER_ARB, GLintptrARB(sizeof(float) * moving * v),
                              GLsizeiptrARB(sizeof(float) * moving * n), movingPart);
        if (still > 0)
            gl.glBufferSubDataARB(GL_ARRAY_BUFFER_ARB,
                                  GLintptrARB(sizeof(float) * (moving * count + still * v)),
                                  GLsizeiptrARB(sizeof(float) * still * n), stillPart);
    }
}

} // namespace

bool BuildMeshBuffers(Q5GL& gl, TOBJ3D* obj, int first, int end, const CornerLayout& layout,
                      CachedMesh& mesh) {
    CornerStream stream(obj, layout);
    const std::size_t corners = 3 * std::size_t(end - first);
    VertexMerger merger(stream, first, corners, mesh.movable);
    if (mesh.buffers[0] == 0)
        gl.glGenBuffersARB(2, mesh.buffers);
    // The indices go straight into their buffer; the vertices follow once
    // their number is known, made again from the host arrays.
    gl.glBindBufferARB(GL_ELEMENT_ARRAY_BUFFER_ARB, mesh.buffers[1]);
    gl.glBufferDataARB(GL_ELEMENT_ARRAY_BUFFER_ARB, GLsizeiptrARB(sizeof(uint32_t) * corners),
                       nullptr, GL_STATIC_DRAW_ARB);
    const bool complete = UploadIndices(gl, stream, merger, first, corners);
    gl.glBindBufferARB(GL_ELEMENT_ARRAY_BUFFER_ARB, 0);
    if (!complete)
        return false;
    merger.DropTable();
    const int stride = stream.Stride();
    gl.glBindBufferARB(GL_ARRAY_BUFFER_ARB, mesh.buffers[0]);
    gl.glBufferDataARB(GL_ARRAY_BUFFER_ARB,
                       GLsizeiptrARB(sizeof(float) * std::size_t(stride) * merger.Count()), nullptr,
                       mesh.movable ? GL_DYNAMIC_DRAW_ARB : GL_STATIC_DRAW_ARB);
    if (mesh.movable)
        UploadMovableVertices(gl, merger, layout);
    else
        UploadVertices(gl, merger, stride);
    gl.glBindBufferARB(GL_ARRAY_BUFFER_ARB, 0);
    // The pass's checks left no error behind; one now is the upload's (out
    // of memory): the immediate pass draws the range instead.
    if (glGetError() != GL_NO_ERROR)
        return false;
    mesh.indexCount = GLsizei(corners);
    mesh.vertexCount = GLuint(merger.Count());
    mesh.bytes = sizeof(uint32_t) * corners + sizeof(float) * std::size_t(stride) * merger.Count();
    mesh.built = true;
    mesh.moved = false;
    if (mesh.movable)
        mesh.firstCorners = merger.TakeFirstCorners();
    return true;
}

bool RewriteMovingBlock(Q5GL& gl, TOBJ3D* obj, int first, const CornerLayout& layout,
                        const CachedMesh& mesh) {
    const CornerStream stream(obj, layout);
    const std::size_t moving = std::size_t(layout.MovingFloats());
    const std::size_t count = mesh.firstCorners.size();
    const std::size_t chunkVertices = kChunkCorners;
    std::vector<float> chunk(chunkVertices * moving);
    gl.glBindBufferARB(GL_ARRAY_BUFFER_ARB, mesh.buffers[0]);
    for (std::size_t v = 0; v < count; v += chunkVertices) {
        const std::size_t n = std::min(chunkVertices, count - v);
        for (std::size_t i = 0; i < n; ++i) {
            const uint32_t corner = mesh.firstCorners[v + i];
            stream.Moving(first + int(corner / 3), int(corner % 3), chunk.data() + i * moving);
        }
        gl.glBufferSubDataARB(GL_ARRAY_BUFFER_ARB, GLintptrARB(sizeof(float) * moving * v),
                              GLsizeiptrARB(sizeof(float) * moving * n), chunk.data());
    }
    gl.glBindBufferARB(GL_ARRAY_BUFFER_ARB, 0);
    return glGetError() == GL_NO_ERROR;
}

bool MeshCache::Trusted(const CachedMesh& mesh) const {
    return mesh.built && (mesh.validatedInPaint == paint_ || (static_ && !mesh.stale));
}

bool MeshCache::Draw(TOBJ3D* obj, MATERIAL3D* material, int first, int end,
                     const CornerLayout& layout) {
    if (end <= first)
        return true;
    if (end - first < kMinFaces)
        return false;
    const Key key{obj, first, end, layout};
    // No exception may reach the host: without memory for the hash, the
    // merge or the map, the immediate pass draws the range.
    bool cacheable = false;
    try {
        const auto [entry, added] = meshes_.try_emplace(key);
        CachedMesh& mesh = entry->second;
        if (added) {
            Supersede(key, mesh);
            mesh.movable = moving_.count(obj) != 0;
        }
        mesh.material = material;
        mesh.drawnInFrame = frame_;
        const bool drawable = Trusted(mesh) ? !mesh.moved || FollowMove(key, mesh, cacheable)
                                            : Validate(key, mesh, cacheable);
        if (drawable) {
            DrawBuffers(mesh, layout);
            return true;
        }
        if (cacheable)
            return false;
    } catch (const std::bad_alloc&) {
    }
    Forget(key);
    return false;
}

bool MeshCache::Validate(const Key& key, CachedMesh& mesh, bool& cacheable) {
    cacheable = true;
    if (mesh.oversize)
        return false;
    // Passes of one paint share the range's check.
    if (mesh.seenInPaint == paint_)
        return false;
    const bool firstSight = mesh.seenInPaint == 0;
    mesh.seenInPaint = paint_;
    // New colours of an animated one are drawn immediately, unhashed: they
    // may be gone by the next paint. Seen again, they have held.
    if (mesh.recoloured && firstSight)
        return false;
    if (mesh.wait > 0) {
        --mesh.wait;
        return false;
    }
    uint64_t hash = 0;
    TOBJ3D* const obj = const_cast<TOBJ3D*>(std::get<0>(key));
    if (!HashMeshSources(obj, std::get<1>(key), std::get<2>(key), std::get<3>(key), hash)) {
        cacheable = false;
        return false;
    }
    const bool first = !mesh.hashed;
    const bool settled = mesh.hashed && hash == mesh.hash;
    mesh.hash = hash;
    mesh.hashed = true;
    mesh.validatedInPaint = paint_;
    if (settled && mesh.built) {
        mesh.stale = false;
        mesh.moved = false;
        return true;
    }
    if (first || settled) {
        mesh.changes = 0;
        mesh.recoloured = false;
        return Build(key, mesh, cacheable);
    }
    // Changed: drawn immediately, and checked again after 1, 3, 7 paints
    // while it keeps changing, so that a mesh the host changes on every
    // frame costs a hash only now and then.
    Release(mesh);
    BackOff(mesh);
    return false;
}

bool MeshCache::FollowMove(const Key& key, CachedMesh& mesh, bool& cacheable) {
    cacheable = true;
    // Moved buffers hold no values the hash saw: checked again, they are
    // built again at once.
    mesh.hashed = false;
    if (mesh.firstCorners.empty()) {
        Release(mesh);
        return Build(key, mesh, cacheable);
    }
    TOBJ3D* const obj = const_cast<TOBJ3D*>(std::get<0>(key));
    if (!RewriteMovingBlock(gl_, obj, std::get<1>(key), std::get<3>(key), mesh)) {
        Release(mesh);
        return false;
    }
    mesh.moved = false;
    return true;
}

void MeshCache::BackOff(CachedMesh& mesh) {
    mesh.changes = uint8_t(std::min(3, mesh.changes + 1));
    mesh.wait = uint16_t((1u << mesh.changes) - 2);
}

bool MeshCache::Build(const Key& key, CachedMesh& mesh, bool& cacheable) {
    DropOverlapping(key);
    TOBJ3D* const obj = const_cast<TOBJ3D*>(std::get<0>(key));
    if (!BuildMeshBuffers(gl_, obj, std::get<1>(key), std::get<2>(key), std::get<3>(key), mesh)) {
        cacheable = false;
        return false;
    }
    bytes_ += mesh.bytes;
    mesh.stale = false;
    if (bytes_ > capBytes_) {
        bytes_ -= mesh.bytes;
        MakeRoom(mesh.bytes);
        bytes_ += mesh.bytes;
    }
    if (bytes_ > capBytes_) {
        // Alone over the cap it stays immediate until the cap changes; else
        // this frame's other ranges fill the cap: tried again later.
        mesh.oversize = mesh.bytes > capBytes_;
        Release(mesh);
        BackOff(mesh);
        return false;
    }
    return true;
}

void MeshCache::DropOverlapping(const Key& key) {
    const auto& [obj, first, end, layout] = key;
    for (auto it = meshes_.lower_bound(Key{obj, INT_MIN, INT_MIN, CornerLayout{}});
         it != meshes_.end() && std::get<0>(it->first) == obj;) {
        const auto& [o, f, e, l] = it->first;
        const bool other = (f != first || e != end) && l.Tie() == layout.Tie();
        if (other && f < end && first < e && it->second.drawnInFrame != frame_)
            it = Erase(it);
        else
            ++it;
    }
}

void MeshCache::Supersede(const Key& key, CachedMesh& mesh) {
    const auto& [obj, first, end, layout] = key;
    for (auto it = meshes_.lower_bound(Key{obj, first, INT_MIN, CornerLayout{}});
         it != meshes_.end() && std::get<0>(it->first) == obj && std::get<1>(it->first) == first &&
         std::get<2>(it->first) <= end;) {
        CachedMesh& other = it->second;
        if (std::get<2>(it->first) != end || !std::get<3>(it->first).Recoloured(layout)) {
            ++it;
            continue;
        }
        if (other.drawnInFrame != frame_) {
            mesh.recoloured = true;
            it = Erase(it);
            continue;
        }
        // Another pass's colours in this frame (a light of its own): new
        // themselves, they are changing with this one.
        if (other.recoloured && !other.built)
            mesh.recoloured = true;
        ++it;
    }
}

void MeshCache::MakeRoom(std::size_t extra) {
    std::vector<Map::iterator> idle;
    for (auto it = meshes_.begin(); it != meshes_.end(); ++it) {
        if (it->second.built && it->second.drawnInFrame != frame_)
            idle.push_back(it);
    }
    std::sort(idle.begin(), idle.end(), [](Map::iterator a, Map::iterator b) {
        return a->second.drawnInFrame < b->second.drawnInFrame;
    });
    for (Map::iterator it : idle) {
        if (bytes_ + extra <= capBytes_)
            break;
        Erase(it);
    }
}

void MeshCache::NewFrame() {
    ++frame_;
    for (auto it = meshes_.begin(); it != meshes_.end();) {
        if (frame_ - it->second.drawnInFrame > kIdleFrames)
            it = Erase(it);
        else
            ++it;
    }
}

void MeshCache::ObjectChanged(const TOBJ3D* obj) {
    for (auto& [key, mesh] : meshes_) {
        if (obj == nullptr || std::get<0>(key) == obj)
            mesh.stale = true;
    }
    // Perhaps another object at the address: built as any until it moves.
    if (obj == nullptr)
        moving_.clear();
    else
        moving_.erase(obj);
}

void MeshCache::ObjectMoved(const TOBJ3D* obj) {
    for (auto& [key, mesh] : meshes_) {
        if (obj == nullptr || std::get<0>(key) == obj) {
            mesh.movable = true;
            mesh.moved = true;
            moving_.insert(std::get<0>(key));
        }
    }
    if (obj != nullptr)
        moving_.insert(obj);
}

void MeshCache::SetCapBytes(std::size_t bytes) {
    capBytes_ = bytes;
    for (auto& entry : meshes_)
        entry.second.oversize = false;
    MakeRoom(0);
}

void MeshCache::Forget(const Key& key) {
    const auto it = meshes_.find(key);
    if (it != meshes_.end())
        Erase(it);
}

MeshCache::Map::iterator MeshCache::Erase(Map::iterator it) {
    Release(it->second);
    return meshes_.erase(it);
}

void MeshCache::DrawBuffers(const CachedMesh& mesh, const CornerLayout& layout) {
    // Interleaved, or built movable the moving block, then the still one:
    // `moving` and `still` are the strides (in floats) of the parts and
    // `stillStart` where an offset of the still part is counted from.
    const bool movable = !mesh.firstCorners.empty();
    const int moving = movable ? layout.MovingFloats() : layout.Stride();
    const int still = movable ? layout.StillFloats() : layout.Stride();
    const int stillStart = movable ? moving * int(mesh.vertexCount) - 6 : 0;
    const GLsizei movingStride = GLsizei(sizeof(float)) * moving;
    const GLsizei stillStride = GLsizei(sizeof(float)) * still;
    gl_.glBindBufferARB(GL_ARRAY_BUFFER_ARB, mesh.buffers[0]);
    glEnableClientState(GL_VERTEX_ARRAY);
    glVertexPointer(3, GL_FLOAT, movingStride, Offset(0));
    glEnableClientState(GL_NORMAL_ARRAY);
    glNormalPointer(GL_FLOAT, movingStride, Offset(3));
    if (layout.ColourOffset() >= 0) {
        glEnableClientState(GL_COLOR_ARRAY);
        glColorPointer(4, GL_FLOAT, stillStride, Offset(stillStart + layout.ColourOffset()));
    }
    for (int i = 0; i < CornerLayout::kUnits; ++i) {
        if (layout.UnitOffset(i) < 0)
            continue;
        gl_.glClientActiveTextureARB(GLenum(GL_TEXTURE0 + i));
        glEnableClientState(GL_TEXTURE_COORD_ARRAY);
        glTexCoordPointer(2, GL_FLOAT, stillStride, Offset(stillStart + layout.UnitOffset(i)));
    }
    if (layout.tangents) {
        const int t = movable ? 6 : layout.TangentOffset();
        gl_.glVertexAttribPointerARB(6, 3, GL_FLOAT, GL_FALSE, movingStride, Offset(t));
        gl_.glVertexAttribPointerARB(7, 3, GL_FLOAT, GL_FALSE, movingStride, Offset(t + 3));
        gl_.glEnableVertexAttribArrayARB(6);
        gl_.glEnableVertexAttribArrayARB(7);
    }
    gl_.glBindBufferARB(GL_ELEMENT_ARRAY_BUFFER_ARB, mesh.buffers[1]);
    glDrawRangeElements(GL_TRIANGLES, 0, mesh.vertexCount - 1, mesh.indexCount, GL_UNSIGNED_INT,
                        Offset(0));

    // The caller puts the client arrays and buffer bindings back.
}

void MeshCache::Release(CachedMesh& mesh) {
    if (mesh.buffers[0] != 0 && gl_.glDeleteBuffersARB != nullptr)
        gl_.glDeleteBuffersARB(2, mesh.buffers);
    mesh.buffers[0] = mesh.buffers[1] = 0;
    if (mesh.built)
        bytes_ -= mesh.bytes;
    mesh.bytes = 0;
    mesh.built = false;
    std::vector<uint32_t>().swap(mesh.firstCorners);
}

void MeshCache::DropMaterial(const MATERIAL3D* material) {
    for (auto it = meshes_.begin(); it != meshes_.end();) {
        if (it->second.material == material)
            it = Erase(it);
        else
            ++it;
    }
}

void MeshCache::ReleaseAll() {
    for (auto& entry : meshes_)
        Release(entry.second);
    meshes_.clear();
    moving_.clear();
    bytes_ = 0;
}

// Counts GL buffers, not ranges: an entry with buffers adds two, vertices and indices.
std::size_t MeshCache::BufferCount() const {
    std::size_t count = 0;
    for (const auto& entry : meshes_)
        count += entry.second.buffers[0] != 0 ? 2 : 0;
    return count;
}

} // namespace q5gl
