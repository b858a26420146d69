/*
 * Routes malloc and realloc through a check that records each size and returns null for one armed
 * size, once.
 */
#include "alloc_hooks.h"

extern "C" void* __real_malloc(std::size_t bytes);
extern "C" void* __real_realloc(void* block, std::size_t bytes);

namespace alloctest {
namespace {
std::size_t armedBytes = 0;
bool armed = false;
bool failed = false;
std::size_t lastRequest = 0;

bool ShouldFail(std::size_t bytes) {
    lastRequest = bytes;
    if (!armed || bytes != armedBytes)
        return false;
    // Disarmed on the first match, so a second request of that size goes through.
    armed = false;
    failed = true;
    return true;
}
} // namespace

void FailNextAllocationOf(std::size_t bytes) {
    armedBytes = bytes;
    armed = true;
    failed = false;
}

bool FailureHappened() { return failed; }

std::size_t LastRequest() { return lastRequest; }

} // namespace alloctest

extern "C" void* __wrap_malloc(std::size_t bytes) {
    return alloctest::ShouldFail(bytes) ? nullptr : __real_malloc(bytes);
}

extern "C" void* __wrap_realloc(void* block, std::size_t bytes) {
    // On a forced failure the old block is neither freed nor moved, as with a real realloc.
    return alloctest::ShouldFail(bytes) ? nullptr : __real_realloc(block, bytes);
}
