// Small glTF 2.0 files written by the tests: the binary data (accessors of
// floats or indices) in a base64 buffer inside the JSON, the rest of the
// JSON (nodes, meshes, skins, animations) written by the test around it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace q5test {

class GltfWriter {
public:
    // An accessor of floats: `type` "SCALAR", "VEC2", "VEC3", "VEC4" or
    // "MAT4" (column after column, as glTF stores matrices). POSITION
    // accessors need their bounds: `bounds` adds min and max.
    int Floats(const std::vector<float>& values, const char* type, bool bounds = false);
    // An accessor of unsigned ints (vertex indices) or of unsigned bytes
    // (JOINTS_0, four to a vertex).
    int Indices(const std::vector<uint32_t>& values);
    int Joints(const std::vector<uint8_t>& values);

    // The whole file: `body` holds the other top-level members (without the
    // braces), e.g. "\"nodes\":[...],\"meshes\":[...]".
    std::string File(const std::string& body) const;

private:
    int Add(const void* bytes, std::size_t size, std::size_t count, int componentType,
            const char* type, const std::string& extra);
    std::string buffer_;
    std::vector<std::string> accessors_;
    std::vector<std::string> views_;
};

// Animated fixtures, each a glTF text. Times in seconds; every mesh faces +z
// and lies in the file's xy plane (read with --up z, the host's xy plane).

// Two unit squares: "still" (node 0) over x -1.5..-0.5, y -0.5..0.5, and
// "spinner" (node 1) over x 0.5..1.5, y -0.5..0.5, which the animation
// "spin" (2 s long) turns about the z axis from 0 at 0 s to 90 degrees at
// 1 s and holds there (rotation keys interpolated `interpolation`:
// "LINEAR", "STEP" or "CUBICSPLINE" with zero tangents). `times`, when
// given, replaces the key times {0, 1, 2}: the first key is the rest, the
// others the quarter turn. Each square is `cells` x `cells` quads, its
// vertices row after row from its corner of least x and y.
std::string SpinningSquare(const std::string& interpolation = "LINEAR",
                           const std::vector<float>& times = {0, 1, 2}, int cells = 1);

// A strip of two quads along x, vertices at x 0, 1, 2 and y -0.25, 0.25,
// skinned to joints "root" (at the origin) and "tip" (a child of root at
// (1, 0, 0), inverse bind matrix a translation by (-1, 0, 0)): the x = 0
// vertices to root, x = 1 half to each, x = 2 to tip. The animation "bend"
// (2 s) turns tip about +z from 0 at 0 s to 90 degrees at 1 s, linearly,
// and holds.
// `weights`, when given, replaces the weights (two per vertex: root, tip);
// without `tipInScene` the tip joint is a node no scene holds.
std::string TwoBoneStrip(const std::vector<float>& weights = {}, bool tipInScene = true);

// The unit square x 0..1, y 0..1 (vertices 0 (0, 0), 1 (1, 0), 2 (1, 1),
// 3 (0, 1)) with two morph targets: "wide" moves vertices 1 and 2 by
// (1, 0, 0), "tall" moves 2 and 3 by (0, 1, 0). The animation "grow" (2 s)
// takes their weights from (0, 0) at 0 s to (1, 0.5) at 1 s, linearly, and
// holds.
// `targetVertices` below 4 makes "tall" that short (its first vertices).
std::string TwoTargetSquare(int targetVertices = 4);

} // namespace q5test
