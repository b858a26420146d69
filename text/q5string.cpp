/*
 * Keeps a wide string in one malloc block and builds setting, appending, comparing and number
 * parsing on it. ReAlloc and Grow store the new count at once and leave the caller to fill in the
 * characters, while the wide setter builds a fresh block before dropping the old one. Narrow text
 * is converted straight into an oversized block and the count corrected afterwards. Pointers into
 * the block hold only until the string next changes.
 */
#include "text/q5string.h"

#include <climits>
#include <cstdlib>
#include <cstring>
#include <functional>

#include "text/conversion_core.h"
#include "text/locale_text.h"
#include "text/text_copy.h"

namespace {
const wchar_t kEmpty[1] = {0};

// The 8 bytes are the 32-bit count and, with 4-byte wide characters, the terminator: 3 characters
// take 3 x 4 + 8 = 20 bytes.
constexpr std::size_t BlockBytes(std::size_t n) { return n * sizeof(wchar_t) + 8; }

// Whether `p` points into [begin, end), for texts that may be our own.
bool PointsInto(const wchar_t* p, const wchar_t* begin, const wchar_t* end) {
    // std::less orders pointers into unrelated arrays, for which the built-in < promises no
    // result.
    return !std::less<const wchar_t*>()(p, begin) && std::less<const wchar_t*>()(p, end);
}
} // namespace

q5_STRING::q5_STRING(const q5_STRING& other) { *this = other; }

q5_STRING& q5_STRING::operator=(const q5_STRING& other) {
    if (this == &other)
        return *this;
    // The old text goes before the copy is made, so the string ends up empty if memory runs out;
    // Set keeps the old text and returns false.
    Done();
    if (!other.IsEmpty())
        Set(other.Characters());
    return *this;
}

q5_STRING::~q5_STRING() { Done(); }

void q5_STRING::Done() {
    std::free(block_);
    block_ = nullptr;
}

bool q5_STRING::ReAlloc(int n) {
    if (n == 0) {
        Done();
        return true;
    }
    if (n < 0)
        return false;
    void* resized = std::realloc(block_, BlockBytes(std::size_t(n)));
    // A failed realloc leaves the old block valid, so block_ is replaced only after this check.
    if (resized == nullptr)
        return false;
    block_ = static_cast<int32_t*>(resized);
    block_[0] = n;
    return true;
}

int q5_STRING::Length() const { return block_ != nullptr ? block_[0] : 0; }

bool q5_STRING::Grow(int extra) {
    const int old = Length();
    // Tested by subtraction because old + extra could overflow an int.
    if (extra > INT_MAX - old)
        return false;
    return ReAlloc(old + extra);
}

bool q5_STRING::Set(const wchar_t* text) {
    if (text == nullptr || text[0] == 0) {
        Done();
        return true;
    }
    const std::size_t n = std::wcslen(text);
    if (n > std::size_t(INT_MAX))
        return false;
    // `text` may lie in our own block: fill a new block, then drop the old.
    auto* block = static_cast<int32_t*>(std::malloc(BlockBytes(n)));
    if (block == nullptr)
        return false;
    block[0] = int32_t(n);
    std::wmemcpy(reinterpret_cast<wchar_t*>(block + 1), text, n + 1);
    std::free(block_);
    block_ = block;
    return true;
}

bool q5_STRING::Set(const q5_STRING& other) {
    if (other.IsEmpty()) {
        Done();
        return true;
    }
    return Set(other.Characters());
}

bool q5_STRING::Set(const char* text) {
    if (text == nullptr || text[0] == 0) {
        Done();
        return true;
    }
    // Room for the terminator and at least one wide character per byte.
    const int room = QueryAtoWBufSize(text);
    // "abc" gives room 12: 11 characters plus the terminator's place that ReAlloc adds, exactly
    // what the conversion may fill.
    if (room == INT_MAX || !ReAlloc(room - 1))
        return false;
    const q5text::Converted converted = q5text::NarrowToWide(text, Characters(), std::size_t(room));
    // For "abc" this replaces the provisional 11 by the 3 characters written; the block keeps its
    // size.
    block_[0] = int32_t(converted.written);
    return true;
}

bool q5_STRING::Add(const wchar_t* text) {
    if (text == nullptr || text[0] == 0)
        return true;
    if (IsEmpty())
        return Set(text);
    const int old = Length();
    const std::size_t extra = std::wcslen(text);
    if (extra > std::size_t(INT_MAX))
        return false;
    // Our own text moves with the block.
    const bool own = PointsInto(text, Characters(), Characters() + old);
    // An offset survives the move of the block, a pointer does not: adding the "cd" inside "abcd"
    // keeps offset 2 and gives "abcdcd".
    const std::ptrdiff_t offset = own ? text - Characters() : 0;
    if (!Grow(int(extra)))
        return false;
    const wchar_t* source = own ? Characters() + offset : text;
    std::wmemcpy(Characters() + old, source, extra);
    Characters()[old + int(extra)] = 0;
    return true;
}

