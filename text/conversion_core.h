// The conversion loops behind the locale conversions; internal to the library.
#pragma once

#include <cstddef>
#include <cwchar>

namespace q5text {

// What a conversion did.
struct Converted {
    std::size_t written = 0;  // elements written, terminator not counted
    bool terminated = false;  // the terminator was written
    bool complete = false;    // every character of the source was converted
    bool substituted = false; // some character became '?'
};

// Narrow (current locale) to wide. Writes at most `capacity` elements; the
// terminator is written when the whole source has been converted and there
// is room for it.
Converted NarrowToWide(const char* source, wchar_t* target, std::size_t capacity);

// Wide to narrow (current locale). Writes at most `capacity` bytes and never
// splits a character. With `reserveTerminator` a terminator is always written
// (capacity must then be at least 1) and the characters stop one byte short
// of the capacity; without it the terminator is written only when the whole
// source fitted and a byte is left.
Converted WideToNarrow(const wchar_t* source, char* target, std::size_t capacity,
                       bool reserveTerminator);

// Bytes the narrow form of `source` takes, terminator not counted.
std::size_t NarrowLength(const wchar_t* source);

} // namespace q5text
