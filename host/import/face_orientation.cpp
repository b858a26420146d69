#include "host/import/face_orientation.h"

#include <algorithm>

#include "host/import/vertex_weld.h"
#include "host/open_edges.h"
#include "host/vec_math.h"

namespace host {
namespace {

// One id per distinct position: vertices that a format keeps apart for
// their normals or coordinates are one corner of the surface.
class PositionKeys final : public WeldKeys {
public:
    explicit PositionKeys(ArrayView<POINT3D> positions) : positions_(positions) {}
    uint64_t Hash(uint32_t v) const override { return MixFloats(kWeldSeed, &positions_[v].x, 3); }
    bool Equal(uint32_t a, uint32_t b) const override {
        const POINT3D &p = positions_[a], &q = positions_[b];
        return p.x == q.x && p.y == q.y && p.z == q.z;
    }

private:
    ArrayView<POINT3D> positions_;
};

std::vector<uint32_t> WeldedIds(ArrayView<POINT3D> positions) {
    return Weld(uint32_t(positions.size()), PositionKeys(positions)).index;
}

uint64_t EdgeKey(uint32_t from, uint32_t to) { return uint64_t(from) << 32 | to; }

// Six times the signed volume the triangles enclose (positive for outward
// counter-clockwise winding).
double SignedVolume6(ArrayView<POINT3D> positions, ArrayView<uint32_t> triangles) {
    double volume = 0.0;
    for (std::size_t i = 0; i + 2 < triangles.size(); i += 3) {
        const uint32_t* t = &triangles[i];
        const POINT3D &a = positions[t[0]], &b = positions[t[1]], &c = positions[t[2]];
        volume += double(a.x) * (double(b.y) * c.z - double(b.z) * c.y) -
                  double(a.y) * (double(b.x) * c.z - double(b.z) * c.x) +
                  double(a.z) * (double(b.x) * c.y - double(b.y) * c.x);
    }
    return volume;
}

} // namespace

bool WoundAgainst(const POINT3D& a, const POINT3D& b, const POINT3D& c, const POINT3D& normal) {
    return Dot(Cross(Sub(b, a), Sub(c, a)), normal) < 0.0f;
}

bool NeedsBothSides(ArrayView<POINT3D> positions, ArrayView<uint32_t> triangles) {
    if (triangles.size() < 3)
        return true;
    const std::vector<uint32_t> ids = WeldedIds(positions);
    // Each edge, by its two welded corners, waits for the face that runs
    // along it the other way; one running the same way is a mixed winding,
    // one still waiting at the end an open border (or a third face).
    OpenEdges open;
    for (std::size_t t = 0; t + 2 < triangles.size(); t += 3)
        for (std::size_t i = 0; i < 3; ++i) {
            const uint32_t from = ids[triangles[t + i]], to = ids[triangles[t + (i + 1) % 3]];
            if (from == to)
                continue;
            const uint32_t forward = from < to ? 1u : 0u;
            const uint32_t waiting =
                open.TakeOrPut(EdgeKey(std::min(from, to), std::max(from, to)), forward);
            if (waiting == forward)
                return true; // two faces run one way along an edge: mixed winding
        }
    if (!open.Empty())
        return true; // an open border
    return SignedVolume6(positions, triangles) <= 0.0;
}

} // namespace host
