/*
 * Cuts one set of mesh arrays into a still and a moving object, renumbering the vertices for each.
 * MarkMoving flags the animated meshes' vertices, Sort uses the flags to choose a side for each
 * face and line, and Split places the vertices and copies everything over. They must run in that
 * order, since each reads what the one before left in the Splitter. When Sort finds nothing still,
 * the moving side becomes the only object.
 */
#include "host/import/moving_split.h"

#include <utility>

namespace host {
namespace {

// Serves three times: no new index yet in VertexMap, an index past the arrays in Remap, and no run
// opened yet in SplitRuns.
constexpr uint32_t kUnplaced = 0xFFFFFFFFu;

// Each vertex's new index in each object, and the old vertices of each
// object in their new order.
class VertexMap {
public:
    explicit VertexMap(uint32_t vertices)
        : index_{std::vector<uint32_t>(vertices, kUnplaced),
                 std::vector<uint32_t>(vertices, kUnplaced)} {}

    // The first request for a vertex gives it the next free index, later ones return the same.
    // Place(1, 7), Place(1, 3), Place(1, 7) return 0, 1, 0 and leave the order {7, 3}.
    uint32_t Place(int object, uint32_t v) {
        uint32_t& at = index_[object][v];
        if (at == kUnplaced) {
            at = uint32_t(order_[object].size());
            order_[object].push_back(v);
        }
        return at;
    }
    bool Placed(int object, uint32_t v) const { return index_[object][v] != kUnplaced; }
    const std::vector<uint32_t>& Order(int object) const { return order_[object]; }

private:
    std::vector<uint32_t> index_[2];
    std::vector<uint32_t> order_[2];
};

// An attribute the model lacks stays empty in the object too; otherwise `from` must hold an entry
// for each vertex in `order`.
template <typename T>
void Gather(const std::vector<T>& from, const std::vector<uint32_t>& order, std::vector<T>* to) {
    if (from.empty())
        return;
    to->reserve(order.size());
    for (uint32_t v : order)
        to->push_back(from[v]);
}

enum Side { kStill = 0, kMoving = 1 };

class Splitter {
public:
    Splitter(const MeshArrays& arrays, ArrayView<uint32_t> triangles, std::vector<AnimMesh>& meshes)
        : arrays_(arrays), triangles_(triangles), meshes_(meshes),
          vertices_(uint32_t(arrays.positions.size())), moving_(vertices_, 0), map_(vertices_) {}

    void MarkMoving() {
        for (AnimMesh& m : meshes_) {
            // Compared by subtraction because firstVertex + vertices could wrap. With 10 vertices,
            // a mesh of 3 starting at 8 fails, as 3 > 10 - 8.
            bool fits = m.firstVertex <= vertices_ && m.vertices <= vertices_ - m.firstVertex;
            for (uint32_t v = m.firstVertex; fits && v < m.firstVertex + m.vertices; ++v)
                fits = moving_[v] == 0; // two meshes never share vertices
            // A mesh that reaches past the arrays or overlaps an earlier one gets zero vertices,
            // which makes Split skip it. The whole range is tested before any of it is marked, so
            // a refused mesh leaves no flags behind.
            if (!fits) {
                m.vertices = 0;
                continue;
            }
            for (uint32_t v = m.firstVertex; v < m.firstVertex + m.vertices; ++v)
                moving_[v] = 1;
        }
    }

    // Where each face and line goes; whether anything stays.
    bool Sort() {
        // Counts faces and lines, not vertices: unmoved vertices that no face or line uses do not
        // call for a still object.
        bool still = false;
        faceSide_.resize(triangles_.size() / 3);
        for (std::size_t f = 0; f < faceSide_.size(); ++f) {
            faceSide_[f] = Moves(&triangles_[3 * f], 3) ? kMoving : kStill;
            still = still || faceSide_[f] == kStill;
        }
        lineSide_.resize(arrays_.lines.size() / 2);
        for (std::size_t l = 0; l < lineSide_.size(); ++l) {
            lineSide_[l] = Moves(&arrays_.lines[2 * l], 2) ? kMoving : kStill;
            still = still || lineSide_[l] == kStill;
        }
        return still;
    }

