// The wildcard matcher and pattern lists.
#include <clocale>
#include <cstring>
#include <cwchar>
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "text/locale_text.h"
#include "text/wildcard.h"

namespace {

class Wildcards : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_NE(std::setlocale(LC_ALL, ""), nullptr); }
};

struct MatchRow {
    const wchar_t* pattern;
    const wchar_t* name;
    bool matches;
};

TEST_F(Wildcards, CmpNameExW) {
    const MatchRow rows[] = {
        {L"*.txt", L"a.TXT", true},           // extensions ignore case
        {L"*.txt", L"a.txt.bak", false},      //
        {L"*.txt", L"readme", false},         // no '.' in the name
        {L"a?c", L"abc", true},               //
        {L"a?c", L"ac", false},               // '?' needs a character
        {L"*.", L"readme", true},             // no extension
        {L"*.", L"readme.", true},            // an empty one
        {L"*.", L"readme.txt", false},        //
        {L"*.*", L"readme", true},            // every name
        {L"*.*", L"", true},                  //
        {L"*", L"", true},                    //
        {L"[a-c]x", L"bx", true},             //
        {L"[a-c]x", L"dx", false},            //
        {L"[A-C]x", L"bX", true},             // classes ignore case
        {L"[-a]", L"-", true},                // '-' after '[' is an item
        {L"[a-]", L"-", true},                // '-' before ']' is an item
        {L"[a-]", L"b", false},               //
        {L"[xyz]1", L"y1", true},             //
        {L"[xyz]", L"", false},               // a class needs a character
        {L"[abc", L"[abc", true},             // no ']': an ordinary '['
        {L"abc.", L"abc", true},              // a final '.' matches the end
        {L"abc.", L"abc.", true},             //
        {L"ABC", L"abc", true},               //
        {L"abc", L"abcd", false},             //
        {L"a*c", L"abbbc", true},             //
        {L"a*c", L"abbbd", false},            //
        {L"*b*", L"abc", true},               //
        {L"*.t?t", L"file.TXT", true},        // wildcards after "*."
        {L"*.t?t", L"file.tx", false},        //
        {L"*.t*", L"a.b.txt", false},         // "*." stops at the first '.'
        {L"*.b.txt", L"a.b.txt", true},       //
        {L"d*.c", L"main.c", false},          //
        {L"\u00E9*", L"\u00E9t\u00E9", true}, // beyond ASCII
        {L"\u0416?", L"\u0436a", true},       // folded above 255
    };
    for (const MatchRow& r : rows)
        EXPECT_EQ(CmpNameExW(r.pattern, r.name), r.matches)
            << "pattern '" << r.pattern << "' name '" << r.name << "'";
}

TEST_F(Wildcards, CmpPatternAndName) {
    const MatchRow rows[] = {
        {L"*.txt;*.doc", L"a.doc", true}, //
        {L"*.txt,*.doc", L"a.TXT", true}, // ',' separates too
        {L"*.txt;", L"a.doc", false},     // empty last piece
        {L"*.txt;", L"a.txt", true},      //
        {L"", L"a.doc", false},           // empty list
        {L"*.bmp;*.png;*.jpg", L"x.jpg", true},
        {L"*.bmp;*.png;*.jpg", L"x.gif", false},
        {L";*.doc", L"", true}, // an empty first piece matches an empty name
    };
    for (const MatchRow& r : rows)
        EXPECT_EQ(CmpPatternAndName(r.pattern, r.name), r.matches)
            << "list '" << r.pattern << "' name '" << r.name << "'";
    EXPECT_FALSE(CmpPatternAndName(nullptr, L"a"));
}

// Pieces before a separator were copied into a 260-character buffer; a longer
// piece from outside must match soundly and never write past it.
TEST_F(Wildcards, PatternListPiecesLongerThanTheLocalBuffer) {
    const std::wstring longName = std::wstring(5000, L'a') + L".dat";
    const std::wstring longPiece = L"*" + std::wstring(4999, L'a') + L".DAT";
    const struct {
        std::wstring list;
        bool matches;
    } rows[] = {
        {longPiece + L";*.txt", true},                // long piece matches
        {L"x" + longPiece + L";*.dat", true},         // long fails, next matches
        {L"x" + longPiece + L";*.txt", false},        // none matches
        {std::wstring(259, L'?') + L";x", false},     // 259: the local buffer
        {std::wstring(260, L'*') + L"a.dat;x", true}, // 260 and more: heap copy
    };
    for (const auto& r : rows)
        EXPECT_EQ(CmpPatternAndName(r.list.c_str(), longName.c_str()), r.matches)
            << "list of " << r.list.size() << " characters";
    const std::wstring name259(259, L'b');
    EXPECT_TRUE(CmpPatternAndName((std::wstring(259, L'?') + L";x").c_str(), name259.c_str()));
}

