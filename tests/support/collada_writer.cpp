/*
 * Builds a COLLADA document as one string: a strip mesh, its skin, an animation and the scene that
 * uses them. TwoBoneColladaStrip picks the vertex lists for the joined or the split form, makes
 * the matrices and sets both into fixed XML. The helpers write the data blocks, and other elements
 * refer to these as "#" and the id, so an id has to change together with its references. The lists
 * depend on each other too: corners index positions, and the weight counts say how the pairs are
 * divided among the vertices.
 */
#include "tests/support/collada_writer.h"

#include <cstdio>
#include <vector>

namespace q5test {
namespace {

// Nine significant digits are enough to read the same float back. The space goes before every
// number but the first, and an empty list gives an empty text.
std::string Floats(const std::vector<float>& values) {
    std::string text;
    for (float v : values) {
        char number[32];
        std::snprintf(number, sizeof number, "%s%.9g", text.empty() ? "" : " ", double(v));
        text += number;
    }
    return text;
}

// <source> of `values`, `stride` of them an item: one `type` named `param`,
// or with `param` "XYZ" three floats X, Y and Z.
std::string Source(const std::string& id, const std::vector<float>& values, int stride,
                   const std::string& param, const std::string& type) {
    // The array counts floats, the accessor counts items: 18 floats at stride 3 are written as 18
    // and 6. The division drops a remainder, so the size has to be a multiple of `stride`.
    const std::string count = std::to_string(values.size());
    std::string params;
    if (param == "XYZ")
        for (const char* axis : {"X", "Y", "Z"})
            params += "<param name=\"" + std::string(axis) + "\" type=\"float\"/>";
    else
        params = "<param name=\"" + param + "\" type=\"" + type + "\"/>";
    return "<source id=\"" + id + "\"><float_array id=\"" + id + "-array\" count=\"" + count +
           "\">" + Floats(values) + "</float_array><technique_common><accessor source=\"#" + id +
           "-array\" count=\"" + std::to_string(int(values.size()) / stride) + "\" stride=\"" +
           std::to_string(stride) + "\">" + params + "</accessor></technique_common></source>";
}

// `count` is not taken from `names`: the caller has to pass the number of names in the
// space-separated list.
std::string Names(const std::string& id, const std::string& names, int count,
                  const std::string& param) {
    const std::string n = std::to_string(count);
    return "<source id=\"" + id + "\"><Name_array id=\"" + id + "-array\" count=\"" + n + "\">" +
           names + "</Name_array><technique_common><accessor source=\"#" + id +
           "-array\" count=\"" + n + "\" stride=\"1\"><param name=\"" + param +
           "\" type=\"name\"/></accessor></technique_common></source>";
}

// Rows of the matrix that turns by `quarter` quarter turns about +z and
// moves by (x, 0, 0), as COLLADA writes them (column vectors).
std::vector<float> TurnAndMove(int quarter, float x) {
    // The callers pass 0 or 1, for which cosine and sine are exactly 1 and 0, or 0 and 1, with no
    // rounding from a trigonometric function.
    const float c = quarter == 0 ? 1.0f : 0.0f, s = quarter == 0 ? 0.0f : 1.0f;
    // The move is the fourth number of the first row. With a quarter turn and x = 1, the point (1,
    // 0, 0) turns to (0, 1, 0) and ends at (1, 1, 0).
    return {c, -s, 0, x, s, c, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
}

} // namespace

std::string TwoBoneColladaStrip(bool split) {
    // Positions come in pairs, lower then upper, from left to right. In the split form 2 and 3 lie
    // on 4 and 5 at x = 1, and each quad's corners use only its own four.
    const std::vector<float> positions =
        split ? std::vector<float>{0, -0.25f, 0, 0, 0.25f, 0, 1, -0.25f, 0, 1, 0.25f, 0,
                                   1, -0.25f, 0, 1, 0.25f, 0, 2, -0.25f, 0, 2, 0.25f, 0}
              : std::vector<float>{0, -0.25f, 0, 0, 0.25f,  0, 1, -0.25f, 0,
                                   1, 0.25f,  0, 2, -0.25f, 0, 2, 0.25f,  0};
    // Corners as (position, normal); one normal, +z.
    const std::string corners = split ? "0 0 2 0 3 0 0 0 3 0 1 0 4 0 6 0 7 0 4 0 7 0 5 0"
                                      : "0 0 2 0 3 0 0 0 3 0 1 0 2 0 4 0 5 0 2 0 5 0 3 0";
    // Pairs (joint, weight index) of weights {1, 0.5}.
    const std::string counts = split ? "1 1 1 1 1 1 1 1" : "1 1 2 2 1 1";
    // Joined, the counts 1 1 2 2 1 1 use up eight pairs. The third vertex reads "0 1 1 1": joint 0
    // and joint 1, each with weight index 1, which is 0.5. Split, every vertex has one pair with
    // index 0, the full weight.
    const std::string weights =
        split ? "0 0 0 0 0 0 0 0 1 0 1 0 1 0 1 0" : "0 0 0 0 0 1 1 1 0 1 1 1 1 0 1 0";
    const int vertexCount = int(positions.size()) / 3;
    // Inverse bind matrices in the order of the joint names, root then tip: 32 floats, two items
    // at stride 16.
    std::vector<float> binds = TurnAndMove(0, 0);
    const std::vector<float> tipBind = TurnAndMove(0, -1);
    binds.insert(binds.end(), tipBind.begin(), tipBind.end());
    std::vector<float> keys = TurnAndMove(0, 1);
    // The turned matrix is written twice, for 1 s and 2 s, so the pose holds through the last
    // second. With the unturned one that makes three keys, one for each time in "bend-input".
    for (int k = 0; k < 2; ++k) {
        const std::vector<float> turned = TurnAndMove(1, 1);
        keys.insert(keys.end(), turned.begin(), turned.end());
    }
    // The XML declaration has to be the very first text, so nothing may stand before it in the
    // literal. The channel's target "tip/transform" is the tip node's id and the sid of its
    // matrix. That matrix equals the first key, so the rest pose and the animation's start agree.
    return R"(<?xml version="1.0" encoding="utf-8"?>
<COLLADA xmlns="http://www.collada.org/2005/11/COLLADASchema" version="1.4.1">
<asset><unit name="meter" meter="1"/><up_axis>Y_UP</up_axis></asset>
<library_geometries><geometry id="strip-mesh" name="strip"><mesh>)" +
           Source("strip-positions", positions, 3, "XYZ", "float") +
           Source("strip-normals", {0, 0, 1}, 3, "XYZ", "float") +
           R"(<vertices id="strip-vertices"><input semantic="POSITION" source="#strip-positions"/></vertices>
<triangles count="4"><input semantic="VERTEX" source="#strip-vertices" offset="0"/>
<input semantic="NORMAL" source="#strip-normals" offset="1"/><p>)" +
           corners + R"(</p></triangles>
</mesh></geometry></library_geometries>
<library_controllers><controller id="skin"><skin source="#strip-mesh">
<bind_shape_matrix>1 0 0 0 0 1 0 0 0 0 1 0 0 0 0 1</bind_shape_matrix>)" +
           Names("skin-joints", "root tip", 2, "JOINT") +
           Source("skin-binds", binds, 16, "TRANSFORM", "float4x4") +
           Source("skin-weights", {1, 0.5f}, 1, "WEIGHT", "float") +
           R"(<joints><input semantic="JOINT" source="#skin-joints"/>
