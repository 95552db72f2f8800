// The connections that hold no seat: those that have not signed in, and those signed in that wait
// for a seat. The room is bounded. While it has a place, every newcomer takes one, whatever its source
// holds; once it is full, a newcomer takes the place of the longest-waiting connection of the source
// holding the most places (its own, when it would hold the most itself). A flood from one address then
// pushes out its own connections, and a player behind that address keeps its place as long as the
// flood's others last, not a share of them; a flood from many sources thins the largest first. An IPv6
// site (a /48: see PeerAddress.h) holds a bounded share at any time: a newcomer over it takes the
// site's longest-waiting place. A source's or a site's entry lives only while it has a connection here.
#pragma once

#include "svc/server/PeerAddress.h"
#include "svc/server/SessionId.h"

#include <cstddef>
#include <list>
#include <optional>
#include <unordered_map>
#include <vector>

namespace kovra::svc {

class WaitingRoom {
public:
    WaitingRoom() = default;
    explicit WaitingRoom(std::size_t perSite) : _perSite(perSite) {}
    WaitingRoom(const WaitingRoom&) = delete;
    WaitingRoom& operator=(const WaitingRoom&) = delete;
    WaitingRoom(WaitingRoom&&) = default;
    WaitingRoom& operator=(WaitingRoom&&) = default;

    // The connection that must leave for a newcomer from the source and site (none for IPv4) to enter
    // a room of that size; none when there is a place for it.
    std::optional<SessionId> leaverFor(const SourceKey& source, const SourceKey& site,
                                       std::size_t room) const;
    void enter(SessionId id, const SourceKey& source, const SourceKey& site);
    // Does nothing for a connection not in the room.
    void leave(SessionId id);

    std::size_t size() const { return _entries.size(); }
    // Sources and sites with a connection in the room.
    std::size_t groups() const { return _sources.size() + _sites.size(); }

private:
    using Members = std::list<SessionId>; // oldest first
    // A source's places, linked among the sources holding as many (see _bySize).
    struct Source {
        Members members;
        Source* before = nullptr;
        Source* after = nullptr;
    };
    struct Bucket {
        Source* first = nullptr; // the one that came to hold this many first
        Source* last = nullptr;
    };
    struct Entry {
        SourceKey source;
        SourceKey site;
        Members::iterator inSource;
        Members::iterator inSite;
    };

    std::size_t placesOf(const SourceKey& source) const;
    void link(Source& source);
    void unlink(Source& source);

    std::size_t _perSite = 0;
    std::unordered_map<SessionId, Entry> _entries;
    std::unordered_map<SourceKey, Source, SourceKeyHash> _sources;
    std::unordered_map<SourceKey, Members, SourceKeyHash> _sites;
    // The sources by the places they hold: _bySize[n] those holding n, in the order they came to.
    std::vector<Bucket> _bySize;
    std::size_t _most = 0; // the most places a source holds
};

} // namespace kovra::svc
