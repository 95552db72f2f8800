// The waiting room's order and its shares.
#include "svc/server/WaitingRoom.h"

namespace kovra::svc {

std::optional<SessionId> WaitingRoom::placeFor(const std::string& source, const std::string& site,
                                               std::size_t room) const {
    if (const Members* ofSource = membersOf(source);
        ofSource != nullptr && ofSource->size() >= _shares.perSource) {
        return ofSource->front();
    }
    if (const Members* ofSite = site.empty() ? nullptr : membersOf(site);
        ofSite != nullptr && ofSite->size() >= _shares.perSite) {
        return ofSite->front();
    }
    if (!_order.empty() && _order.size() >= room) {
        return _order.front().id;
    }
    return std::nullopt;
}

void WaitingRoom::enter(SessionId id, const std::string& source, const std::string& site) {
    _order.push_back(Entry{id, source, site, join(source, id), {}});
    if (!site.empty()) {
        _order.back().inSite = join(site, id);
    }
    _entries[id] = std::prev(_order.end());
}

void WaitingRoom::leave(SessionId id) {
    const auto found = _entries.find(id);
    if (found == _entries.end()) {
        return;
    }
    const std::list<Entry>::iterator entry = found->second;
    part(entry->source, entry->inSource);
    if (!entry->site.empty()) {
        part(entry->site, entry->inSite);
    }
    _order.erase(entry);
    _entries.erase(found);
}

const WaitingRoom::Members* WaitingRoom::membersOf(const std::string& group) const {
    const auto found = _groups.find(group);
    return found != _groups.end() ? &found->second : nullptr;
}

WaitingRoom::Members::iterator WaitingRoom::join(const std::string& group, SessionId id) {
    Members& members = _groups[group];
    members.push_back(id);
    return std::prev(members.end());
}

void WaitingRoom::part(const std::string& group, Members::iterator member) {
    const auto found = _groups.find(group);
    found->second.erase(member);
    if (found->second.empty()) {
        _groups.erase(found);
    }
}

} // namespace kovra::svc
