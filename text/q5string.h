// q5_STRING: the owning wide string of the shared library. One pointer to a
// heap block holding a 32-bit count, the characters and a terminator; a null
// pointer is the empty string. Byte-packed like the host records embedding it.
#pragma once

#include <cstdint>
#include <cwchar>

#include "plugin/q5_export.h"

#pragma pack(push, 1)

class Q5_EXPORT q5_STRING {
public:
    q5_STRING() = default;
    q5_STRING(const q5_STRING& other);
    q5_STRING& operator=(const q5_STRING& other);
    ~q5_STRING();

    void Done();
    bool ReAlloc(int n);
    int Length() const;

    bool Set(const wchar_t* text);
    bool Set(const char* text);

    const wchar_t* GetCStr() const;
    wchar_t* GetBuffer() const;
    int Get(char* buffer, int size) const;

private:
    // The heap block: int32 count, count characters, terminator.
    int32_t* block_ = nullptr;
};

#pragma pack(pop)

static_assert(sizeof(q5_STRING) == sizeof(void*), "q5_STRING is one pointer");