<input semantic="INV_BIND_MATRIX" source="#skin-binds"/></joints>
<vertex_weights count=")" +
           std::to_string(vertexCount) +
           R"("><input semantic="JOINT" source="#skin-joints" offset="0"/>
<input semantic="WEIGHT" source="#skin-weights" offset="1"/>
<vcount>)" +
           counts + "</vcount><v>" + weights + R"(</v></vertex_weights>
</skin></controller></library_controllers>
<library_animations><animation id="bend" name="bend">)" +
           Source("bend-input", {0, 1, 2}, 1, "TIME", "float") +
           Source("bend-output", keys, 16, "TRANSFORM", "float4x4") +
           Names("bend-interpolation", "LINEAR LINEAR LINEAR", 3, "INTERPOLATION") +
           R"(<sampler id="bend-sampler"><input semantic="INPUT" source="#bend-input"/>
<input semantic="OUTPUT" source="#bend-output"/>
<input semantic="INTERPOLATION" source="#bend-interpolation"/></sampler>
<channel source="#bend-sampler" target="tip/transform"/>
</animation></library_animations>
<library_visual_scenes><visual_scene id="scene" name="scene">
<node id="root" sid="root" name="root" type="JOINT">
<node id="tip" sid="tip" name="tip" type="JOINT"><matrix sid="transform">)" +
           Floats(TurnAndMove(0, 1)) + R"(</matrix></node>
</node>
<node id="strip" name="strip"><instance_controller url="#skin"><skeleton>#root</skeleton></instance_controller></node>
</visual_scene></library_visual_scenes>
<scene><instance_visual_scene url="#scene"/></scene>
</COLLADA>
)";
}

} // namespace q5test
