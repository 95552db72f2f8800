// The scriptable match service.
#include "tests/support/FakeMatchService.h"

#include "engine/core/MainThreadQueue.h"
#include "game/shell/MatchMessages.h"

namespace kovra::test {

// No event is posted here; the search stays open until the test calls find or fail.
void FakeMatchService::findMatch(int minPlayers, int maxPlayers) {
    searches.emplace_back(minPlayers, maxPlayers);
}

// The bytes are only recorded; nothing is echoed back to the game.
void FakeMatchService::sendToAll(std::uint64_t matchId, std::vector<std::uint8_t> bytes, bool reliable) {
    sent.push_back({matchId, std::move(bytes), reliable});
}

void FakeMatchService::queryActivity(std::function<void(std::optional<std::uint32_t>)> handler) {
    ++activityQueries;
    // activePlayers is copied when the query is made, so changing it afterward does not alter an
    // answer already posted.
    MainThreadQueue::shared().post(
        [handler = std::move(handler), players = activePlayers] { handler(players); });
}

FoundMatch FakeMatchService::match(std::uint64_t id, const std::vector<MatchMember>& others, int expected) {
    // The local player's handle is fixed, and expected defaults to 0.
    return FoundMatch{id, "pself0000000", expected, others};
}

void FakeMatchService::find(const FoundMatch& match) {
    // The found callback is copied when posting, so the task does not touch the fake, and events
    // set later do not reach this delivery.
    MainThreadQueue::shared().post([found = _events.found, match] {
        if (found) {
            found(match);
        }
    });
}

void FakeMatchService::fail(const std::string& reason) {
    MainThreadQueue::shared().post([failed = _events.failed, reason] {
        if (failed) {
            failed(reason);
        }
    });
}

// The bytes move into the task and the sender is copied; the data callback is taken as it stands
// now.
void FakeMatchService::deliver(std::uint64_t matchId, const std::string& sender,
                               std::vector<std::uint8_t> bytes) {
    MainThreadQueue::shared().post([data = _events.data, matchId, sender, bytes = std::move(bytes)] {
        if (data) {
            data(matchId, sender, bytes);
        }
    });
}

void FakeMatchService::changeState(std::uint64_t matchId, const std::string& handle, MatchPlayerState state) {
    MainThreadQueue::shared().post([playerState = _events.playerState, matchId, handle, state] {
        if (playerState) {
            playerState(matchId, handle, state);
        }
    });
}

std::vector<std::string> FakeMatchService::sentTypes() const {
    std::vector<std::string> types;
    for (const Sent& record : sent) {
        // Each record is decoded again; anything that is not a score, avatar or ready message is
        // listed as "other".
        const MatchMessage message = decodeMatchMessage(record.bytes).message;
        types.push_back(std::holds_alternative<MatchScoreMessage>(message)    ? "score"
                        : std::holds_alternative<MatchAvatarMessage>(message) ? "avatar"
                        : std::holds_alternative<MatchReadyMessage>(message)  ? "ready"
                                                                              : "other");
    }
    return types;
}

} // namespace kovra::test
