// The waiting room's tiers, its sources ranked by the places they hold, and the sites' shares.
#include "svc/server/WaitingRoom.h"

#include <algorithm>

namespace kovra::svc {
namespace {

// A place given up weighs an eighth in the pace: a few dozen newcomers set it anew.
constexpr std::int64_t kPaceWeight = 8;
// Sources looked at, from the largest on, for one whose longest-waiting place is not young: crowds
// that arrived together are passed over, a few of them, for a source of the flood.
constexpr int kMostLookedAt = 4;

} // namespace

std::optional<SessionId> WaitingRoom::leaverFor(const SourceKey& source, const SourceKey& site,
                                                std::size_t room, std::int64_t nowMs) const {
    const auto found = _sources.find(source);
    const Source* own = found != _sources.end() ? &found->second : nullptr;
    if (const auto ofSite = site ? _sites.find(site) : _sites.end();
        ofSite != _sites.end() && ofSite->second.group.count() >= _perSite) {
        const Group& group = ofSite->second.group;
        return choose(group, &Holding::inSite, own, std::max(_perSource, _perSite / group.sources), nowMs);
    }
    if (size() == 0 || size() < room) {
        return std::nullopt;
    }
    return choose(_room, &Holding::inRoom, own, std::max(_perSource, room / _room.sources), nowMs);
}

std::optional<SessionId> WaitingRoom::choose(const Group& group, RankLinks Holding::*links, const Source* own,
                                             std::size_t share, std::int64_t nowMs) const {
    const Largest silent = largest(group, kSilent, own);
    const Largest greeted = largest(group, kGreeted, own);
    if (std::max(silent.holds, greeted.holds) > share) {
        return idOf((silent.holds >= greeted.holds ? silent : greeted).holding->places.first);
    }
    for (const Tier tier : {kGreeted, kSilent}) {
        if (const Line& line = group.places[tier];
            line.count > 0 && ageOf(line.first, nowMs) >= kNextStepMs) {
            return idOf(line.first);
        }
    }
    return ofTheLargest(group, tierToThin(group), links, own, nowMs);
}

WaitingRoom::Tier WaitingRoom::tierToThin(const Group& group) {
    const std::size_t greeted = group.places[kGreeted].count;
    return group.places[kSilent].count > 0 && 2 * greeted <= group.count() ? kSilent : kGreeted;
}

WaitingRoom::Largest WaitingRoom::largest(const Group& group, Tier tier, const Source* own) {
    const Ranking& ranking = group.ranks[tier];
    const std::size_t most = ranking.most();
    if (tier == kSilent && own != nullptr) {
        const Holding& ofOwn = own->holdings[kSilent];
        if (ofOwn.places.count > 0 && ofOwn.places.count + 1 > most) {
            return {&ofOwn, ofOwn.places.count + 1};
        }
    }
    return {most > 0 ? ranking.bySize[most].first : nullptr, most};
}

// The newcomer's own holding first when it would hold the most, then the ranks from the top without it.
SessionId WaitingRoom::ofTheLargest(const Group& group, Tier tier, RankLinks Holding::*links,
                                    const Source* own, std::int64_t nowMs) const {
    const Ranking& ranking = group.ranks[tier];
    const Holding* const top = ranking.bySize[ranking.most()].first;
    const Holding* const first = largest(group, tier, own).holding;
    const auto after = [&](const Holding* looked) {
        const Holding* next = looked == first && first != top ? top : nextInRank(ranking, *looked, links);
        return next == first ? nextInRank(ranking, *next, links) : next;
    };
    int count = 0;
    for (const Holding* looked = first; looked != nullptr && count < kMostLookedAt; looked = after(looked)) {
        if (2 * ageOf(looked->places.first, nowMs) >= group.paceMs[tier]) {
            return idOf(looked->places.first);
        }
        ++count;
    }
    return idOf(group.places[tier].first);
}

// The one after it among those holding as many, else the first of those holding fewer.
const WaitingRoom::Holding* WaitingRoom::nextInRank(const Ranking& ranking, const Holding& holding,
                                                    RankLinks Holding::*links) {
    if ((holding.*links).after != nullptr) {
        return (holding.*links).after;
    }
    const std::size_t below = ranking.bySize[holding.places.count].smaller;
    return below != 0 ? ranking.bySize[below].first : nullptr;
}

void WaitingRoom::giveUp(SessionId id, std::int64_t nowMs) {
    const std::uint32_t slot = slotOf(id);
    if (slot >= _entries.size() || _entries[slot].id != id) {
        return;
    }
    const Entry& entry = _entries[slot];
    const std::int64_t age = ageOf(slot, nowMs);
    for (Group* group : {&_room, entry.source->site != nullptr ? &entry.source->site->group : nullptr}) {
        if (group != nullptr) {
            std::int64_t& pace = group->paceMs[entry.tier];
            pace += (age - pace) / kPaceWeight;
        }
    }
    leave(id);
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

void WaitingRoom::leave(SessionId id) {
    const std::uint32_t slot = slotOf(id);
    if (slot >= _entries.size() || _entries[slot].id != id) {
        return;
    }
    unplace(slot);
    Source& source = *_entries[slot].source;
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

// Into the tier's lines, the source one rank up in the room's and its site's.
void WaitingRoom::place(std::uint32_t slot, Tier tier) {
    Entry& entry = _entries[slot];
    entry.tier = tier;
    Holding& holding = entry.source->holdings[tier];
    append(_room.places[tier], slot, &Entry::inRoom);
    append(holding.places, slot, &Entry::inSource);
    rerank(_room.ranks[tier], holding, holding.places.count - 1, &Holding::inRoom);
    if (Site* site = entry.source->site) {
        append(site->group.places[tier], slot, &Entry::inSite);
        rerank(site->group.ranks[tier], holding, holding.places.count - 1, &Holding::inSite);
    }
}

void WaitingRoom::unplace(std::uint32_t slot) {
    Entry& entry = _entries[slot];
    Holding& holding = entry.source->holdings[entry.tier];
    remove(_room.places[entry.tier], slot, &Entry::inRoom);
    remove(holding.places, slot, &Entry::inSource);
    rerank(_room.ranks[entry.tier], holding, holding.places.count + 1, &Holding::inRoom);
    if (Site* site = entry.source->site) {
        remove(site->group.places[entry.tier], slot, &Entry::inSite);
        rerank(site->group.ranks[entry.tier], holding, holding.places.count + 1, &Holding::inSite);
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

// The holding leaves the rank of the places it held and goes last among those holding as many as it
// now does, one more or one fewer: a rank it opens is ringed in next to the one it left, or to the
// rank below that one when it left it empty.
void WaitingRoom::rerank(Ranking& ranking, Holding& holding, std::size_t was, RankLinks Holding::*links) {
    std::vector<Bucket>& ranks = ranking.bySize;
    RankLinks& own = holding.*links;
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
    const std::size_t holds = holding.places.count;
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
    (rank.last != nullptr ? (rank.last->*links).after : rank.first) = &holding;
    rank.last = &holding;
}

} // namespace kovra::svc
