// Conversions between the narrow text of the current C locale and wide text,
// and the case-insensitive wide comparisons. These belong to the portability
// layer (plugin/portability.h includes this header); they live with the text
// library so that the library stands on its own in the host and the tests.
//
// Characters that the other side cannot represent (an invalid or cut-off
// multibyte sequence, a wide character the locale has no bytes for) become
// '?', one for each byte or character; a conversion never stops half-way
// because of them.
#pragma once

#include <cwchar>

#include "common/q5_export.h"

// Nothing when either pointer is null; otherwise converts `source` into
// `target`, writing at most 1024 wide characters; the terminator is written
// only when it fits.
Q5_EXPORT void AtoW(const char* source, wchar_t* target);
// Nothing when either pointer is null; otherwise converts `source` into
// `target`, writing at most 1024 bytes; the terminator is written only when it
// fits. A character whose bytes do not fit is not split.
Q5_EXPORT void WtoA(const wchar_t* source, char* target);
// 0 when either pointer is null; otherwise converts at most `count` wide
// characters (the terminator counts when it fits) and returns 1.
Q5_EXPORT int AtoWex(const char* source, wchar_t* target, int count);
// 0 when `source` is null or `count` is not positive; otherwise converts
// `source` into `target`, writing at most `count` bytes including a
// terminator that is always written, and returns `count`.
Q5_EXPORT int WtoAex(const wchar_t* source, char* target, int count);
// The number of characters of `text` plus 1 (a null text counts as empty).
Q5_EXPORT int QueryWtoABufSize(const wchar_t* text);
// 4 x the number of bytes of `text` (saturating): a count of wide characters
// that always holds the converted text and its terminator.
Q5_EXPORT int QueryAtoWBufSize(const char* text);
// Despite its name, converts to the locale's encoding (UTF-8 in a UTF-8
// locale). With `target` null: the byte length of the converted `source`
// without terminator (0 for a null source). With `source` null: target[0] = 0
// and 0. With `size` > 0: target[size - 1] = 0, then WtoAex(source, target,
// size - 1). With `size` <= 0: WtoAex(source, target, -size - 1).
Q5_EXPORT int WidetoUTF8String(const wchar_t* source, char* target, int size);
// vswprintf(buffer, count, format, ...) and its result.
Q5_EXPORT int q5sprintf(wchar_t* buffer, unsigned count, const wchar_t* format, ...);
// Compares towlower of the characters over the shorter length: the first
// difference gives -1 (a smaller) or 1. Equal prefixes: 0 for equal lengths,
// -1 when `a` is shorter, else 1.
Q5_EXPORT int my_wcscasecmp(const wchar_t* a, const wchar_t* b);
// The same over m = min(length of a, length of b, count) characters; equal
// prefixes give 0 when m equals `count` or the lengths are equal, otherwise
// -1 when `a` is the shorter, else 1.
Q5_EXPORT int my_wcsncasecmp(const wchar_t* a, const wchar_t* b, unsigned count);
