// The allocator's tuning: a sanitizer's malloc is left as it is, and in a program with glibc's malloc
// the user's own settings win over ours.
#include "engine/platform/linux/Allocator.h"

#include "tests/engine/platform/linux/ProbeRun.h"
#include "tests/support/UnderAsan.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <vector>

#ifdef KOVRA_TEST_UNDER_ASAN
// Both sanitizer runtimes have it; only clang ships a header that declares it.
extern "C" std::size_t __sanitizer_get_heap_size();
#endif

namespace kovra {
namespace {

TEST(AllocatorTest, LeavesASanitizersMallocAsItIs) {
#ifndef KOVRA_TEST_UNDER_ASAN
    GTEST_SKIP() << "built without AddressSanitizer";
#else
    const std::size_t heapBefore = __sanitizer_get_heap_size();
    EXPECT_EQ(tuneAllocatorForFrames(), AllocatorPlan{});
    // A block grown and freed would stay mapped, poisoned, in the sanitizer's quarantine.
    EXPECT_LT(__sanitizer_get_heap_size() - heapBefore, std::size_t{1} << 20);
#endif
}

// The line AllocatorTuningProbe prints, run with only `environment` set.
std::string probe(const std::vector<std::string>& environment) {
    const test::ProbeRun run = test::runProbe(KOVRA_ALLOCATOR_PROBE, environment);
    return run.exitCode == 0 ? run.output : "the probe failed";
}

// glibc's malloc after the tuning: how many arenas two threads made, whether a 96 MiB block came from
// the heap, and whether freeing it gave the heap back (glibc's defaults: "arenas=2 block=mapped").
TEST(AllocatorTest, KeepsTheUsersSettingsInAProgram) {
    struct Case {
        std::vector<std::string> environment;
        const char* behaviour;
    };
    const Case cases[] = {
        {{}, "arenas=1 block=heap trimmed=0\n"},
        {{"MALLOC_ARENA_MAX=2"}, "arenas=2 block=heap trimmed=0\n"},
        {{"MALLOC_MMAP_THRESHOLD_=131072"}, "arenas=1 block=mapped trimmed=0\n"},
        {{"GLIBC_TUNABLES=glibc.malloc.mmap_threshold=131072"}, "arenas=1 block=mapped trimmed=0\n"},
        {{"MALLOC_TRIM_THRESHOLD_=0"}, "arenas=1 block=heap trimmed=1\n"},
        {{"GLIBC_TUNABLES=glibc.malloc.arena_max=3:glibc.malloc.trim_threshold=0"},
         "arenas=2 block=heap trimmed=1\n"},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.environment.empty() ? "nothing set" : test.environment.front());
        EXPECT_EQ(probe(test.environment), test.behaviour);
    }
}

} // namespace
} // namespace kovra
