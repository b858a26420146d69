// UTF-8 to wide and back, and the locale conversions, on arbitrary bytes.
//
// Input: one byte that chooses the decode limit and the size of a short
// encode buffer, then the text (cut at its first 0). Every buffer is exactly
// as large as its function's contract asks, so a write past it is caught.
#include <clocale>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <cwchar>
#include <string>
#include <vector>

#include "fuzz/fuzz_check.h"
#include "text/locale_text.h"
#include "text/utf8.h"

namespace {

std::vector<wchar_t> Decode(const char* text, int limit) {
    const std::size_t elements = limit < 0 ? std::strlen(text) + 1 : std::size_t(limit) + 1;
    std::vector<wchar_t> wide(elements, L'#');
    const int count = UTF8toWide16String(text, wide.data(), limit);
    FUZZ_CHECK(count >= 0 && std::size_t(count) < elements);
    FUZZ_CHECK(wide[std::size_t(count)] == 0);
    wide.resize(std::size_t(count) + 1);
    return wide;
}

// The wide text up to its first 0 (an overlong sequence can decode to 0).
std::wstring Text(const std::vector<wchar_t>& wide) { return std::wstring(wide.data()); }

void CheckEncode(const std::vector<wchar_t>& wide, int shortSize) {
    const int needed = Wide16toUTF8String(wide.data(), nullptr, 0);
    FUZZ_CHECK(needed >= 1);
    std::vector<char> full(std::size_t(needed), '#');
    FUZZ_CHECK(Wide16toUTF8String(wide.data(), full.data(), needed) == needed);
    FUZZ_CHECK(full[std::size_t(needed) - 1] == 0);
    FUZZ_CHECK(std::strlen(full.data()) == std::size_t(needed) - 1);
    // Code points from the decoder come back from their encoding unchanged.
    const std::vector<wchar_t> again = Decode(full.data(), -1);
    FUZZ_CHECK(Text(again) == Text(wide));

    if (shortSize < needed) {
        std::vector<char> cut(std::size_t(shortSize) + 1, '#');
        FUZZ_CHECK(Wide16toUTF8String(wide.data(), cut.data(), shortSize) == needed);
        FUZZ_CHECK(cut[std::size_t(shortSize)] == '#');
        // What was written is a prefix of the whole encoding; the rest of the
        // buffer is untouched.
        std::size_t same = 0;
        while (same < std::size_t(shortSize) && cut[same] == full[same])
            ++same;
        for (std::size_t i = same; i < cut.size(); ++i)
            FUZZ_CHECK(cut[i] == '#');
    }
}

void CheckLocale(const char* text, const std::vector<wchar_t>& wide) {
    // The callers give the empty text no buffer.
    if (*text == 0)
        return;
    const int wideSize = QueryAtoWBufSize(text);
    FUZZ_CHECK(wideSize >= 1);
    std::vector<wchar_t> converted(std::size_t(wideSize), L'#');
    FUZZ_CHECK(AtoWex(text, converted.data(), wideSize) == 1);
    FUZZ_CHECK(std::wmemchr(converted.data(), 0, converted.size()) != nullptr);

    const int narrowSize = QueryWtoABufSize(wide.data());
    FUZZ_CHECK(narrowSize >= 1);
    // WtoAex writes at most `count` bytes, the terminator always among them.
    for (int count : {1, narrowSize, 4 * narrowSize + 4}) {
        std::vector<char> narrow(std::size_t(count), '#');
        FUZZ_CHECK(WtoAex(wide.data(), narrow.data(), count) == count);
        FUZZ_CHECK(std::memchr(narrow.data(), 0, narrow.size()) != nullptr);
    }
    const int utf8Bytes = WidetoUTF8String(wide.data(), nullptr, 0);
    FUZZ_CHECK(utf8Bytes >= 0);
    std::vector<char> utf8(std::size_t(utf8Bytes) + 1, '#');
    WidetoUTF8String(wide.data(), utf8.data(), utf8Bytes + 1);
    FUZZ_CHECK(utf8[std::size_t(utf8Bytes)] == 0);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    std::setlocale(LC_ALL, "C.UTF-8");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    if (size < 1)
        return 0;
    const uint8_t control = data[0];
    const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
    const char* source = text.c_str(); // up to the first 0 of the input

    // The limit: no limit (negative), or 0 to 15 code points.
    const int limit = (control & 0x10) != 0 ? -1 : int(control & 0x0F);
    const std::vector<wchar_t> wide = Decode(source, limit);
    CheckEncode(wide, int(control >> 5));
    CheckLocale(source, wide);
    return 0;
}
