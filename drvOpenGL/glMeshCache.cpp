// The static-mesh cache: face ranges as indexed GL buffers, validated on
// every paint by a hash of the vertices they are made of.
#include "drvOpenGL/glMeshCache.h"

#include <cstring>
#include <new>

#define XXH_INLINE_ALL
#include <xxhash.h>

#include "drvOpenGL/Q5GL.h"

namespace q5gl {
namespace {

// Records are packed at 17 bytes with no padding, so they are addressed by byte offset: face 3
// starts at byte 51 and its normal indices at byte 56.
constexpr std::size_t kFaceRecordSize = 17;
constexpr int kChunkFaces = 1024;
// Stands in when the object has no corner order: a face then takes corners 0, 1 and 2 of its
// polygon.
const uint16_t kPlainCorners[3] = {0, 1, 2};
const float kWhite[3] = {1.0f, 1.0f, 1.0f};

// One texture channel of the object: per polygon a list of coordinate indices, and the u, v pairs
// those indices select. Both stay null for a unit the layout leaves out.
struct Channel {
    uint32_t** indices = nullptr;
    float* coords = nullptr;
};

// The vertices of a face range in a layout, corner after corner, exactly as
// the immediate passes send them, made a chunk of faces at a time.
class CornerStream {
public:
    CornerStream(TOBJ3D* obj, int first, int end, const MeshLayout& layout)
        : obj_(obj), first_(first), end_(end), layout_(layout), stride_(layout.Stride()) {
        for (int i = 0; i < MeshLayout::kUnits; ++i) {
            if (layout.channel[i] >= 0)
                obj->TexCoordChannel(layout.channel[i], &channels_[i].indices,
                                     &channels_[i].coords);
        }
        // Room for a full chunk, so Face can write without bounds checks. With the smallest stride
        // of 6 that is 1024 * 3 * 6 = 18432 floats.
        chunk_.resize(std::size_t(kChunkFaces) * 3 * stride_);
    }

    // The next chunk's corners into Floats(); the number of corners, 0 at
    // the end. False in `ok` when a corner lacks what the immediate pass
    // would skip (a polygon without coordinates or colour data): arrays
    // cannot leave a value out.
    int Next(bool& ok) {
        // The end and a failure both return 0, so the caller has to look at ok once its loop ends.
        // A range of 2500 faces yields 3072, 3072 and 1356 corners, then 0.
        ok = true;
        int corners = 0;
        float* out = chunk_.data();
        for (; at_ < end_ && corners < 3 * kChunkFaces; ++at_) {
            if (!Face(at_, out))
                return ok = false, 0;
            out += 3 * stride_;
            corners += 3;
        }
        return corners;
    }
    const float* Floats() const { return chunk_.data(); }
    int Stride() const { return stride_; }

private:
    // Advances the caller's pointer, so the order of the Put calls is the vertex layout. It must
    // agree with the offsets MeshLayout reports: position, normal, colour, texture units,
    // tangents.
    static void Put(float*& out, const void* from, int count) {
        std::memcpy(out, from, sizeof(float) * std::size_t(count));
        out += count;
    }

