// The texture-coordinate sets of one bump pass: which UV channels the pass
// sends, which maps need a texture matrix, and which maps can share one
// texture-coordinate output of the vertex program.
#pragma once

#include <cstdint>

struct MAP3D;
struct MATERIAL3D;

struct TOPTIMIZE {
    static constexpr int kMaxEntries = 10;
    static constexpr int kMaxChannels = 16;
    static constexpr int kMaxMatrices = 16;

    struct ENTRY {
        int32_t map;    // map kind
        int32_t uv;     // index in uvChannels
        int32_t matrix; // index in matrixMaps, -1 for the identity placement
                        // (a sharer names its owner's)
        int32_t output; // texture-coordinate output sampled
        int32_t owner;  // 1: claimed its own output; 0: shares an earlier one
    };

    TOPTIMIZE();

    // Position of `channel` in uvChannels, appended when new; -1 when the
    // table is full (Add never gets there: it takes at most 10 maps).
    int AddUV(int channel);
    // Appends the entry of map `map` of `material` and decides its sharing.
    // A full table takes no further entry.
    void Add(MATERIAL3D* material, int map);

    ENTRY entries[kMaxEntries];
    int32_t uvChannels[kMaxChannels];
    int32_t matrixMaps[kMaxMatrices];
    int32_t count;
    int32_t uvCount;
    int32_t matrixCount;
    int32_t outputCount;
};
