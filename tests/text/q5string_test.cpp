// q5_STRING: its block, setters, readers, comparisons and numbers.
#include <clocale>
#include <cstring>
#include <gtest/gtest.h>
#include <memory>
#include <string>

#include "alloc_hooks.h"
#include "text/q5string.h"

namespace {

// The narrow texts in these tests are UTF-8, so the environment must name a UTF-8 locale that is
// installed.
class WideString : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_NE(std::setlocale(LC_ALL, ""), nullptr); }
};

// n characters of 4 bytes, a 4-byte count before them and a 4-byte terminator after: BlockBytes(5)
// is 5 x 4 + 8 = 28.
constexpr std::size_t BlockBytes(int n) { return std::size_t(n) * 4 + 8; }

// What the block holds, read through its layout: count, characters, 0.
::testing::AssertionResult HoldsBlock(const q5_STRING& s, const std::wstring& expected) {
    const wchar_t* chars = s.GetBuffer();
    // An empty string has no block at all, so there is no count to read.
    if (expected.empty()) {
        if (chars != nullptr || s.Length() != 0)
            return ::testing::AssertionFailure() << "not empty: length " << s.Length();
        return ::testing::AssertionSuccess();
    }
    if (chars == nullptr)
        return ::testing::AssertionFailure() << "empty, expected '" << expected << "'";
    int32_t count;
    // The count sits in the 4 bytes just before the first character.
    std::memcpy(&count, reinterpret_cast<const char*>(chars) - 4, 4);
    // Checked before the characters, so that the comparison below stays inside the block.
    if (count != int32_t(expected.size()) || s.Length() != count)
        return ::testing::AssertionFailure()
               << "count " << count << ", expected " << expected.size();
    if (std::wmemcmp(chars, expected.data(), expected.size()) != 0 || chars[count] != 0)
        return ::testing::AssertionFailure()
               << "holds '" << chars << "', expected '" << expected << "' and a terminator";
    return ::testing::AssertionSuccess();
}

// Each way of emptying starts from "x", so a setter that did nothing would be noticed.
TEST_F(WideString, EmptyStrings) {
    q5_STRING s;
    EXPECT_TRUE(HoldsBlock(s, L""));
    EXPECT_STREQ(s.GetCStr(), L"");
    EXPECT_EQ(s.GetBuffer(), nullptr);

    ASSERT_TRUE(s.Set(L"x"));
    EXPECT_TRUE(s.Set(""));
    EXPECT_TRUE(HoldsBlock(s, L""));
    ASSERT_TRUE(s.Set(L"x"));
    // The cast picks the wide overload; a bare nullptr would fit the narrow one as well.
    EXPECT_TRUE(s.Set(static_cast<const wchar_t*>(nullptr)));
    EXPECT_TRUE(HoldsBlock(s, L""));
    EXPECT_STREQ(s.GetCStr(), L"");
    ASSERT_TRUE(s.Set(L"x"));
    EXPECT_TRUE(s.Set(q5_STRING()));
    EXPECT_TRUE(HoldsBlock(s, L""));

    char narrow[4] = "###";
    EXPECT_EQ(s.Get(narrow, 64), 0);
    EXPECT_EQ(std::memcmp(narrow, "\0##", 3), 0) << "a single 0 is written";
    wchar_t wide[4] = L"###";
    EXPECT_EQ(s.Get(wide, 4), 0);
    EXPECT_EQ(wide[0], 0);
    EXPECT_EQ(wide[1], L'#');
    EXPECT_EQ(s.NewStr(), nullptr);
}

