// Per-source limits and penalties.
#include "svc/server/AddressLimits.h"

#include <algorithm>

namespace kovra::svc {
namespace {

constexpr std::int64_t kMinuteMs = 60000;
constexpr std::int64_t kHourMs = 3600000;
// Offences a source may have before it is refused: one, as a player on a bad link may miss once.
constexpr int kForgiven = 1;
// Past it the penalty no longer doubles.
constexpr int kMostCounted = 40;

} // namespace

AddressLimits::AddressLimits(const RateLimits& limits) : _limits(limits), _random(std::random_device{}()) {}

void AddressLimits::dropOlder(std::deque<std::int64_t>& times, std::int64_t limitMs) {
    while (!times.empty() && times.front() < limitMs) {
        times.pop_front();
    }
}

AddressLimits::Room AddressLimits::roomFor(const std::string& source) const {
    const auto found = _states.find(source);
    if (found == _states.end()) {
        return Room::Yes;
    }
    if (found->second.connections >= _limits.connectionsPerAddress) {
        return Room::TooManyConnections;
    }
    return found->second.notSignedIn >= _limits.notSignedInPerAddress ? Room::TooManyNotSignedIn : Room::Yes;
}

void AddressLimits::connected(const std::string& source) {
    State& state = _states[source];
    ++state.connections;
    ++state.notSignedIn;
    ++_notSignedIn;
}

void AddressLimits::signedIn(const std::string& source) {
    const auto found = _states.find(source);
    if (found == _states.end()) {
        return;
    }
    if (found->second.notSignedIn > 0) {
        --found->second.notSignedIn;
        --_notSignedIn;
    }
    if (const auto offences = _offences.find(source); offences != _offences.end()) {
        offences->second.count = std::max(0, offences->second.count - 1);
    }
}

void AddressLimits::disconnected(const std::string& source, bool wasSignedIn) {
    const auto found = _states.find(source);
    if (found == _states.end()) {
        return;
    }
    State& state = found->second;
    state.connections = std::max(0, state.connections - 1);
    if (!wasSignedIn && state.notSignedIn > 0) {
        --state.notSignedIn;
        --_notSignedIn;
    }
}

int AddressLimits::connections(const std::string& source) const {
    const auto found = _states.find(source);
    return found != _states.end() ? found->second.connections : 0;
}

int AddressLimits::mostConnections() const {
    int most = 0;
    for (const auto& [address, state] : _states) {
        most = std::max(most, state.connections);
    }
    return most;
}

void AddressLimits::offended(const std::string& source, std::int64_t nowMs) {
    auto found = _offences.find(source);
    if (found == _offences.end()) {
        if (_offences.size() >= kMostRemembered) {
            return;
        }
        found = _offences.emplace(source, Offences{}).first;
    }
    Offences& offences = found->second;
    forgiveOverTime(offences, nowMs, _limits.penaltyMostMs);
    offences.count = std::min(offences.count + 1, kMostCounted);
    offences.sinceMs = nowMs;
    if (offences.count > kForgiven) {
        offences.refusedUntilMs = std::max(offences.refusedUntilMs, nowMs + penaltyFor(offences.count));
    }
}

bool AddressLimits::offendedBefore(const std::string& source) const {
    const auto found = _offences.find(source);
    return found != _offences.end() && found->second.count > 0;
}

std::int64_t AddressLimits::penaltyLeftMs(const std::string& source, std::int64_t nowMs) const {
    const auto found = _offences.find(source);
    return found != _offences.end() ? std::max<std::int64_t>(0, found->second.refusedUntilMs - nowMs) : 0;
}

// The first penalty doubled for each offence past it, within a quarter either way, at most the longest.
std::int64_t AddressLimits::penaltyFor(int offences) {
    const int doublings = std::min(offences - kForgiven - 1, 30);
    const std::int64_t doubled = std::min(_limits.penaltyFirstMs << doublings, _limits.penaltyMostMs);
    std::uniform_int_distribution<std::int64_t> spread(doubled * 3 / 4, doubled * 5 / 4);
    return std::min(spread(_random), _limits.penaltyMostMs);
}

// One offence off for each period since the last offence (or the last one taken off so).
void AddressLimits::forgiveOverTime(Offences& offences, std::int64_t nowMs, std::int64_t periodMs) {
    if (offences.count == 0 || periodMs <= 0) {
        return;
    }
    const std::int64_t periods = (nowMs - offences.sinceMs) / periodMs;
    offences.sinceMs += periods * periodMs;
    offences.count = static_cast<int>(std::max<std::int64_t>(0, offences.count - periods));
}

AddressLimits::Failures& AddressLimits::failuresOf(const std::string& source, const PublicKey* knownKey) {
    return knownKey != nullptr ? _knownKeys[{source, *knownKey}] : _states[source].unknownKeys;
}

bool AddressLimits::signInAllowed(const std::string& source, const PublicKey* knownKey, std::int64_t nowMs) {
    return failuresOf(source, knownKey).lockedUntilMs <= nowMs;
}

void AddressLimits::signInFailed(const std::string& source, const PublicKey* knownKey, std::int64_t nowMs) {
    Failures& failures = failuresOf(source, knownKey);
    dropOlder(failures.times, nowMs - kMinuteMs);
    failures.times.push_back(nowMs);
    if (static_cast<int>(failures.times.size()) >= _limits.signInFailuresPerMinute) {
        failures.lockedUntilMs = nowMs + _limits.signInLockoutMs;
        failures.times.clear();
    }
}

bool AddressLimits::takeRegistration(const std::string& source, std::int64_t nowMs) {
    State& state = _states[source];
    dropOlder(state.registrations, nowMs - kHourMs);
    if (static_cast<int>(state.registrations.size()) >= _limits.newPlayersPerHour) {
        return false;
    }
    state.registrations.push_back(nowMs);
    return true;
}

bool AddressLimits::takeTimeRequest(const std::string& source, std::int64_t nowMs) {
    State& state = _states[source];
    if (!state.timeStarted) {
        state.time = TokenBucket(_limits.httpBurst, _limits.httpPerSecond, nowMs);
        state.timeStarted = true;
    }
    return state.time.take(nowMs);
}

// A time bucket refills within a second, so forgetting it with the rest loses nothing.
void AddressLimits::prune(std::int64_t nowMs) {
    for (auto& [source, state] : _states) {
        dropOlder(state.unknownKeys.times, nowMs - kMinuteMs);
        dropOlder(state.registrations, nowMs - kHourMs);
    }
    std::erase_if(_states, [&](const auto& entry) {
        const State& state = entry.second;
        return state.connections == 0 && state.unknownKeys.forgotten(nowMs) && state.registrations.empty();
    });
    for (auto& [source, offences] : _offences) {
        forgiveOverTime(offences, nowMs, _limits.penaltyMostMs);
    }
    std::erase_if(_offences, [&](const auto& entry) {
        return entry.second.count == 0 && entry.second.refusedUntilMs <= nowMs;
    });
    for (auto& [key, failures] : _knownKeys) {
        dropOlder(failures.times, nowMs - kMinuteMs);
    }
    std::erase_if(_knownKeys, [&](const auto& entry) { return entry.second.forgotten(nowMs); });
}

} // namespace kovra::svc
