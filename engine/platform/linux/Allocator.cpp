// Allocator tuning for a program that draws frames.
#include "engine/platform/linux/Allocator.h"

#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>

namespace kovra {
namespace {

constexpr std::uintptr_t kHugePage = 2 << 20;
// More than start-up holds; beyond it the heap grows in small pages, which a long run fills more
// sparsely. Address space only until touched.
constexpr std::size_t kHugePageHeap = 128 << 20;

std::uintptr_t programBreak() {
    return reinterpret_cast<std::uintptr_t>(sbrk(0));
}

// Grows the heap by `size` at once and asks for huge pages over the new part, so that memory touched
// for the first time costs a fault per 2 MiB rather than per 4 KiB page: on a virtual machine those
// faults are most of what start-up's images, textures and sound voices cost. The heap keeps what it
// grew (the trim threshold), so the advice stays with the memory. Nothing happens where malloc does
// not take its memory from the program break (under a sanitizer).
void adviseHugePagesOnHeap(std::size_t size) {
    const std::uintptr_t start = programBreak();
    void* volatile grown = std::malloc(size);
    const std::uintptr_t end = programBreak();
    std::free(grown);
    const std::uintptr_t from = (start + kHugePage - 1) & ~(kHugePage - 1);
    const std::uintptr_t to = end & ~(kHugePage - 1);
    if (grown != nullptr && to > from) {
        madvise(reinterpret_cast<void*>(from), to - from, MADV_HUGEPAGE);
    }
}

} // namespace

void tuneAllocatorForFrames() {
    constexpr int kOneGiB = 1 << 30;
    constexpr int kTopPad = 64 << 20;
    mallopt(M_MMAP_THRESHOLD, kOneGiB);
    mallopt(M_TRIM_THRESHOLD, kOneGiB);
    mallopt(M_TOP_PAD, kTopPad);
    mallopt(M_ARENA_MAX, 1);
    adviseHugePagesOnHeap(kHugePageHeap);
}

} // namespace kovra
