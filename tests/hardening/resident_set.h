// The process's resident set, for tests that cycle a resource many times and
// bound what stays behind. Memory, not time: the bound is on bytes.
#pragma once

#include <cstdio>
#include <unistd.h>

#include "tests/support/sanitizers.h"

namespace hardening {

// Resident bytes of this process, from /proc/self/statm; 0 when unreadable.
inline long ResidentBytes() {
    long pages = 0, resident = 0;
    if (FILE* f = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2)
            resident = 0;
        std::fclose(f);
    }
    return resident * sysconf(_SC_PAGESIZE);
}

// Growth allowed after warm-up: allocator and driver caches settle in the
// first cycles; a leak of even a few hundred bytes a cycle over a thousand
// cycles passes this, one of a texture or a context does not.
constexpr long kResidentNoise = 4L << 20;

// AddressSanitizer keeps freed blocks in quarantine, so the resident set of a
// sanitized build grows by design; leaks there are LeakSanitizer's to find.
#if Q5_TEST_UNDER_ASAN
constexpr bool kResidentSetMeaningful = false;
#else
constexpr bool kResidentSetMeaningful = true;
#endif

} // namespace hardening
