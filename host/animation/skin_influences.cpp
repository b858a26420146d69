/*
 * Turns per-bone weight lists into per-vertex ones by a counting sort: count each vertex's
 * influences, sum the counts into offsets, place the influences, then scale them.
 */
#include "host/animation/skin_influences.h"

namespace host {

SkinInfluences BuildInfluences(const AnimationData& data, const AnimMesh& mesh) {
    SkinInfluences skin;
    if (mesh.bones == 0)
        return skin;
    skin.start.assign(mesh.vertices + 1, 0);
    const auto eachWeight = [&](auto&& visit) {
        for (uint32_t b = 0; b < mesh.bones; ++b) {
            const Bone& bone = data.bones[mesh.firstBone + b];
            for (uint32_t w = bone.firstWeight; w < bone.firstWeight + bone.weights; ++w)
                if (data.weights[w].weight > 0.0f)
                    visit(b, data.weights[w]);
        }
    };
    // Counts go one slot up, so that the running sum leaves start[v] at v's first influence:
    // counts 2, 0, 3 give start 0, 2, 2, 5.
    eachWeight([&](uint32_t, const VertexWeight& w) { ++skin.start[w.vertex + 1]; });
    for (uint32_t v = 0; v < mesh.vertices; ++v)
        skin.start[v + 1] += skin.start[v];
    skin.influences.resize(skin.start[mesh.vertices]);
    // The write cursors are a copy, since start must keep the offsets.
    std::vector<uint32_t> fill(skin.start.begin(), skin.start.end() - 1);
    eachWeight([&](uint32_t b, const VertexWeight& w) {
        skin.influences[fill[w.vertex]++] = {b, w.weight};
    });
    for (uint32_t v = 0; v < mesh.vertices; ++v) {
        double sum = 0.0;
        for (uint32_t i = skin.start[v]; i < skin.start[v + 1]; ++i)
            sum += skin.influences[i].weight;
        // Only weights above 0 were placed, so sum is positive whenever this loop runs.
        for (uint32_t i = skin.start[v]; i < skin.start[v + 1]; ++i)
            skin.influences[i].weight = float(skin.influences[i].weight / sum);
    }
    return skin;
}

} // namespace host
