// Matchmaking of 2-4 players and the match relay. Requests join the first forming match they fit;
// a forming match of two opens a fill window and is sealed when it reaches its members' smallest
// maximum or the window ends. A sealed match never gains a member. Members see random per-match
// handles; relayed data is stamped with the sender's handle, taken from its session.
#pragma once

#include "svc/proto/ErrorCode.h"

#include <cstdint>
#include <deque>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

namespace kovra::svc {

using SessionId = std::uint64_t;

// Where the matchmaker's frames go: the server's per-connection queues.
class MatchOutput {
public:
    virtual ~MatchOutput() = default;
    // Queues a whole frame; an unreliable one may be dropped under back-pressure, never reordered.
    virtual void deliver(SessionId to, std::span<const std::uint8_t> frame, bool unreliable) = 0;
};

struct MatchmakerSettings {
    std::int64_t fillWindowMs = 4000;
    std::int64_t timeoutMs = 300000;
    std::size_t maxOpenMatches = 1024;
};

class Matchmaker {
public:
    Matchmaker(MatchOutput& output, MatchmakerSettings settings) : _output(output), _settings(settings) {}

    // Queues the session (leaving any match it is in); false when it is queued already. Matches
    // are sealed by the next tick, so the caller can reply before MATCH_FOUND goes out.
    bool request(SessionId session, const std::string& alias, int minPlayers, int maxPlayers,
                 std::int64_t nowMs);
    // Leaves the queue, or the match once found.
    void cancel(SessionId session);
    // NotInMatch unless the sender is a member of that match.
    ErrorCode relay(SessionId from, std::uint64_t matchId, std::span<const std::uint8_t> payload,
                    bool unreliable);
    ErrorCode leave(SessionId session, std::uint64_t matchId);
    // The connection is gone: out of the queue, and out of its match with a notice to the others.
    void depart(SessionId session) { cancel(session); }
    // Seals what is ready and fails requests that waited too long.
    void tick(std::int64_t nowMs);

    std::size_t openMatches() const { return _matches.size(); }

private:
    struct Candidate {
        SessionId session = 0;
        std::string alias;
        int minPlayers = 2;
        int maxPlayers = 4;
        std::int64_t sinceMs = 0;
    };
    struct Forming {
        std::vector<Candidate> members;
        std::int64_t windowStartMs = -1; // when it reached two members
    };
    struct Member {
        SessionId session = 0;
        std::string handle;
        std::string alias;
    };
    struct Match {
        std::vector<Member> members;
    };

    bool readyToSeal(const Forming& forming, std::int64_t nowMs) const;
    void seal(Forming& forming);
    void fail(const Candidate& candidate, ErrorCode code, const char* detail);
    void expire(Forming& forming, std::int64_t nowMs);
    bool removeFromQueue(SessionId session);
    void leaveMatch(SessionId session);
    template <class Message> void send(SessionId to, const Message& message);

    MatchOutput& _output;
    MatchmakerSettings _settings;
    std::deque<Forming> _forming;
    std::unordered_map<std::uint64_t, Match> _matches;
    std::unordered_map<SessionId, std::uint64_t> _matchOf;
};

} // namespace kovra::svc
