// The waiting room's order, its sources by the places they hold, and the sites' shares.
#include "svc/server/WaitingRoom.h"

namespace kovra::svc {

std::optional<SessionId> WaitingRoom::leaverFor(const SourceKey& source, const SourceKey& site,
                                                std::size_t room) const {
    if (const auto ofSite = site ? _sites.find(site) : _sites.end();
        ofSite != _sites.end() && ofSite->second.size() >= _perSite) {
        return ofSite->second.front();
    }
    if (_entries.empty() || _entries.size() < room) {
        return std::nullopt;
    }
    if (placesOf(source) + 1 > _most) {
        return _sources.at(source).members.front();
    }
    return _bySize[_most].first->members.front();
}

void WaitingRoom::enter(SessionId id, const SourceKey& source, const SourceKey& site) {
    Source& group = _sources[source];
    if (!group.members.empty()) {
        unlink(group);
    }
    group.members.push_back(id);
    link(group);
    Entry entry{source, site, std::prev(group.members.end()), {}};
    if (site) {
        Members& ofSite = _sites[site];
        ofSite.push_back(id);
        entry.inSite = std::prev(ofSite.end());
    }
    _entries[id] = entry;
}

void WaitingRoom::leave(SessionId id) {
    const auto found = _entries.find(id);
    if (found == _entries.end()) {
        return;
    }
    const Entry& entry = found->second;
    const auto source = _sources.find(entry.source);
    unlink(source->second);
    source->second.members.erase(entry.inSource);
    if (source->second.members.empty()) {
        _sources.erase(source);
    } else {
        link(source->second);
    }
    if (entry.site) {
        const auto site = _sites.find(entry.site);
        site->second.erase(entry.inSite);
        if (site->second.empty()) {
            _sites.erase(site);
        }
    }
    _entries.erase(found);
}

std::size_t WaitingRoom::placesOf(const SourceKey& source) const {
    const auto found = _sources.find(source);
    return found != _sources.end() ? found->second.members.size() : 0;
}

// Last among those holding as many places as it now does.
void WaitingRoom::link(Source& source) {
    const std::size_t places = source.members.size();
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

// A source's places change by one at a time, so when the last of those holding the most leaves their
// rank, the most is one less.
void WaitingRoom::unlink(Source& source) {
    const std::size_t places = source.members.size();
    Bucket& bucket = _bySize[places];
    (source.before != nullptr ? source.before->after : bucket.first) = source.after;
    (source.after != nullptr ? source.after->before : bucket.last) = source.before;
    source.before = source.after = nullptr;
    while (_most > 0 && _bySize[_most].first == nullptr) {
        --_most;
    }
}

} // namespace kovra::svc
