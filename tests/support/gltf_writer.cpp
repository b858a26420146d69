/*
 * Builds small glTF texts in memory. A fixture first adds its arrays to a GltfWriter, each call
 * returning an accessor index, then writes those indices into the JSON for meshes, skins and
 * animations, and finally passes that JSON to File. File wraps it with the buffer, the views and
 * the accessors, so it must come after the last array is added. Node, mesh and joint numbers in
 * the JSON are positions in its arrays, so reordering entries means changing the numbers that
 * refer to them.
 */
#include "tests/support/gltf_writer.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <glib.h>
#include <limits>

namespace q5test {
namespace {

constexpr int kFloat = 5126;
constexpr int kUnsignedInt = 5125;
constexpr int kUnsignedByte = 5121;

// Nine significant digits are enough for a float to read back as the same value.
std::string Number(float v) {
    char text[32];
    std::snprintf(text, sizeof text, "%.9g", double(v));
    return text;
}

std::string List(const std::vector<float>& values) {
    std::string text = "[";
    for (std::size_t i = 0; i < values.size(); ++i)
        text += (i ? "," : "") + Number(values[i]);
    return text + "]";
}

int Components(const char* type) {
    if (std::strcmp(type, "VEC2") == 0)
        return 2;
    if (std::strcmp(type, "VEC3") == 0)
        return 3;
    if (std::strcmp(type, "VEC4") == 0)
        return 4;
    if (std::strcmp(type, "MAT4") == 0)
        return 16;
    // "SCALAR" ends up here, as does any type not listed above.
    return 1;
}

// "min":[...],"max":[...] of the finite values, component by component.
std::string Bounds(const std::vector<float>& values, int components) {
    // The limits start inverted so that the first finite value replaces both. A component without
    // finite values keeps them.
    std::vector<float> lo(std::size_t(components), std::numeric_limits<float>::max());
    std::vector<float> hi(std::size_t(components), -std::numeric_limits<float>::max());
    for (std::size_t i = 0; i < values.size(); ++i) {
        // NaN and infinity have no JSON number form, so they are kept out of the bounds although
        // the binary data still carries them.
        if (!std::isfinite(values[i]))
            continue;
        // Values are interleaved: in a VEC3 list, value 4 has 4 % 3 = 1 and counts towards y.
        const std::size_t c = i % std::size_t(components);
        lo[c] = std::min(lo[c], values[i]);
        hi[c] = std::max(hi[c], values[i]);
    }
    return ",\"min\":" + List(lo) + ",\"max\":" + List(hi);
}

// A quarter turn's share about +z as a glTF rotation (x, y, z, w).
std::vector<float> TurnAboutZ(float degrees) {
    // A quaternion takes half the angle, so degrees are divided by 360 rather than 180: 90 degrees
    // gives pi/4 and the rotation (0, 0, 0.7071, 0.7071).
    const float half = float(M_PI) * degrees / 360.0f;
    return {0, 0, std::sin(half), std::cos(half)};
}

void Append(std::vector<float>* to, const std::vector<float>& values) {
    to->insert(to->end(), values.begin(), values.end());
}

// Primitive always refers to material 0, so each file body has to include this list.
const char kPlainMaterial[] =
    R"("materials":[{"pbrMetallicRoughness":{"baseColorFactor":[1,1,1,1],"metallicFactor":0,)"
    R"("roughnessFactor":1}}])";

// `attributes` and `members` add to the primitive's attributes and to the
// primitive itself.
std::string Primitive(int positions, int normals, int indices, const std::string& attributes = "",
                      const std::string& members = "") {
    // Both additions are pasted in directly after a value, so a non-empty one must begin with its
    // own comma.
    return R"({"attributes":{"POSITION":)" + std::to_string(positions) + R"(,"NORMAL":)" +
           std::to_string(normals) + attributes + R"(},"indices":)" + std::to_string(indices) +
           R"(,"material":0)" + members + "}";
}

} // namespace

int GltfWriter::Add(const void* bytes, std::size_t size, std::size_t count, int componentType,
                    const char* type, const std::string& extra) {
    // glTF requires data to start at a multiple of its component size, and 4 suits floats,
    // unsigned ints and bytes. The offset is taken after the padding, and the padding belongs to
    // no view.
    while (buffer_.size() % 4 != 0)
        buffer_ += '\0';
    const std::size_t offset = buffer_.size();
    buffer_.append(static_cast<const char*>(bytes), size);
    // Accessors and views are pushed in pairs, so this one index is right for both lists.
    const int index = int(accessors_.size());
    // One buffer view per accessor.
    accessors_.push_back(R"({"bufferView":)" + std::to_string(index) + R"(,"componentType":)" +
                         std::to_string(componentType) + R"(,"count":)" + std::to_string(count) +
                         R"(,"type":")" + type + "\"" + extra + "}");
    views_.push_back(R"({"buffer":0,"byteOffset":)" + std::to_string(offset) + R"(,"byteLength":)" +
                     std::to_string(size) + "}");
    return index;
}

