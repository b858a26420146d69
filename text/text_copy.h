// Heap copies, bounded copies and the blank trimmer for C-style text.
//
// The NewStr family returns arrays made with the array form of new (null when
// the text is null or empty, or when memory runs out); the caller releases
// them with the array form of delete.
#pragma once

#include <cwchar>

#include "common/q5_export.h"

Q5_EXPORT char* NewStr(const char* s);
Q5_EXPORT wchar_t* NewStr(const wchar_t* s);
// The narrow form of `s` in the current locale.
Q5_EXPORT char* NewStrA(const wchar_t* s);
// The wide form of narrow `s` in the current locale, in an array of
// QueryAtoWBufSize(s) wide characters.
Q5_EXPORT wchar_t* NewStrW(const char* s);

// dst null: null, nothing written. src null: dst[0] = 0. Otherwise a copy of
// src with its terminator. Returns dst.
Q5_EXPORT wchar_t* strcpyW(wchar_t* dst, const wchar_t* src);
// src null: null, nothing written. Otherwise wcscat(dst, src); returns dst.
Q5_EXPORT wchar_t* strcatW(wchar_t* dst, const wchar_t* src);
// Copies at most n - 1 characters and always a terminator, so at most n
// elements are written. dst or src null, or n not positive: null, nothing
// written. Returns dst.
Q5_EXPORT wchar_t* strcpynW(wchar_t* dst, const wchar_t* src, int n);
Q5_EXPORT char* strcpynA(char* dst, const char* src, int n);
// Moves the text after leading spaces and tabs to the start of `s`; trailing
// blanks are kept. `s` must not be null.
Q5_EXPORT void AllTrim(char* s);
