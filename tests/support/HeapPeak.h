// How far the heap in use rises over a stretch of a test: every allocation and free of the
// program, its libraries' and every thread's included. Only a build with AddressSanitizer can tell:
// its allocator calls hooks on both.
#pragma once

#include "tests/support/UnderAsan.h"

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdint>

namespace kovra::test {

// Watches from its making to its end; one at a time.
class HeapPeak {
public:
    // False in a build without AddressSanitizer, where every figure stays 0.
    static constexpr bool visible() { return heapIsVisible(); }

    HeapPeak() {
#ifdef KOVRA_TEST_UNDER_ASAN
        // The runtime holds a few hooks and cannot drop one: installed once, for the whole program.
        [[maybe_unused]] static const int installed =
            __sanitizer_install_malloc_and_free_hooks(noteAllocation, noteFree);
#endif
        _start = inUse().load();
        peak().store(_start);
    }
    HeapPeak(const HeapPeak&) = delete;
    HeapPeak& operator=(const HeapPeak&) = delete;

    // The most bytes in use at once beyond those in use at the start.
    std::int64_t peakGrowth() const {
        return peak().load() - _start;
    }
    // The bytes in use now beyond those in use at the start.
    std::int64_t growth() const {
        return inUse().load() - _start;
    }

private:
    static std::atomic<std::int64_t>& inUse() {
        static std::atomic<std::int64_t> bytes{0};
        return bytes;
    }
    static std::atomic<std::int64_t>& peak() {
        static std::atomic<std::int64_t> bytes{0};
        return bytes;
    }
#ifdef KOVRA_TEST_UNDER_ASAN
    static void noteAllocation(const volatile void*, std::size_t size) {
        const std::int64_t now =
            inUse().fetch_add(static_cast<std::int64_t>(size)) + static_cast<std::int64_t>(size);
        std::int64_t seen = peak().load(std::memory_order_relaxed);
        while (now > seen && !peak().compare_exchange_weak(seen, now)) {
        }
    }
    static void noteFree(const volatile void* pointer) {
        inUse().fetch_sub(static_cast<std::int64_t>(__sanitizer_get_allocated_size(pointer)));
    }
#endif

    std::int64_t _start = 0;
};

} // namespace kovra::test
