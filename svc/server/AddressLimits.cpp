// Per-source limits, and the sources remembered once they have gone.
#include "svc/server/AddressLimits.h"

#include <algorithm>

namespace kovra::svc {
namespace {

constexpr std::int64_t kMinuteMs = 60000;
constexpr std::int64_t kHourMs = 3600000;

} // namespace

// A record may go once its minute window has lapsed, or it counted nothing, and no lockout is
// running. Locked until 300000 ms, it is still kept at 70000 ms.
bool AddressLimits::Failures::forgotten(std::int64_t nowMs) const {
    return (count == 0 || nowMs - firstMs >= kMinuteMs) && !lockedAt(nowMs);
}

bool AddressLimits::SourceState::forgettable(std::int64_t nowMs) {
    // All must hold: no connection, no live failures, no remembered keys or registrations, and a
    // time bucket that never started or is full again.
    return connections == 0 && ofSource.forgotten(nowMs) && knownKeys.empty() && registrations.empty() &&
           (!timeStarted || time.full(nowMs));
}

AddressLimits::SourceState& AddressLimits::stateOf(const SourceKey& source, const SourceKey& site) {
    // try_emplace leaves an existing state as it is, so a later call's site never replaces the
    // first. The source is copied into the state so erase can find it from the state alone.
    const auto [found, made] = _states.try_emplace(source);
    if (made) {
        found->second.source = source;
        found->second.site = site;
    }
    return found->second;
}

AddressLimits::SourceState* AddressLimits::connected(const SourceKey& source, const SourceKey& site) {
    SourceState& state = stateOf(source, site);
    ++state.connections;
    // A source that is connected again leaves the remembered lists, so eviction can never destroy
    // a state a connection holds.
    recall(state);
    return &state;
}

void AddressLimits::disconnected(SourceState* held, bool wasSeated, std::int64_t nowMs) {
    SourceState& state = *held;
    state.connections = std::max(0, state.connections - 1);
    // Each connection returns its own seat before the last-connection test, so the seat goes even
    // while other connections remain.
    if (wasSeated && state.seats > 0) {
        changeSeats(state, -1);
    }
    if (state.connections > 0) {
        return;
    }
    // Lapsed key failures and old registrations are dropped first, so forgettable judges only what
    // is still live.
    dropExpired(state, nowMs);
    if (state.forgettable(nowMs)) {
        // This destroys the state the caller held, so that pointer must not be used once
        // disconnected returns.
        _states.erase(state.source);
    } else {
        remember(state);
    }
}

// At the back of the sources remembered; past a bound, the oldest of its own site (when the site holds
// its share), else of all, is forgotten.
void AddressLimits::remember(SourceState& state) {
    state.remembered = true;
    append(_remembered, state, &SourceState::all);
    if (state.site) {
        Order& ofSite = _rememberedOfSite[state.site];
        append(ofSite, state, &SourceState::inSite);
        // The site's bound is tested first, so a crowded site evicts its own oldest. Each append
        // adds one entry, so a single eviction restores each bound.
        if (ofSite.count > kMostRememberedPerSite) {
            forget(*ofSite.oldest);
        }
    }
    if (_remembered.count > kMostRemembered) {
        forget(*_remembered.oldest);
    }
}

// Connected again: held by its connection, not remembered.
void AddressLimits::recall(SourceState& state) {
    if (!state.remembered) {
        return;
    }
    state.remembered = false;
    remove(_remembered, state, &SourceState::all);
    if (state.site) {
        // A remembered state with a site was appended to that site's order, so find succeeds. An
        // order emptied to zero is erased, so the map holds only sites with remembered sources.
        const auto ofSite = _rememberedOfSite.find(state.site);
        remove(ofSite->second, state, &SourceState::inSite);
        if (ofSite->second.count == 0) {
            _rememberedOfSite.erase(ofSite);
        }
    }
}

void AddressLimits::forget(SourceState& state) {
    // recall unlinks the state first, so no list keeps a pointer to the erased state.
    recall(state);
    _states.erase(state.source);
}

// links picks which Links to thread, so one state can sit in the global order and its site's order
// at once. An empty order takes the state as its oldest as well.
void AddressLimits::append(Order& order, SourceState& state, Links SourceState::*links) {
    (state.*links).older = order.newest;
    (state.*links).newer = nullptr;
    (order.newest != nullptr ? (order.newest->*links).newer : order.oldest) = &state;
    order.newest = &state;
    ++order.count;
}

void AddressLimits::remove(Order& order, SourceState& state, Links SourceState::*links) {
    // The neighbours, or the order's ends where there is none, are pointed past the state; a lone
    // state leaves both ends null.
    Links& own = state.*links;
    (own.older != nullptr ? (own.older->*links).newer : order.oldest) = own.newer;
    (own.newer != nullptr ? (own.newer->*links).older : order.newest) = own.older;
    // Clearing the links leaves a removed state with no pointers into the list.
    own = Links{};
    --order.count;
}

bool AddressLimits::seatFor(const SourceKey& source) const {
    return seats(source) < _limits.seatsPerAddress;
}

void AddressLimits::seated(const SourceKey& source) {
    // Nothing is counted for a source without a state.
    if (const auto found = _states.find(source); found != _states.end()) {
        changeSeats(found->second, 1);
    }
}

void AddressLimits::changeSeats(SourceState& state, int by) {
    const int before = state.seats;
    state.seats += by;
    // Moves the source from its old count to its new one. Index 0 is never used, and the vector
    // grows on demand.
    if (before > 0) {
        --_sourcesBySeats[static_cast<std::size_t>(before)];
    }
    if (state.seats > 0) {
        const auto now = static_cast<std::size_t>(state.seats);
        if (_sourcesBySeats.size() <= now) {
            _sourcesBySeats.resize(now + 1);
        }
        ++_sourcesBySeats[now];
    }
    // Seats move by one, so the most only falls when its last holder drops. With two sources at 3
    // seats and one going to 2, the count at 3 stays 1 and the most stays 3.
    if (state.seats > _mostSeats) {
        _mostSeats = state.seats;
    } else if (before == _mostSeats && _sourcesBySeats[static_cast<std::size_t>(before)] == 0) {
        _mostSeats = state.seats;
    }
}

int AddressLimits::seats(const SourceState& state) {
    return state.seats;
}

int AddressLimits::seats(const SourceKey& source) const {
    const auto found = _states.find(source);
    return found != _states.end() ? found->second.seats : 0;
}

const AddressLimits::Failures* AddressLimits::failuresFor(const SourceState& state,
                                                          const PublicKey* knownKey) const {
    if (knownKey == nullptr) {
        return &state.ofSource;
    }
    const auto known = std::ranges::find(state.knownKeys, *knownKey, &KnownKeyFailures::key);
    if (known != state.knownKeys.end()) {
        return &known->failures;
    }
    // A known key new to a source that already keeps kMostKnownKeys apart shares the source's
    // failures. With room left, the key has no failures yet, so null lets it through.
    return state.knownKeys.size() >= kMostKnownKeys ? &state.ofSource : nullptr;
}

// A known key new to the source's failures is kept apart while there is room for it (keys whose
// failures have run out make room); past that, its failures count for the source.
AddressLimits::Failures& AddressLimits::failuresToCount(SourceState& state, const PublicKey* knownKey,
                                                        std::int64_t nowMs) {
    if (knownKey == nullptr) {
        return state.ofSource;
    }
    if (const auto known = std::ranges::find(state.knownKeys, *knownKey, &KnownKeyFailures::key);
        known != state.knownKeys.end()) {
        return known->failures;
    }
    // Lapsed key entries are dropped before room is counted, so they make way for a new key.
    std::erase_if(state.knownKeys,
                  [&](const KnownKeyFailures& known) { return known.failures.forgotten(nowMs); });
    if (state.knownKeys.size() >= kMostKnownKeys) {
        return state.ofSource;
    }
    return state.knownKeys.emplace_back(KnownKeyFailures{*knownKey, {}}).failures;
}

bool AddressLimits::signInAllowed(const SourceKey& source, const PublicKey* knownKey, std::int64_t nowMs) {
    const Failures* failures = failuresFor(stateOf(source), knownKey);
    return failures == nullptr || !failures->lockedAt(nowMs);
}

void AddressLimits::signInFailed(const SourceKey& source, const PublicKey* knownKey, std::int64_t nowMs) {
    Failures& failures = failuresToCount(stateOf(source), knownKey, nowMs);
    // A new window starts here when none is open or the open one is a minute old. Failures at 0,
    // 10000 and 70000 ms count 1, 2, then 1.
    if (failures.count == 0 || nowMs - failures.firstMs >= kMinuteMs) {
        failures.firstMs = nowMs;
        failures.count = 0;
    }
    // Reaching the limit sets the lockout and zeroes the count, so the first failure after it
    // opens a new window.
    if (++failures.count >= _limits.signInFailuresPerMinute) {
        failures.lockedUntilMs = nowMs + _limits.signInLockoutMs;
        failures.count = 0;
    }
}

bool AddressLimits::takeRegistration(const SourceKey& source, std::int64_t nowMs) {
    SourceState& state = stateOf(source);
    dropExpired(state, nowMs);
    // dropExpired's lower_bound needs registrations in ascending order. That holds while nowMs
    // never goes backwards between calls.
    if (static_cast<int>(state.registrations.size()) >= _limits.newPlayersPerHour) {
        return false;
    }
    state.registrations.push_back(nowMs);
    return true;
}

bool AddressLimits::takeTimeRequest(const SourceKey& source, std::int64_t nowMs) {
    SourceState& state = stateOf(source);
    // The bucket is made on the first request. A source that never asks is skipped by
    // forgettable's bucket test.
    if (!state.timeStarted) {
        state.time = TokenBucket(_limits.httpBurst, _limits.httpPerSecond, nowMs);
        state.timeStarted = true;
    }
    return state.time.take(nowMs);
}

void AddressLimits::dropExpired(SourceState& state, std::int64_t nowMs) {
    std::erase_if(state.knownKeys,
                  [&](const KnownKeyFailures& known) { return known.failures.forgotten(nowMs); });
    auto& times = state.registrations;
    // Drops each registration over an hour old: at nowMs 4000000, those below 400000 go.
    times.erase(times.begin(), std::lower_bound(times.begin(), times.end(), nowMs - kHourMs));
    if (times.empty()) {
        // Releases the vector's memory once it is empty, so a remembered source keeps no spare
        // capacity.
        times.shrink_to_fit();
    }
}

void AddressLimits::prune(std::int64_t nowMs) {
    // A source with a connection is never forgettable, so only sources without one are erased.
    // recall does nothing for a state that is not in the lists.
    for (auto state = _states.begin(); state != _states.end();) {
        dropExpired(state->second, nowMs);
        if (state->second.forgettable(nowMs)) {
            recall(state->second);
            state = _states.erase(state);
        } else {
            ++state;
        }
    }
}

} // namespace kovra::svc
