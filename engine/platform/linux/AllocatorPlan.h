// Which of the allocator settings for drawing frames the host applies, decided from the user's
// environment and the machine's memory.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>

namespace kovra {

// Each setting is applied only where the user set none of their own (glibc reads theirs before main,
// and a later mallopt would override it); huge pages are asked for only where the machine has memory
// to spare and the user has not turned them off.
struct AllocatorPlan {
    // An environment variable's value; null when it is not set.
    using Environment = std::function<const char*(const char* name)>;

    // `availableBytes` is the kernel's estimate of what can be had without swapping (none when
    // unknown); `strictCommit` says the kernel refuses memory beyond its commit limit.
    static AllocatorPlan decide(const Environment& environment, std::optional<std::uint64_t> availableBytes,
                                bool strictCommit);

    bool operator==(const AllocatorPlan&) const = default;

    bool arenaMax = false;        // every thread in the one arena
    bool topPad = false;          // the heap grows in large steps
    bool mmapThreshold = false;   // large blocks come from the heap, not from their own mappings
    bool trimThreshold = false;   // the heap keeps what it grew
    std::size_t hugePageHeap = 0; // how much of the heap to back with huge pages; 0 for none
};

} // namespace kovra
