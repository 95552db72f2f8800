// The allocator settings the host applies: each of ours only where the user set none of their own,
// huge pages only where the machine has memory to spare and the user has not turned them off.
#include "engine/platform/linux/AllocatorPlan.h"

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>

namespace kovra {
namespace {

constexpr std::uint64_t kMiB = 1 << 20;
constexpr std::uint64_t kGiB = 1 << 30;

// The settings of ours a plan applies, then the heap it backs with huge pages.
std::string describe(const AllocatorPlan& plan) {
    const std::pair<bool, std::string> parts[] = {
        {plan.arenaMax, "arena_max"},
        {plan.topPad, "top_pad"},
        {plan.mmapThreshold, "mmap_threshold"},
        {plan.trimThreshold, "trim_threshold"},
        {plan.hugePageHeap != 0, "huge_pages=" + std::to_string(plan.hugePageHeap / kMiB) + "MiB"}};
    std::string text;
    for (const auto& [applied, part] : parts) {
        if (applied) {
            text += (text.empty() ? "" : " ") + part;
        }
    }
    return text;
}

TEST(AllocatorPlanTest, KeepsTheUsersMallocSettings) {
    struct Case {
        std::map<std::string, std::string> environment;
        const char* applied;
    };
    const Case cases[] = {
        {{}, "arena_max top_pad mmap_threshold trim_threshold huge_pages=64MiB"},
        {{{"MALLOC_ARENA_MAX", "4"}}, "top_pad mmap_threshold trim_threshold huge_pages=64MiB"},
        {{{"MALLOC_TOP_PAD_", "0"}}, "arena_max mmap_threshold trim_threshold huge_pages=64MiB"},
        {{{"MALLOC_MMAP_THRESHOLD_", "131072"}}, "arena_max top_pad trim_threshold huge_pages=64MiB"},
        // An empty value is a value to glibc (0).
        {{{"MALLOC_TRIM_THRESHOLD_", ""}}, "arena_max top_pad mmap_threshold huge_pages=64MiB"},
        {{{"GLIBC_TUNABLES", "glibc.malloc.arena_max=2:glibc.malloc.trim_threshold=0"}},
         "top_pad mmap_threshold huge_pages=64MiB"},
        {{{"GLIBC_TUNABLES",
           "glibc.malloc.tcache_count=0:glibc.malloc.top_pad=1:glibc.malloc.mmap_threshold="}},
         "arena_max trim_threshold huge_pages=64MiB"},
        // glibc skips an entry without a value, and one whose name only begins like ours.
        {{{"GLIBC_TUNABLES", "glibc.malloc.arena_max:glibc.malloc.top_pads=1:glibc.malloc.trim_threshol=1"}},
         "arena_max top_pad mmap_threshold trim_threshold huge_pages=64MiB"},
        {{{"MALLOC_ARENA_MAX", "1"},
          {"MALLOC_TOP_PAD_", "0"},
          {"MALLOC_MMAP_THRESHOLD_", "0"},
          {"MALLOC_TRIM_THRESHOLD_", "0"}},
         "huge_pages=64MiB"},
        // glibc's own huge-page advice, set either way, leaves ours out.
        {{{"GLIBC_TUNABLES", "glibc.malloc.hugetlb=1"}}, "arena_max top_pad mmap_threshold trim_threshold"},
        {{{"GLIBC_TUNABLES", "glibc.malloc.arena_max=8:glibc.malloc.hugetlb=0"}},
         "top_pad mmap_threshold trim_threshold"},
        {{{"KOVRA_HUGE_PAGES", "off"}}, "arena_max top_pad mmap_threshold trim_threshold"},
        {{{"KOVRA_HUGE_PAGES", "auto"}}, "arena_max top_pad mmap_threshold trim_threshold huge_pages=64MiB"},
    };
    for (const Case& test : cases) {
        const auto environment = [&test](const char* name) -> const char* {
            const auto found = test.environment.find(name);
            return found == test.environment.end() ? nullptr : found->second.c_str();
        };
        SCOPED_TRACE(test.applied);
        EXPECT_EQ(describe(AllocatorPlan::decide(environment, 8 * kGiB, false)), test.applied);
    }
}

TEST(AllocatorPlanTest, AsksForHugePagesOnlyWithMemoryToSpare) {
    struct Case {
        std::optional<std::uint64_t> availableBytes;
        bool strictCommit;
        std::size_t hugePageHeap;
    };
    const Case cases[] = {
        {8 * kGiB, false, 64 * kMiB},
        {kGiB, false, 64 * kMiB},
        {kGiB - kMiB, false, 0},
        {256 * kMiB, false, 0},
        {std::nullopt, false, 0},
        // vm.overcommit_memory=2: the grown heap counts against the commit limit.
        {8 * kGiB, true, 0},
    };
    const auto nothingSet = [](const char*) -> const char* {
        return nullptr;
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.availableBytes.value_or(0));
        EXPECT_EQ(AllocatorPlan::decide(nothingSet, test.availableBytes, test.strictCommit).hugePageHeap,
                  test.hugePageHeap);
    }
}

} // namespace
} // namespace kovra
