// Conversions in the current C locale and the case-insensitive wide
// comparisons, in C.UTF-8 (and in the plain C locale where that matters).
#include <clocale>
#include <cstring>
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "text/locale_text.h"

namespace {

class LocaleText : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_NE(std::setlocale(LC_ALL, ""), nullptr); }
};

struct CompareRow {
    const wchar_t* a;
    const wchar_t* b;
    unsigned count; // my_wcsncasecmp only
    int expected;
};

TEST_F(LocaleText, CaseInsensitiveComparison) {
    const CompareRow rows[] = {
        {L"Abc", L"aBC", 0, 0},
        {L"ab", L"abc", 0, -1},                     // shorter first
        {L"abc", L"ab", 0, 1},                      //
        {L"abd", L"abc", 0, 1},                     // first difference decides
        {L"abc", L"ABD", 0, -1},                    // folded before comparing
        {L"", L"", 0, 0},                           //
        {L"\u00C9t\u00E9", L"\u00E9T\u00C9", 0, 0}, // beyond ASCII
        {L"\u0416", L"\u0436", 0, 0},               // Cyrillic capital and small zhe
    };
    for (const CompareRow& r : rows)
        EXPECT_EQ(my_wcscasecmp(r.a, r.b), r.expected) << "'" << r.a << "' vs '" << r.b << "'";
}

TEST_F(LocaleText, BoundedCaseInsensitiveComparison) {
    const CompareRow rows[] = {
        {L"abcX", L"ABCY", 3, 0},  // differs after the count
        {L"abcX", L"ABCY", 5, -1}, // x before y
        {L"abc", L"ABC", 5, 0},    // equal lengths inside the count
        {L"ab", L"abc", 5, -1},    // a ends first inside the count
        {L"abc", L"ab", 5, 1},     //
        {L"ab", L"abc", 2, 0},     // the count ends where a ends
        {L"abc", L"xyz", 0, 0},    // nothing compared
    };
    for (const CompareRow& r : rows)
        EXPECT_EQ(my_wcsncasecmp(r.a, r.b, r.count), r.expected)
            << "'" << r.a << "' vs '" << r.b << "' count " << r.count;
}

TEST_F(LocaleText, BufferSizeQueries) {
    EXPECT_EQ(QueryAtoWBufSize("abc"), 12);
    EXPECT_EQ(QueryAtoWBufSize(""), 0);
    EXPECT_EQ(QueryWtoABufSize(L"abc"), 4);
    EXPECT_EQ(QueryWtoABufSize(L""), 1);
}

// A narrow buffer filled with a sentinel, to see how far a conversion wrote.
std::string Filled(std::size_t n) { return std::string(n, '#'); }

TEST_F(LocaleText, WtoAexWritesAtMostCountBytesWithTheTerminator) {
    std::string out = Filled(12);
    EXPECT_EQ(WtoAex(L"abcdefghij", out.data(), 4), 4);
    EXPECT_EQ(std::memcmp(out.data(), "abc\0#", 5), 0);

    // A character whose bytes would pass the count is not split.
    out = Filled(12);
    EXPECT_EQ(WtoAex(L"a\u00E9b", out.data(), 3), 3); // é takes two bytes
    EXPECT_EQ(std::memcmp(out.data(), "a\0#", 3), 0);

    out = Filled(12);
    EXPECT_EQ(WtoAex(L"a\u20ACb", out.data(), 12), 12);
    EXPECT_STREQ(out.c_str(), "a\xE2\x82\xAC"
                              "b");

    out = Filled(4);
    EXPECT_EQ(WtoAex(nullptr, out.data(), 4), 0);
    EXPECT_EQ(WtoAex(L"abc", out.data(), 0), 0);
    EXPECT_EQ(WtoAex(L"abc", out.data(), -3), 0);
    EXPECT_EQ(out, "####") << "nothing is written when nothing is converted";
}

