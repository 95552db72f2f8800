// Which allocator settings the host applies: the user's own win, and huge pages need memory to spare.
#include "engine/platform/linux/AllocatorPlan.h"

#include <algorithm>
#include <cstring>
#include <string_view>

namespace kovra {
namespace {

// What start-up fills of the heap to its first frame; beyond it the heap grows in small pages.
constexpr std::size_t kHugePageHeap = 64 << 20;
// The advice's worst case is the whole window resident and never given back (a first touch makes a
// whole 2 MiB stretch resident): only a small share of what the machine has free.
constexpr std::uint64_t kSpareMemory = std::uint64_t{1} << 30;

// One of our settings, and the two ways a user gives glibc their own before the program starts.
struct UserSetting {
    bool AllocatorPlan::*ours;
    const char* variable; // glibc's environment variable
    const char* tunable;  // its name in GLIBC_TUNABLES
};

constexpr UserSetting kUserSettings[] = {
    {&AllocatorPlan::arenaMax, "MALLOC_ARENA_MAX", "glibc.malloc.arena_max"},
    {&AllocatorPlan::topPad, "MALLOC_TOP_PAD_", "glibc.malloc.top_pad"},
    {&AllocatorPlan::mmapThreshold, "MALLOC_MMAP_THRESHOLD_", "glibc.malloc.mmap_threshold"},
    {&AllocatorPlan::trimThreshold, "MALLOC_TRIM_THRESHOLD_", "glibc.malloc.trim_threshold"},
};

// Whether GLIBC_TUNABLES ("name=value:name=value") gives the tunable a value, even an empty one, as
// glibc reads it: an entry without '=' sets nothing.
bool tunableSet(const char* tunables, std::string_view name) {
    if (tunables == nullptr) {
        return false;
    }
    for (std::string_view rest(tunables); !rest.empty();) {
        const std::string_view entry = rest.substr(0, rest.find(':'));
        if (entry.size() > name.size() && entry.starts_with(name) && entry[name.size()] == '=') {
            return true;
        }
        rest.remove_prefix(std::min(rest.size(), entry.size() + 1));
    }
    return false;
}

bool hugePagesWanted(const AllocatorPlan::Environment& environment,
                     std::optional<std::uint64_t> availableBytes, bool strictCommit) {
    const char* choice = environment("KOVRA_HUGE_PAGES");
    if (choice != nullptr && std::strcmp(choice, "off") == 0) {
        return false;
    }
    if (tunableSet(environment("GLIBC_TUNABLES"), "glibc.malloc.hugetlb")) {
        return false;
    }
    return !strictCommit && availableBytes && *availableBytes >= kSpareMemory;
}

} // namespace

AllocatorPlan AllocatorPlan::decide(const Environment& environment,
                                    std::optional<std::uint64_t> availableBytes, bool strictCommit) {
    const char* tunables = environment("GLIBC_TUNABLES");
    AllocatorPlan plan;
    for (const UserSetting& setting : kUserSettings) {
        plan.*setting.ours =
            environment(setting.variable) == nullptr && !tunableSet(tunables, setting.tunable);
    }
    if (hugePagesWanted(environment, availableBytes, strictCommit)) {
        plan.hugePageHeap = kHugePageHeap;
    }
    return plan;
}

} // namespace kovra
