// Hooks on malloc and realloc of the objects linked into this test program
// (the text library among them), through the linker's --wrap.
#pragma once

#include <cstddef>

namespace alloctest {

// The next malloc or realloc of exactly `bytes` bytes returns null.
void FailNextAllocationOf(std::size_t bytes);
// Whether the armed failure has happened.
bool FailureHappened();
// Byte count of the most recent malloc or realloc request.
std::size_t LastRequest();

} // namespace alloctest