int GltfWriter::Floats(const std::vector<float>& values, const char* type, bool bounds) {
    const int components = Components(type);
    // The count is in elements, not floats: 12 floats of VEC3 make 4. The division drops an
    // incomplete last element.
    return Add(values.data(), values.size() * sizeof(float),
               values.size() / std::size_t(components), kFloat, type,
               bounds ? Bounds(values, components) : "");
}

int GltfWriter::Indices(const std::vector<uint32_t>& values) {
    return Add(values.data(), values.size() * sizeof(uint32_t), values.size(), kUnsignedInt,
               "SCALAR", "");
}

int GltfWriter::Joints(const std::vector<uint8_t>& values) {
    // Four bytes make one VEC4 element, so 24 bytes describe 6 vertices.
    return Add(values.data(), values.size(), values.size() / 4, kUnsignedByte, "VEC4", "");
}

std::string GltfWriter::File(const std::string& body) const {
    std::string accessors, views;
    for (std::size_t i = 0; i < accessors_.size(); ++i) {
        // The two lists have equal length, so one loop joins both.
        accessors += (i ? "," : "") + accessors_[i];
        views += (i ? "," : "") + views_[i];
    }
    gchar* base64 =
        g_base64_encode(reinterpret_cast<const guchar*>(buffer_.data()), buffer_.size());
    // GLib allocates the encoded text; it is copied into a string so that it can be released at
    // once with g_free.
    const std::string data = base64;
    g_free(base64);
    // A comma follows the body unconditionally, so the body must hold at least one member and must
    // not end in a comma.
    return R"({"asset":{"version":"2.0"},"scene":0,)" + body + R"(,"buffers":[{"byteLength":)" +
           std::to_string(buffer_.size()) + R"(,"uri":"data:application/octet-stream;base64,)" +
           data + R"("}],"bufferViews":[)" + views + R"(],"accessors":[)" + accessors + "]}";
}

// A square of cells x cells quads over x0..x1, y0..y1 facing +z: vertices
// row after row from (x0, y0), two triangles a quad.
struct Grid {
    // Accessor indices, ready to hand to Primitive.
    int positions, normals, indices;
};
// The number of cells is a divisor below and must be at least 1.
Grid SquareGrid(GltfWriter& w, float x0, float y0, float x1, float y1, int cells) {
    std::vector<float> positions, normals;
    std::vector<uint32_t> indices;
    // The loops include the far edge: 2 cells a side give 3 x 3 = 9 vertices.
    for (int j = 0; j <= cells; ++j)
        for (int i = 0; i <= cells; ++i) {
            Append(&positions, {x0 + (x1 - x0) * float(i) / float(cells),
                                y0 + (y1 - y0) * float(j) / float(cells), 0});
            Append(&normals, {0, 0, 1});
        }
    const uint32_t row = uint32_t(cells) + 1;
    for (uint32_t j = 0; j < uint32_t(cells); ++j)
        for (uint32_t i = 0; i < uint32_t(cells); ++i) {
            // The quad's corner of least x and y; a + row lies above it. With one cell, row is 2
            // and the triangles are 0, 1, 3 and 0, 3, 2, both counter-clockwise seen from +z,
            // matching the normals.
            const uint32_t a = j * row + i;
            indices.insert(indices.end(), {a, a + 1, a + row + 1, a, a + row + 1, a + row});
        }
    // A braced list is evaluated from left to right, so the accessors are numbered in the order of
    // the fields.
    return {w.Floats(positions, "VEC3", true), w.Floats(normals, "VEC3"), w.Indices(indices)};
}

