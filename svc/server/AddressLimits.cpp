// Per-source limits.
#include "svc/server/AddressLimits.h"

#include <algorithm>

namespace kovra::svc {
namespace {

constexpr std::int64_t kMinuteMs = 60000;
constexpr std::int64_t kHourMs = 3600000;

} // namespace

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
}

void AddressLimits::signedIn(const std::string& source) {
    if (auto found = _states.find(source); found != _states.end() && found->second.notSignedIn > 0) {
        --found->second.notSignedIn;
    }
}

void AddressLimits::disconnected(const std::string& source, bool wasSignedIn) {
    const auto found = _states.find(source);
    if (found == _states.end()) {
        return;
    }
    State& state = found->second;
    state.connections = std::max(0, state.connections - 1);
    if (!wasSignedIn) {
        state.notSignedIn = std::max(0, state.notSignedIn - 1);
    }
}

int AddressLimits::connections(const std::string& source) const {
    const auto found = _states.find(source);
    return found != _states.end() ? found->second.connections : 0;
}

int AddressLimits::mostConnections() const {
    int most = 0;
    for (const auto& [source, state] : _states) {
        most = std::max(most, state.connections);
    }
    return most;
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
    for (auto& [key, failures] : _knownKeys) {
        dropOlder(failures.times, nowMs - kMinuteMs);
    }
    std::erase_if(_knownKeys, [&](const auto& entry) { return entry.second.forgotten(nowMs); });
}

} // namespace kovra::svc
