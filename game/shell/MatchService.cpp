// The match service switched off.
#include "game/shell/MatchService.h"

#include "engine/core/MainThreadQueue.h"

// Ignores the player counts. The failure is posted rather than called, so it arrives after
// findMatch has returned, as the interface promises. With no failed handler set, nothing follows
// at all.
void NullMatchService::findMatch(int, int) {
    if (_events.failed) {
        kovra::MainThreadQueue::shared().post(
            [failed = _events.failed] { failed("not signed in: the game service is switched off"); });
    }
}

// Always answers nullopt ("the service could not say"), and does so on a later turn of the
// main-thread queue.
void NullMatchService::queryActivity(std::function<void(std::optional<std::uint32_t>)> handler) {
    kovra::MainThreadQueue::shared().post([handler = std::move(handler)] { handler(std::nullopt); });
}
