/*
 * Builds ready-made test shapes as MeshBuilder values: a flat grid, a box, a sphere and a torus,
 * all centred on the origin. Each function adds vertices in a fixed order, then computes polygon
 * corners from that order with small index lambdas, and finally attaches texture coordinates and
 * normals. Changing the order of a vertex loop therefore means changing its lambda too. Corners
 * run counter-clockwise seen from outside, or from +z for the plane.
 */
#include "host/shapes.h"

#include <algorithm>
#include <cmath>

namespace host {
namespace shapes {
namespace {
constexpr double kPi = 3.14159265358979323846;
}

MeshBuilder Plane(float width, float height, int columns, int rows) {
    // Counts below 1 are raised to 1, which also keeps the divisions below away from zero.
    columns = std::max(columns, 1);
    rows = std::max(rows, 1);
    MeshBuilder b;
    std::vector<Uv> uvs;
    std::vector<POINT3D> normals;
    for (int j = 0; j <= rows; ++j) {
        for (int i = 0; i <= columns; ++i) {
            const float u = float(i) / columns, v = float(j) / rows;
            b.AddVertex({(u - 0.5f) * width, (v - 0.5f) * height, 0.0f});
            uvs.push_back({u, v});
            normals.push_back({0.0f, 0.0f, 1.0f});
        }
    }
    // Vertices lie row by row with columns + 1 in each. With 2 columns and 1 row there are 6
    // vertices, and at(1, 1) is 1 * 3 + 1 = 4.
    const auto at = [columns](int i, int j) { return uint32_t(j * (columns + 1) + i); };
    for (int j = 0; j < rows; ++j)
        for (int i = 0; i < columns; ++i)
            b.AddPolygon({at(i, j), at(i + 1, j), at(i + 1, j + 1), at(i, j + 1)});
    b.SetVertexUvs(0, uvs).SetVertexNormals(normals);
    return b;
}

MeshBuilder Box(POINT3D size) {
    MeshBuilder b;
    // Corner c has x, y, z from bits 0, 1, 2.
    for (int c = 0; c < 8; ++c)
        b.AddVertex({(c & 1 ? 0.5f : -0.5f) * size.x, (c & 2 ? 0.5f : -0.5f) * size.y,
                     (c & 4 ? 0.5f : -0.5f) * size.z});
    // Corner numbers follow the bits above: 5 is binary 101, so +x, -y, +z. The order in each face
    // makes its normal point outwards, which the computed flat normals depend on.
    const std::vector<std::vector<uint32_t>> faces = {
        {1, 3, 7, 5}, // +x
        {0, 4, 6, 2}, // -x
        {2, 6, 7, 3}, // +y
        {0, 1, 5, 4}, // -y
        {4, 5, 7, 6}, // +z
        {0, 2, 3, 1}, // -z
    };
    for (const auto& face : faces)
        b.AddPolygon(face);
    // Every face uses the same four texture corners, so each side shows the whole image.
    // Coordinates belong to face corners here because a box vertex is shared by three faces.
    const std::vector<std::vector<uint32_t>> uvIndices(faces.size(), {0, 1, 2, 3});
    b.SetCornerUvs(0, {{0, 0}, {1, 0}, {1, 1}, {0, 1}}, uvIndices).FlatNormals();
    return b;
}

MeshBuilder Sphere(float radius, int slices, int stacks) {
    // Fewer than 3 slices would enclose no volume, and at least 2 stacks are needed for one ring
    // between the poles.
    slices = std::max(slices, 3);
    stacks = std::max(stacks, 2);
    MeshBuilder b;
    std::vector<POINT3D> normals;
    // Adds a vertex and its normal together, so both lists share one numbering. The unit direction
    // serves as the normal and, scaled by the radius, as the position.
    const auto addPoint = [&](double lat, double lon) {
        const POINT3D n{float(std::cos(lat) * std::cos(lon)), float(std::cos(lat) * std::sin(lon)),
                        float(std::sin(lat))};
        normals.push_back(n);
        return b.AddVertex({n.x * radius, n.y * radius, n.z * radius});
    };
    const uint32_t south = addPoint(-kPi / 2, 0.0);
    for (int j = 1; j < stacks; ++j)
        for (int i = 0; i < slices; ++i)
            addPoint(-kPi / 2 + kPi * j / stacks, 2.0 * kPi * i / slices);
    const uint32_t north = addPoint(kPi / 2, 0.0);
    // Ring j (1 .. stacks - 1), slice i (wrapping).
    const auto ring = [slices](int j, int i) {
        // The south pole is vertex 0, so rings start at 1. With 4 slices, ring(2, 1) is 1 + 4 + 1
        // = 6, and ring(1, 4) wraps round to 1.
        return uint32_t(1 + (j - 1) * slices + i % slices);
    };

    std::vector<Uv> uvs;
    for (int j = 0; j <= stacks; ++j)
        for (int i = 0; i <= slices; ++i)
            uvs.push_back({float(i) / slices, float(j) / stacks});
    // Unlike the vertices, this grid does not wrap: its extra column at u = 1 lets the last slice
    // end at 1 rather than run back to 0.
    const auto uv = [slices](int i, int j) { return uint32_t(j * (slices + 1) + i); };

    // Holds one entry per polygon, pushed right after it with corners in the same order; the two
    // must stay parallel.
    std::vector<std::vector<uint32_t>> uvIndices;
    for (int i = 0; i < slices; ++i) {
        b.AddPolygon({south, ring(1, i + 1), ring(1, i)});
        uvIndices.push_back({uv(i, 0), uv(i + 1, 1), uv(i, 1)});
    }
    // Quads join neighbouring rings. With 2 stacks there is a single ring, this loop does nothing,
    // and the two caps meet directly.
    for (int j = 1; j + 1 < stacks; ++j) {
        for (int i = 0; i < slices; ++i) {
            b.AddPolygon({ring(j, i), ring(j, i + 1), ring(j + 1, i + 1), ring(j + 1, i)});
            uvIndices.push_back({uv(i, j), uv(i + 1, j), uv(i + 1, j + 1), uv(i, j + 1)});
        }
    }
    for (int i = 0; i < slices; ++i) {
        b.AddPolygon({ring(stacks - 1, i), ring(stacks - 1, i + 1), north});
        uvIndices.push_back({uv(i, stacks - 1), uv(i + 1, stacks - 1), uv(i, stacks)});
    }
    b.SetCornerUvs(0, uvs, uvIndices).SetVertexNormals(normals);
    return b;
}

MeshBuilder Torus(float majorRadius, float minorRadius, int segments, int sides) {
    segments = std::max(segments, 3);
    sides = std::max(sides, 3);
    MeshBuilder b;
    std::vector<POINT3D> normals;
    for (int i = 0; i < segments; ++i) {
        const double phi = 2.0 * kPi * i / segments;
        for (int j = 0; j < sides; ++j) {
            const double theta = 2.0 * kPi * j / sides;
            // Distance from the z axis: the tube's centre circle lies in the xy plane at
            // majorRadius, and theta turns around the tube from its outer edge.
            const double ring = majorRadius + minorRadius * std::cos(theta);
            b.AddVertex({float(ring * std::cos(phi)), float(ring * std::sin(phi)),
                         float(minorRadius * std::sin(theta))});
            normals.push_back({float(std::cos(theta) * std::cos(phi)),
                               float(std::cos(theta) * std::sin(phi)), float(std::sin(theta))});
        }
    }
    // Wraps both ways, so the last segment and side join the first. With 3 segments and 4 sides,
    // at(2, 4) is 8 and at(3, 1) is 1.
    const auto at = [segments, sides](int i, int j) {
        return uint32_t((i % segments) * sides + j % sides);
    };
    std::vector<Uv> uvs;
    for (int i = 0; i <= segments; ++i)
        for (int j = 0; j <= sides; ++j)
            uvs.push_back({float(i) / segments, float(j) / sides});
    // One extra row and column hold the coordinates at 1 for both seams, so the stride is sides +
    // 1, not sides as for vertices.
    const auto uv = [sides](int i, int j) { return uint32_t(i * (sides + 1) + j); };
    std::vector<std::vector<uint32_t>> uvIndices;
    for (int i = 0; i < segments; ++i) {
        for (int j = 0; j < sides; ++j) {
            b.AddPolygon({at(i, j), at(i + 1, j), at(i + 1, j + 1), at(i, j + 1)});
            uvIndices.push_back({uv(i, j), uv(i + 1, j), uv(i + 1, j + 1), uv(i, j + 1)});
        }
    }
    b.SetCornerUvs(0, uvs, uvIndices).SetVertexNormals(normals);
    return b;
}

} // namespace shapes
} // namespace host
