/*
 * Copies, joins and trims narrow and wide C strings. The allocating functions return new[] arrays,
 * with null for null or empty input as well as for lack of memory; where the encoding changes,
 * they size the array first and then run the locale conversion. The others work in memory the
 * caller provides, and only the strcpyn pair takes a limit.
 */
#include "text/text_copy.h"

#include <cstring>
#include <new>

#include "text/conversion_core.h"
#include "text/locale_text.h"

namespace {
template <typename Char> Char* CopyBounded(Char* dst, const Char* src, int n) {
    if (dst == nullptr || src == nullptr || n <= 0)
        return nullptr;
    int i = 0;
    // Stops at n - 1 to keep a place for the terminator: "abcd" with n = 3 gives "ab".
    for (; i < n - 1 && src[i] != 0; ++i)
        dst[i] = src[i];
    dst[i] = 0;
    return dst;
}
} // namespace

char* NewStr(const char* s) {
    if (s == nullptr || s[0] == 0)
        return nullptr;
    const std::size_t n = std::strlen(s) + 1;
    char* copy = new (std::nothrow) char[n];
    if (copy != nullptr)
        std::memcpy(copy, s, n);
    return copy;
}

wchar_t* NewStr(const wchar_t* s) {
    if (s == nullptr || s[0] == 0)
        return nullptr;
    const std::size_t n = std::wcslen(s) + 1;
    wchar_t* copy = new (std::nothrow) wchar_t[n];
    if (copy != nullptr)
        std::wmemcpy(copy, s, n);
    return copy;
}

char* NewStrA(const wchar_t* s) {
    if (s == nullptr || s[0] == 0)
        return nullptr;
    // One byte per character is too little for multibyte text: size the array
    // by what the conversion needs, so that nothing is cut.
    std::size_t size = std::size_t(QueryWtoABufSize(s));
    const std::size_t needed = q5text::NarrowLength(s) + 1;
    // In UTF-8, "éé" needs 2 x 2 + 1 = 5 bytes while the count by characters gives 3.
    if (needed > size)
        size = needed;
    char* copy = new (std::nothrow) char[size];
    if (copy != nullptr)
        q5text::WideToNarrow(s, copy, size, true);
    return copy;
}

wchar_t* NewStrW(const char* s) {
    if (s == nullptr || s[0] == 0)
        return nullptr;
    const int n = QueryAtoWBufSize(s);
    wchar_t* copy = new (std::nothrow) wchar_t[std::size_t(n)];
    if (copy != nullptr)
        AtoWex(s, copy, n);
    return copy;
}

wchar_t* strcpyW(wchar_t* dst, const wchar_t* src) {
    if (dst == nullptr)
        return nullptr;
    if (src == nullptr) {
        dst[0] = 0;
        return dst;
    }
    return std::wcscpy(dst, src);
}

wchar_t* strcatW(wchar_t* dst, const wchar_t* src) {
    // A null src leaves dst as it was, but the result is null rather than dst.
    if (src == nullptr)
        return nullptr;
    return std::wcscat(dst, src);
}

wchar_t* strcpynW(wchar_t* dst, const wchar_t* src, int n) { return CopyBounded(dst, src, n); }

char* strcpynA(char* dst, const char* src, int n) { return CopyBounded(dst, src, n); }

void AllTrim(char* s) {
    // Only leading spaces and tabs go; trailing ones stay. The ranges overlap, hence memmove, and
    // the + 1 carries the terminator along, so a text of blanks becomes empty.
    std::size_t blanks = 0;
    while (s[blanks] == ' ' || s[blanks] == '\t')
        ++blanks;
    if (blanks > 0)
        std::memmove(s, s + blanks, std::strlen(s + blanks) + 1);
}
