// Whether the test program is built with AddressSanitizer: KOVRA_TEST_UNDER_ASAN is defined when it is,
// and then the allocator's hooks that the heap watchers install are declared.
#pragma once

#include <cstddef>

// GCC says so with a macro, clang with a feature.
#if defined(__SANITIZE_ADDRESS__)
#define KOVRA_TEST_UNDER_ASAN
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define KOVRA_TEST_UNDER_ASAN
#endif
#endif

#ifdef KOVRA_TEST_UNDER_ASAN
// Both sanitizer runtimes have them; only clang ships a header that declares them.
extern "C" int __sanitizer_install_malloc_and_free_hooks(void (*onAllocate)(const volatile void*,
                                                                            std::size_t),
                                                         void (*onFree)(const volatile void*));
extern "C" std::size_t __sanitizer_get_allocated_size(const volatile void* pointer);
#endif

namespace kovra::test {

// Whether a heap watcher can see allocations: only AddressSanitizer's allocator calls hooks.
constexpr bool heapIsVisible() {
#ifdef KOVRA_TEST_UNDER_ASAN
    return true;
#else
    return false;
#endif
}

} // namespace kovra::test
