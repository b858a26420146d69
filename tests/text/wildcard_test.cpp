// The wildcard matcher and pattern lists.
#include <clocale>
#include <gtest/gtest.h>
#include <string>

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

} // namespace