TEST_F(WideString, SettersAndAppends) {
    q5_STRING s;
    ASSERT_TRUE(s.Set("abc"));
    EXPECT_EQ(s.Length(), 3);
    ASSERT_TRUE(s.Add(L"d"));
    EXPECT_TRUE(HoldsBlock(s, L"abcd"));

    // Each operation runs on a new empty string. The rows that use the string's own block check
    // that the source survives a resize: adding the tail of "abc" reads "bc" from the block that
    // has to grow, and must give "abcbc".
    const struct {
        const char* description;
        bool (*operation)(q5_STRING&);
        const wchar_t* expected;
    } rows[] = {
        {"set narrow UTF-8", [](q5_STRING& t) { return t.Set("gr\xC3\xBC\xC3\x9F"); },
         L"gr\u00FC\u00DF"},
        {"set wide", [](q5_STRING& t) { return t.Set(L"\u0416\U0001F600"); }, L"\u0416\U0001F600"},
        {"add wide to empty", [](q5_STRING& t) { return t.Add(L"ab"); }, L"ab"},
        {"add narrow", [](q5_STRING& t) { return t.Set(L"a") && t.Add("\xE2\x82\xAC"); },
         L"a\u20AC"},
        {"add narrow to empty", [](q5_STRING& t) { return t.Add("xy"); }, L"xy"},
        {"add a character", [](q5_STRING& t) { return t.Set(L"a") && t.Add(L'b'); }, L"ab"},
        {"add a character to empty", [](q5_STRING& t) { return t.Add(L'z'); }, L"z"},
        {"add another string",
         [](q5_STRING& t) {
             // `other` is destroyed when the lambda returns, before the result is checked, so the
             // characters must have been copied.
             q5_STRING other;
             return other.Set(L"cd") && t.Set(L"ab") && t.Add(other);
         },
         L"abcd"},
        {"add empty things",
         [](q5_STRING& t) {
             return t.Set(L"ab") && t.Add(L"") && t.Add("") && t.Add(q5_STRING()) &&
                    t.Add(static_cast<const wchar_t*>(nullptr)) &&
                    t.Add(static_cast<const char*>(nullptr));
         },
         L"ab"},
        {"set from another string",
         [](q5_STRING& t) {
             q5_STRING other;
             return other.Set(L"xyz") && t.Set(other);
         },
         L"xyz"},
        // Texts that live in the string's own block.
        {"add itself", [](q5_STRING& t) { return t.Set(L"ab") && t.Add(t); }, L"abab"},
        {"add its own tail", [](q5_STRING& t) { return t.Set(L"abc") && t.Add(t.GetBuffer() + 1); },
         L"abcbc"},
        {"set its own tail",
         [](q5_STRING& t) { return t.Set(L"abcdef") && t.Set(t.GetBuffer() + 2); }, L"cdef"},
        {"set itself", [](q5_STRING& t) { return t.Set(L"abc") && t.Set(t); }, L"abc"},
    };
    for (const auto& r : rows) {
        q5_STRING t;
        EXPECT_TRUE(r.operation(t)) << r.description;
        EXPECT_TRUE(HoldsBlock(t, r.expected)) << r.description;
    }

    q5_STRING t;
    ASSERT_TRUE(t.Set(L"ab"));
    EXPECT_FALSE(t.Add(L'\0')) << "the character 0 is refused";
    EXPECT_TRUE(HoldsBlock(t, L"ab"));
}

TEST_F(WideString, LongNarrowTextsAreAppendedWhole) {
    // The plain conversion stops at 1024 characters; an append must not.
    const std::string longText(3000, 'q');
    q5_STRING s;
    // The "<" shows that the text is joined after the old characters: 1 + 3000 = 3001 in all.
    ASSERT_TRUE(s.Set(L"<"));
    ASSERT_TRUE(s.Add(longText.c_str()));
    EXPECT_TRUE(HoldsBlock(s, L"<" + std::wstring(3000, L'q')));
    ASSERT_TRUE(s.Set(longText.c_str()));
    EXPECT_EQ(s.Length(), 3000);
}

TEST_F(WideString, BlockSizes) {
    q5_STRING s;
    // 28 bytes for 5 characters. LastRequest holds only the latest request, so it is read straight
    // after the operation.
    ASSERT_TRUE(s.ReAlloc(5));
    EXPECT_EQ(alloctest::LastRequest(), BlockBytes(5)) << "exactly n x 4 + 8 bytes";
    EXPECT_EQ(s.Length(), 5);
    ASSERT_TRUE(s.ReAlloc(0));
    EXPECT_TRUE(HoldsBlock(s, L""));

    ASSERT_TRUE(s.Set(L"abcd"));
    EXPECT_EQ(alloctest::LastRequest(), BlockBytes(4));
    // The request covers the whole new text, 4 + 2 = 6 characters or 32 bytes, not just the added
    // part.
    ASSERT_TRUE(s.Add(L"ef"));
    EXPECT_EQ(alloctest::LastRequest(), BlockBytes(6));
    ASSERT_TRUE(s.Add(L'g'));
    EXPECT_EQ(alloctest::LastRequest(), BlockBytes(7));
    // Narrow text: room for four wide characters per byte, count as converted.
    ASSERT_TRUE(s.Set("abc"));
    // Three bytes give room for 12 wide characters, one of them the terminator: 12 x 4 plus the
    // 4-byte count is 52, which is BlockBytes(11).
    EXPECT_EQ(alloctest::LastRequest(), BlockBytes(11));
    EXPECT_TRUE(HoldsBlock(s, L"abc"));
}

