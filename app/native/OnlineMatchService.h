// The match service on Linux: matchmaking and the match relay of kovra-svc, through the service
// client that the game service holds.
#pragma once

#include "game/shell/MatchService.h"
#include "svc/proto/Messages.h"

namespace kovra {

namespace svc {
class ServiceClient;
}

// The owner hands the client's match events to the on… functions (on the main thread, as the client
// posts them). A search is one request at a time: a search that ended (found, failed or cancelled)
// leaves no late answer behind. Main thread only.
class OnlineMatchService : public MatchService {
public:
    explicit OnlineMatchService(svc::ServiceClient& client) : _client(client) {}

    void setEvents(Events events) override { _events = std::move(events); }
    void findMatch(int minPlayers, int maxPlayers) override;
    void cancelFind() override;
    void sendToAll(std::uint64_t matchId, std::vector<std::uint8_t> bytes, bool reliable) override;
    void leave(std::uint64_t matchId) override;
    void queryActivity(std::function<void(std::optional<std::uint32_t>)> handler) override;

    void onFound(const svc::MatchFound& found);
    void onFailed(const svc::MatchFailed& failed);
    void onData(const svc::MatchDataFrom& data);
    void onPlayerState(const svc::PlayerState& state);

private:
    void failSearch(const std::string& reason);

    svc::ServiceClient& _client;
    Events _events;
    std::uint64_t _search = 0; // counts searches; the current one while _searching
    bool _searching = false;
};

} // namespace kovra
