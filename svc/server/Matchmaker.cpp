// Matchmaking and relay.
#include "svc/server/Matchmaker.h"

#include "svc/proto/Frame.h"
#include "svc/proto/SignInProof.h"

#include <algorithm>
#include <cstdio>

namespace kovra::svc {
namespace {

// Packs eight random bytes into an id, with the first byte most significant.
std::uint64_t randomMatchId() {
    std::array<std::uint8_t, 8> bytes{};
    randomBytes(bytes);
    std::uint64_t id = 0;
    for (std::uint8_t byte : bytes) {
        id = id << 8 | byte;
    }
    return id;
}

std::string randomHandle() {
    std::array<std::uint8_t, 6> bytes{};
    randomBytes(bytes);
    // A handle is "p" followed by twelve lowercase hex digits; a first byte of 0x0a starts it as
    // "p0a".
    std::string handle = "p";
    for (std::uint8_t byte : bytes) {
        char hex[3];
        // A buffer of 3 holds the two digits and the terminating zero.
        std::snprintf(hex, sizeof hex, "%02x", byte);
        handle += hex;
    }
    return handle;
}

} // namespace

// Encodes the message as one frame and queues it as reliable, so matchmaking notices are not
// dropped under back-pressure.
template <class Message> void Matchmaker::send(SessionId to, const Message& message) {
    const std::vector<std::uint8_t> frame = encodeFrame(message, 0);
    _output.deliver(to, frame, false);
}

// ---- The queue ----

bool Matchmaker::request(SessionId session, const std::string& alias, int minPlayers, int maxPlayers,
                         std::int64_t nowMs) {
    // A second request while already waiting is refused, and the first request keeps its place and
    // settings.
    if (queued(session)) {
        return false;
    }
    // A session in a match leaves it, with a notice to the others, before it is queued, so it is
    // never in both.
    leaveMatch(session);
    _queue.push_back(Candidate{session, alias, minPlayers, maxPlayers, nowMs});
    // Recorded in the slot table so that queued() can answer without walking the queue.
    markQueued(session, true);
    return true;
}

std::vector<std::size_t> Matchmaker::groupFor(std::size_t first) const {
    const Candidate& leader = _queue[first];
    std::vector<std::size_t> group;
    // Tries the leader's sizes from largest down and takes the first size it can fill. A leader
    // accepting 2..4 tries 4, then 3, then 2.
    for (int size = leader.maxPlayers; size >= leader.minPlayers; --size) {
        group.assign(1, first);
        // Scans the whole queue in arrival order, so the oldest acceptable candidates fill the
        // group first; it stops once the group reaches size.
        for (std::size_t i = 0; i < _queue.size() && static_cast<int>(group.size()) < size; ++i) {
            // Each other candidate is checked only against the size. With the queue [leader 2-4, A
            // 2-2, B 3-4], sizes 4 and 3 find only B, so size 2 yields {leader, A}.
            if (i != first && _queue[i].minPlayers <= size && size <= _queue[i].maxPlayers) {
                group.push_back(i);
            }
        }
        if (static_cast<int>(group.size()) == size) {
            return group;
        }
    }
    // No size in the leader's range can be filled from the queue as it stands.
    return {};
}

// A group as large as one of its members allows cannot grow, so it need not wait.
bool Matchmaker::fullSize(const std::vector<std::size_t>& group) const {
    // A group of 3 whose members accept 2-4, 2-3 and 3-4 is full-sized through the third member,
    // so it is sealed without waiting.
    return std::any_of(group.begin(), group.end(),
                       [&](std::size_t i) { return _queue[i].maxPlayers == static_cast<int>(group.size()); });
}

void Matchmaker::fail(const Candidate& candidate, ErrorCode code, const char* detail) {
    send(candidate.session, MatchFailed{code, detail});
}

void Matchmaker::seal(const std::vector<std::size_t>& group) {
    // At the cap, every member gets ServerFull, but they still leave the queue below, just as a
    // sealed group would.
    if (_matches.size() >= _settings.maxOpenMatches) {
        for (std::size_t i : group) {
            fail(_queue[i], ErrorCode::ServerFull, "too many open matches");
        }
    } else {
        // Draws again until the id is nonzero and unused; 0 is the match id of an empty
        // Membership.
        std::uint64_t id = randomMatchId();
        while (id == 0 || _matches.contains(id)) {
            id = randomMatchId();
        }
        // operator[] creates the match. The reference stays valid as the map grows, which lets
        // join keep a pointer to it.
        Match& match = _matches[id];
        MatchFound found;
        found.matchId = id;
        for (std::size_t i : group) {
            std::string handle = randomHandle();
            // Redraws any handle that a member of this match already has, so handles are unique
            // within the match.
            while (std::any_of(match.members.begin(), match.members.end(),
                               [&](const Member& m) { return m.handle == handle; })) {
                handle = randomHandle();
            }
            match.members.push_back(Member{_queue[i].session, handle, _queue[i].alias});
            found.roster.push_back(RosterEntry{handle, _queue[i].alias});
            // Memberships are recorded while the queue positions are still valid; the queue is not
            // changed until every member has been added.
            join(_queue[i].session, id, match);
        }
        // Runs after all members are added, so each member gets the complete roster, with
        // selfHandle set to its own handle.
        for (const Member& member : match.members) {
            found.selfHandle = member.handle;
            send(member.session, found);
        }
    }
    std::vector<std::size_t> sealed = group;
    // Erasing from the highest position down keeps the lower positions still to be erased where
    // they were.
    std::sort(sealed.rbegin(), sealed.rend());
    for (std::size_t i : sealed) {
        markQueued(_queue[i].session, false);
        _queue.erase(_queue.begin() + static_cast<std::ptrdiff_t>(i));
    }
}

void Matchmaker::expire(std::int64_t nowMs) {
    std::erase_if(_queue, [&](const Candidate& c) {
        // Counted from the request, not from when a group became possible. A wait of exactly
        // timeoutMs already counts as late.
        const bool late = nowMs - c.sinceMs >= _settings.timeoutMs;
        if (late) {
            fail(c, ErrorCode::Timeout, "no match found in time");
            // The slot is cleared as the candidate goes, which keeps queued() in step with _queue.
            markQueued(c.session, false);
        }
        return late;
    });
}

// Oldest first: a candidate whose group is full-sized, or has waited out the window, is sealed; the
// next candidate then takes its place in the scan.
void Matchmaker::tick(std::int64_t nowMs) {
    // Expiring first means a request that has timed out is failed rather than sealed in the same
    // tick.
    expire(nowMs);
    for (std::size_t i = 0; i < _queue.size();) {
        const std::vector<std::size_t> group = groupFor(i);
        Candidate& candidate = _queue[i];
        // No group is possible now, so the fill window will start afresh when one becomes possible
        // again.
        if (group.empty()) {
            candidate.groupSinceMs = -1;
            ++i;
            continue;
        }
        // The window starts at the first tick that finds a group. It keeps running while some
        // group stays possible, even if the group's members change.
        if (candidate.groupSinceMs < 0) {
            candidate.groupSinceMs = nowMs;
        }
        // With a 4000 ms window, a group first found at 1000 ms is sealed at the first tick at or
        // after 5000 ms, unless it becomes full-sized sooner.
        if (fullSize(group) || nowMs - candidate.groupSinceMs >= _settings.fillWindowMs) {
            // i is not advanced: the candidate at i was sealed with its group and removed, so
            // position i now holds another candidate.
            seal(group);
        } else {
            ++i;
        }
    }
}

bool Matchmaker::queued(SessionId session) const {
    const std::uint32_t slot = slotOf(session);
    // Comparing the whole id, not just the slot, keeps a later session that shares the slot from
    // reading as queued.
    return slot < _queuedBySlot.size() && _queuedBySlot[slot] == session;
}

void Matchmaker::markQueued(SessionId session, bool inQueue) {
    const std::uint32_t slot = slotOf(session);
    if (_queuedBySlot.size() <= slot) {
        _queuedBySlot.resize(std::size_t{slot} + 1);
    }
    // 0 marks an empty slot, and the table only grows.
    _queuedBySlot[slot] = inQueue ? session : 0;
}

// Every connection's end comes here: only one in the queue costs a walk of it.
bool Matchmaker::removeFromQueue(SessionId session) {
    // The common case, a session that is not waiting, costs only the slot lookup.
    if (!queued(session)) {
        return false;
    }
    markQueued(session, false);
    return std::erase_if(_queue, [&](const Candidate& c) { return c.session == session; }) > 0;
}

void Matchmaker::cancel(SessionId session) {
    // A session is never both queued and in a match, so only one of the two steps can apply.
    if (!removeFromQueue(session)) {
        leaveMatch(session);
    }
}

// ---- Sealed matches ----

bool Matchmaker::inMatch(SessionId session) const {
    const std::uint32_t slot = slotOf(session);
    return slot < _memberships.size() && _memberships[slot].session == session;
}

void Matchmaker::join(SessionId session, std::uint64_t matchId, Match& match) {
    const std::uint32_t slot = slotOf(session);
    if (slot >= _memberships.size()) {
        _memberships.resize(std::size_t{slot} + 1);
    }
    // Overwrites whatever the slot held; the pointer refers into _matches.
    _memberships[slot] = Membership{session, matchId, &match};
}

// Clears the membership first. The others in the match then get a Disconnected notice carrying the
// leaver's handle, and a match left empty is removed.
void Matchmaker::leaveMatch(SessionId session) {
    Membership* membership = membershipOf(session);
    if (membership == nullptr) {
        return;
    }
    const std::uint64_t id = membership->matchId;
    Match& match = *membership->match;
    *membership = Membership{};
    const auto leaver = std::find_if(match.members.begin(), match.members.end(),
                                     [&](const Member& m) { return m.session == session; });
    if (leaver == match.members.end()) {
        return;
    }
    // Built before the erase, which would invalidate leaver and, with it, the handle.
    const PlayerState notice{id, leaver->handle, static_cast<std::uint8_t>(PeerState::Disconnected)};
    match.members.erase(leaver);
    for (const Member& member : match.members) {
        send(member.session, notice);
    }
    // The last member to leave removes the match, which frees room under maxOpenMatches.
    if (match.members.empty()) {
        _matches.erase(id);
    }
}

ErrorCode Matchmaker::leave(SessionId session, std::uint64_t matchId) {
    const Membership* membership = membershipOf(session);
    // A match id the session is not currently in, including one it has left, is refused.
    if (membership == nullptr || membership->matchId != matchId) {
        return ErrorCode::NotInMatch;
    }
    leaveMatch(session);
    return ErrorCode::None;
}

ErrorCode Matchmaker::relay(SessionId from, std::uint64_t matchId, std::span<const std::uint8_t> payload,
                            bool unreliable) {
    const Membership* membership = membershipOf(from);
    if (membership == nullptr || membership->matchId != matchId) {
        return ErrorCode::NotInMatch;
    }
    const Match& match = *membership->match;
    const auto sender = std::find_if(match.members.begin(), match.members.end(),
                                     [&](const Member& m) { return m.session == from; });
    // Fills the reused message and frame buffers, so a warm relay allocates nothing; the same
    // bytes go to every other member.
    _relayed.matchId = matchId;
    _relayed.fromHandle = sender->handle;
    _relayed.payload.assign(payload.begin(), payload.end());
    _frame.clear();
    appendFrame(_frame, _relayed, 0);
    for (const Member& member : match.members) {
        if (member.session != from) {
            // The unreliable flag is passed through, so the output may drop such data under
            // back-pressure.
            _output.deliver(member.session, _frame, unreliable);
        }
    }
    return ErrorCode::None;
}

} // namespace kovra::svc