std::string SpinningSquare(const std::string& interpolation, const std::vector<float>& times,
                           int cells) {
    GltfWriter w;
    const Grid left = SquareGrid(w, -1.5f, -0.5f, -0.5f, 0.5f, cells);
    const Grid right = SquareGrid(w, 0.5f, -0.5f, 1.5f, 0.5f, cells);
    const int input = w.Floats(times, "SCALAR", true);
    std::vector<float> rotations;
    const bool cubic = interpolation == "CUBICSPLINE";
    for (std::size_t k = 0; k < times.size(); ++k) {
        // CUBICSPLINE stores three elements per key: in-tangent, value, out-tangent. Three keys
        // therefore give nine VEC4 elements, against three for the other modes.
        if (cubic)
            Append(&rotations, {0, 0, 0, 0});
        // With times 0, 1, 2 the keys are 0, 90 and 90 degrees; the equal last two make the square
        // hold still.
        Append(&rotations, TurnAboutZ(k == 0 ? 0.0f : 90.0f));
        if (cubic)
            Append(&rotations, {0, 0, 0, 0});
    }
    const int output = w.Floats(rotations, "VEC4");
    return w.File(R"("scenes":[{"nodes":[0,1]}],"nodes":[{"name":"still","mesh":0},)"
                  R"({"name":"spinner","mesh":1}],"meshes":[{"name":"left","primitives":[)" +
                  Primitive(left.positions, left.normals, left.indices) +
                  R"(]},{"name":"right","primitives":[)" +
                  Primitive(right.positions, right.normals, right.indices) + R"(]}],)" +
                  kPlainMaterial + R"(,"animations":[{"name":"spin","samplers":[{"input":)" +
                  std::to_string(input) + R"(,"output":)" + std::to_string(output) +
                  R"(,"interpolation":")" + interpolation +
                  R"("}],"channels":[{"sampler":0,"target":{"node":1,"path":"rotation"}}]}])");
}