    std::vector<ObjectArrays> Split(bool still) {
        const uint32_t movingObject = still ? 1 : 0;
        if (still)
            for (uint32_t v = 0; v < vertices_; ++v)
                if (moving_[v] == 0)
                    map_.Place(kStill, v);
        // The meshes' vertices are placed before any face is remapped, so each mesh stays one
        // consecutive block as the animation expects. Meshes at 4..5 and 0..1 become blocks
        // starting at 0 and 2; still vertices shared by moving faces come after.
        for (AnimMesh& m : meshes_) {
            if (m.vertices == 0)
                continue;
            const uint32_t first = map_.Place(kMoving, m.firstVertex);
            for (uint32_t v = m.firstVertex + 1; v < m.firstVertex + m.vertices; ++v)
                map_.Place(kMoving, v);
            // The side and the object number differ when nothing stays: side kMoving is then
            // object 0.
            m.object = movingObject;
            m.firstVertex = first;
        }
        std::vector<ObjectArrays> objects(still ? 2 : 1);
        // The still entry may be null because it is then never used: Sort has put every face and
        // line on the moving side.
        ObjectArrays* side[2] = {still ? &objects[0] : nullptr, &objects[movingObject]};
        SplitRuns(side);
        for (int s = still ? 0 : 1; s < 2; ++s)
            GatherVertices(Side(s), &side[s]->arrays);
        return objects;
    }

private:
    bool Moves(const uint32_t* v, int count) const {
        // One moving corner is enough. An index past the arrays counts as not moving.
        for (int i = 0; i < count; ++i)
            if (v[i] < vertices_ && moving_[v[i]] != 0)
                return true;
        return false;
    }

    // Out of range stays out of range: the mesh build refuses it.
    uint32_t Remap(Side side, uint32_t v) {
        return v < vertices_ ? map_.Place(side, v) : kUnplaced;
    }

    // The runs' faces and lines into their objects' runs, in order.
    void SplitRuns(ObjectArrays* side[2]) {
        // These run on across the runs, so the faces and lines must be stored in run order.
        std::size_t f = 0, l = 0;
        std::size_t lastRun[2] = {kUnplaced, kUnplaced};
        for (std::size_t r = 0; r < arrays_.runs.size(); ++r) {
            const MeshRun& run = arrays_.runs[r];
            auto runOf = [&](Side s) -> MeshRun& {
                std::vector<MeshRun>& runs = side[s]->arrays.runs;
                // An output run is opened only when its side gets a first face or line, so no
                // empty runs arise. A run of three triangles on sides 0, 1, 0 gives a still run of
                // 2 and a moving run of 1, both with its material and channels.
                if (lastRun[s] != r) {
                    runs.push_back({0, 0, 0, run.material, run.channels});
                    lastRun[s] = r;
                }
                return runs.back();
            };
            for (uint32_t k = 0; k < run.triangles; ++k, ++f) {
                const Side s = Side(faceSide_[f]);
                for (int c = 0; c < 3; ++c)
                    side[s]->triangles.push_back(Remap(s, triangles_[3 * f + c]));
                ++runOf(s).triangles;
            }
            for (uint32_t k = 0; k < run.lines; ++k, ++l) {
                const Side s = Side(lineSide_[l]);
                for (int c = 0; c < 2; ++c)
                    side[s]->arrays.lines.push_back(Remap(s, arrays_.lines[2 * l + c]));
                ++runOf(s).lines;
            }
        }
    }

    void GatherVertices(Side s, MeshArrays* to) const {
        const std::vector<uint32_t>& order = map_.Order(s);
        Gather(arrays_.positions, order, &to->positions);
        Gather(arrays_.normals, order, &to->normals);
        Gather(arrays_.colours, order, &to->colours);
        for (int c = 0; c < kMaxUvChannels; ++c)
            Gather(arrays_.uvs[c], order, &to->uvs[c]);
    }

    const MeshArrays& arrays_;
    ArrayView<uint32_t> triangles_;
    std::vector<AnimMesh>& meshes_;
    // Must be declared before moving_ and map_, which are sized from it: members are initialised
    // in declaration order.
    const uint32_t vertices_;
    std::vector<uint8_t> moving_;
    std::vector<uint8_t> faceSide_, lineSide_;
    VertexMap map_;
};

} // namespace

std::vector<ObjectArrays> SplitMoving(MeshArrays&& arrays, ArrayView<uint32_t> triangles,
                                      std::vector<AnimMesh>* meshes) {
    Splitter splitter(arrays, triangles, *meshes);
    splitter.MarkMoving();
    const bool still = splitter.Sort();
    std::vector<ObjectArrays> objects = splitter.Split(still);
    // Released only now, as the splitter reads the arrays by reference.
    arrays = MeshArrays{};
    return objects;
}

} // namespace host
