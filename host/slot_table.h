// Virtual tables of the reference host's records.
//
// The driver calls host objects by position, with the object as the first
// argument. The host builds each table as an array of function pointers; the
// positions it does not honour hold a trampoline that reports the call
// clearly instead of jumping into nothing.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace host {

struct UnlistedCall {
    std::string record;
    std::size_t position;
};

// Reports a call of a position that the reference host does not offer.
void ReportUnlistedCall(const char* record, std::size_t position);
// Every such call made in this process, oldest first.
const std::vector<UnlistedCall>& UnlistedCalls();
void ClearUnlistedCalls();

template <typename Tag, std::size_t Position> std::intptr_t UnlistedSlot(const void*) {
    ReportUnlistedCall(Tag::kName, Position);
    return 0;
}

// A table of N positions; `Tag::kName` names the record in reports.
template <typename Tag, std::size_t N> class SlotTable {
public:
    SlotTable() { Fill(std::make_index_sequence<N>()); }

    // Installs `function` (taking the object as first argument) at `position`.
    template <typename Function> SlotTable& Set(std::size_t position, Function function) {
        slots_[position] = reinterpret_cast<void*>(function);
        return *this;
    }

    const void* const* Table() const { return slots_; }

private:
    template <std::size_t... I> void Fill(std::index_sequence<I...>) {
        ((slots_[I] = reinterpret_cast<void*>(&UnlistedSlot<Tag, I>)), ...);
    }

    void* slots_[N];
};

} // namespace host
