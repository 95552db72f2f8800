// The waiting room's order, its sources by the places they hold, and the sites' shares.
#include "svc/server/WaitingRoom.h"

#include <algorithm>

namespace kovra::svc {

std::optional<SessionId> WaitingRoom::leaverFor(const SourceKey& source, const SourceKey& site,
                                                std::size_t room, std::int64_t nowMs) const {
    if (const auto ofSite = site ? _sites.find(site) : _sites.end();
        ofSite != _sites.end() && ofSite->second.places.count >= _perSite) {
        return oldestOf(ofSite->second.places);
    }
    if (size() == 0 || size() < room) {
        return std::nullopt;
    }
    const std::size_t share = std::max(_perSource, room / _sources.size());
    if (const std::optional<SessionId> over = ofTheLargest(source, share)) {
        return over;
    }
    if (nowMs - _entries[_room.first].enteredMs >= kLongEnoughMs) {
        return oldestOf(_room);
    }
    return ofTheLargest(source, 0);
}

std::optional<SessionId> WaitingRoom::ofTheLargest(const SourceKey& source, std::size_t share) const {
    if (const std::size_t own = placesOf(source) + 1; own > _most && own > share) {
        return oldestOf(_sources.at(source).places);
    }
    if (_most > share) {
        return oldestOf(_bySize[_most].first->places);
    }
    return std::nullopt;
}

void WaitingRoom::enter(SessionId id, const SourceKey& source, const SourceKey& site, std::int64_t nowMs) {
    const std::uint32_t slot = slotOf(id);
    if (_entries.size() <= slot) {
        _entries.resize(slot + 1);
    }
    Entry& entry = _entries[slot];
    entry.id = id;
    entry.enteredMs = nowMs;
    append(_room, slot, &Entry::inRoom);
    Source& group = _sources.try_emplace(source, Source{source, {}, nullptr, nullptr}).first->second;
    if (group.places.count > 0) {
        unlink(group);
    }
    entry.source = &group;
    append(group.places, slot, &Entry::inSource);
    link(group);
    entry.site = nullptr;
    if (site) {
        Site& ofSite = _sites.try_emplace(site, Site{site, {}}).first->second;
        entry.site = &ofSite;
        append(ofSite.places, slot, &Entry::inSite);
    }
}

// The source moves one rank down: when it was the last of those holding the most, the most is one less,
// and it is found there.
void WaitingRoom::leave(SessionId id) {
    const std::uint32_t slot = slotOf(id);
    if (slot >= _entries.size() || _entries[slot].id != id) {
        return;
    }
    Entry& entry = _entries[slot];
    remove(_room, slot, &Entry::inRoom);
    Source& source = *entry.source;
    unlink(source);
    remove(source.places, slot, &Entry::inSource);
    if (source.places.count == 0) {
        _sources.erase(source.key);
    } else {
        link(source);
    }
    if (_most > 0 && _bySize[_most].first == nullptr) {
        --_most;
    }
    if (Site* site = entry.site) {
        remove(site->places, slot, &Entry::inSite);
        if (site->places.count == 0) {
            _sites.erase(site->key);
        }
    }
    entry = Entry{};
}

std::size_t WaitingRoom::placesOf(const SourceKey& source) const {
    const auto found = _sources.find(source);
    return found != _sources.end() ? found->second.places.count : 0;
}

void WaitingRoom::append(Line& line, std::uint32_t slot, Links Entry::*links) {
    Links& own = _entries[slot].*links;
    own.before = line.last;
    own.after = kNone;
    (line.last != kNone ? (_entries[line.last].*links).after : line.first) = slot;
    line.last = slot;
    ++line.count;
}

void WaitingRoom::remove(Line& line, std::uint32_t slot, Links Entry::*links) {
    Links& own = _entries[slot].*links;
    (own.before != kNone ? (_entries[own.before].*links).after : line.first) = own.after;
    (own.after != kNone ? (_entries[own.after].*links).before : line.last) = own.before;
    own = Links{};
    --line.count;
}

// Last among those holding as many places as it now does.
void WaitingRoom::link(Source& source) {
    const std::size_t places = source.places.count;
    if (_bySize.size() <= places) {
        _bySize.resize(places + 1);
    }
    Bucket& bucket = _bySize[places];
    source.before = bucket.last;
    source.after = nullptr;
    (bucket.last != nullptr ? bucket.last->after : bucket.first) = &source;
    bucket.last = &source;
    _most = std::max(_most, places);
}

void WaitingRoom::unlink(Source& source) {
    Bucket& bucket = _bySize[source.places.count];
    (source.before != nullptr ? source.before->after : bucket.first) = source.after;
    (source.after != nullptr ? source.after->before : bucket.last) = source.before;
    source.before = source.after = nullptr;
}

} // namespace kovra::svc
