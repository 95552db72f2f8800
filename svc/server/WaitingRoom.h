// The connections that have not signed in (one that signs in leaves, seated or to wait for a seat):
// the room is bounded, and while it has a place every newcomer takes one, whatever its source holds.
// A place is silent until its connection says HELLO, and greeted from then on. Once the room is full,
// a newcomer takes the place the room names (leaverFor), in this order:
// - a place of the source holding the most, while that is more than its share (as many as it may hold
//   seats, or the room divided among the sources in it, whichever is more): a flood from one address
//   pushes out its own connections first (its own, when the newcomer's source would then hold the most);
// - the place that has waited kNextStepMs for its next step: greeted that long ago and not signed in,
//   else silent that long since connecting;
// - a silent place while the greeted hold half the room or less, a greeted one past that. So a player
//   who has said HELLO outlives the silent connections of a flood, and a flood that says HELLO turns
//   over the greeted places, not the silent players just connected beside it;
// - of those, the longest-waiting of the source holding the most places (its own, as above), unless
//   it is younger than half the age places lately reached when given up: then that of the next source
//   in the order of the places they hold, and so on for a few; when all of those are as young, the
//   youngest of theirs (a flood taken all at once), and once the sources hold a place each, the
//   longest-waiting of all. A flood spread over sources of two places or more thins its own sources,
//   not a player on an address of its own, however fast or slowly the room turns over; a crowd behind
//   one address (a household, a carrier's NAT) that arrived together waits its round trip out as
//   anyone does.
// An IPv6 site (a /48: see PeerAddress.h) holds at most perSite places: a newcomer of a site that holds
// them takes the place the same steps name among the site's own, with its /64s as the sources.
//
// A place is an entry indexed by its session's slot, linked into its tier's line of the room, of its
// source and of its site; the sources are ranked by the places they hold among the room's and among
// their site's. Taking a place allocates only for a source or site new to the room; choosing, greeting
// or giving one up looks nothing up and walks nothing but the few sources looked at.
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
    // A place's time for its next step, HELLO after connecting or SIGN_IN after HELLO: a round trip of
    // the most distant player, about a second, and its client's pause, twice over.
    static constexpr std::int64_t kNextStepMs = 2000;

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
    // The connection said HELLO: its place is greeted from now. Does nothing for one greeted already or
    // not in the room.
    void greet(SessionId id, std::int64_t nowMs);
    // A place given up for a newcomer: the age it reached tells the room's pace. Then as leave().
    void giveUp(SessionId id, std::int64_t nowMs);
    // Does nothing for a connection not in the room.
    void leave(SessionId id);

    std::size_t size() const { return _room.count(); }
    // Sources and sites with a connection in the room.
    std::size_t groups() const { return _sources.size() + _sites.size(); }

private:
    static constexpr std::uint32_t kNone = UINT32_MAX;
    enum Tier : std::size_t { kSilent, kGreeted, kTiers };

    // Places in the order they came to their tier, linked through the entries by slot.
    struct Line {
        std::uint32_t first = kNone;
        std::uint32_t last = kNone;
        std::size_t count = 0;
    };
    struct Links {
        std::uint32_t before = kNone;
        std::uint32_t after = kNone;
    };
    struct Source;
    struct RankLinks {
        Source* before = nullptr;
        Source* after = nullptr;
    };
    // A rank of sources: those holding as many places, in the order they came to hold them. The ranks
    // held form a ring in order of size through rank 0, which is held by none.
    struct Bucket {
        Source* first = nullptr;
        Source* last = nullptr;
        std::size_t smaller = 0; // the next rank held below it, 0 past the smallest
        std::size_t larger = 0;  // the next rank held above it, 0 past the largest
    };
    struct Ranking {
        std::vector<Bucket> bySize = std::vector<Bucket>(1);
        std::size_t most() const { return bySize[0].smaller; }
    };
    // The room, or a site: its places of each tier in order, and its sources ranked by the places
    // they hold.
    struct Group {
        Line places[kTiers];
        Ranking ranks;
        std::int64_t paceMs = 0; // the age its places lately reached when given up, smoothed
        std::size_t sources = 0;
        std::size_t count() const { return places[kSilent].count + places[kGreeted].count; }
    };
    struct Site {
        SourceKey key;
        Group group;
    };
    // A source's places of each tier, and its rank among the room's sources and among its site's.
    struct Source {
        SourceKey key;
        Site* site = nullptr; // null for IPv4
        Line places[kTiers];
        RankLinks inRoom;
        RankLinks inSite;
        std::size_t count() const { return places[kSilent].count + places[kGreeted].count; }
    };
    struct Entry {
        SessionId id = 0; // 0: the slot holds no place
        Tier tier = kSilent;
        std::int64_t sinceMs = 0; // connected, or greeted
        Source* source = nullptr;
        Links inRoom;
        Links inSource;
        Links inSite;
    };

    std::optional<SessionId> choose(const Group& group, RankLinks Source::*links, const Source* own,
                                    std::size_t share, std::int64_t nowMs) const;
    static Tier tierToThin(const Group& group);
    // The group's largest source, the newcomer's own when it would then hold the most, and the places it
    // would hold.
    struct Largest {
        const Source* source;
        std::size_t holds;
    };
    static Largest largest(const Group& group, const Source* own);
    // Of the first few sources of two places or more, in the order of the places they hold (the
    // newcomer's own first when it would then hold the most), the longest-waiting place in the tier of
    // the first whose place there is not younger than half the group's pace; when all are younger, the
    // youngest of theirs; once the sources hold a place each, the tier's longest-waiting place.
    SessionId ofTheLargest(const Group& group, Tier tier, RankLinks Source::*links, const Source* own,
                           std::int64_t nowMs) const;
    static const Source* nextInRank(const Ranking& ranking, const Source& source, RankLinks Source::*links);
    std::int64_t ageOf(std::uint32_t slot, std::int64_t nowMs) const {
        return nowMs - _entries[slot].sinceMs;
    }
    SessionId idOf(std::uint32_t slot) const { return _entries[slot].id; }

    void place(std::uint32_t slot, Tier tier);
    void unplace(std::uint32_t slot);
    void append(Line& line, std::uint32_t slot, Links Entry::*links);
    void remove(Line& line, std::uint32_t slot, Links Entry::*links);
    static void rerank(Ranking& ranking, Source& source, std::size_t was, RankLinks Source::*links);

    std::size_t _perSite = 0;
    std::size_t _perSource = 0;
    std::vector<Entry> _entries; // by slot
    Group _room;
    // Node-based, so that the entries' and sources' pointers stay put.
    std::unordered_map<SourceKey, Source, SourceKeyHash> _sources;
    std::unordered_map<SourceKey, Site, SourceKeyHash> _sites;
};

} // namespace kovra::svc
