// Matchmaking of 2-4 players and the match relay. Waiting requests are kept in arrival order; the
// oldest is matched first, in the largest group that every member accepts. Such a group waits out a
// fill window for more players (from when it became possible) unless it is as large as one of its
// members allows; a request that cannot be served by the players present never holds back the
// others. A sealed match never gains a member. Members see random per-match handles; relayed data is
// stamped with the sender's handle, taken from its session.
#pragma once

#include "svc/proto/ErrorCode.h"
#include "svc/proto/Messages.h"
#include "svc/server/SessionId.h"

#include <cstdint>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

namespace kovra::svc {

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
    // Whether the session waits for a match or plays in one.
    bool involves(SessionId session) const { return queued(session) || inMatch(session); }

    std::size_t openMatches() const { return _matches.size(); }

private:
    struct Candidate {
        SessionId session = 0;
        std::string alias;
        int minPlayers = 2;
        int maxPlayers = 4;
        std::int64_t sinceMs = 0;
        std::int64_t groupSinceMs = -1; // since a group for it has been possible
    };
    struct Member {
        SessionId session = 0;
        std::string handle;
        std::string alias;
    };
    struct Match {
        std::vector<Member> members;
    };
    // A session's match, in the slot of its id: the relay looks it up for every frame.
    struct Membership {
        SessionId session = 0; // 0: the slot's session is in no match
        std::uint64_t matchId = 0;
        Match* match = nullptr; // in _matches, whose nodes stay put
    };

    // Queue positions of the largest group the candidate at `first` can lead: it, then the oldest
    // others who accept that size. Empty when no group is possible yet.
    std::vector<std::size_t> groupFor(std::size_t first) const;
    bool fullSize(const std::vector<std::size_t>& group) const;
    void seal(const std::vector<std::size_t>& group);
    void fail(const Candidate& candidate, ErrorCode code, const char* detail);
    void expire(std::int64_t nowMs);
    bool removeFromQueue(SessionId session);
    bool queued(SessionId session) const;
    void markQueued(SessionId session, bool inQueue);
    bool inMatch(SessionId session) const;
    Membership* membershipOf(SessionId session) {
        return inMatch(session) ? &_memberships[slotOf(session)] : nullptr;
    }
    void join(SessionId session, std::uint64_t matchId, Match& match);
    void leaveMatch(SessionId session);
    template <class Message> void send(SessionId to, const Message& message);

    MatchOutput& _output;
    MatchmakerSettings _settings;
    std::vector<Candidate> _queue;        // arrival order
    std::vector<SessionId> _queuedBySlot; // the session queued in each slot; 0: none
    std::unordered_map<std::uint64_t, Match> _matches;
    std::vector<Membership> _memberships; // by session slot
    // Reused for every relayed frame, so the relay allocates nothing once warm.
    MatchDataFrom _relayed;
    std::vector<std::uint8_t> _frame;
};

} // namespace kovra::svc
