// The wildcard matcher and the pattern lists on arbitrary patterns and names.
//
// Input: one mode byte, then the pattern, a 0 byte, the name. An even mode
// widens each byte to a character; an odd one takes 4 bytes a character, so
// codes above 255 and negative ones reach the case folding.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <cwchar>
#include <vector>

#include "fuzz/fuzz_check.h"
#include "text/wildcard.h"

namespace {

std::vector<wchar_t> Widen(const uint8_t* data, std::size_t size, bool wide) {
    std::vector<wchar_t> text;
    if (wide) {
        for (std::size_t i = 0; i + 4 <= size; i += 4) {
            uint32_t code;
            std::memcpy(&code, data + i, 4);
            if (code != 0)
                text.push_back(wchar_t(code));
        }
    } else {
        for (std::size_t i = 0; i < size; ++i)
            text.push_back(wchar_t(data[i]));
    }
    text.push_back(0);
    return text;
}

bool HasWildcard(const std::vector<wchar_t>& text) {
    for (wchar_t c : text)
        if (c == L'*' || c == L'?' || c == L'[')
            return true;
    return false;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    if (size < 1)
        return 0;
    const bool wide = (data[0] & 1) != 0;
    ++data;
    --size;
    const auto* split = static_cast<const uint8_t*>(std::memchr(data, 0, size));
    const std::size_t patternBytes = split != nullptr ? std::size_t(split - data) : size;
    const std::size_t nameStart = split != nullptr ? patternBytes + 1 : size;
    const std::vector<wchar_t> pattern = Widen(data, patternBytes, wide);
    const std::vector<wchar_t> name = Widen(data + nameStart, size - nameStart, wide);

    CmpNameExW(pattern.data(), name.data());
    CmpPatternAndName(pattern.data(), name.data());
    // A lone '*' takes every name, and a name without wildcards is a pattern
    // that matches itself.
    FUZZ_CHECK(CmpNameExW(L"*", name.data()));
    if (!HasWildcard(name))
        FUZZ_CHECK(CmpNameExW(name.data(), name.data()));
    return 0;
}
