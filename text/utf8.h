// UTF-8 and wide text (one code point per wchar_t), in the form of RFC 2279:
// sequences of up to 6 bytes for 31-bit code points. No surrogate pairs are
// formed or joined and byte sequences are not validated.
#pragma once

#include <cwchar>

#include "common/q5_export.h"

// Decodes the sequence at `s` into `code` and returns the bytes taken. A
// following byte gives its low 6 bits whatever its high bits; a sequence cut
// short by the terminator gives zero bits for the missing bytes, and the
// terminator is not taken. 0xFE and 0xFF give 0xFFFFFFFF.
Q5_EXPORT int DecodeUTF8Char(const unsigned char* s, unsigned* code);
// Encodes `c` at `out` (room for 6 bytes) and returns the bytes written;
// values below 0x80, negative ones included, give their low 8 bits.
Q5_EXPORT int EncodeUTF8Char(int c, unsigned char* out);

// Decodes up to `n` code points of `src` (not null) into `dst`, then writes a
// terminator: `dst` needs n + 1 elements. A negative `n` is taken as an
// unsigned count. Returns the number of code points written.
Q5_EXPORT int UTF8toWide16String(const char* src, wchar_t* dst, int n);
// Encodes `src` (not null) into `dst` and returns the bytes the whole text
// needs with its terminator. A code point is written only when its bytes end
// before dst + size (always when size is negative); after one that does not
// fit nothing more is written, the terminator included. `dst` may be null to
// ask for the size.
Q5_EXPORT int Wide16toUTF8String(const wchar_t* src, char* dst, int size);
