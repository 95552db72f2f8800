// Matchmaking and relay.
#include "svc/server/Matchmaker.h"

#include "svc/proto/Frame.h"
#include "svc/proto/SignInProof.h"

#include <algorithm>
#include <cstdio>

namespace kovra::svc {
namespace {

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
    std::string handle = "p";
    for (std::uint8_t byte : bytes) {
        char hex[3];
        std::snprintf(hex, sizeof hex, "%02x", byte);
        handle += hex;
    }
    return handle;
}

} // namespace

template <class Message> void Matchmaker::send(SessionId to, const Message& message) {
    const std::vector<std::uint8_t> frame = encodeFrame(message, 0);
    _output.deliver(to, frame, false);
}

// ---- The queue ----

bool Matchmaker::request(SessionId session, const std::string& alias, int minPlayers, int maxPlayers,
                         std::int64_t nowMs) {
    const bool queued = std::any_of(_forming.begin(), _forming.end(), [&](const Forming& forming) {
        return std::any_of(forming.members.begin(), forming.members.end(),
                           [&](const Candidate& c) { return c.session == session; });
    });
    if (queued) {
        return false;
    }
    leaveMatch(session);
    const Candidate candidate{session, alias, minPlayers, maxPlayers, nowMs};
    auto fits = [&](const Forming& forming) {
        const int size = static_cast<int>(forming.members.size());
        const bool roomForAll = std::all_of(forming.members.begin(), forming.members.end(),
                                            [&](const Candidate& c) { return size + 1 <= c.maxPlayers; });
        return roomForAll && size + 1 <= maxPlayers;
    };
    auto found = std::find_if(_forming.begin(), _forming.end(), fits);
    Forming& forming = found != _forming.end() ? *found : _forming.emplace_back();
    forming.members.push_back(candidate);
    if (forming.members.size() == 2) {
        forming.windowStartMs = nowMs;
    }
    return true;
}

bool Matchmaker::readyToSeal(const Forming& forming, std::int64_t nowMs) const {
    const int size = static_cast<int>(forming.members.size());
    int smallestMax = 4;
    int largestMin = 2;
    for (const Candidate& c : forming.members) {
        smallestMax = std::min(smallestMax, c.maxPlayers);
        largestMin = std::max(largestMin, c.minPlayers);
    }
    if (size < largestMin) {
        return false;
    }
    return size >= smallestMax || nowMs - forming.windowStartMs >= _settings.fillWindowMs;
}

void Matchmaker::fail(const Candidate& candidate, ErrorCode code, const char* detail) {
    send(candidate.session, MatchFailed{code, detail});
}

void Matchmaker::seal(Forming& forming) {
    if (_matches.size() >= _settings.maxOpenMatches) {
        for (const Candidate& c : forming.members) {
            fail(c, ErrorCode::ServerFull, "too many open matches");
        }
        return;
    }
    std::uint64_t id = randomMatchId();
    while (id == 0 || _matches.contains(id)) {
        id = randomMatchId();
    }
    Match& match = _matches[id];
    MatchFound found;
    found.matchId = id;
    for (const Candidate& c : forming.members) {
        std::string handle = randomHandle();
        while (std::any_of(match.members.begin(), match.members.end(),
                           [&](const Member& m) { return m.handle == handle; })) {
            handle = randomHandle();
        }
        match.members.push_back(Member{c.session, handle, c.alias});
        found.roster.push_back(RosterEntry{handle, c.alias});
        _matchOf[c.session] = id;
    }
    for (const Member& member : match.members) {
        found.selfHandle = member.handle;
        send(member.session, found);
    }
}

void Matchmaker::expire(Forming& forming, std::int64_t nowMs) {
    std::erase_if(forming.members, [&](const Candidate& c) {
        const bool late = nowMs - c.sinceMs >= _settings.timeoutMs;
        if (late) {
            fail(c, ErrorCode::Timeout, "no match found in time");
        }
        return late;
    });
    if (forming.members.size() < 2) {
        forming.windowStartMs = -1;
    }
}

void Matchmaker::tick(std::int64_t nowMs) {
    for (Forming& forming : _forming) {
        expire(forming, nowMs);
        if (forming.members.size() >= 2 && readyToSeal(forming, nowMs)) {
            seal(forming);
            forming.members.clear();
        }
    }
    std::erase_if(_forming, [](const Forming& forming) { return forming.members.empty(); });
}

bool Matchmaker::removeFromQueue(SessionId session) {
    for (Forming& forming : _forming) {
        const auto removed =
            std::erase_if(forming.members, [&](const Candidate& c) { return c.session == session; });
        if (removed > 0) {
            if (forming.members.size() < 2) {
                forming.windowStartMs = -1;
            }
            return true;
        }
    }
    return false;
}

void Matchmaker::cancel(SessionId session) {
    if (!removeFromQueue(session)) {
        leaveMatch(session);
    }
}

// ---- Sealed matches ----

void Matchmaker::leaveMatch(SessionId session) {
    const auto membership = _matchOf.find(session);
    if (membership == _matchOf.end()) {
        return;
    }
    const std::uint64_t id = membership->second;
    _matchOf.erase(membership);
    Match& match = _matches[id];
    const auto leaver = std::find_if(match.members.begin(), match.members.end(),
                                     [&](const Member& m) { return m.session == session; });
    if (leaver == match.members.end()) {
        return;
    }
    const PlayerState notice{id, leaver->handle, static_cast<std::uint8_t>(PeerState::Disconnected)};
    match.members.erase(leaver);
    for (const Member& member : match.members) {
        send(member.session, notice);
    }
    if (match.members.empty()) {
        _matches.erase(id);
    }
}

ErrorCode Matchmaker::leave(SessionId session, std::uint64_t matchId) {
    const auto membership = _matchOf.find(session);
    if (membership == _matchOf.end() || membership->second != matchId) {
        return ErrorCode::NotInMatch;
    }
    leaveMatch(session);
    return ErrorCode::None;
}

ErrorCode Matchmaker::relay(SessionId from, std::uint64_t matchId, std::span<const std::uint8_t> payload,
                            bool unreliable) {
    const auto membership = _matchOf.find(from);
    if (membership == _matchOf.end() || membership->second != matchId) {
        return ErrorCode::NotInMatch;
    }
    const Match& match = _matches[matchId];
    const auto sender = std::find_if(match.members.begin(), match.members.end(),
                                     [&](const Member& m) { return m.session == from; });
    MatchDataFrom data{matchId, sender->handle, std::vector<std::uint8_t>(payload.begin(), payload.end())};
    const std::vector<std::uint8_t> frame = encodeFrame(data, 0);
    for (const Member& member : match.members) {
        if (member.session != from) {
            _output.deliver(member.session, frame, unreliable);
        }
    }
    return ErrorCode::None;
}

} // namespace kovra::svc
