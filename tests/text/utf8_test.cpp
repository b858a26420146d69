// The UTF-8 encoder and decoder and the two string conversions.
#include <cstdio>
#include <cstring>
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "text/utf8.h"

namespace {

using Bytes = std::vector<unsigned char>;

// Comparing hex texts instead of vectors makes a failure show the bytes in readable form, such as
// "E2 82 AC ".
std::string Hex(const Bytes& bytes) {
    std::string out;
    // Two digits, the space and the terminator fill the four elements. The loop variable must stay
    // unsigned, as a negative value would print as eight digits and be cut.
    char part[4];
    for (unsigned char b : bytes) {
        std::snprintf(part, sizeof part, "%02X ", b);
        out += part;
    }
    return out;
}

struct EncodeRow {
    int code;
    Bytes bytes;
};

// The rows pair the last code of one length with the first of the next, such as 0x7FF with two
// bytes and 0x800 with three. Lengths go up to six bytes, so codes above 0x10FFFF are encoded too.
TEST(Utf8, EncodeUTF8Char) {
    const EncodeRow rows[] = {
        {0x41, {0x41}},
        {0x7F, {0x7F}},
        {0x80, {0xC2, 0x80}},
        {0x7FF, {0xDF, 0xBF}},
        {0x800, {0xE0, 0xA0, 0x80}},
        {0x20AC, {0xE2, 0x82, 0xAC}},
        {0xFFFF, {0xEF, 0xBF, 0xBF}},
        {0x10000, {0xF0, 0x90, 0x80, 0x80}},
        {0x1F600, {0xF0, 0x9F, 0x98, 0x80}},
        {0x1FFFFF, {0xF7, 0xBF, 0xBF, 0xBF}},
        {0x200000, {0xF8, 0x88, 0x80, 0x80, 0x80}},
        {0x3FFFFFF, {0xFB, 0xBF, 0xBF, 0xBF, 0xBF}},
        {0x4000000, {0xFC, 0x84, 0x80, 0x80, 0x80, 0x80}},
        {0x7FFFFFFF, {0xFD, 0xBF, 0xBF, 0xBF, 0xBF, 0xBF}},
        {int(0xFFFFFFFFu), {0xFF}}, // negative: its low 8 bits
        {-0x80, {0x80}},
    };
    for (const EncodeRow& r : rows) {
        unsigned char out[8] = {};
        const int n = EncodeUTF8Char(r.code, out);
        EXPECT_EQ(Hex(Bytes(out, out + n)), Hex(r.bytes)) << std::hex << "code 0x" << r.code;
    }
}

// The count taken is what a caller adds to its pointer to reach the next sequence.
struct DecodeRow {
    Bytes bytes; // followed by a terminator
    unsigned code;
    int taken;
};

// The lead byte gives the high bits and each following byte six more: E2 82 AC is 2 << 12 | 2 << 6
// | 0x2C = 0x20AC. FE and FF give 0xFFFFFFFF but still take one byte, so a caller's loop moves on.
TEST(Utf8, DecodeUTF8Char) {
    const DecodeRow rows[] = {
        {{0x41}, 0x41, 1},
        {{0xC3, 0xA9}, 0xE9, 2},
        {{0xE2, 0x82, 0xAC}, 0x20AC, 3},
        {{0xF0, 0x9F, 0x98, 0x80}, 0x1F600, 4},
        {{0xF8, 0x88, 0x80, 0x80, 0x80}, 0x200000, 5},
        {{0xFD, 0xBF, 0xBF, 0xBF, 0xBF, 0xBF}, 0x7FFFFFFF, 6},
        {{0xFE}, 0xFFFFFFFF, 1},
        {{0xFF, 0x41}, 0xFFFFFFFF, 1},
        {{0xC3, 0x41}, 0xC1, 2},       // following bytes give their low 6 bits
        {{0x80, 0x80}, 0x00, 2},       // a stray continuation acts as a lead
        {{0xE2, 0x82}, 0x2080, 2},     // cut by the terminator: zero bits
        {{0xF0}, 0x0, 1},              //
        {{0xC3, 0xA9, 0x41}, 0xE9, 2}, // only one sequence is taken
    };
    for (const DecodeRow& r : rows) {
        Bytes text = r.bytes;
        // The decoder gets no length, so only the zero byte tells it that a sequence is cut short.
        text.push_back(0);
        // No row expects 12345, so a decoder that does not store a code fails.
        unsigned code = 12345;
        EXPECT_EQ(DecodeUTF8Char(text.data(), &code), r.taken) << Hex(r.bytes);
        EXPECT_EQ(code, r.code) << Hex(r.bytes);
    }
}

TEST(Utf8, EveryCodeRangeRoundTrips) {
    for (unsigned code : {0x1u, 0x7Fu, 0x80u, 0x7FFu, 0x800u, 0xD800u, 0xFFFFu, 0x10000u, 0x10FFFFu,
                          0x1FFFFFu, 0x200000u, 0x3FFFFFFu, 0x4000000u, 0x7FFFFFFFu}) {
        // Six bytes are the longest sequence, and the seventh element stays zero as the terminator
        // for decoding. 0xD800 is in the list because surrogate values are encoded like any other
        // code.
        unsigned char bytes[7] = {};
        const int n = EncodeUTF8Char(int(code), bytes);
        unsigned back = 0;
        EXPECT_EQ(DecodeUTF8Char(bytes, &back), n) << std::hex << code;
        EXPECT_EQ(back, code);
    }
}

TEST(Utf8, UTF8toWide16String) {
    // The literal is split because a 'b' directly after \xAC would be read as another hex digit.
    const char text[] = "a\xE2\x82\xAC"
                        "b";
    wchar_t out[8];
    std::wmemset(out, L'#', 8);
    // The limit counts characters without the terminator, so the destination needs one element
    // more: a limit of 2 fills three.
    EXPECT_EQ(UTF8toWide16String(text, out, 2), 2);
    EXPECT_EQ(std::wmemcmp(out, L"a\u20AC\0#", 4), 0);

    std::wmemset(out, L'#', 8);
    EXPECT_EQ(UTF8toWide16String(text, out, -1), 3) << "a negative count has no practical limit";
    EXPECT_STREQ(out, L"a\u20ACb");

    std::wmemset(out, L'#', 8);
    // Even a limit of 0 writes the terminator, so the destination must never have zero elements.
    EXPECT_EQ(UTF8toWide16String(text, out, 0), 0);
    EXPECT_EQ(std::wmemcmp(out, L"\0#", 2), 0);
    EXPECT_EQ(UTF8toWide16String("", out, 5), 0);
    EXPECT_EQ(out[0], 0);

    // A sequence cut by the end ends the conversion there.
    std::wmemset(out, L'#', 8);
    EXPECT_EQ(UTF8toWide16String("x\xE2\x82", out, 8), 2);
    EXPECT_EQ(std::wmemcmp(out, L"x\u2080\0#", 4), 0);

    // Beyond 16 bits: one element per code point, no surrogates.
    EXPECT_EQ(UTF8toWide16String("\xF0\x9F\x98\x80", out, 8), 1);
    EXPECT_EQ(out[0], wchar_t(0x1F600));
}

struct SizeRow {
    int size;
    Bytes written; // the destination's first 7 bytes, 0x23 untouched
};

// The result is always the full need, here 1 + 3 + 1 bytes and the terminator, whatever the size.
// A character is written only if at least one byte stays free after it: with size 4 the three-byte
// character would end exactly at the limit and is left out. A result greater than a non-negative
// size therefore means that the output is cut and has no terminator.
TEST(Utf8, Wide16toUTF8StringWritesOnlyWhatFits) {
    const wchar_t* text = L"a\u20ACb";
    const SizeRow rows[] = {
        {-1, {0x61, 0xE2, 0x82, 0xAC, 0x62, 0x00, 0x23}},
        {6, {0x61, 0xE2, 0x82, 0xAC, 0x62, 0x00, 0x23}},
        {7, {0x61, 0xE2, 0x82, 0xAC, 0x62, 0x00, 0x23}},
        {5, {0x61, 0xE2, 0x82, 0xAC, 0x23, 0x23, 0x23}}, // no terminator
        {4, {0x61, 0x23, 0x23, 0x23, 0x23, 0x23, 0x23}}, // and nothing after what did not fit
        {2, {0x61, 0x23, 0x23, 0x23, 0x23, 0x23, 0x23}},
        {1, {0x23, 0x23, 0x23, 0x23, 0x23, 0x23, 0x23}},
        {0, {0x23, 0x23, 0x23, 0x23, 0x23, 0x23, 0x23}},
    };
    for (const SizeRow& r : rows) {
        char out[7];
        std::memset(out, 0x23, sizeof out);
        EXPECT_EQ(Wide16toUTF8String(text, out, r.size), 6) << "size " << r.size;
        EXPECT_EQ(Hex(Bytes(out, out + 7)), Hex(r.written)) << "size " << r.size;
    }
    // A null destination with size 0 only measures, so a caller can allocate the returned number
    // of bytes and convert in a second call.
    EXPECT_EQ(Wide16toUTF8String(text, nullptr, 0), 6);
    EXPECT_EQ(Wide16toUTF8String(L"", nullptr, 0), 1);
}

} // namespace
