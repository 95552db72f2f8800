// The largest block the program asks the allocator for over a stretch of a test. Only a build with
// AddressSanitizer can tell: its allocator calls a hook on every allocation.
#pragma once

#include "tests/support/UnderAsan.h"

#include <atomic>
#include <cstddef>

namespace kovra::test {

// Watches from its making to its end; one at a time.
class LargestAllocation {
public:
    // False in a build without AddressSanitizer, where bytes() stays 0.
    static constexpr bool visible() { return heapIsVisible(); }

    LargestAllocation() {
        largest().store(0);
        watching().store(true);
#ifdef KOVRA_TEST_UNDER_ASAN
        // The runtime holds a few hooks and cannot drop one: installed once, for the whole program.
        [[maybe_unused]] static const int installed =
            __sanitizer_install_malloc_and_free_hooks(noteAllocation, [](const volatile void*) {});
#endif
    }
    ~LargestAllocation() {
        watching().store(false);
    }
    LargestAllocation(const LargestAllocation&) = delete;
    LargestAllocation& operator=(const LargestAllocation&) = delete;

    std::size_t bytes() const {
        return largest().load();
    }

private:
    static std::atomic<bool>& watching() {
        static std::atomic<bool> flag{false};
        return flag;
    }
    static std::atomic<std::size_t>& largest() {
        static std::atomic<std::size_t> size{0};
        return size;
    }
    static void noteAllocation(const volatile void*, std::size_t size) {
        if (!watching().load(std::memory_order_relaxed)) {
            return;
        }
        std::size_t seen = largest().load(std::memory_order_relaxed);
        while (size > seen && !largest().compare_exchange_weak(seen, size)) {
        }
    }
};

} // namespace kovra::test
