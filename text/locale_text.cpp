/*
 * Converts text between the encoding of the current C locale and wide characters, and compares
 * wide text without regard to case. NarrowToWide and WideToNarrow do the converting; the global
 * functions around them check arguments, choose the capacity and return their own results instead
 * of the Converted details. The size queries let callers allocate first, and NarrowLength shares
 * NarrowForm with WideToNarrow so that measured and written bytes agree.
 */
#include "text/locale_text.h"

#include <climits>
#include <cstdarg>
#include <cstring>
#include <cwctype>

#include "text/conversion_core.h"

namespace {
constexpr std::size_t kPlainConversionLimit = 1024;
constexpr char kNarrowSubstitute = '?';
constexpr wchar_t kWideSubstitute = L'?';
} // namespace

namespace q5text {

Converted NarrowToWide(const char* source, wchar_t* target, std::size_t capacity) {
    Converted result;
    std::size_t remaining = std::strlen(source);
    std::mbstate_t state{};
    while (result.written < capacity) {
        if (remaining == 0) {
            target[result.written] = 0;
            result.terminated = true;
            result.complete = true;
            return result;
        }
        wchar_t c;
        std::size_t taken = std::mbrtowc(&c, source, remaining, &state);
        if (taken == std::size_t(-1) || taken == std::size_t(-2) || taken == 0) {
            // Invalid or cut off at the end of the text: one '?' per byte.
            c = kWideSubstitute;
            taken = 1;
            state = std::mbstate_t{};
            result.substituted = true;
        }
        target[result.written++] = c;
        source += taken;
        remaining -= taken;
    }
    // Reached when the target is full: "abc" with capacity 3 is complete but not terminated, with
    // capacity 2 it is neither.
    result.complete = remaining == 0;
    return result;
}

namespace {
// The bytes of one wide character (a '?' when the locale has none).
std::size_t NarrowForm(wchar_t c, char* bytes, std::mbstate_t& state, bool& substituted) {
    std::size_t n = std::wcrtomb(bytes, c, &state);
    if (n == std::size_t(-1)) {
        state = std::mbstate_t{};
        bytes[0] = kNarrowSubstitute;
        n = 1;
        substituted = true;
    }
    return n;
}
} // namespace

Converted WideToNarrow(const wchar_t* source, char* target, std::size_t capacity,
                       bool reserveTerminator) {
    Converted result;
    const std::size_t room = reserveTerminator ? capacity - 1 : capacity;
    std::mbstate_t state{};
    for (; *source != 0; ++source) {
        char bytes[MB_LEN_MAX];
        const std::size_t n = NarrowForm(*source, bytes, state, result.substituted);
        // written never exceeds room, so the subtraction cannot wrap. In UTF-8, "aé" with capacity
        // 3 and a reserved terminator has room 2: "a" leaves 1 byte, "é" needs 2, and the result
        // is "a".
        if (n > room - result.written) {
            if (reserveTerminator) {
                target[result.written] = 0;
                result.terminated = true;
            }
            return result;
        }
        std::memcpy(target + result.written, bytes, n);
        result.written += n;
    }
    result.complete = true;
    if (result.written < capacity) {
        target[result.written] = 0;
        result.terminated = true;
    }
    return result;
}

std::size_t NarrowLength(const wchar_t* source) {
    std::size_t length = 0;
    std::mbstate_t state{};
    bool substituted = false;
    for (; *source != 0; ++source) {
        char bytes[MB_LEN_MAX];
        length += NarrowForm(*source, bytes, state, substituted);
    }
    return length;
}

} // namespace q5text

void AtoW(const char* source, wchar_t* target) {
    if (source != nullptr && target != nullptr)
        q5text::NarrowToWide(source, target, kPlainConversionLimit);
}

void WtoA(const wchar_t* source, char* target) {
    if (source != nullptr && target != nullptr)
        q5text::WideToNarrow(source, target, kPlainConversionLimit, false);
}

int AtoWex(const char* source, wchar_t* target, int count) {
    if (source == nullptr || target == nullptr)
        return 0;
    if (count > 0)
        q5text::NarrowToWide(source, target, std::size_t(count));
    return 1;
}

int WtoAex(const wchar_t* source, char* target, int count) {
    if (source == nullptr || count <= 0)
        return 0;
    // The outcome is dropped and count returned, so the caller cannot tell from the result that
    // text was cut.
    q5text::WideToNarrow(source, target, std::size_t(count), true);
    return count;
}

int QueryWtoABufSize(const wchar_t* text) {
    const std::size_t n = text != nullptr ? std::wcslen(text) : 0;
    return n < std::size_t(INT_MAX) ? int(n + 1) : INT_MAX;
}

int QueryAtoWBufSize(const char* text) {
    const std::size_t n = text != nullptr ? std::strlen(text) : 0;
    // Each byte yields at most one wide character, so 4 x n covers the terminator too once n is at
    // least 1; callers that allocate from this turn empty text away first. The largest exact
    // result is 2147483644, so INT_MAX can only mean too long.
    return n <= std::size_t(INT_MAX / 4) ? int(4 * n) : INT_MAX;
}

int WidetoUTF8String(const wchar_t* source, char* target, int size) {
    if (target == nullptr) {
        if (source == nullptr)
            return 0;
        const std::size_t n = q5text::NarrowLength(source);
        return n < std::size_t(INT_MAX) ? int(n) : INT_MAX;
    }
    if (source == nullptr) {
        target[0] = 0;
        return 0;
    }
    if (size > 0) {
        target[size - 1] = 0;
        // A size of 10 passes 9 on: at most 8 bytes of text and a terminator, with 9 as the
        // result.
        return WtoAex(source, target, size - 1);
    }
    return WtoAex(source, target, -size - 1);
}

int q5sprintf(wchar_t* buffer, unsigned count, const wchar_t* format, ...) {
    va_list args;
    va_start(args, format);
    // Output that does not fit gives a negative result, not the length needed as vsnprintf would.
    const int result = std::vswprintf(buffer, count, format, args);
    va_end(args);
    return result;
}

namespace {
// Does not look for terminators, so n must not exceed the length of either text.
int CompareFolded(const wchar_t* a, const wchar_t* b, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i) {
        const wint_t x = std::towlower(wint_t(a[i]));
        const wint_t y = std::towlower(wint_t(b[i]));
        if (x != y)
            return x < y ? -1 : 1;
    }
    return 0;
}
} // namespace

int my_wcscasecmp(const wchar_t* a, const wchar_t* b) {
    const std::size_t la = std::wcslen(a);
    const std::size_t lb = std::wcslen(b);
    if (const int order = CompareFolded(a, b, la < lb ? la : lb); order != 0)
        return order;
    if (la == lb)
        return 0;
    return la < lb ? -1 : 1;
}

int my_wcsncasecmp(const wchar_t* a, const wchar_t* b, unsigned count) {
    const std::size_t la = std::wcslen(a);
    const std::size_t lb = std::wcslen(b);
    std::size_t m = la < lb ? la : lb;
    if (count < m)
        m = count;
    if (const int order = CompareFolded(a, b, m); order != 0)
        return order;
    // Reaching count settles equality: "abc" and "ABCD" give 0 for count 3, but for count 4 m is
    // only 3 and the shorter text sorts first, giving -1.
    if (m == count || la == lb)
        return 0;
    return la < lb ? -1 : 1;
}
