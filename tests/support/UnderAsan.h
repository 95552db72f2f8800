// Whether the test program is built with AddressSanitizer: KOVRA_TEST_UNDER_ASAN is defined when it is.
#pragma once

// GCC says so with a macro, clang with a feature.
#if defined(__SANITIZE_ADDRESS__)
#define KOVRA_TEST_UNDER_ASAN
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define KOVRA_TEST_UNDER_ASAN
#endif
#endif
