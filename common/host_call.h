// Calls into host objects by virtual-table position.
//
// Host objects (pictures, materials, lists, streams, the services object...)
// begin with a pointer to a table of functions; the host calls the table
// entries like C++ virtual operations, with the object as the first argument.
// The driver knows only the positions, so it calls them through this helper.
// The table pointer is read byte by byte: host records may sit unaligned.
#pragma once

#include <cstring>

namespace q5 {

inline void* VTableEntry(const void* object, int position) {
    const unsigned char* table;
    std::memcpy(&table, object, sizeof table);
    void* entry;
    std::memcpy(&entry, table + position * sizeof(void*), sizeof entry);
    return entry;
}

// R and Args must be the very types the host's function was defined with:
// a call through a pointer of another function type is undefined (clang's
// -fsanitize=function stops on it), even where the registers would agree.
template <typename R, typename... Args>
inline R CallSlot(const void* object, int position, Args... args) {
    using Fn = R (*)(const void*, Args...);
    return reinterpret_cast<Fn>(VTableEntry(object, position))(object, args...);
}

// Reads or writes a host-record field without assuming alignment.
template <typename T> inline T LoadField(const void* address) {
    T value;
    std::memcpy(&value, address, sizeof value);
    return value;
}

template <typename T> inline void StoreField(void* address, const T& value) {
    std::memcpy(address, &value, sizeof value);
}

} // namespace q5