TEST_F(WideString, FailedAllocationsLeaveTheStringAsItWas) {
    // The sizes follow from the starting text "abc": adding "de" as wide text needs 3 + 2 = 5
    // characters, and as narrow text 3 + (2 x 4 - 1) = 10. A change in how much the class asks for
    // must be repeated here.
    const struct {
        const char* description;
        std::size_t bytes; // the request that fails
        bool (*operation)(q5_STRING&);
    } rows[] = {
        {"Set wide", BlockBytes(5), [](q5_STRING& s) { return s.Set(L"12345"); }},
        {"Set narrow", BlockBytes(11), [](q5_STRING& s) { return s.Set("abc"); }},
        {"Add wide", BlockBytes(5), [](q5_STRING& s) { return s.Add(L"de"); }},
        {"Add narrow", BlockBytes(3 + 7), [](q5_STRING& s) { return s.Add("de"); }},
        {"Add string", BlockBytes(6), [](q5_STRING& s) { return s.Add(s); }},
        {"Add character", BlockBytes(4), [](q5_STRING& s) { return s.Add(L'x'); }},
        {"ReAlloc", BlockBytes(100), [](q5_STRING& s) { return s.ReAlloc(100); }},
    };
    for (const auto& r : rows) {
        q5_STRING s;
        ASSERT_TRUE(s.Set(L"abc"));
        // Armed after the first Set, so that the string's own text is not what meets the failure.
        alloctest::FailNextAllocationOf(r.bytes);
        EXPECT_FALSE(r.operation(s)) << r.description;
        // Tells the forced failure from a false returned for some other reason.
        EXPECT_TRUE(alloctest::FailureHappened()) << r.description << " asked for other sizes";
        EXPECT_TRUE(HoldsBlock(s, L"abc")) << r.description;
    }
}

TEST_F(WideString, CopiesOwnTheirCharacters) {
    q5_STRING a;
    ASSERT_TRUE(a.Set(L"name"));
    q5_STRING b(a);
    EXPECT_TRUE(HoldsBlock(b, L"name"));
    EXPECT_NE(b.GetBuffer(), a.GetBuffer());
    q5_STRING c;
    c = a;
    EXPECT_TRUE(HoldsBlock(c, L"name"));
    EXPECT_NE(c.GetBuffer(), a.GetBuffer());
    const wchar_t* before = c.GetBuffer();
    const q5_STRING& same = c;
    c = same;
    EXPECT_EQ(c.GetBuffer(), before) << "self-assignment changes nothing";
    c = q5_STRING();
    EXPECT_TRUE(HoldsBlock(c, L""));
    // Changing the source afterwards must not reach the copy.
    ASSERT_TRUE(a.Set(L"other"));
    EXPECT_TRUE(HoldsBlock(b, L"name"));
}

TEST_F(WideString, Readers) {
    q5_STRING s;
    ASSERT_TRUE(s.Set(L"posx\u00E9"));
    char narrow[64];
    // With a narrow buffer the result is the size passed in, not the bytes written, which are 7
    // here with the terminator.
    EXPECT_EQ(s.Get(narrow, 64), 64);
    EXPECT_STREQ(narrow, "posx\xC3\xA9");
    // The text needs 4 + 2 bytes and a terminator, 7 in all, so with 6 the last character is
    // dropped whole.
    EXPECT_EQ(s.Get(narrow, 6), 6);
    EXPECT_STREQ(narrow, "posx") << "é does not fit with the terminator";

    wchar_t wide[8];
    EXPECT_EQ(s.Get(wide, 8), 5);
    EXPECT_STREQ(wide, L"posx\u00E9");
    // Room for 3 means two characters and the terminator.
    EXPECT_EQ(s.Get(wide, 3), 2);
    EXPECT_STREQ(wide, L"po");

    // The caller owns the copy and frees it with delete[].
    std::unique_ptr<wchar_t[]> copy(s.NewStr());
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy.get(), s.GetBuffer());
    EXPECT_STREQ(copy.get(), L"posx\u00E9");
    EXPECT_EQ(s.GetCStr(), s.GetBuffer());
}

