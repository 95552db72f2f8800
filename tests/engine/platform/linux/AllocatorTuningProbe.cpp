// A program that tunes its allocator as the host does and prints what glibc's malloc then does:
// "arenas=N block=heap|mapped trimmed=0|1". The allocator tests run it with the user's settings in
// its environment.
#include "engine/platform/linux/Allocator.h"

#include <malloc.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

namespace {

// Larger than the top pad, so that a trim threshold below it gives the block back when freed.
constexpr std::size_t kBlock = 96 << 20;

std::uintptr_t programBreak() {
    return reinterpret_cast<std::uintptr_t>(sbrk(0));
}

// The arenas malloc keeps after a second thread allocated: one where every thread shares one.
int arenasAfterAThreadAllocated() {
    std::thread([] {
        void* volatile block = std::malloc(64);
        std::free(block);
    }).join();
    char* report = nullptr;
    std::size_t size = 0;
    FILE* stream = open_memstream(&report, &size);
    malloc_info(0, stream);
    std::fclose(stream);
    int arenas = 0;
    for (const char* at = report; (at = std::strstr(at, "<heap nr=")) != nullptr; ++at) {
        ++arenas;
    }
    std::free(report);
    return arenas;
}

} // namespace

int main() {
    kovra::tuneAllocatorForFrames();
    const int arenas = arenasAfterAThreadAllocated();
    void* volatile block = std::malloc(kBlock);
    const std::uintptr_t grown = programBreak();
    const bool inHeap = reinterpret_cast<std::uintptr_t>(block) < grown;
    std::free(block);
    std::printf("arenas=%d block=%s trimmed=%d\n", arenas, inHeap ? "heap" : "mapped",
                programBreak() < grown);
    return 0;
}
