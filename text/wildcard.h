// File-name wildcard matching and pattern lists.
//
// Patterns: '?' one character, '*' any run, '[...]' a class of characters
// and ranges x-y, other characters themselves; comparisons ignore case. A '*'
// followed by '.' works on the name's first '.' (so "*." matches names
// without an extension and "*.*" every name), and a '.' at the end of the
// name matches nothing, so "abc." matches "abc".
#pragma once

#include <cwchar>

#include "common/q5_export.h"

// True when `name` matches the wildcard `pattern`.
Q5_EXPORT bool CmpNameExW(const wchar_t* pattern, const wchar_t* name);
// True when `name` matches any pattern of a list separated by ';' or ','. An
// empty list, or an empty last piece, does not match.
Q5_EXPORT bool CmpPatternAndName(const wchar_t* patterns, const wchar_t* name);
