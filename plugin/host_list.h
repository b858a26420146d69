// The host's list objects, as the driver sees them: the element count is a
// 32-bit word at a fixed offset (possibly unaligned), the operations are
// called by position.
#pragma once

#include <cstdint>

#include "common/host_call.h"
#include "layout.h"

struct q5_LIST {
    enum Slot { kRelease = 2, kItem = 5, kRemove = 10, kAppend = 13 };
    static constexpr std::size_t kCountOffset = Q5_OFF(28, 1);

    uint32_t Count() const {
        return q5::LoadField<uint32_t>(reinterpret_cast<const unsigned char*>(this) + kCountOffset);
    }
    void* Item(uint32_t index) const { return q5::CallSlot<void*>(this, kItem, index); }
    void Append(void* element) { q5::CallSlot<void>(this, kAppend, element); }
    void Remove(void* element) { q5::CallSlot<void>(this, kRemove, element); }
    int32_t Release() { return q5::CallSlot<int32_t>(this, kRelease); }

    q5_LIST() = delete; // only ever reached through host pointers
};
