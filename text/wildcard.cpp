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

// The last character of `text` that is one of `set`, or null.
const wchar_t* LastOf(const wchar_t* text, const wchar_t* set) {
    const wchar_t* last = nullptr;
    for (const wchar_t* q = std::wcspbrk(text, set); q != nullptr; q = std::wcspbrk(q + 1, set))
        last = q;
    return last;
}

// Matching walks pattern and name once and keeps one way back: the last run
// of stars that may still take more of the name. Everything matched before
// that run can stay as it is, because the run itself can take whatever a
// different split further back would have left over. Runs of stars count as
// one, except that two or more never let the rest start at the name's end.
class Matcher {
public:
    Matcher(const wchar_t* pattern, const wchar_t* name)
        : pattern_(pattern), name_(name), nameEnd_(name + std::wcslen(name)),
          lastClose_(std::wcsrchr(pattern, L']')), lastWildcard_(LastOf(pattern, kWildcards)),
          lastNameDot_(std::wcsrchr(name, L'.')) {}

    bool Run() {
        const wchar_t* p = pattern_;
        const wchar_t* n = name_;
        for (;;) {
            Outcome outcome = Step(p, n);
            if (outcome == Outcome::Fail)
                outcome = TakeMore(p, n);
            if (outcome != Outcome::Go)
                return outcome == Outcome::Match;
        }
    }

private:
    enum class Outcome { Go, Match, Fail };
    // What the last star run may take more of: any character, or only up to
    // the next '.' (a run followed by '.' works on the name's dots).
    enum class Retry { None, AnyStart, NextDot };

    // One pattern element at `p` against the name at `n`.
    Outcome Step(const wchar_t*& p, const wchar_t*& n) {
        const wchar_t pc = *p;
        const wchar_t c = *n;
        if (pc == 0)
            return c == 0 ? Outcome::Match : Outcome::Fail;
        if (pc == L'*')
            return Stars(p, n);
        if (pc == L'?') {
            if (c == 0)
                return Outcome::Fail;
            ++p;
            ++n;
            return Outcome::Go;
        }
        if (pc == L'[' && lastClose_ != nullptr && p < lastClose_) {
            ++p;
            if (!MatchClass(p, c))
                return Outcome::Fail;
            ++n;
            return Outcome::Go;
        }
        ++p;
        if (pc == L'.' && c == 0)
            return Outcome::Go; // "abc." matches "abc"
        if (c == 0 || Fold(pc) != Fold(c))
            return Outcome::Fail;
        ++n;
        return Outcome::Go;
    }

    Outcome Stars(const wchar_t*& p, const wchar_t*& n) {
        const wchar_t* rest = p;
        while (*rest == L'*')
            ++rest;
        const bool single = rest - p == 1;
        p = rest;
        if (*rest == 0)
            return single || n < nameEnd_ ? Outcome::Match : Outcome::Fail;
        if (*rest == L'.')
            return single ? StarDot(p, n) : StarsDot(p, n);
        if (n == nameEnd_)
            return Outcome::Fail;
        retry_ = Retry::AnyStart;
        retryPattern_ = rest;
        retryName_ = n;
        return Outcome::Go;
    }

    // One '*' before a '.': the name goes on from its first '.'; no way back.
    Outcome StarDot(const wchar_t*& p, const wchar_t*& n) {
        if (p[1] == L'*' && p[2] == 0)
            return Outcome::Match; // "*.*"
        const wchar_t* dot = std::wcschr(n, L'.');
        if (p[1] == 0)
            return dot == nullptr || dot[1] == 0 ? Outcome::Match : Outcome::Fail;
        if (dot == nullptr)
            return Outcome::Go; // the '.' meets the name as it is
        return FromDot(p, n, dot);
    }

    // Several stars before a '.': the rest may start at any of the name's
    // dots, but never at the name's end.
    Outcome StarsDot(const wchar_t*& p, const wchar_t*& n) {
        if (n == nameEnd_)
            return Outcome::Fail;
        if (p[1] == 0 || (p[1] == L'*' && p[2] == 0))
            return Outcome::Match;
        const wchar_t* dot = std::wcschr(n, L'.');
        if (dot == nullptr)
            return Outcome::Fail;
        retry_ = Retry::NextDot;
        retryPattern_ = p;
        retryName_ = dot;
        return FromDot(p, n, dot);
    }

    // Goes on with the '.' at `p` against the name's '.' at `dot`. A plain
    // extension against the name's last '.' is compared as a whole.
    Outcome FromDot(const wchar_t*& p, const wchar_t*& n, const wchar_t* dot) {
        if ((lastWildcard_ == nullptr || lastWildcard_ < p) && dot == lastNameDot_)
            return my_wcscasecmp(p + 1, dot + 1) == 0 ? Outcome::Match : Outcome::Fail;
        n = dot;
        return Outcome::Go;
    }

    // Lets the last star run take one more character (or up to the next
    // '.'); Fail when it cannot.
    Outcome TakeMore(const wchar_t*& p, const wchar_t*& n) {
        p = retryPattern_;
        if (retry_ == Retry::AnyStart) {
            if (++retryName_ >= nameEnd_)
                return Outcome::Fail;
            n = retryName_;
            return Outcome::Go;
        }
        if (retry_ != Retry::NextDot)
            return Outcome::Fail;
        for (;;) {
            retryName_ = std::wcschr(retryName_ + 1, L'.');
            if (retryName_ == nullptr)
                return Outcome::Fail;
            const Outcome outcome = FromDot(p, n, retryName_);
            if (outcome != Outcome::Fail)
                return outcome;
        }
    }

    const wchar_t* const pattern_;
    const wchar_t* const name_;
    const wchar_t* const nameEnd_;
    const wchar_t* const lastClose_;    // a '[' before it opens a class
    const wchar_t* const lastWildcard_; // of "*?[" in the pattern
    const wchar_t* const lastNameDot_;
    Retry retry_ = Retry::None;
    const wchar_t* retryPattern_ = nullptr;
    const wchar_t* retryName_ = nullptr;
};

bool Match(const wchar_t* pattern, const wchar_t* name) { return Matcher(pattern, name).Run(); }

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
