// The host's side of every call the plug-in makes into it: no exception may
// unwind into the plug-in. A service that cannot do its work (out of memory,
// mostly) answers as a failure: the given value, or nothing for a service
// without an answer.
#pragma once

#include <exception>
#include <utility>

namespace host {

template <typename Work> auto Guarded(decltype(std::declval<Work>()()) failed, Work work) {
    try {
        return work();
    } catch (const std::exception&) {
        return failed;
    }
}

// True when the work was done.
template <typename Work> bool GuardedVoid(Work work) {
    try {
        work();
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

} // namespace host
