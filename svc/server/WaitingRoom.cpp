// The waiting room's tiers, its sources ranked by the places they hold, and the sites' shares.
#include "svc/server/WaitingRoom.h"

#include <algorithm>

namespace kovra::svc {
namespace {

// A place given up weighs an eighth in the pace: a few dozen newcomers set it anew.
constexpr std::int64_t kPaceWeight = 8;
// Sources looked at, from the largest on, for one whose longest-waiting place of the tier is not young:
// crowds that arrived together, and sources with no place of the tier, are passed over, a few of them.
constexpr int kMostLookedAt = 8;

} // namespace

std::optional<SessionId> WaitingRoom::leaverFor(const SourceKey& source, const SourceKey& site,
                                                std::size_t room, std::int64_t nowMs) const {
    const auto found = _sources.find(source);
    const Source* own = found != _sources.end() ? &found->second : nullptr;
    if (const auto ofSite = site ? _sites.find(site) : _sites.end();
        ofSite != _sites.end() && ofSite->second.group.count() >= _perSite) {
        const Group& group = ofSite->second.group;
        return choose(group, &Source::inSite, own, std::max(_perSource, _perSite / group.sources), nowMs);
    }
    if (size() == 0 || size() < room) {
        return std::nullopt;
    }
    return choose(_room, &Source::inRoom, own, std::max(_perSource, room / _room.sources), nowMs);
}

std::optional<SessionId> WaitingRoom::choose(const Group& group, RankLinks Source::*links, const Source* own,
                                             std::size_t share, std::int64_t nowMs) const {
    const Tier tier = tierToThin(group);
    if (const Largest most = largest(group, own); most.holds > share) {
        const Line& ofTier = most.source->places[tier];
        return idOf(ofTier.count > 0 ? ofTier.first : most.source->places[1 - tier].first);
    }
    for (const Tier stale : {kGreeted, kSilent}) {
        if (const Line& line = group.places[stale];
            line.count > 0 && ageOf(line.first, nowMs) >= kNextStepMs) {
            return idOf(line.first);
        }
    }
    return ofTheLargest(group, tier, links, own, nowMs);
}

WaitingRoom::Tier WaitingRoom::tierToThin(const Group& group) {
    const std::size_t greeted = group.places[kGreeted].count;
    return group.places[kSilent].count > 0 && 2 * greeted <= group.count() ? kSilent : kGreeted;
}

WaitingRoom::Largest WaitingRoom::largest(const Group& group, const Source* own) {
    const std::size_t most = group.ranks.most();
    if (own != nullptr && own->count() + 1 > most) {
        return {own, own->count() + 1};
    }
    return {group.ranks.bySize[most].first, most};
}

// The newcomer's own source first when it would hold the most, then the ranks from the top without it.
// A source of one place is told from a flood's by nothing but its age: from there the tier's
// longest-waiting place goes. When every one looked at is young, the room turns over too fast to tell
// a crowd from a flood that came all at once (taken in one turn after the loop was kept from its
// turns): the youngest place of theirs goes, the flood's last.
SessionId WaitingRoom::ofTheLargest(const Group& group, Tier tier, RankLinks Source::*links,
                                    const Source* own, std::int64_t nowMs) const {
    const Ranking& ranking = group.ranks;
    const Source* const top = ranking.bySize[ranking.most()].first;
    const Source* const first = largest(group, own).source;
    const auto after = [&](const Source* looked) {
        const Source* next = looked == first && first != top ? top : nextInRank(ranking, *looked, links);
        return next == first ? nextInRank(ranking, *next, links) : next;
    };
    std::uint32_t youngest = kNone;
    int count = 0;
    for (const Source* looked = first; looked != nullptr && looked->count() > 1 && count < kMostLookedAt;
         looked = after(looked)) {
        ++count;
        const std::uint32_t oldest = looked->places[tier].first;
        if (oldest == kNone) {
            continue;
        }
        if (2 * ageOf(oldest, nowMs) >= group.paceMs) {
            return idOf(oldest);
        }
        if (youngest == kNone || ageOf(oldest, nowMs) < ageOf(youngest, nowMs)) {
            youngest = oldest;
        }
    }
    return idOf(youngest != kNone && count == kMostLookedAt ? youngest : group.places[tier].first);
}

// The one after it among those holding as many, else the first of those holding fewer.
const WaitingRoom::Source* WaitingRoom::nextInRank(const Ranking& ranking, const Source& source,
                                                   RankLinks Source::*links) {
    if ((source.*links).after != nullptr) {
        return (source.*links).after;
    }
    const std::size_t below = ranking.bySize[source.count()].smaller;
    return below != 0 ? ranking.bySize[below].first : nullptr;
}

void WaitingRoom::enter(SessionId id, const SourceKey& source, const SourceKey& site, std::int64_t nowMs) {
    const std::uint32_t slot = slotOf(id);
    if (_entries.size() <= slot) {
        _entries.resize(slot + 1);
    }
    const auto [found, made] = _sources.try_emplace(source);
    Source& from = found->second;
    if (made) {
        from.key = source;
        ++_room.sources;
        if (site) {
            Site& ofSite = _sites.try_emplace(site).first->second;
            ofSite.key = site;
            ++ofSite.group.sources;
            from.site = &ofSite;
        }
    }
    Entry& entry = _entries[slot];
    entry.id = id;
    entry.sinceMs = nowMs;
    entry.source = &from;
    place(slot, kSilent);
    rerank(_room.ranks, from, from.count() - 1, &Source::inRoom);
    if (from.site != nullptr) {
        rerank(from.site->group.ranks, from, from.count() - 1, &Source::inSite);
    }
}

void WaitingRoom::greet(SessionId id, std::int64_t nowMs) {
    const std::uint32_t slot = slotOf(id);
    if (slot >= _entries.size() || _entries[slot].id != id || _entries[slot].tier != kSilent) {
        return;
    }
    unplace(slot);
    _entries[slot].sinceMs = nowMs;
    place(slot, kGreeted);
}

void WaitingRoom::giveUp(SessionId id, std::int64_t nowMs) {
    const std::uint32_t slot = slotOf(id);
    if (slot >= _entries.size() || _entries[slot].id != id) {
        return;
    }
    const std::int64_t age = ageOf(slot, nowMs);
    Site* site = _entries[slot].source->site;
    for (Group* group : {&_room, site != nullptr ? &site->group : nullptr}) {
        if (group != nullptr) {
            group->paceMs += (age - group->paceMs) / kPaceWeight;
        }
    }
    leave(id);
}

void WaitingRoom::leave(SessionId id) {
    const std::uint32_t slot = slotOf(id);
    if (slot >= _entries.size() || _entries[slot].id != id) {
        return;
    }
    unplace(slot);
    Source& source = *_entries[slot].source;
    rerank(_room.ranks, source, source.count() + 1, &Source::inRoom);
    if (source.site != nullptr) {
        rerank(source.site->group.ranks, source, source.count() + 1, &Source::inSite);
    }
    if (source.count() == 0) {
        --_room.sources;
        if (Site* site = source.site) {
            --site->group.sources;
            if (site->group.count() == 0) {
                const SourceKey key = site->key;
                _sites.erase(key);
            }
        }
        const SourceKey key = source.key;
        _sources.erase(key);
    }
    _entries[slot] = Entry{};
}

// Into the tier's lines: the room's, its source's and its site's.
void WaitingRoom::place(std::uint32_t slot, Tier tier) {
    Entry& entry = _entries[slot];
    entry.tier = tier;
    append(_room.places[tier], slot, &Entry::inRoom);
    append(entry.source->places[tier], slot, &Entry::inSource);
    if (Site* site = entry.source->site) {
        append(site->group.places[tier], slot, &Entry::inSite);
    }
}

void WaitingRoom::unplace(std::uint32_t slot) {
    Entry& entry = _entries[slot];
    remove(_room.places[entry.tier], slot, &Entry::inRoom);
    remove(entry.source->places[entry.tier], slot, &Entry::inSource);
    if (Site* site = entry.source->site) {
        remove(site->group.places[entry.tier], slot, &Entry::inSite);
    }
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

// The source leaves the rank of the places it held and goes last among those holding as many as it
// now does, one more or one fewer: a rank it opens is ringed in next to the one it left, or to the
// rank below that one when it left it empty.
void WaitingRoom::rerank(Ranking& ranking, Source& source, std::size_t was, RankLinks Source::*links) {
    std::vector<Bucket>& ranks = ranking.bySize;
    RankLinks& own = source.*links;
    std::size_t below = 0;
    std::size_t left = 0;
    if (was > 0) {
        Bucket& rank = ranks[was];
        (own.before != nullptr ? (own.before->*links).after : rank.first) = own.after;
        (own.after != nullptr ? (own.after->*links).before : rank.last) = own.before;
        own = RankLinks{};
        below = rank.smaller;
        left = was;
        if (rank.first == nullptr) {
            ranks[rank.smaller].larger = rank.larger;
            ranks[rank.larger].smaller = rank.smaller;
            left = below;
        }
    }
    const std::size_t holds = source.count();
    if (holds == 0) {
        return;
    }
    if (ranks.size() <= holds) {
        ranks.resize(holds + 1);
    }
    Bucket& rank = ranks[holds];
    if (rank.first == nullptr) {
        const std::size_t after = holds > was ? left : below;
        rank.smaller = after;
        rank.larger = ranks[after].larger;
        ranks[rank.larger].smaller = holds;
        ranks[after].larger = holds;
    }
    own.before = rank.last;
    (rank.last != nullptr ? (rank.last->*links).after : rank.first) = &source;
    rank.last = &source;
}

} // namespace kovra::svc
