// Whether this build runs under AddressSanitizer: gcc says so with
// __SANITIZE_ADDRESS__, clang through __has_feature.
#pragma once

#if defined(__SANITIZE_ADDRESS__)
#define Q5_TEST_UNDER_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define Q5_TEST_UNDER_ASAN 1
#endif
#endif

#ifndef Q5_TEST_UNDER_ASAN
#define Q5_TEST_UNDER_ASAN 0
#endif