// A null `text` gives an empty string.
q5_STRING Make(const wchar_t* text) {
    q5_STRING s;
    s.Set(text);
    return s;
}

TEST_F(WideString, Comparisons) {
    const struct {
        const wchar_t* self; // null: empty
        const wchar_t* other;
        int compare;
        int noCase;
    } rows[] = {
        {L"a", L"b", 1, 1},      // the argument is the first operand
        {L"b", L"a", -1, -1},    //
        {L"abc", L"abc", 0, 0},  //
        {L"abc", L"ABC", -1, 0}, // 'A' sorts before 'a'
        {L"ab", L"abc", 1, 1},   //
        {L"x", nullptr, 1, 1},   // non-empty against empty
        {nullptr, L"x", -1, -1}, //
        {nullptr, nullptr, 0, 0}, {L"\U0001F600", L"\uFFFF", -1, -1}, // by code, beyond 16 bits
    };
    // The last row gives -1 because the argument U+FFFF sorts below U+1F600 as a whole code. Split
    // into 16-bit halves, U+1F600 would start with 0xD83D, sort below 0xFFFF and turn the sign
    // round.
    for (const auto& r : rows) {
        const q5_STRING self = Make(r.self);
        const q5_STRING other = Make(r.other);
        EXPECT_EQ(self.Compare(other), r.compare)
            << (r.self ? r.self : L"(empty)") << " vs " << (r.other ? r.other : L"(empty)");
        EXPECT_EQ(self.CompareNoCase(other), r.noCase)
            << (r.self ? r.self : L"(empty)") << " vs " << (r.other ? r.other : L"(empty)");
    }

    // Against a wide text: missing texts on either side.
    EXPECT_EQ(Make(L"a").Compare(L"b"), 1);
    EXPECT_EQ(Make(L"b").Compare(L"a"), -1);
    EXPECT_EQ(Make(L"a").Compare(L"a"), 0);
    EXPECT_EQ(Make(L"a").Compare(static_cast<const wchar_t*>(nullptr)), 1);
    EXPECT_EQ(Make(nullptr).Compare(L"a"), -1);
    // A null pointer is not the same as an empty q5_STRING here: the row with two empty strings
    // gives 0, this gives -1.
    EXPECT_EQ(Make(nullptr).Compare(static_cast<const wchar_t*>(nullptr)), -1);

    // The free function takes its operands in the usual order, so the sign is the opposite of
    // Compare's.
    EXPECT_EQ(q5wcscmp(L"a", L"b"), -1);
    EXPECT_EQ(q5wcscmp(L"b", L"a"), 1);
    EXPECT_EQ(q5wcscmp(L"ab", L"a"), 1);
    EXPECT_EQ(q5wcscmp(L"", L""), 0);
}

TEST_F(WideString, Numbers) {
    const struct {
        const wchar_t* text; // null: empty
        int value;
        bool error;
        bool numeric;
    } rows[] = {
        {L"0123", 123, false, true},
        {L"12ab", 12, false, false},               // trailing text ignored
        {L"ab", 0, false, false},                  // no digits, no error
        {L"-1", -1, false, false},                 // a sign is not numeric
        {L"1.5", 1, false, false},                 //
        {L" 7", 7, false, false},                  // nor a blank
        {L"99999999999", 2147483647, false, true}, // saturates as a 32-bit long
        {nullptr, 0, true, false},
    };
    for (const auto& r : rows) {
        const q5_STRING s = Make(r.text);
        // Starts as the opposite of what is expected, so the check passes only if ToInt writes the
        // flag.
        bool error = !r.error;
        EXPECT_EQ(s.ToInt(&error), r.value) << (r.text ? r.text : L"(empty)");
        EXPECT_EQ(error, r.error) << (r.text ? r.text : L"(empty)");
        // In these rows numeric means digits and nothing else, so "12ab" has a value but is not
        // numeric.
        EXPECT_EQ(s.IsNumeric(), r.numeric) << (r.text ? r.text : L"(empty)");
    }
    bool error = true;
    // 1.5e2 is 150, and the x after it is ignored; the flag must go from true to false.
    EXPECT_DOUBLE_EQ(Make(L"1.5e2x").ToFloat(&error), 150.0);
    EXPECT_FALSE(error);
    EXPECT_DOUBLE_EQ(Make(nullptr).ToFloat(&error), 0.0);
    EXPECT_TRUE(error);
    EXPECT_EQ(Make(L"5").ToInt(), 5) << "the error pointer may be null";
}

} // namespace
