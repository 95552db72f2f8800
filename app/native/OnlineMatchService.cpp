// Matchmaking and match records through the service client.
#include "app/native/OnlineMatchService.h"

#include "app/native/svcclient/ServiceClient.h"

#include <algorithm>

namespace kovra {

// Each call starts a new numbered search, so a failure reply to an older search is dropped. Both
// bounds are clamped to 2..kMaxMatchPlayers, and the upper one is never below the lower:
// findMatch(1, 0) asks for max(1, 0) = 1, and both bounds then clamp to 2.
void OnlineMatchService::findMatch(int minPlayers, int maxPlayers) {
    const auto players = [](int count) {
        return static_cast<std::uint8_t>(std::clamp(count, 2, static_cast<int>(svc::kMaxMatchPlayers)));
    };
    // The counter moves before the request goes out, so any reply still captured with an earlier
    // number no longer matches.
    const std::uint64_t search = ++_search;
    _searching = true;
    _client.requestMatch(players(minPlayers), players(std::max(minPlayers, maxPlayers)),
                         [this, search](const svc::ServiceResult<svc::MatchQueued>& reply) {
                             // A queued reply does nothing here, because the match itself comes
                             // later through onFound. Only a failure for the search that is still
                             // current ends it.
                             if (!reply.ok() && search == _search) {
                                 failSearch(reply.error.text);
                             }
                         });
}

void OnlineMatchService::cancelFind() {
    if (!_searching) {
        return;
    }
    _searching = false;
    // Moving the counter makes the pending request's failure reply stale. The cancel itself has no
    // handler, so its outcome is not reported.
    ++_search;
    _client.cancelMatch(nullptr);
}

void OnlineMatchService::sendToAll(std::uint64_t matchId, std::vector<std::uint8_t> bytes, bool reliable) {
    _client.sendMatchData(matchId, std::move(bytes), reliable);
}

void OnlineMatchService::leave(std::uint64_t matchId) {
    _client.leaveMatch(matchId, nullptr);
}

void OnlineMatchService::queryActivity(std::function<void(std::optional<std::uint32_t>)> handler) {
    _client.activity([handler = std::move(handler)](const svc::ServiceResult<svc::ActivityCount>& reply) {
        handler(reply.ok() ? std::optional<std::uint32_t>(reply.value->players) : std::nullopt);
    });
}

// A match found for a search that was cancelled meanwhile is not reported: the cancel left it.
void OnlineMatchService::onFound(const svc::MatchFound& found) {
    if (!_searching) {
        return;
    }
    _searching = false;
    if (!_events.found) {
        return;
    }
    // The roster includes this player, so it is filtered out by handle and only the other players
    // are listed.
    FoundMatch match{found.matchId, found.selfHandle, found.expected, {}};
    for (const svc::RosterEntry& entry : found.roster) {
        if (entry.handle != found.selfHandle) {
            match.others.push_back({entry.handle, entry.alias});
        }
    }
    _events.found(match);
}

void OnlineMatchService::onFailed(const svc::MatchFailed& failed) {
    if (_searching) {
        // The reason reads as the code's name, a colon, then the service's detail.
        failSearch(std::string(svc::errorCodeName(failed.code)) + ": " + failed.detail);
    }
}

void OnlineMatchService::failSearch(const std::string& reason) {
    // The flag is cleared before the handler runs. A handler that calls findMatch again therefore
    // keeps its new search marked as running.
    _searching = false;
    if (_events.failed) {
        _events.failed(reason);
    }
}

void OnlineMatchService::onData(const svc::MatchDataFrom& data) {
    if (_events.data) {
        _events.data(data.matchId, data.fromHandle, data.payload);
    }
}

void OnlineMatchService::onPlayerState(const svc::PlayerState& state) {
    if (_events.playerState) {
        // The service's numeric state is carried over unchanged into MatchPlayerState.
        _events.playerState(state.matchId, state.handle, static_cast<MatchPlayerState>(state.state));
    }
}

} // namespace kovra
