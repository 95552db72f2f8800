// The connections that hold no seat: those that have not signed in, and those signed in that wait
// for a seat. The room is bounded, and so is each source's share of it and each site's: a newcomer
// over a bound takes the place of the longest-waiting connection of its own source, else of its
// site, else of the whole room, whatever that one has sent. Every connection then gets about the
// room's size over the rate of arrivals to sign in, whatever a flood does, and a flood shares its
// address's room with a player behind it rather than holding it. A source's or a site's entry lives
// only while it has a connection in the room.
#pragma once

#include "svc/server/SessionId.h"

#include <cstddef>
#include <list>
#include <optional>
#include <string>
#include <unordered_map>

namespace kovra::svc {

class WaitingRoom {
public:
    struct Shares {
        std::size_t perSource = 0;
        std::size_t perSite = 0;
    };

    WaitingRoom() = default;
    explicit WaitingRoom(Shares shares) : _shares(shares) {}

    // The connection that must leave for a newcomer from the source and site (empty: none) to enter a
    // room of that size; none when there is a place for it.
    std::optional<SessionId> placeFor(const std::string& source, const std::string& site,
                                      std::size_t room) const;
    void enter(SessionId id, const std::string& source, const std::string& site);
    // Does nothing for a connection not in the room.
    void leave(SessionId id);

    std::size_t size() const { return _order.size(); }
    // Sources and sites with a connection in the room.
    std::size_t groups() const { return _groups.size(); }

private:
    using Members = std::list<SessionId>; // oldest first
    struct Entry {
        SessionId id = 0;
        std::string source;
        std::string site;
        Members::iterator inSource;
        Members::iterator inSite;
    };

    const Members* membersOf(const std::string& group) const;
    Members::iterator join(const std::string& group, SessionId id);
    void part(const std::string& group, Members::iterator member);

    Shares _shares{};
    std::list<Entry> _order; // oldest first
    std::unordered_map<SessionId, std::list<Entry>::iterator> _entries;
    // Sources and sites share one map: a site's key ends in "/48", which no source's does.
    std::unordered_map<std::string, Members> _groups;
};

} // namespace kovra::svc
