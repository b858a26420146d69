/*
 * Converts text between UTF-8 and wide characters, one code point at a time. The two string
 * functions walk their source and leave the bit work to DecodeUTF8Char and EncodeUTF8Char, whose
 * returned byte counts move them forward. No state is kept between calls.
 */
#include "text/utf8.h"

#include <cstring>

namespace {
constexpr int kMaxSequence = 6;
} // namespace

int DecodeUTF8Char(const unsigned char* s, unsigned* code) {
    const unsigned lead = s[0];
    if (lead < 0x80) {
        *code = lead;
        return 1;
    }
    if (lead >= 0xFE) {
        *code = 0xFFFFFFFFu;
        return 1;
    }
    int following;
    unsigned value;
    // Leads 0x80 to 0xBF land here too and take one following byte.
    if (lead < 0xE0) {
        following = 1;
        value = lead & 0x1F;
    } else if (lead < 0xF0) {
        following = 2;
        value = lead & 0x0F;
    } else if (lead < 0xF8) {
        following = 3;
        value = lead & 0x07;
    } else if (lead < 0xFC) {
        following = 4;
        value = lead & 0x03;
    } else {
        following = 5;
        value = lead & 0x01;
    }
    int taken = 1;
    bool cut = false;
    for (int i = 0; i < following; ++i) {
        // The shift runs even after the cut, so bits already read keep their place: E2 82 before
        // the terminator gives 0x2080, with 2 bytes taken.
        value <<= 6;
        // Never read past the terminator: missing bytes give zero bits.
        cut = cut || s[taken] == 0;
        if (!cut)
            value |= s[taken++] & 0x3Fu;
    }
    *code = value;
    return taken;
}

int EncodeUTF8Char(int c, unsigned char* out) {
    if (c < 0x80) {
        out[0] = static_cast<unsigned char>(c & 0xFF);
        return 1;
    }
    // Negative values have returned above, so the top bit is clear and the lead never exceeds
    // 0xFD.
    const unsigned u = unsigned(c);
    int length;
    unsigned lead;
    if (c < 0x800) {
        length = 2;
        lead = 0xC0 + (u >> 6);
    } else if (c < 0x10000) {
        length = 3;
        lead = 0xE0 + (u >> 12);
    } else if (c < 0x200000) {
        length = 4;
        lead = 0xF0 + (u >> 18);
    } else if (c < 0x4000000) {
        length = 5;
        lead = 0xF8 + (u >> 24);
    } else {
        length = 6;
        lead = 0xFC + (u >> 30);
    }
    out[0] = static_cast<unsigned char>(lead);
    // Six bits go into each byte, highest first: 0x20AC becomes E2 82 AC.
    for (int i = 1; i < length; ++i)
        out[i] = static_cast<unsigned char>(0x80 + ((u >> (6 * (length - 1 - i))) & 0x3F));
    return length;
}

int UTF8toWide16String(const char* src, wchar_t* dst, int n) {
    const unsigned limit = unsigned(n);
    const unsigned char* s = reinterpret_cast<const unsigned char*>(src);
    unsigned count = 0;
    while (count < limit && *s != 0) {
        unsigned code;
        s += DecodeUTF8Char(s, &code);
        dst[count++] = wchar_t(code);
    }
    dst[count] = 0;
    return int(count);
}

int Wide16toUTF8String(const wchar_t* src, char* dst, int size) {
    const bool bounded = size >= 0;
    bool writing = dst != nullptr;
    int total = 0;
    for (; *src != 0; ++src) {
        unsigned char bytes[kMaxSequence];
        const int n = EncodeUTF8Char(int(*src), bytes);
        // Equality also stops writing, which keeps a byte for the terminator. Writing never
        // resumes, so no shorter character can follow a gap.
        if (writing && bounded && total + n >= size)
            writing = false;
        if (writing)
            std::memcpy(dst + total, bytes, std::size_t(n));
        total += n;
    }
    // For empty text and size 0 writing is still on; the size test alone keeps dst untouched.
    if (writing && (!bounded || total < size))
        dst[total] = 0;
    return total + 1;
}