bool q5_STRING::Add(const q5_STRING& other) {
    if (other.IsEmpty())
        return true;
    if (IsEmpty())
        return Set(other);
    const int old = Length();
    // Read before Grow, which raises this same count when a string is added to itself.
    const int extra = other.Length();
    const bool self = &other == this;
    if (!Grow(extra))
        return false;
    std::wmemcpy(Characters() + old, self ? Characters() : other.Characters(), std::size_t(extra));
    Characters()[old + extra] = 0;
    return true;
}

bool q5_STRING::Add(const char* text) {
    if (text == nullptr || text[0] == 0)
        return true;
    if (IsEmpty())
        return Set(text);
    const int old = Length();
    const int room = QueryAtoWBufSize(text);
    if (room == INT_MAX || !Grow(room - 1))
        return false;
    // Converted within the room grown for it, so the whole text is appended
    // and terminated whatever its length.
    const q5text::Converted converted =
        q5text::NarrowToWide(text, Characters() + old, std::size_t(room));
    // Grow counted the whole room: "ab" plus "c" has room 4 and a count of 5 until this sets it to
    // 3.
    block_[0] = old + int32_t(converted.written);
    return true;
}

bool q5_STRING::Add(wchar_t c) {
    // A stored 0 would end the text early while still being counted.
    if (c == 0)
        return false;
    if (IsEmpty()) {
        const wchar_t text[2] = {c, 0};
        return Set(text);
    }
    const int old = Length();
    if (!Grow(1))
        return false;
    Characters()[old] = c;
    Characters()[old + 1] = 0;
    return true;
}

const wchar_t* q5_STRING::GetCStr() const { return IsEmpty() ? kEmpty : Characters(); }

wchar_t* q5_STRING::GetBuffer() const { return IsEmpty() ? nullptr : Characters(); }

int q5_STRING::Get(char* buffer, int size) const {
    if (IsEmpty()) {
        buffer[0] = 0;
        return 0;
    }
    return WtoAex(Characters(), buffer, size);
}

int q5_STRING::Get(wchar_t* buffer, int size) const {
    if (IsEmpty()) {
        buffer[0] = 0;
        return 0;
    }
    if (strcpynW(buffer, Characters(), size) == nullptr)
        return 0;
    // Counts what was kept: "abcd" with size 3 copies "ab" and returns 2.
    return int(std::wcslen(buffer));
}

wchar_t* q5_STRING::NewStr() const { return IsEmpty() ? nullptr : ::NewStr(Characters()); }

int q5wcscmp(const wchar_t* a, const wchar_t* b) {
    for (;; ++a, ++b) {
        // Unsigned codes make negative values sort last where wchar_t is signed. The terminator is
        // the smallest code, so a prefix sorts before the longer text.
        const uint32_t x = uint32_t(*a);
        const uint32_t y = uint32_t(*b);
        if (x != y)
            return x < y ? -1 : 1;
        if (x == 0)
            return 0;
    }
}

int q5_STRING::Compare(const q5_STRING& other) const {
    const bool mine = !IsEmpty();
    const bool theirs = !other.IsEmpty();
    if (mine && theirs)
        return q5wcscmp(other.Characters(), Characters());
    if (mine == theirs)
        return 0;
    return mine ? 1 : -1;
}

int q5_STRING::Compare(const wchar_t* text) const {
    if (IsEmpty() || text == nullptr)
        return IsEmpty() ? -1 : 1;
    return q5wcscmp(text, Characters());
}

int q5_STRING::CompareNoCase(const q5_STRING& other) const {
    const bool mine = !IsEmpty();
    const bool theirs = !other.IsEmpty();
    if (mine && theirs)
        return my_wcscasecmp(other.Characters(), Characters());
    if (mine == theirs)
        return 0;
    return mine ? 1 : -1;
}

int q5_STRING::ToInt(bool* error) const {
    if (error != nullptr)
        *error = IsEmpty();
    if (IsEmpty())
        return 0;
    // wcstol skips leading white space, takes a sign and stops at the first character that is no
    // digit: "12abc" gives 12, and "abc" gives 0 with *error false.
    const long value = std::wcstol(Characters(), nullptr, 10);
    // Saturate as the 32-bit long of the original platform does.
    if (value > INT_MAX)
        return INT_MAX;
    if (value < INT_MIN)
        return INT_MIN;
    return int(value);
}

double q5_STRING::ToFloat(bool* error) const {
    if (error != nullptr)
        *error = IsEmpty();
    if (IsEmpty())
        return 0.0;
    // The decimal point is the one of the current locale.
    return std::wcstod(Characters(), nullptr);
}

bool q5_STRING::IsNumeric() const {
    if (IsEmpty())
        return false;
    const wchar_t* c = Characters();
    // A sign or a blank fails here although ToInt accepts both in front of the digits.
    for (int i = 0; i < Length(); ++i)
        if (c[i] < L'0' || c[i] > L'9')
            return false;
    return true;
}