TEST_F(LocaleText, AtoWexConvertsAtMostCountWideCharacters) {
    wchar_t out[8];
    std::wmemset(out, L'#', 8);
    EXPECT_EQ(AtoWex("a\xC3\xA9\xE2\x82\xAC", out, 8), 1);
    EXPECT_STREQ(out, L"a\u00E9\u20AC");

    std::wmemset(out, L'#', 8);
    EXPECT_EQ(AtoWex("abcdef", out, 3), 1);
    EXPECT_EQ(std::wmemcmp(out, L"abc#", 4), 0) << "no terminator when it does not fit";

    EXPECT_EQ(AtoWex(nullptr, out, 8), 0);
    EXPECT_EQ(AtoWex("abc", nullptr, 8), 0);
}

TEST_F(LocaleText, PlainConversionsStopAt1024) {
    const std::string longText(1500, 'x');
    std::vector<wchar_t> wide(1100, L'#');
    AtoW(longText.c_str(), wide.data());
    EXPECT_EQ(wide[1023], L'x');
    EXPECT_EQ(wide[1024], L'#') << "AtoW wrote past 1024 wide characters";

    const std::wstring longWide(1500, L'y');
    std::string narrow = Filled(1100);
    WtoA(longWide.c_str(), narrow.data());
    EXPECT_EQ(narrow[1023], 'y');
    EXPECT_EQ(narrow[1024], '#') << "WtoA wrote past 1024 bytes";

    // Short texts come with their terminator.
    AtoW("h\xC3\xA9", wide.data());
    EXPECT_STREQ(wide.data(), L"h\u00E9");
    WtoA(L"h\u00E9", narrow.data());
    EXPECT_STREQ(narrow.c_str(), "h\xC3\xA9");

    // Null pointers: nothing happens.
    AtoW(nullptr, wide.data());
    WtoA(nullptr, narrow.data());
    AtoW("abc", nullptr);
    WtoA(L"abc", nullptr);
    EXPECT_STREQ(wide.data(), L"h\u00E9");
}

TEST_F(LocaleText, WhatTheLocaleCannotRepresentBecomesAQuestionMark) {
    wchar_t wide[8];
    // A stray continuation byte, and a sequence cut off by the end.
    AtoWex("a\x80"
           "b\xE2\x82",
           wide, 8);
    EXPECT_STREQ(wide, L"a?b??");

    ASSERT_NE(std::setlocale(LC_ALL, "C"), nullptr);
    char narrow[8];
    WtoAex(L"x\u00E9y", narrow, 8);
    EXPECT_STREQ(narrow, "x?y");
}

TEST_F(LocaleText, WidetoUTF8String) {
    const wchar_t* text = L"a\u20ACb"; // 5 bytes in UTF-8
    EXPECT_EQ(WidetoUTF8String(text, nullptr, 0), 5) << "the size query has no terminator";
    EXPECT_EQ(WidetoUTF8String(nullptr, nullptr, 0), 0);

    std::string out = Filled(8);
    EXPECT_EQ(WidetoUTF8String(nullptr, out.data(), 8), 0);
    EXPECT_EQ(out[0], '\0');

    // size > 0: the last byte is forced to 0 and size - 1 bytes go to WtoAex.
    out = Filled(8);
    EXPECT_EQ(WidetoUTF8String(text, out.data(), 8), 7);
    EXPECT_STREQ(out.c_str(), "a\xE2\x82\xAC"
                              "b");
    out = Filled(8);
    EXPECT_EQ(WidetoUTF8String(text, out.data(), 5), 4);
    EXPECT_EQ(std::memcmp(out.data(), "a\0##\0", 5), 0);

    // size <= 0: -size - 1 bytes, nothing forced.
    out = Filled(8);
    EXPECT_EQ(WidetoUTF8String(text, out.data(), -7), 6);
    EXPECT_STREQ(out.c_str(), "a\xE2\x82\xAC"
                              "b");
    out = Filled(8);
    EXPECT_EQ(WidetoUTF8String(text, out.data(), -1), 0);
    EXPECT_EQ(out, Filled(8));
}

TEST_F(LocaleText, Q5sprintfIsVswprintf) {
    wchar_t out[16];
    EXPECT_EQ(q5sprintf(out, 16, L"%ls-%d", L"ab", 42), 5);
    EXPECT_STREQ(out, L"ab-42");
    EXPECT_LT(q5sprintf(out, 4, L"%ls", L"abcdef"), 0) << "a text that does not fit";
}

} // namespace