// Patterns whose stars a plain recursive matcher tries in every combination:
// with thirty characters that takes minutes, so a hang shows as the test's
// time-out.
TEST_F(Wildcards, ManyStarsAnswerAtOnce) {
    const std::wstring as(30, L'a');
    const std::wstring dotted = L"a.a.a.a.a.a.a.a.a.a.a.a.a.a.a.a.a.a.a.a.a.a.a.a.a.a.a.a";
    const MatchRow rows[] = {
        {L"************x", as.c_str(), false},                       // no 'x' at the end
        {L"************a", as.c_str(), true},                        //
        {L"*a*a*a*a*a*a*a*a*a*a*a*a*a*a*a*b", as.c_str(), false},    //
        {L"*a*a*a*a*a*a*a*a*a*a*a*a*a*a*a*a", as.c_str(), true},     //
        {L"**.**.**.**.**.**.**.**.**.**.x", dotted.c_str(), false}, // dots only
        {L"**.**.**.**.**.**.**.**.**.**.a", dotted.c_str(), true},  //
        {L"*?*?*?*?*?*?*?*?*?*?*?*?*?*?*?*?*?*?*?*?*?*?*?*?*?*?*?*?*?*?*?", as.c_str(),
         false}, // 31 '?' need 31 characters
    };
    for (const MatchRow& r : rows)
        EXPECT_EQ(CmpNameExW(r.pattern, r.name), r.matches)
            << "pattern '" << r.pattern << "' name '" << r.name << "'";
    const std::wstring list = L"*.txt;" + std::wstring(200, L'*') + L"x";
    EXPECT_FALSE(CmpPatternAndName(list.c_str(), as.c_str()));
}

// The matching rules read one by one, trying every split of the name for
// every star; exponential, so only for short texts.
bool LiteralMatch(const wchar_t* p, const wchar_t* n) {
    auto fold = [](wchar_t c) { return c >= 0 && c <= 255 ? wchar_t(std::toupper(int(c))) : c; };
    for (;;) {
        const wchar_t pc = *p++;
        const wchar_t c = *n;
        if (pc == 0)
            return c == 0;
        if (pc == L'?') {
            if (c == 0)
                return false;
            ++n;
        } else if (pc == L'*') {
            if (*p == 0)
                return true;
            if (*p == L'.') {
                if (p[1] == L'*' && p[2] == 0)
                    return true;
                const wchar_t* dot = std::wcschr(n, L'.');
                if (p[1] == 0)
                    return dot == nullptr || dot[1] == 0;
                if (dot != nullptr) {
                    if (std::wcspbrk(p, L"*?[") == nullptr && std::wcschr(dot + 1, L'.') == nullptr)
                        return my_wcscasecmp(p + 1, dot + 1) == 0;
                    n = dot;
                }
                continue;
            }
            for (const wchar_t* start = n; *start != 0; ++start)
                if (LiteralMatch(p, start))
                    return true;
            return false;
        } else if (pc == L'[' && std::wcschr(p, L']') != nullptr) {
            bool hit = false;
            for (; *p != L']'; ++p) {
                const bool range = p[1] == L'-' && p[2] != L']';
                hit = hit || (range ? fold(p[0]) <= fold(c) && fold(c) <= fold(p[2]) && c != 0
                                    : fold(p[0]) == fold(c));
                if (range)
                    p += 2;
            }
            ++p;
            if (!hit)
                return false;
            ++n;
        } else if (!(pc == L'.' && c == 0)) {
            if (c == 0 || fold(pc) != fold(c))
                return false;
            ++n;
        }
    }
}

// Every text built from a few pieces: all sequences of up to `most` of them.
std::vector<std::wstring> AllTexts(const std::vector<std::wstring>& pieces, int most) {
    std::vector<std::wstring> texts{L""};
    for (std::size_t from = 0, depth = 0; int(depth) < most; ++depth) {
        const std::size_t to = texts.size();
        for (std::size_t i = from; i < to; ++i)
            for (const std::wstring& piece : pieces)
                texts.push_back(texts[i] + piece);
        from = to;
    }
    return texts;
}

// The matcher that keeps one way back answers as the literal reading does,
// over every short pattern and name of a small alphabet: stars next to each
// other and to dots, classes, a '[' without a ']', case and the final '.'.
TEST_F(Wildcards, AgreesWithTheLiteralRulesOnShortTexts) {
    const auto patterns = AllTexts({L"a", L"B", L".", L"*", L"?", L"[a-b]", L"["}, 5);
    const auto names = AllTexts({L"a", L"b", L".", L"["}, 4);
    int disagreements = 0;
    for (const std::wstring& pattern : patterns)
        for (const std::wstring& name : names) {
            const bool expected = LiteralMatch(pattern.c_str(), name.c_str());
            if (CmpNameExW(pattern.c_str(), name.c_str()) != expected && ++disagreements <= 10)
                ADD_FAILURE() << "pattern '" << pattern << "' name '" << name << "': expected "
                              << expected;
        }
    EXPECT_EQ(disagreements, 0);
}

} // namespace
