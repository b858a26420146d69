// Edges still waiting for their second face (a number each: the edge's
// record, or its direction), by a 64-bit key of their two vertices: open addressing in one array,
// so that a million faces cost no allocation each, and the table only as large as the edges open at
// once.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace host {

class OpenEdges {
public:
    static constexpr uint32_t kNone = 0xFFFFFFFFu;

    // The edge waiting under `key`, taken out; else `edge` is put there to
    // wait and the answer is kNone. One probe either way.
    uint32_t TakeOrPut(uint64_t key, uint32_t edge) {
        if (2 * (count_ + 1) > slots_.size())
            Grow();
        for (std::size_t i = Home(key);; i = (i + 1) & mask_) {
            if (slots_[i].edge == kNone) {
                slots_[i] = {key, edge};
                ++count_;
                return kNone;
            }
            if (slots_[i].key == key) {
                const uint32_t waiting = slots_[i].edge;
                Erase(i);
                return waiting;
            }
        }
    }

    bool Empty() const { return count_ == 0; }

private:
    struct Slot {
        uint64_t key = 0;
        uint32_t edge = kNone;
    };

    std::size_t Home(uint64_t key) const {
        return std::size_t((key * 0x9E3779B97F4A7C15ull) >> 20) & mask_;
    }

    // Backward-shift deletion keeps every probe chain unbroken.
    void Erase(std::size_t hole) {
        for (std::size_t i = (hole + 1) & mask_; slots_[i].edge != kNone; i = (i + 1) & mask_) {
            const std::size_t home = Home(slots_[i].key);
            const bool movable = ((i - home) & mask_) >= ((i - hole) & mask_);
            if (movable) {
                slots_[hole] = slots_[i];
                hole = i;
            }
        }
        slots_[hole] = Slot{};
        --count_;
    }

    void Grow() {
        std::vector<Slot> old = std::move(slots_);
        slots_.assign(std::max<std::size_t>(64, 2 * old.size()), Slot{});
        mask_ = slots_.size() - 1;
        count_ = 0;
        for (const Slot& slot : old)
            if (slot.edge != kNone)
                TakeOrPut(slot.key, slot.edge);
    }

    std::vector<Slot> slots_;
    std::size_t mask_ = 0;
    std::size_t count_ = 0;
};

} // namespace host