std::string TwoBoneStrip(const std::vector<float>& weights, bool tipInScene) {
    GltfWriter w;
    // Vertices come in pairs, lower then upper, for each x, so the quads are 0, 2, 3, 1 and 2, 4,
    // 5, 3 and share the middle pair.
    const int positions =
        w.Floats({0, -0.25f, 0, 0, 0.25f, 0, 1, -0.25f, 0, 1, 0.25f, 0, 2, -0.25f, 0, 2, 0.25f, 0},
                 "VEC3", true);
    const int normals = w.Floats({0, 0, 1, 0, 0, 1, 0, 0, 1, 0, 0, 1, 0, 0, 1, 0, 0, 1}, "VEC3");
    const int indices = w.Indices({0, 2, 3, 0, 3, 1, 2, 4, 5, 2, 5, 3});
    // These are positions in the skin's joint list [1,2], not node numbers: 0 means root and 1
    // means tip. Every vertex names both, and the weights decide which one moves it.
    const int joints =
        w.Joints({0, 1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0});
    std::vector<float> perVertex =
        weights.empty() ? std::vector<float>{1, 0, 1, 0, 0.5f, 0.5f, 0.5f, 0.5f, 0, 1, 0, 1}
                        : weights;
    std::vector<float> four;
    // Widens each pair to the four weights of a VEC4, the unused two being zero. Twelve values
    // give the strip's six vertices one element each; an odd last value is ignored.
    for (std::size_t v = 0; v + 1 < perVertex.size(); v += 2)
        Append(&four, {perVertex[v], perVertex[v + 1], 0, 0});
    const int weightAccessor = w.Floats(four, "VEC4");
    // Two matrices in the order of the joint list. Stored by columns, the translation sits in
    // elements 12 to 14, so the second one carries x = -1 to undo the tip's rest position.
    const int inverseBind = w.Floats({1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0,  0, 0, 1,
                                      1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, -1, 0, 0, 1},
                                     "MAT4");
    const int input = w.Floats({0, 1, 2}, "SCALAR", true);
    std::vector<float> rotations = TurnAboutZ(0);
    Append(&rotations, TurnAboutZ(90));
    Append(&rotations, TurnAboutZ(90));
    const int output = w.Floats(rotations, "VEC4");
    // Without this link node 2 still exists and is still a joint and the animation's target, but
    // it has no parent and the scene's list does not name it.
    const std::string rootChildren = tipInScene ? R"(,"children":[2])" : "";
    return w.File(R"("scenes":[{"nodes":[0,1]}],"nodes":[{"name":"strip","mesh":0,"skin":0},)"
                  R"({"name":"root")" +
                  rootChildren +
                  R"(},{"name":"tip","translation":[1,0,0]}],"skins":[{"joints":[1,2],)"
                  R"("inverseBindMatrices":)" +
                  std::to_string(inverseBind) + R"(}],"meshes":[{"name":"strip","primitives":[)" +
                  Primitive(positions, normals, indices,
                            R"(,"JOINTS_0":)" + std::to_string(joints) + R"(,"WEIGHTS_0":)" +
                                std::to_string(weightAccessor)) +
                  "]}]," + kPlainMaterial +
                  R"(,"animations":[{"name":"bend","samplers":[{"input":)" + std::to_string(input) +
                  R"(,"output":)" + std::to_string(output) +
                  R"(,"interpolation":"LINEAR"}],"channels":[{"sampler":0,"target":{"node":2,)"
                  R"("path":"rotation"}}]}])");
}

std::string TwoTargetSquare(int targetVertices) {
    GltfWriter w;
    const int positions = w.Floats({0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0}, "VEC3", true);
    const int normals = w.Floats({0, 0, 1, 0, 0, 1, 0, 0, 1, 0, 0, 1}, "VEC3");
    const int indices = w.Indices({0, 1, 2, 0, 2, 3});
    // Morph targets hold displacements from the base positions, not positions: vertices 1 and 2
    // get +1 in x.
    const int wide = w.Floats({0, 0, 0, 1, 0, 0, 1, 0, 0, 0, 0, 0}, "VEC3", true);
    std::vector<float> tallDeltas = {0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 1, 0};
    // Three floats per vertex: with targetVertices 3 the last vertex's displacement is cut and 9
    // floats remain. A count above 4 adds zero displacements, and a negative one is not allowed.
    tallDeltas.resize(3 * std::size_t(targetVertices));
    const int tall = w.Floats(tallDeltas, "VEC3", true);
    const int input = w.Floats({0, 1, 2}, "SCALAR", true);
    // Weights are stored flat, one per target for each key: (0, 0), (1, 0.5), (1, 0.5). Three keys
    // thus need six scalars.
    const int output = w.Floats({0, 0, 1, 0.5f, 1, 0.5f}, "SCALAR");
    // The mesh's own weights [0,0] give the undeformed square when no animation runs, and the
    // target names follow the order of the targets list.
    return w.File(R"("scenes":[{"nodes":[0]}],"nodes":[{"name":"square","mesh":0}],)"
                  R"("meshes":[{"name":"square","primitives":[)" +
                  Primitive(positions, normals, indices, "",
                            R"(,"targets":[{"POSITION":)" + std::to_string(wide) +
                                R"(},{"POSITION":)" + std::to_string(tall) + "}]") +
                  R"(],"weights":[0,0],"extras":{"targetNames":["wide","tall"]}}],)" +
                  kPlainMaterial + R"(,"animations":[{"name":"grow","samplers":[{"input":)" +
                  std::to_string(input) + R"(,"output":)" + std::to_string(output) +
                  R"(,"interpolation":"LINEAR"}],"channels":[{"sampler":0,"target":{"node":0,)"
                  R"("path":"weights"}}]}])");
}

} // namespace q5test
