// q5_STRING: the owning wide string of the shared library. One pointer to a
// heap block holding a 32-bit count n, n characters and a terminator; a null
// pointer is the empty string, and a block whose count is 0 reads as empty.
// The block comes from malloc/realloc and is sized to exactly n x 4 + 8 bytes,
// except after a conversion from narrow text, which may leave it larger.
// Byte-packed like the host records that embed it.
#pragma once

#include <cstdint>
#include <cwchar>

#include "common/q5_export.h"

struct q5_STREAM;

#pragma pack(push, 1)

class Q5_EXPORT q5_STRING {
public:
    q5_STRING() = default;
    q5_STRING(const q5_STRING& other);
    q5_STRING& operator=(const q5_STRING& other);
    ~q5_STRING();

    // Frees the block: the string becomes empty.
    void Done();
    // n = 0: Done(). Otherwise sizes the block for n characters and stores n
    // as the count; the characters and the terminator are not written. False,
    // with the string unchanged, when the block cannot be had.
    bool ReAlloc(int n);
    int Length() const;

    // The setters and Add return false, with the string unchanged, only when
    // memory runs out (Add(wchar_t) also for the character 0). A null or
    // empty text empties the string (Set) or changes nothing (Add).
    bool Set(const wchar_t* text);
    bool Set(const q5_STRING& other);
    // Narrow text in the current locale.
    bool Set(const char* text);
    bool Add(const wchar_t* text);
    bool Add(const q5_STRING& other);
    bool Add(const char* text);
    bool Add(wchar_t c);

    // The characters, or a static empty text; never null.
    const wchar_t* GetCStr() const;
    // The characters, or null for the empty string.
    wchar_t* GetBuffer() const;
    // The narrow form, at most `size` bytes with the terminator; the result
    // of WtoAex, or 0 with buffer[0] = 0 for the empty string.
    int Get(char* buffer, int size) const;
    // At most size - 1 characters and a terminator (size at least 1); the
    // number of characters copied.
    int Get(wchar_t* buffer, int size) const;
    // A new array the caller deletes with delete[]; null for the empty string.
    wchar_t* NewStr() const;

    // -1, 0 or 1. Both non-empty: q5wcscmp(other, this), so the ARGUMENT is
    // the first operand (a.Compare(b) is 1). Exactly one empty: 1 when this
    // string is the non-empty one, else -1. Both empty: 0.
    int Compare(const q5_STRING& other) const;
    // This string empty or `text` null: 1 when this string is non-empty, else
    // -1. Otherwise q5wcscmp(text, characters).
    int Compare(const wchar_t* text) const;
    int CompareNoCase(const q5_STRING& other) const;

    // Decimal value of the leading digits; trailing text is ignored. Only the
    // empty string sets *error.
    int ToInt(bool* error = nullptr) const;
    double ToFloat(bool* error = nullptr) const;
    // Non-empty and every character one of 0 to 9.
    bool IsNumeric() const;

    // Stream record: a signed 16-bit length L, then L bytes (every character
    // up to 255) or -L 16-bit words. Saving the empty string writes the word
    // 0 (id 0) or nothing (id non-zero) and returns false. A non-zero id
    // wraps the record in a chunk. At most 32767 characters are written.
    bool Save(q5_STREAM* stream, unsigned short id) const;
    // Reads a record written by Save (without its chunk header). False, with
    // the string unchanged, when memory runs out or when a character read is
    // 0, which is what a stream that ends before the record does gives (so a
    // wide character whose low 16 bits are 0 does not load either). The
    // stream's size is never asked.
    bool Load(q5_STREAM* stream);

private:
    bool IsEmpty() const { return block_ == nullptr || block_[0] <= 0; }
    wchar_t* Characters() const { return reinterpret_cast<wchar_t*>(block_ + 1); }
    // Makes room for `extra` more characters after the current ones.
    bool Grow(int extra);

    int32_t* block_ = nullptr;
};

#pragma pack(pop)

static_assert(sizeof(q5_STRING) == sizeof(void*), "q5_STRING is one pointer");

// Lexicographic comparison of the character codes: -1 when a sorts first, 1
// when b does, 0 when equal.
Q5_EXPORT int q5wcscmp(const wchar_t* a, const wchar_t* b);
