// A sealed match as the wrapper keeps it.
#include "game/shell/LinuxMatch.h"

#include <algorithm>
#include <utility>

// Members who leave stay in the found list, so the _departed set filters them out here and keeps
// the service's order.
LinuxMatch::LinuxMatch(FoundMatch found) : _found(std::move(found)) {}

std::vector<std::string> LinuxMatch::playerIDs() const {
    std::vector<std::string> players;
    for (const MatchMember& member : _found.others) {
        if (!_departed.contains(member.handle)) {
            players.push_back(member.handle);
        }
    }
    return players;
}

const MatchMember* LinuxMatch::member(const std::string& handle) const {
    const auto found = std::find_if(_found.others.begin(), _found.others.end(),
                                    [&handle](const MatchMember& m) { return m.handle == handle; });
    // The pointer aims into _found.others, so it is valid only while this match lives.
    return found != _found.others.end() ? &*found : nullptr;
}

bool LinuxMatch::hasPlayer(const std::string& handle) const {
    // member() still finds a player who left, so the _departed check is what excludes them;
    // aliasOf skips that check and keeps a departed player's alias.
    return member(handle) != nullptr && !_departed.contains(handle);
}

std::string LinuxMatch::aliasOf(const std::string& handle) const {
    const MatchMember* found = member(handle);
    return found != nullptr ? found->alias : std::string();
}

bool LinuxMatch::playerLeft(const std::string& handle) {
    // hasPlayer runs first, so a stranger's handle never enters _departed, and a second call for
    // the same player returns false.
    return hasPlayer(handle) && _departed.insert(handle).second;
}

void LinuxMatch::sendDataToAllPlayers(MatchService& service, std::vector<std::uint8_t> bytes,
                                      bool reliable) const {
    if (!_disconnected) {
        service.sendToAll(_found.id, std::move(bytes), reliable);
    }
}

void LinuxMatch::disconnect(MatchService& service) {
    if (!_disconnected) {
        // The flag is set before leaving, so later sends and repeated calls do nothing.
        _disconnected = true;
        service.leave(_found.id);
    }
}