    // Writes three corners of stride_ floats. The pointer is a copy, so Next advances its own; on
    // false the corners are partly written and the chunk is unusable.
    bool Face(int f, float* out) {
        const uint8_t* record = reinterpret_cast<const uint8_t*>(obj_->faces) + kFaceRecordSize * f;
        uint32_t polygon, normal[3];
        // Copied rather than read through a cast pointer, since the normal indices start at an odd
        // offset and may be misaligned.
        std::memcpy(&polygon, record, 4);
        std::memcpy(normal, record + 5, 12);
        const uint16_t* corners =
            obj_->cornerOrder != nullptr ? obj_->cornerOrder + 3 * std::size_t(f) : kPlainCorners;
        const uint32_t* vertices = obj_->polygonVertices[polygon];
        // A mesh without tangent records still gets six zeros per corner when the layout asks for
        // tangents; leaving them out would shift the corners that follow.
        float tangent[6] = {0, 0, 0, 0, 0, 0};
        if (layout_.tangents && obj_->tangents != nullptr) {
            TangentRecord t;
            std::memcpy(&t, &obj_->tangents[f], sizeof t);
            // The record's b goes first and becomes attribute 6, the negated a follows as
            // attribute 7. All three corners of a face share them.
            tangent[0] = t.b.x, tangent[1] = t.b.y, tangent[2] = t.b.z;
            tangent[3] = -t.a.x, tangent[4] = -t.a.y, tangent[5] = -t.a.z;
        }
        for (int c = 0; c < 3; ++c) {
            // k is the corner's place in the polygon and selects from the polygon's vertex, colour
            // and texture lists. The face's own normal indices go by c instead.
            const uint16_t k = corners[c];
            Put(out, &obj_->vertices[vertices[k]], 3);
            if (layout_.smooth)
                Put(out, obj_->normalEntries[normal[c]].normal, 3);
            else
                Put(out, &obj_->faceNormals[f], 3);
            if (layout_.colour != MeshLayout::kNoColour && !Colour(polygon, k, out))
                return false;
            for (int i = 0; i < MeshLayout::kUnits; ++i) {
                if (layout_.channel[i] < 0)
                    continue;
                const uint32_t* list = channels_[i].indices[polygon];
                if (list == nullptr)
                    return false;
                // Coordinates are pairs, so index 7 reads floats 14 and 15.
                Put(out, channels_[i].coords + 2 * std::size_t(list[k]), 2);
            }
            if (layout_.tangents)
                Put(out, tangent, 6);
        }
        return true;
    }

    // Corner colours are multiplied by the polygon colour when there is one; the other mode takes
    // the polygon colour alone. The diffuse colour is then baked in, so the floats hold for that
    // diffuse and alpha only: corner 0.5, polygon 0.8 and diffuse 0.5 give 0.2.
    bool Colour(uint32_t polygon, uint16_t k, float*& out) {
        POINT3D colour;
        if (layout_.colour == MeshLayout::kCornerColours) {
            // A polygon without a colour list shows white corners.
            const uint32_t* list = obj_->colourIndices[polygon];
            if (list != nullptr)
                std::memcpy(&colour, &obj_->colours[list[k]], sizeof colour);
            else
                std::memcpy(&colour, kWhite, sizeof colour);
            if (obj_->polygonColours != nullptr) {
                POINT3D p;
                std::memcpy(&p, &obj_->polygonColours[polygon], sizeof p);
                colour = {colour.x * p.x, colour.y * p.y, colour.z * p.z};
            }
        } else {
            std::memcpy(&colour, &obj_->polygonColours[polygon], sizeof colour);
        }
        const float rgba[4] = {colour.x * layout_.diffuse[0], colour.y * layout_.diffuse[1],
                               colour.z * layout_.diffuse[2], layout_.alpha};
        Put(out, rgba, 4);
        return true;
    }

