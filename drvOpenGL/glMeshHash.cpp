// The hash that validates a cached face range: what its vertices are made
// of, read from the host arrays themselves. Contiguous parts (face records,
// corner order, positions, normals, coordinates, colours, tangents) are
// hashed as blocks; only the per-polygon index lists are walked.
#include <algorithm>
#include <cstring>
#include <limits>
#include <vector>

#define XXH_INLINE_ALL
#include <xxhash.h>

#include "drvOpenGL/glMeshCache.h"
#include "plugin/records/records.h"

namespace q5gl {
namespace {

constexpr std::size_t kGatherWords = 4096;

// Index range seen, empty at first.
struct Span {
    uint32_t low = std::numeric_limits<uint32_t>::max();
    uint32_t high = 0;

    void Add(uint32_t i) {
        low = std::min(low, i);
        high = std::max(high, i);
    }
    bool Empty() const { return low > high; }
    std::size_t Count() const { return Empty() ? 0 : std::size_t(high - low) + 1; }
};

class Hasher {
public:
    Hasher() { XXH3_64bits_reset(&state_); }
    void Block(const void* data, std::size_t bytes) {
        if (bytes > 0)
            XXH3_64bits_update(&state_, data, bytes);
    }
    // Small pieces go through a buffer: one update per few thousand words.
    void Word(uint32_t w) {
        words_[used_++] = w;
        if (used_ == kGatherWords)
            Flush();
    }
    uint64_t Digest() {
        Flush();
        return XXH3_64bits_digest(&state_);
    }

private:
    void Flush() {
        Block(words_, used_ * sizeof(uint32_t));
        used_ = 0;
    }
    XXH3_state_t state_;
    uint32_t words_[kGatherWords];
    std::size_t used_ = 0;
};

// Words of one polygon's index list (corners 0 .. count - 1), with the
// range of the indices it holds.
void HashList(Hasher& h, const uint32_t* list, int count, Span& span) {
    for (int k = 0; k < count; ++k) {
        h.Word(list[k]);
        span.Add(list[k]);
    }
}

// The normals the entries low .. high point at.
void HashNormals(Hasher& h, const TOBJ3D* obj, Span entries) {
    if (entries.Empty())
        return;
    const NormalEntry* e = obj->normalEntries;
    const POINT3D* base = e[entries.low].normal;
    bool contiguous = true;
    for (uint32_t i = entries.low; i <= entries.high && contiguous; ++i)
        contiguous = e[i].normal == base + (i - entries.low);
    if (contiguous) {
        h.Block(base, sizeof(POINT3D) * entries.Count());
        return;
    }
    for (uint32_t i = entries.low; i <= entries.high; ++i) {
        uint32_t words[3];
        std::memcpy(words, e[i].normal, sizeof words);
        h.Word(words[0]), h.Word(words[1]), h.Word(words[2]);
    }
}

} // namespace

bool HashMeshSources(TOBJ3D* obj, int first, int end, const CornerLayout& layout, uint64_t& hash) {
    Hasher h;
    h.Block(&layout.diffuse, sizeof layout.diffuse);
    h.Block(&layout.alpha, sizeof layout.alpha);
    const std::size_t faces = std::size_t(end - first);
    const FaceRecord* records = obj->faces + first;
    h.Block(records, sizeof(FaceRecord) * faces);
    const uint16_t* order =
        obj->cornerOrder != nullptr ? obj->cornerOrder + 3 * std::size_t(first) : nullptr;
    if (order != nullptr)
        h.Block(order, 3 * sizeof(uint16_t) * faces);

    // The polygons and normal entries the faces use, and how many corners
    // of each polygon they reach.
    Span polygons, entries;
    for (std::size_t f = 0; f < faces; ++f) {
        const FaceRecord& face = records[f];
        polygons.Add(face.polygon);
        if (layout.smooth)
            entries.Add(face.normal[0]), entries.Add(face.normal[1]), entries.Add(face.normal[2]);
    }
    std::vector<uint8_t> reach(polygons.Count(), 0); // corners used + 1, 0 unused
    for (std::size_t f = 0; f < faces; ++f) {
        const uint32_t polygon = records[f].polygon;
        const uint16_t top = order != nullptr
                                 ? std::max({order[3 * f], order[3 * f + 1], order[3 * f + 2]})
                                 : uint16_t(2);
        uint8_t& r = reach[polygon - polygons.low];
        r = uint8_t(std::min<int>(255, std::max<int>(r, top + 1)));
        if (top >= 255)
            return false; // a polygon of more corners than the table keeps
    }

    // The index lists of those polygons.
    Span vertices, colours, uvs[CornerLayout::kUnits];
    uint32_t** uvIndices[CornerLayout::kUnits] = {};
    float* uvCoords[CornerLayout::kUnits] = {};
    for (int i = 0; i < CornerLayout::kUnits; ++i) {
        if (layout.channel[i] >= 0)
            obj->TexCoordChannel(layout.channel[i], &uvIndices[i], &uvCoords[i]);
    }
    const bool cornerColours = layout.colour == CornerLayout::kCornerColours;
    for (std::size_t p = 0; p < reach.size(); ++p) {
        const int count = reach[p];
        if (count == 0)
            continue;
        const uint32_t polygon = polygons.low + uint32_t(p);
        HashList(h, obj->polygonVertices[polygon], count, vertices);
        for (int i = 0; i < CornerLayout::kUnits; ++i) {
            if (layout.channel[i] < 0)
                continue;
            const uint32_t* list = uvIndices[i][polygon];
            if (list == nullptr)
                return false; // the immediate pass leaves such corners out
            HashList(h, list, count, uvs[i]);
        }
        if (cornerColours) {
            const uint32_t* list = obj->colourIndices[polygon];
            h.Word(list != nullptr ? 1u : 0u);
            if (list != nullptr)
                HashList(h, list, count, colours);
        }
    }

    // The values the indices reach.
    if (!vertices.Empty())
        h.Block(obj->vertices + vertices.low, sizeof(POINT3D) * vertices.Count());
    if (layout.smooth)
        HashNormals(h, obj, entries);
    else
        h.Block(obj->faceNormals + first, sizeof(POINT3D) * faces);
    for (int i = 0; i < CornerLayout::kUnits; ++i) {
        if (layout.channel[i] >= 0 && !uvs[i].Empty())
            h.Block(uvCoords[i] + 2 * std::size_t(uvs[i].low), 2 * sizeof(float) * uvs[i].Count());
    }
    if (cornerColours && !colours.Empty())
        h.Block(obj->colours + colours.low, sizeof(POINT3D) * colours.Count());
    if (layout.colour != CornerLayout::kNoColour && obj->polygonColours != nullptr)
        h.Block(obj->polygonColours + polygons.low, sizeof(POINT3D) * polygons.Count());
    if (layout.tangents) {
        h.Word(obj->tangents != nullptr ? 1u : 0u);
        if (obj->tangents != nullptr)
            h.Block(obj->tangents + first, sizeof(TangentRecord) * faces);
    }
    hash = h.Digest();
    return true;
}

} // namespace q5gl
