#include "host/import/face_orientation.h"

#include <algorithm>
#include <cstring>

#include "host/open_edges.h"
#include "host/vec_math.h"

namespace host {
namespace {

// One id per distinct position: vertices that a format keeps apart for
// their normals or coordinates are one corner of the surface. Hashed, not
// sorted: a model of millions of vertices is welded in one pass.
std::vector<uint32_t> WeldedIds(ArrayView<POINT3D> positions) {
    constexpr uint32_t kEmpty = 0xFFFFFFFFu;
    std::size_t size = 64;
    while (size < 2 * positions.size())
        size *= 2;
    const std::size_t mask = size - 1;
    std::vector<uint32_t> first(size, kEmpty); // a vertex of each position seen
    std::vector<uint32_t> ids(positions.size());
    uint32_t next = 0;
    auto same = [&](const POINT3D& p, const POINT3D& q) {
        return p.x == q.x && p.y == q.y && p.z == q.z;
    };
    for (uint32_t v = 0; v < positions.size(); ++v) {
        const POINT3D& p = positions[v];
        uint32_t bits[3];
        const float zeroed[3] = {p.x + 0.0f, p.y + 0.0f, p.z + 0.0f}; // -0 is 0
        std::memcpy(bits, zeroed, sizeof bits);
        uint64_t hash = (uint64_t(bits[0]) * 0x9E3779B97F4A7C15ull) ^
                        (uint64_t(bits[1]) * 0xC2B2AE3D27D4EB4Full) ^
                        (uint64_t(bits[2]) * 0x165667B19E3779F9ull);
        std::size_t i = std::size_t(hash ^ (hash >> 29)) & mask;
        while (first[i] != kEmpty && !same(positions[first[i]], p))
            i = (i + 1) & mask;
        if (first[i] == kEmpty) {
            first[i] = v;
            ids[v] = next++;
        } else {
            ids[v] = ids[first[i]];
        }
    }
    return ids;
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
