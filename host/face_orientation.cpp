/*
 * Tells whether a triangle mesh is a closed surface wound consistently outward; if not, both sides
 * of its faces are needed. Vertices are first welded by position, then the faces' edges are
 * collected as directed pairs and sorted, which both edge tests rely on. The signed volume comes
 * last, as its sign tells inside from outside only on a closed surface. A separate test compares
 * one triangle's winding with a given normal.
 */
#include "host/face_orientation.h"

#include <algorithm>
#include <numeric>

#include "host/vec_math.h"

namespace host {
namespace {

// One id per distinct position: vertices that a format keeps apart for
// their normals or coordinates are one corner of the surface.
std::vector<uint32_t> WeldedIds(const std::vector<POINT3D>& positions) {
    std::vector<uint32_t> order(positions.size());
    std::iota(order.begin(), order.end(), 0u);
    auto less = [&](uint32_t a, uint32_t b) {
        const POINT3D &p = positions[a], &q = positions[b];
        if (p.x != q.x)
            return p.x < q.x;
        if (p.y != q.y)
            return p.y < q.y;
        return p.z < q.z;
    };
    std::sort(order.begin(), order.end(), less);
    std::vector<uint32_t> ids(positions.size());
    uint32_t id = 0;
    for (std::size_t i = 0; i < order.size(); ++i) {
        // Neighbours in sorted order that are not less are equal and share an id: positions
        // differing only in x, 1, 1, 2, get ids 0, 0, 1.
        if (i > 0 && less(order[i - 1], order[i]))
            ++id;
        ids[order[i]] = id;
    }
    return ids;
}

uint64_t EdgeKey(uint32_t from, uint32_t to) { return uint64_t(from) << 32 | to; }

// Six times the signed volume the triangles enclose (positive for outward
// counter-clockwise winding).
double SignedVolume6(const std::vector<POINT3D>& positions,
                     const std::vector<std::vector<uint32_t>>& triangles) {
    double volume = 0.0;
    for (const std::vector<uint32_t>& t : triangles) {
        const POINT3D &a = positions[t[0]], &b = positions[t[1]], &c = positions[t[2]];
        // Each term is a . (b x c), six times the signed volume of the tetrahedron from the origin
        // to the triangle.
        volume += double(a.x) * (double(b.y) * c.z - double(b.z) * c.y) -
                  double(a.y) * (double(b.x) * c.z - double(b.z) * c.x) +
                  double(a.z) * (double(b.x) * c.y - double(b.y) * c.x);
    }
    return volume;
}

} // namespace

bool WoundAgainst(const POINT3D& a, const POINT3D& b, const POINT3D& c, const POINT3D& normal) {
    // A dot product of 0, as a triangle without area gives, counts as not against.
    return Dot(Cross(Sub(b, a), Sub(c, a)), normal) < 0.0f;
}

bool NeedsBothSides(const std::vector<POINT3D>& positions,
                    const std::vector<std::vector<uint32_t>>& triangles) {
    if (triangles.empty())
        return true;
    const std::vector<uint32_t> ids = WeldedIds(positions);
    std::vector<uint64_t> edges;
    edges.reserve(triangles.size() * 3);
    for (const std::vector<uint32_t>& t : triangles)
        for (std::size_t i = 0; i < t.size(); ++i) {
            const uint32_t from = ids[t[i]], to = ids[t[(i + 1) % t.size()]];
            // An edge welded to a point is left out: two at one id would pass for a repeated edge.
            if (from != to)
                edges.push_back(EdgeKey(from, to));
        }
    std::sort(edges.begin(), edges.end());
    if (std::adjacent_find(edges.begin(), edges.end()) != edges.end())
        return true; // two faces run one way along an edge: mixed winding
    // Swapping the key's halves looks for the neighbour's opposite run: 3 to 7 needs 7 to 3.
    for (uint64_t edge : edges)
        if (!std::binary_search(edges.begin(), edges.end(),
                                EdgeKey(uint32_t(edge), uint32_t(edge >> 32))))
            return true; // an open border
    return SignedVolume6(positions, triangles) <= 0.0;
}

} // namespace host
