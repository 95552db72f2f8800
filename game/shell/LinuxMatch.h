// The platform's match object on Linux: one sealed match of the game service as the wrapper keeps it,
// with the players still in it and the aliases the service signed them in under.
#pragma once

#include "game/shell/MatchService.h"

#include <cstdint>
#include <set>
#include <string>
#include <vector>

// Sends and the leave go through the match service the caller hands in, so the match never holds on to
// a service that may be gone. Main thread only.
class LinuxMatch {
public:
    explicit LinuxMatch(FoundMatch found);

    std::uint64_t getId() const { return _found.id; }
    const std::string& getSelfHandle() const { return _found.selfHandle; }
    // Players still to join: 0, as the service seals a match before anyone hears of it.
    int expectedPlayerCount() const { return _found.expectedPlayers; }
    // The other players still in the match, in the service's order.
    std::vector<std::string> playerIDs() const;
    bool hasPlayer(const std::string& handle) const;
    // The alias the service gave for a member of the match, gone or not; empty for anyone else.
    std::string aliasOf(const std::string& handle) const;
    // The player left: out of playerIDs. False when the handle was no player still in the match.
    bool playerLeft(const std::string& handle);

    // Nothing is sent once the match is left.
    void sendDataToAllPlayers(MatchService& service, std::vector<std::uint8_t> bytes, bool reliable) const;
    // Leaves the match once; the others are told.
    void disconnect(MatchService& service);
    bool isDisconnected() const { return _disconnected; }

private:
    const MatchMember* member(const std::string& handle) const;

    FoundMatch _found;
    std::set<std::string> _departed;
    bool _disconnected = false;
};
