// The reference host's list objects: reference counted, element count at its
// interface offset, operations at their positions.
#pragma once

#include <cstdint>
#include <vector>

#include "plugin/host_list.h"
#include "plugin/layout.h"

namespace host {

#pragma pack(push, 1)
struct HostListRecord {
    const void* const* vtable;
    uint32_t refs;
    uint8_t hostReserved[20];
    uint32_t count;
};
#pragma pack(pop)
static_assert(offsetof(HostListRecord, count) == q5_LIST::kCountOffset, "list count offset");

class HostList {
public:
    // A new list with one reference; Release (position 2) destroys it.
    static HostList* Create();
    // Lists alive in this process (for leak checks).
    static int LiveCount();

    q5_LIST* AsList() { return reinterpret_cast<q5_LIST*>(&record_); }
    static HostList* From(const void* list) {
        return reinterpret_cast<HostList*>(const_cast<void*>(list));
    }

    uint32_t Count() const { return record_.count; }
    uint32_t Refs() const { return record_.refs; }
    void* Item(uint32_t index) const { return index < items_.size() ? items_[index] : nullptr; }
    void Append(void* element);
    void Remove(void* element);
    int32_t AddRef() { return int32_t(++record_.refs); }
    int32_t Release();
    // Position 0: destroys the list whatever its count.
    void Destroy() { delete this; }

private:
    HostList();
    ~HostList();

    HostListRecord record_; // must stay first: the driver sees this
    std::vector<void*> items_;
};

} // namespace host
