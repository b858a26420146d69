// Heap copies, bounded copies and the blank trimmer.
#include <clocale>
#include <cstring>
#include <gtest/gtest.h>
#include <memory>
#include <string>

#include "text/text_copy.h"

namespace {

class TextCopies : public ::testing::Test {
protected:
    // The multibyte texts below are UTF-8, so the environment has to name a locale with that
    // encoding.
    void SetUp() override { ASSERT_NE(std::setlocale(LC_ALL, ""), nullptr); }
};

// An empty text gives null just like a null one, so callers must check the result before reading
// it and cannot tell the two cases apart. The casts choose between the char and wchar_t overloads
// of NewStr, which a bare nullptr would leave ambiguous.
TEST_F(TextCopies, HeapCopiesAreNullForNullAndEmptyTexts) {
    EXPECT_EQ(NewStr(static_cast<const char*>(nullptr)), nullptr);
    EXPECT_EQ(NewStr(""), nullptr);
    EXPECT_EQ(NewStr(static_cast<const wchar_t*>(nullptr)), nullptr);
    EXPECT_EQ(NewStr(L""), nullptr);
    EXPECT_EQ(NewStrA(nullptr), nullptr);
    EXPECT_EQ(NewStrA(L""), nullptr);
    EXPECT_EQ(NewStrW(nullptr), nullptr);
    EXPECT_EQ(NewStrW(""), nullptr);
}

TEST_F(TextCopies, HeapCopiesHoldTheText) {
    const char narrow[] = "name";
    // The caller owns the copy, and the array form of unique_ptr frees it with delete[].
    std::unique_ptr<char[]> a(NewStr(narrow));
    ASSERT_NE(a, nullptr);
    EXPECT_NE(a.get(), narrow);
    EXPECT_STREQ(a.get(), "name");

    std::unique_ptr<wchar_t[]> w(NewStr(L"n\u00E4me"));
    ASSERT_NE(w, nullptr);
    EXPECT_STREQ(w.get(), L"n\u00E4me");

    // Six bytes become four characters, since each of the last two takes two bytes.
    std::unique_ptr<wchar_t[]> fromNarrow(NewStrW("gr\xC3\xBC\xC3\x9F"));
    ASSERT_NE(fromNarrow, nullptr);
    EXPECT_STREQ(fromNarrow.get(), L"gr\u00FC\u00DF");
}

TEST_F(TextCopies, NewStrAKeepsMultibyteTextWhole) {
    // Four characters, nine bytes in UTF-8: one byte per character would cut.
    std::unique_ptr<char[]> a(NewStrA(L"\u00E9t\u20AC\U0001F600"));
    ASSERT_NE(a, nullptr);
    // The characters take 2, 1, 3 and 4 bytes, so the copy needs 10 bytes and a terminator.
    EXPECT_STREQ(a.get(), "\xC3\xA9t\xE2\x82\xAC\xF0\x9F\x98\x80");
    std::unique_ptr<char[]> plain(NewStrA(L"plain"));
    EXPECT_STREQ(plain.get(), "plain");
}

TEST_F(TextCopies, CopyAndAppendWithNulls) {
    wchar_t buffer[16] = L"####";
    EXPECT_EQ(strcpyW(nullptr, L"abc"), nullptr);
    EXPECT_EQ(strcpyW(buffer, nullptr), buffer);
    EXPECT_EQ(buffer[0], 0);
    EXPECT_EQ(buffer[1], L'#') << "only the terminator is written for a null source";
    EXPECT_EQ(strcpyW(buffer, L"ab"), buffer);
    EXPECT_STREQ(buffer, L"ab");

    // Appending a null source returns null, although the buffer keeps its text. strcpyW returns
    // the buffer in the same case, so the two results cannot be handled alike.
    EXPECT_EQ(strcatW(buffer, nullptr), nullptr);
    EXPECT_STREQ(buffer, L"ab");
    EXPECT_EQ(strcatW(buffer, L"cd"), buffer);
    EXPECT_STREQ(buffer, L"abcd");
}

// The expected content may hold zeros in the middle, so it is compared over all five elements and
// not as a string.
struct BoundedRow {
    const char* source;
    int n;
    bool returnsDestination;
    const char* written; // what the destination holds, '#' untouched
};

// The count includes the terminator: with n = 3, "abc" becomes 'a', 'b' and a zero. Unlike
// strncpy, the copy always ends in a terminator when n is positive, and it does not fill the rest
// with zeros, so with n = 5 the fifth element keeps its '#'.
TEST_F(TextCopies, BoundedCopiesWriteAtMostNElements) {
    const BoundedRow rows[] = {
        {"abc", 3, true, "ab\0##"},  // n - 1 characters and the terminator
        {"abc", 1, true, "\0####"},  // only the terminator
        {"abc", 0, false, "#####"},  // nothing
        {"abc", 4, true, "abc\0#"},  // exactly fits
        {"abc", 5, true, "abc\0#"},  // stops at the source's end
        {"", 5, true, "\0####"},     //
        {"abc", -2, false, "#####"}, // not positive: nothing
    };
    for (const BoundedRow& r : rows) {
        char narrow[5];
        std::memset(narrow, '#', sizeof narrow);
        char* result = strcpynA(narrow, r.source, r.n);
        EXPECT_EQ(result, r.returnsDestination ? narrow : nullptr) << r.source << " n=" << r.n;
        EXPECT_EQ(std::memcmp(narrow, r.written, 5), 0) << r.source << " n=" << r.n;

        wchar_t wide[5];
        std::wmemset(wide, L'#', 5);
        std::wstring source(r.source, r.source + std::strlen(r.source));
        wchar_t* wideResult = strcpynW(wide, source.c_str(), r.n);
        EXPECT_EQ(wideResult, r.returnsDestination ? wide : nullptr) << r.source << " n=" << r.n;
        for (int i = 0; i < 5; ++i)
            EXPECT_EQ(wide[i], wchar_t(static_cast<unsigned char>(r.written[i])))
                << r.source << " n=" << r.n << " element " << i;
    }
    char narrow[4] = "xyz";
    EXPECT_EQ(strcpynA(nullptr, "abc", 3), nullptr);
    // A null source leaves the destination as it was, where strcpyW would have emptied it.
    EXPECT_EQ(strcpynA(narrow, nullptr, 3), nullptr);
    EXPECT_STREQ(narrow, "xyz");
    EXPECT_EQ(strcpynW(nullptr, L"abc", 3), nullptr);
}

// Only the front is trimmed, and the text is changed in place, so the argument must be writable. A
// text of blanks alone ends up empty.
TEST_F(TextCopies, AllTrimRemovesLeadingBlanksOnly) {
    const struct {
        const char* in;
        const char* out;
    } rows[] = {
        {"  \tabc", "abc"},   // spaces and a tab
        {"abc  ", "abc  "},   // trailing blanks stay
        {"   ", ""},          // blanks only
        {"\t a b ", "a b "},  // inner blanks stay
        {"", ""},             //
        {"x", "x"},           //
        {"\n abc", "\n abc"}, // only spaces and tabs are blanks
    };
    for (const auto& r : rows) {
        // The longest row has six characters; a longer one must still fit here with its
        // terminator.
        char text[16];
        std::strcpy(text, r.in);
        AllTrim(text);
        EXPECT_STREQ(text, r.out) << "'" << r.in << "'";
    }
}

} // namespace
