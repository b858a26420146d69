/*
 * Gives the driver a list object that it calls through a table of operations. Each thunk turns the
 * record pointer back into its HostList and forwards to the method. The record's count mirrors the
 * vector's size, so a change to the items must renew it. A list starts with one reference and
 * deletes itself when the last is released.
 */
#include "host/host_list.h"

#include <algorithm>

#include "host/guarded.h"
#include "host/slot_table.h"

namespace host {
namespace {
struct ListTag {
    static constexpr const char kName[] = "list";
};

void DestroyThunk(const void* self) { HostList::From(self)->Destroy(); }
int32_t AddRefThunk(const void* self) { return HostList::From(self)->AddRef(); }
int32_t ReleaseThunk(const void* self) { return HostList::From(self)->Release(); }
void* ItemThunk(const void* self, uint32_t index) { return HostList::From(self)->Item(index); }
void RemoveThunk(const void* self, void* element) { HostList::From(self)->Remove(element); }
// The list's calls answer nothing: an element that cannot be added is not.
void AppendThunk(const void* self, void* element) {
    // The count is set only after push_back, so an append that throws leaves the list as it was.
    GuardedVoid([&] { HostList::From(self)->Append(element); });
}

const SlotTable<ListTag, 16>& Table() {
    static const SlotTable<ListTag, 16> table = [] {
        SlotTable<ListTag, 16> t;
        t.Set(0, &DestroyThunk)
            .Set(1, &AddRefThunk)
            .Set(q5_LIST::kRelease, &ReleaseThunk)
            .Set(q5_LIST::kItem, &ItemThunk)
            .Set(q5_LIST::kRemove, &RemoveThunk)
            .Set(q5_LIST::kAppend, &AppendThunk);
        return t;
    }();
    return table;
}
} // namespace

static int gLiveLists = 0;

HostList::HostList() : record_{} {
    record_.vtable = Table().Table();
    record_.refs = 1;
    ++gLiveLists;
}

HostList::~HostList() { --gLiveLists; }

int HostList::LiveCount() { return gLiveLists; }

HostList* HostList::Create() { return new HostList(); }

void HostList::Append(void* element) {
    items_.push_back(element);
    record_.count = uint32_t(items_.size());
}

void HostList::Remove(void* element) {
    auto found = std::find(items_.begin(), items_.end(), element);
    // Only the first match goes: an element appended twice stays once, and an absent one changes
    // nothing.
    if (found != items_.end())
        items_.erase(found);
    record_.count = uint32_t(items_.size());
}

int32_t HostList::Release() {
    if (--record_.refs == 0) {
        delete this;
        // The record is gone by now, so the count must not be read again.
        return 0;
    }
    return int32_t(record_.refs);
}

} // namespace host
