// Offsets of the packed interface classes and host records.
//
// The host's records were laid out for 4-byte pointers. In this build every
// pointer-sized field (data and function pointers, the virtual-table pointer,
// an embedded q5_STRING) is as wide as a pointer, and every gap between two
// listed fields keeps its 4-byte-build byte count. A field's offset is
// therefore its 4-byte offset plus the extra width of the pointer-sized
// fields in front of it.
#pragma once

#include <cstddef>

#define Q5_OFF(offset32, pointersBefore)                                                           \
    (std::size_t(offset32) + (sizeof(void*) - 4) * std::size_t(pointersBefore))

// offsetof on the packed polymorphic interface classes is accepted by GCC and
// Clang; silence the conditionally-supported warning only around the checks.
#define Q5_LAYOUT_CHECKS_BEGIN                                                                     \
    _Pragma("GCC diagnostic push") _Pragma("GCC diagnostic ignored \"-Winvalid-offsetof\"")
#define Q5_LAYOUT_CHECKS_END _Pragma("GCC diagnostic pop")

#define Q5_CHECK_OFFSET(type, field, offset32, pointersBefore)                                     \
    static_assert(offsetof(type, field) == Q5_OFF(offset32, pointersBefore),                       \
                  #type "::" #field " is not at its interface offset")
