// Allocator tuning for a program that draws frames.
#include "engine/platform/linux/Allocator.h"

#include <malloc.h>

namespace kovra {

void tuneAllocatorForFrames() {
    constexpr int kOneGiB = 1 << 30;
    constexpr int kTopPad = 64 << 20;
    mallopt(M_MMAP_THRESHOLD, kOneGiB);
    mallopt(M_TRIM_THRESHOLD, kOneGiB);
    mallopt(M_TOP_PAD, kTopPad);
    mallopt(M_ARENA_MAX, 1);
}

} // namespace kovra
