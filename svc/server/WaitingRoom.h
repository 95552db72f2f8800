// The connections that hold no seat: those that have not signed in, and those signed in that wait
// for a seat. The room is bounded. While it has a place, every newcomer takes one, whatever its source
// holds. Once it is full, a newcomer takes the place of the longest-waiting connection of:
// - the source holding the most places, while it holds more than its share (the places a source may
//   need at once, or the room divided among the sources present, whichever is more); its own, when
//   it would hold the most itself: a flood from one address pushes out its own connections first;
// - else the room, when its longest-waiting place has waited long enough for a distant player to have
//   signed in: a crowd behind one address (a household, a carrier's NAT) waits as long as anyone;
// - else, as the room turns over faster than that, the source holding the most (its own, as above):
//   a flood spread over many sources then thins its larger ones, not the players beside it.
// An IPv6 site (a /48: see PeerAddress.h) holds a bounded share at any time: a newcomer over it takes
// the site's longest-waiting place. A source's or a site's entry lives only while it has a connection
// here.
//
// A place is an entry indexed by its session's slot, linked into the room's line, its source's and its
// site's, and each source into the line of those holding as many places, so that taking one allocates
// only for a source or site new to the room, and choosing or giving one up looks nothing up and walks
// nothing.
#pragma once

#include "svc/server/PeerAddress.h"
#include "svc/server/SessionId.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <unordered_map>
#include <vector>

namespace kovra::svc {

class WaitingRoom {
public:
    // A second: several round trips of a distant player, who signs in within two.
    static constexpr std::int64_t kLongEnoughMs = 1000;

    WaitingRoom() = default;
    // `perSite` places at most for an IPv6 site; `perSource` places a source may hold before it is
    // thinned first whatever the room's pace.
    WaitingRoom(std::size_t perSite, std::size_t perSource) : _perSite(perSite), _perSource(perSource) {}
    WaitingRoom(const WaitingRoom&) = delete;
    WaitingRoom& operator=(const WaitingRoom&) = delete;
    WaitingRoom(WaitingRoom&&) = default;
    WaitingRoom& operator=(WaitingRoom&&) = default;

    // The connection that must leave for a newcomer from the source and site (none for IPv4) to enter
    // a room of that size at `nowMs`; none when there is a place for it.
    std::optional<SessionId> leaverFor(const SourceKey& source, const SourceKey& site, std::size_t room,
                                       std::int64_t nowMs) const;
    // Once for an id, after its slot's last session has left.
    void enter(SessionId id, const SourceKey& source, const SourceKey& site, std::int64_t nowMs);
    // Does nothing for a connection not in the room.
    void leave(SessionId id);

    std::size_t size() const { return _room.count; }
    // Sources and sites with a connection in the room.
    std::size_t groups() const { return _sources.size() + _sites.size(); }

private:
    static constexpr std::uint32_t kNone = UINT32_MAX;

    // Places in the order they were taken, linked through the entries by slot.
    struct Line {
        std::uint32_t first = kNone;
        std::uint32_t last = kNone;
        std::size_t count = 0;
    };
    struct Links {
        std::uint32_t before = kNone;
        std::uint32_t after = kNone;
    };
    // A source's places, linked among the sources holding as many (see _bySize).
    struct Source {
        SourceKey key;
        Line places;
        Source* before = nullptr;
        Source* after = nullptr;
    };
    struct Site {
        SourceKey key;
        Line places;
    };
    struct Entry {
        SessionId id = 0; // 0: the slot holds no place
        std::int64_t enteredMs = 0;
        Source* source = nullptr;
        Site* site = nullptr; // null for IPv4
        Links inRoom;
        Links inSource;
        Links inSite;
    };
    struct Bucket {
        Source* first = nullptr; // the one that came to hold this many first
        Source* last = nullptr;
    };

    // The longest-waiting place of the source holding the most, or of the newcomer's own source when
    // it would then hold the most; none when that holds no more than `share`.
    std::optional<SessionId> ofTheLargest(const SourceKey& source, std::size_t share) const;
    std::size_t placesOf(const SourceKey& source) const;
    SessionId oldestOf(const Line& line) const { return _entries[line.first].id; }
    void append(Line& line, std::uint32_t slot, Links Entry::*links);
    void remove(Line& line, std::uint32_t slot, Links Entry::*links);
    void link(Source& source);
    void unlink(Source& source);

    std::size_t _perSite = 0;
    std::size_t _perSource = 0;
    std::vector<Entry> _entries; // by slot
    Line _room;
    // Node-based, so that the entries' pointers stay put.
    std::unordered_map<SourceKey, Source, SourceKeyHash> _sources;
    std::unordered_map<SourceKey, Site, SourceKeyHash> _sites;
    // The sources by the places they hold: _bySize[n] those holding n, in the order they came to.
    std::vector<Bucket> _bySize;
    std::size_t _most = 0; // the most places a source holds
};

} // namespace kovra::svc
