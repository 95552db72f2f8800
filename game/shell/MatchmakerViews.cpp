// The matchmaker without a view.
#include "game/shell/MatchmakerViews.h"

#include "engine/core/MainThreadQueue.h"

void NullMatchmakerViews::present(std::function<void()> presented, std::function<void()>) {
    // Each presentation takes the next count, and dismiss also bumps it, so a stale report is
    // dropped. For example, present makes 1, dismiss makes 2, and the posted report then sees 2
    // rather than 1.
    const std::uint64_t shown = ++*_shown;
    kovra::MainThreadQueue::shared().post(
        [counter = std::weak_ptr<std::uint64_t>(_shown), shown, presented = std::move(presented)] {
            // The weak pointer turns null if this object is destroyed before the report runs, and
            // then nothing runs.
            const auto current = counter.lock();
            if (current && *current == shown && presented) {
                presented();
            }
        });
}

void NullMatchmakerViews::dismiss() {
    ++*_shown;
}
