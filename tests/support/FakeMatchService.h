// A scriptable match service for game tests: it records the searches, records and leaves the game
// sends, and delivers what the test scripts through the main-thread queue, as the real one does.
#pragma once

#include "game/shell/MatchService.h"

#include <cstdint>
#include <string>
#include <vector>

namespace kovra::test {

class FakeMatchService : public MatchService {
public:
    struct Sent {
        std::uint64_t matchId = 0;
        std::vector<std::uint8_t> bytes;
        bool reliable = false;
    };

    void setEvents(Events events) override { _events = std::move(events); }
    void findMatch(int minPlayers, int maxPlayers) override;
    void cancelFind() override { ++cancels; }
    void sendToAll(std::uint64_t matchId, std::vector<std::uint8_t> bytes, bool reliable) override;
    void leave(std::uint64_t matchId) override { left.push_back(matchId); }
    void queryActivity(std::function<void(std::optional<std::uint32_t>)> handler) override;

    // ---- What the service does, posted ----

    // A sealed match of the local player ("pself0000000") and the others.
    static FoundMatch match(std::uint64_t id, const std::vector<MatchMember>& others, int expected = 0);
    void find(const FoundMatch& match);
    void fail(const std::string& reason);
    void deliver(std::uint64_t matchId, const std::string& sender, std::vector<std::uint8_t> bytes);
    void changeState(std::uint64_t matchId, const std::string& handle, MatchPlayerState state);

    // The decoded types of what was sent, in order ("score", "avatar", "ready").
    std::vector<std::string> sentTypes() const;

    std::vector<std::pair<int, int>> searches; // (min, max) of each findMatch
    int cancels = 0;
    std::vector<Sent> sent;
    std::vector<std::uint64_t> left;
    std::optional<std::uint32_t> activePlayers = 3; // the activity answer
    int activityQueries = 0;

private:
    Events _events;
};

} // namespace kovra::test
