// Allocator tuning for a program that draws frames.
#include "engine/platform/linux/Allocator.h"

#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>

namespace kovra {
namespace {

constexpr std::uintptr_t kHugePage = 2 << 20;
constexpr int kOneGiB = 1 << 30;

// One of our settings, as glibc takes it.
struct MallocSetting {
    bool AllocatorPlan::*wanted;
    int parameter;
    int value;
};

constexpr MallocSetting kMallocSettings[] = {
    {&AllocatorPlan::mmapThreshold, M_MMAP_THRESHOLD, kOneGiB},
    {&AllocatorPlan::trimThreshold, M_TRIM_THRESHOLD, kOneGiB},
    {&AllocatorPlan::topPad, M_TOP_PAD, 64 << 20},
    {&AllocatorPlan::arenaMax, M_ARENA_MAX, 1},
};

// glibc takes M_GRAIN and ignores it; a malloc that replaces glibc's (a sanitizer's) refuses every
// mallopt.
bool mallocIsGlibcs() {
    return mallopt(M_GRAIN, 0) == 1;
}

// The rest of the first line of the file that starts with `prefix`; none where there is none.
std::optional<std::string> fileLineAfter(const char* path, const char* prefix) {
    FILE* file = std::fopen(path, "re");
    if (file == nullptr) {
        return std::nullopt;
    }
    std::optional<std::string> found;
    char line[256];
    while (!found && std::fgets(line, sizeof line, file) != nullptr) {
        if (std::strncmp(line, prefix, std::strlen(prefix)) == 0) {
            found = line + std::strlen(prefix);
        }
    }
    std::fclose(file);
    return found;
}

// MemAvailable in bytes (the kernel's estimate of what can be had without swapping); none where
// /proc/meminfo does not give it in kB.
std::optional<std::uint64_t> availableMemory() {
    const std::optional<std::string> line = fileLineAfter("/proc/meminfo", "MemAvailable:");
    if (!line) {
        return std::nullopt;
    }
    char* end = nullptr;
    errno = 0;
    const unsigned long long kib = std::strtoull(line->c_str(), &end, 10);
    if (errno != 0 || end == line->c_str() || std::strncmp(end, " kB", 3) != 0 || kib > UINT64_MAX / 1024) {
        return std::nullopt;
    }
    return static_cast<std::uint64_t>(kib) * 1024;
}

// vm.overcommit_memory=2: the kernel refuses memory beyond its commit limit.
bool commitIsStrict() {
    const std::optional<std::string> mode = fileLineAfter("/proc/sys/vm/overcommit_memory", "");
    return mode && mode->starts_with('2');
}

std::uintptr_t programBreak() {
    return reinterpret_cast<std::uintptr_t>(sbrk(0));
}

// Grows the heap by `size` at once and asks for huge pages over `size` of the new part, from its
// first huge-page boundary, so that memory touched for the first time costs a fault per 2 MiB rather
// than per 4 KiB page: on a virtual machine those faults are most of what start-up's images, textures
// and sound voices cost. The heap keeps what it grew (the trim threshold), so the advice stays with
// the memory; where a trim threshold of the user's gives it back, only what is kept is advised.
// Returns the bytes advised.
std::size_t adviseHugePagesOnHeap(std::size_t size) {
    if (size == 0) {
        return 0;
    }
    const std::uintptr_t start = programBreak();
    void* volatile grown = std::malloc(size);
    std::free(grown);
    const std::uintptr_t from = (start + kHugePage - 1) & ~(kHugePage - 1);
    const std::uintptr_t to = std::min(programBreak(), from + size) & ~(kHugePage - 1);
    if (grown == nullptr || to <= from ||
        madvise(reinterpret_cast<void*>(from), to - from, MADV_HUGEPAGE) != 0) {
        return 0;
    }
    return to - from;
}

} // namespace

AllocatorPlan tuneAllocatorForFrames() {
    if (!mallocIsGlibcs()) {
        return {};
    }
    AllocatorPlan plan =
        AllocatorPlan::decide([](const char* name) -> const char* { return std::getenv(name); },
                              availableMemory(), commitIsStrict());
    for (const MallocSetting& setting : kMallocSettings) {
        if (plan.*setting.wanted) {
            mallopt(setting.parameter, setting.value);
        }
    }
    plan.hugePageHeap = adviseHugePagesOnHeap(plan.hugePageHeap);
    return plan;
}

} // namespace kovra
