#include "text/wildcard.h"

#include <cctype>
#include <cwctype>
#include <new>

#include "text/locale_text.h"

namespace {

const wchar_t kWildcards[] = L"*?[";
constexpr std::size_t kPieceBuffer = 260;

// The C library's byte-wise toupper for the byte range; the wide one above.
wint_t Fold(wchar_t c) {
    if (c >= 0 && c <= 255)
        return wint_t(std::toupper(int(c)));
    return std::towupper(wint_t(c));
}

// Matches `c` against the class that starts after a '[' at `p`; on a match
// `p` moves past the closing ']'. The caller has made sure a ']' follows.
bool MatchClass(const wchar_t*& p, wchar_t c) {
    const wint_t folded = Fold(c);
    const wchar_t* q = p;
    while (*q != L']') {
        if (*q == 0)
            return false;
        // A '-' right after '[' or right before ']' is an ordinary item.
        const bool range = q[1] == L'-' && q[2] != L']' && q[2] != 0;
        const bool hit =
            range ? Fold(q[0]) <= folded && folded <= Fold(q[2]) : Fold(q[0]) == folded;
        if (hit) {
            p = std::wcschr(q, L']') + 1;
            return true;
        }
        q += range ? 3 : 1;
    }
    return false;
}

bool Match(const wchar_t* p, const wchar_t* n) {
    for (;;) {
        const wchar_t pc = *p++;
        const wchar_t c = *n;
        if (pc == 0)
            return c == 0;
        if (pc == L'?') {
            if (c == 0)
                return false;
            ++n;
            continue;
        }
        if (pc == L'*') {
            if (*p == 0)
                return true;
            if (*p == L'.') {
                if (p[1] == L'*' && p[2] == 0)
                    return true;
                const wchar_t* dot = std::wcschr(n, L'.');
                if (p[1] == 0)
                    return dot == nullptr || dot[1] == 0;
                if (dot != nullptr) {
                    // A plain extension against a name with one '.' left.
                    if (std::wcspbrk(p, kWildcards) == nullptr &&
                        std::wcschr(dot + 1, L'.') == nullptr)
                        return my_wcscasecmp(p + 1, dot + 1) == 0;
                    n = dot;
                }
                continue; // the '.' is matched as an ordinary character
            }
            for (const wchar_t* start = n; *start != 0; ++start)
                if (Match(p, start))
                    return true;
            return false;
        }
        if (pc == L'[' && std::wcschr(p, L']') != nullptr) {
            if (!MatchClass(p, c))
                return false;
            ++n;
            continue;
        }
        if (pc == L'.' && c == 0)
            continue; // "abc." matches "abc"
        if (c == 0 || Fold(pc) != Fold(c))
            return false;
        ++n;
    }
}

// Matches one piece of a list, which is not terminated where it ends.
bool MatchPiece(const wchar_t* piece, std::size_t length, const wchar_t* name) {
    wchar_t local[kPieceBuffer];
    // A piece from outside may be of any length: longer ones get a heap copy.
    wchar_t* copy = length < kPieceBuffer ? local : new (std::nothrow) wchar_t[length + 1];
    if (copy == nullptr)
        return false;
    std::wmemcpy(copy, piece, length);
    copy[length] = 0;
    const bool matched = Match(copy, name);
    if (copy != local)
        delete[] copy;
    return matched;
}

} // namespace

bool CmpNameExW(const wchar_t* pattern, const wchar_t* name) { return Match(pattern, name); }

bool CmpPatternAndName(const wchar_t* patterns, const wchar_t* name) {
    if (patterns == nullptr || patterns[0] == 0)
        return false;
    const wchar_t* piece = patterns;
    for (const wchar_t* q = patterns; *q != 0; ++q) {
        if (*q != L';' && *q != L',')
            continue;
        if (MatchPiece(piece, std::size_t(q - piece), name))
            return true;
        piece = q + 1;
    }
    return piece[0] != 0 && Match(piece, name);
}