    TOBJ3D* obj_;
    int first_, end_;
    // Initialised from first_, so it has to be declared after it.
    int at_ = first_;
    // A reference, not a copy: the layout must outlive the stream.
    const MeshLayout& layout_;
    int stride_;
    Channel channels_[MeshLayout::kUnits];
    std::vector<float> chunk_;
};

// Distinct vertices and the index of each corner, equal vertices merged
// (bit for bit, so the indexed draw sends the very values of the corners).
class VertexMerger {
public:
    VertexMerger(int stride, std::size_t corners) : stride_(stride) {
        // A power of two lets a mask replace the modulo, and at least twice the corners keeps the
        // table half empty even if no vertices merge. 300 corners give 1024 slots.
        std::size_t capacity = 16;
        while (capacity < 2 * corners)
            capacity *= 2;
        slots_.assign(capacity, 0);
        indices_.reserve(corners);
    }
    void Add(const float* corner) {
        const std::size_t bytes = sizeof(float) * std::size_t(stride_);
        const std::size_t mask = slots_.size() - 1;
        // Linear probing, wrapping at the end of the table. It ends because a free slot always
        // remains, provided no more corners are added than the constructor was told.
        for (std::size_t slot = XXH3_64bits(corner, bytes) & mask;; slot = (slot + 1) & mask) {
            const uint32_t held = slots_[slot];
            if (held == 0) {
                // The index is the number of vertices held before the insertion; it is stored plus
                // one because 0 marks a free slot.
                const uint32_t index = uint32_t(vertices_.size() / std::size_t(stride_));
                vertices_.insert(vertices_.end(), corner, corner + stride_);
                slots_[slot] = index + 1;
                indices_.push_back(index);
                return;
            }
            // Bytes decide, not float equality: 0.0 and -0.0 stay two vertices, while NaNs with
            // the same bits merge.
            if (std::memcmp(&vertices_[std::size_t(held - 1) * stride_], corner, bytes) == 0) {
                indices_.push_back(held - 1);
                return;
            }
        }
    }
    const std::vector<float>& Vertices() const { return vertices_; }
    const std::vector<uint32_t>& Indices() const { return indices_; }

private:
    int stride_;
    std::vector<uint32_t> slots_; // vertex index + 1, 0 when free
    std::vector<float> vertices_;
    std::vector<uint32_t> indices_;
};

// With a buffer bound, GL reads its pointer arguments as byte offsets into that buffer: 10 floats
// become offset 40.
const void* Offset(int floats) {
    return reinterpret_cast<const void*>(sizeof(float) * std::size_t(floats));
}

} // namespace

// Floats per vertex. With colour, two texture channels and tangents it is 6 + 4 + 4 + 6 = 20, or
// 80 bytes.
int MeshLayout::Stride() const {
    int stride = 6 + (colour != kNoColour ? 4 : 0) + (tangents ? 6 : 0);
    for (int16_t c : channel)
        stride += c >= 0 ? 2 : 0;
    return stride;
}

int MeshLayout::ColourOffset() const { return colour != kNoColour ? 6 : -1; }

// Unused units take no space. With colour and channels {0, -1, 1} in the first three units, unit 0
// is at 10, unit 1 gives -1 and unit 2 is at 12.
int MeshLayout::UnitOffset(int unit) const {
    if (channel[unit] < 0)
        return -1;
    int offset = 6 + (colour != kNoColour ? 4 : 0);
    for (int i = 0; i < unit; ++i)
        offset += channel[i] >= 0 ? 2 : 0;
    return offset;
}

// Tangents close the vertex, so their place is counted back from its end: 14 for a stride of 20.
int MeshLayout::TangentOffset() const { return tangents ? Stride() - 6 : -1; }

// True means the range needs no more drawing, which includes an empty one; false leaves it to the
// immediate pass.
bool MeshCache::Draw(TOBJ3D* obj, MATERIAL3D* material, int first, int end,
                     const MeshLayout& layout) {
    if (end <= first)
        return true;
    if (end - first < kMinFaces)
        return false;
    const Key key{obj, first, end, layout};
    // No exception may reach the host: without memory for the hash, the
    // merge or the map, the immediate pass draws the range.
    try {
        // Creates an empty entry on first use, which the Forget below removes again if the range
        // cannot be built.
        CachedMesh& mesh = meshes_[key];
        mesh.material = material;
        // Further draws of the range in the same paint skip the hash, so the mesh's data must not
        // change between them.
        if (mesh.validatedInPaint == paint_ && mesh.built) {
            DrawBuffers(mesh, layout);
            return true;
        }
        uint64_t hash = 0;
        // An equal hash keeps the buffers as they are; Build runs only for a new or changed mesh.
        // The paint is recorded after success, so a failed range is never taken as validated.
        if (HashMeshSources(obj, first, end, layout, hash) &&
            ((mesh.built && hash == mesh.hash) || Build(mesh, obj, first, end, layout))) {
            mesh.hash = hash;
            mesh.validatedInPaint = paint_;
            DrawBuffers(mesh, layout);
            return true;
        }
    } catch (const std::bad_alloc&) {
    }
    // Reached when hashing, building or memory failed. Dropping the entry also frees buffers that
    // a failed upload left half filled; the next draw starts afresh.
    Forget(key);
    return false;
}

void MeshCache::Forget(const Key& key) {
    const auto it = meshes_.find(key);
    if (it == meshes_.end())
        return;
    Release(it->second);
    meshes_.erase(it);
}

// Reads and merges the whole range before touching GL, so a face that cannot be streamed costs no
// upload. The caller stores the hash.
bool MeshCache::Build(CachedMesh& mesh, TOBJ3D* obj, int first, int end, const MeshLayout& layout) {
    CornerStream stream(obj, first, end, layout);
    VertexMerger merger(stream.Stride(), 3 * std::size_t(end - first));
    bool ok = true;
    for (int n; (n = stream.Next(ok)) > 0;) {
        for (int c = 0; c < n; ++c)
            merger.Add(stream.Floats() + std::size_t(c) * stream.Stride());
    }
    if (!ok)
        return false;
    // A rebuild keeps its buffer names and replaces their contents.
    if (mesh.buffers[0] == 0)
        gl_.glGenBuffersARB(2, mesh.buffers);
    const std::vector<float>& vertices = merger.Vertices();
    const std::vector<uint32_t>& indices = merger.Indices();
    gl_.glBindBufferARB(GL_ARRAY_BUFFER_ARB, mesh.buffers[0]);
    gl_.glBufferDataARB(GL_ARRAY_BUFFER_ARB, GLsizeiptrARB(sizeof(float) * vertices.size()),
                        vertices.data(), GL_STATIC_DRAW_ARB);
    gl_.glBindBufferARB(GL_ELEMENT_ARRAY_BUFFER_ARB, mesh.buffers[1]);
    gl_.glBufferDataARB(GL_ELEMENT_ARRAY_BUFFER_ARB,
                        GLsizeiptrARB(sizeof(uint32_t) * indices.size()), indices.data(),
                        GL_STATIC_DRAW_ARB);
    // A buffer left bound would make later client-memory pointers be read as offsets into it.
    gl_.glBindBufferARB(GL_ARRAY_BUFFER_ARB, 0);
    gl_.glBindBufferARB(GL_ELEMENT_ARRAY_BUFFER_ARB, 0);
    // The pass's checks left no error behind; one now is the upload's (out
    // of memory): the immediate pass draws the range instead.
    if (glGetError() != GL_NO_ERROR)
        return false;
    mesh.indexCount = GLsizei(indices.size());
    mesh.vertexCount = GLuint(vertices.size() / std::size_t(stream.Stride()));
    mesh.built = true;
    return true;
}

void MeshCache::DrawBuffers(const CachedMesh& mesh, const MeshLayout& layout) {
    const GLsizei stride = GLsizei(sizeof(float)) * layout.Stride();
    // Bound before the pointer calls, since each of them captures the array buffer bound at that
    // moment.
    gl_.glBindBufferARB(GL_ARRAY_BUFFER_ARB, mesh.buffers[0]);
    glEnableClientState(GL_VERTEX_ARRAY);
    glVertexPointer(3, GL_FLOAT, stride, Offset(0));
    glEnableClientState(GL_NORMAL_ARRAY);
    glNormalPointer(GL_FLOAT, stride, Offset(3));
    if (layout.ColourOffset() >= 0) {
        glEnableClientState(GL_COLOR_ARRAY);
        glColorPointer(4, GL_FLOAT, stride, Offset(layout.ColourOffset()));
    }
    for (int i = 0; i < MeshLayout::kUnits; ++i) {
        if (layout.UnitOffset(i) < 0)
            continue;
        gl_.glClientActiveTextureARB(GLenum(GL_TEXTURE0 + i));
        glEnableClientState(GL_TEXTURE_COORD_ARRAY);
        glTexCoordPointer(2, GL_FLOAT, stride, Offset(layout.UnitOffset(i)));
    }
    if (layout.tangents) {
        const int t = layout.TangentOffset();
        gl_.glVertexAttribPointerARB(6, 3, GL_FLOAT, GL_FALSE, stride, Offset(t));
        gl_.glVertexAttribPointerARB(7, 3, GL_FLOAT, GL_FALSE, stride, Offset(t + 3));
        gl_.glEnableVertexAttribArrayARB(6);
        gl_.glEnableVertexAttribArrayARB(7);
    }
    gl_.glBindBufferARB(GL_ELEMENT_ARRAY_BUFFER_ARB, mesh.buffers[1]);
    // The indices run from 0 to vertexCount - 1. Draw turns empty ranges away, so a built mesh has
    // at least one vertex and the subtraction cannot wrap.
    glDrawRangeElements(GL_TRIANGLES, 0, mesh.vertexCount - 1, mesh.indexCount, GL_UNSIGNED_INT,
                        Offset(0));

    // Back to no arrays, as the immediate passes leave it.
    if (layout.tangents) {
        gl_.glDisableVertexAttribArrayARB(6);
        gl_.glDisableVertexAttribArrayARB(7);
    }
    for (int i = MeshLayout::kUnits - 1; i >= 0; --i) {
        if (layout.UnitOffset(i) < 0)
            continue;
        gl_.glClientActiveTextureARB(GLenum(GL_TEXTURE0 + i));
        glDisableClientState(GL_TEXTURE_COORD_ARRAY);
    }
    // Needed even without texture units, so that later texture coordinate calls address unit 0.
    gl_.glClientActiveTextureARB(GL_TEXTURE0);
    // Disabled without a test: for an array that was not enabled this does nothing.
    glDisableClientState(GL_COLOR_ARRAY);
    glDisableClientState(GL_NORMAL_ARRAY);
    glDisableClientState(GL_VERTEX_ARRAY);
    gl_.glBindBufferARB(GL_ELEMENT_ARRAY_BUFFER_ARB, 0);
    gl_.glBindBufferARB(GL_ARRAY_BUFFER_ARB, 0);
}

// Both names are made together, so the first stands for the pair. Zeroing them makes a second call
// harmless and lets Build generate new ones.
void MeshCache::Release(CachedMesh& mesh) {
    if (mesh.buffers[0] != 0 && gl_.glDeleteBuffersARB != nullptr)
        gl_.glDeleteBuffersARB(2, mesh.buffers);
    mesh.buffers[0] = mesh.buffers[1] = 0;
    mesh.built = false;
}

// Matches the material that last drew each range, as Draw records it. The pointer is only
// compared, never followed.
void MeshCache::DropMaterial(const MATERIAL3D* material) {
    for (auto it = meshes_.begin(); it != meshes_.end();) {
        if (it->second.material == material) {
            Release(it->second);
            // erase returns the next entry, so the iterator is advanced by hand only for entries
            // that stay.
            it = meshes_.erase(it);
        } else {
            ++it;
        }
    }
}

void MeshCache::ReleaseAll() {
    for (auto& entry : meshes_)
        Release(entry.second);
    meshes_.clear();
}

// Counts GL buffers, not ranges: an entry with buffers adds two, vertices and indices.
std::size_t MeshCache::BufferCount() const {
    std::size_t count = 0;
    for (const auto& entry : meshes_)
        count += entry.second.buffers[0] != 0 ? 2 : 0;
    return count;
}

} // namespace q5gl
