/*
 * Prints each call of a position the host does not offer to stderr and appends it to one
 * process-wide list, which callers can read or clear.
 */
#include "host/slot_table.h"

#include <cstdio>

namespace host {
namespace {
// Built on first use, so a report made during static initialisation still finds a constructed
// list.
std::vector<UnlistedCall>& Calls() {
    static std::vector<UnlistedCall> calls;
    return calls;
}
} // namespace

void ReportUnlistedCall(const char* record, std::size_t position) {
    std::fprintf(stderr, "reference host: %s operation %zu is not offered\n", record, position);
    Calls().push_back({record, position});
}

const std::vector<UnlistedCall>& UnlistedCalls() { return Calls(); }

void ClearUnlistedCalls() { Calls().clear(); }

} // namespace host
