// What the game asks of the platform's match service: finding a match of 2 to 4 players, carrying the
// match records between its players, leaving it, and how many players are about. Every event reaches
// the game on the main thread through the main-thread queue, never inside the call that caused it.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

// Another player of a match as the service names them: a handle for this match only, and the alias
// the service signed them in under.
struct MatchMember {
    std::string handle;
    std::string alias;
};

// A match the service sealed: nobody joins it later.
struct FoundMatch {
    std::uint64_t id = 0;
    std::string selfHandle;
    int expectedPlayers = 0;         // players still to join; 0 once sealed
    std::vector<MatchMember> others; // every member but the local player
};

enum class MatchPlayerState : int { Connected = 1, Disconnected = 2 };

// One per process, reached through the game service. Main thread only.
class MatchService {
public:
    struct Events {
        std::function<void(const FoundMatch&)> found;
        // The search ended without a match: refused, timed out, or the connection went.
        std::function<void(const std::string& reason)> failed;
        // A record from a player of the match; the sender is the service's handle for the connection it
        // came on, never something the record says.
        std::function<void(std::uint64_t matchId, const std::string& sender,
                           const std::vector<std::uint8_t>& bytes)>
            data;
        // Disconnected is told once per player; when the connection to the service goes, every other
        // player of the match is told so.
        std::function<void(std::uint64_t matchId, const std::string& handle, MatchPlayerState state)>
            playerState;
    };

    virtual ~MatchService() = default;

    // The handlers for what follows; set again, they replace the ones before.
    virtual void setEvents(Events events) = 0;
    // Starts a search; exactly one of found or failed follows, unless cancelFind comes first.
    virtual void findMatch(int minPlayers, int maxPlayers) = 0;
    virtual void cancelFind() = 0;
    // To every other player of the match; an unreliable record may be dropped, never reordered.
    virtual void sendToAll(std::uint64_t matchId, std::vector<std::uint8_t> bytes, bool reliable) = 0;
    // The others are told the local player left.
    virtual void leave(std::uint64_t matchId) = 0;
    // Players signed in now or lately; nullopt when the service could not say.
    virtual void queryActivity(std::function<void(std::optional<std::uint32_t> players)> handler) = 0;
};

// No service: every search fails, nothing is sent.
class NullMatchService : public MatchService {
public:
    void setEvents(Events events) override { _events = std::move(events); }
    void findMatch(int minPlayers, int maxPlayers) override;
    void cancelFind() override {}
    void sendToAll(std::uint64_t, std::vector<std::uint8_t>, bool) override {}
    void leave(std::uint64_t) override {}
    void queryActivity(std::function<void(std::optional<std::uint32_t>)> handler) override;

private:
    Events _events;
};
