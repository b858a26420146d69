// Vertices that are one: a reader that unrolls its faces (OBJ, STL, 3DS,
// COLLADA through assimp) gives every corner a vertex of its own, and the
// corners equal in every value kept are welded again here, by hash, in one
// pass over the flat arrays; a large mesh is split between cores by hash.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

namespace host {

// What a weld needs of the items: `Hash(i)` the same for equal items, and
// `Equal(i, j)`.
class WeldKeys {
public:
    virtual ~WeldKeys() = default;
    virtual uint64_t Hash(uint32_t item) const = 0;
    virtual bool Equal(uint32_t a, uint32_t b) const = 0;
};

// The welded items: each item's new index (items numbered in the order their
// first equal one comes) and, for each new index, that first item.
struct Welded {
    std::vector<uint32_t> index; // by item
    std::vector<uint32_t> first; // by new index
};

// Meshes of fewer items are welded on one core.
constexpr uint32_t kWeldOnOneCore = 1u << 17;

// `count` items welded; `threads` 0 chooses by the size and the cores this
// process may use.
Welded Weld(uint32_t count, const WeldKeys& keys, unsigned threads = 0);

// `hash` mixed with the floats' bits, -0 as 0 (equal values hash alike:
// weld keys compare floats as numbers).
inline uint64_t MixFloats(uint64_t hash, const float* values, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) {
        const float zeroed = values[i] + 0.0f;
        uint32_t bits;
        std::memcpy(&bits, &zeroed, sizeof bits);
        hash ^= bits;
        hash *= 0xC2B2AE3D27D4EB4Full;
        hash ^= hash >> 29;
    }
    return hash;
}
constexpr uint64_t kWeldSeed = 0x9E3779B97F4A7C15ull;

} // namespace host
