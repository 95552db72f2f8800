// Per-address limits.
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

bool AddressLimits::admitConnection(const std::string& address) {
    State& state = _states[address];
    if (state.connections >= _limits.connectionsPerAddress) {
        return false;
    }
    ++state.connections;
    return true;
}

void AddressLimits::releaseConnection(const std::string& address) {
    if (auto found = _states.find(address); found != _states.end() && found->second.connections > 0) {
        --found->second.connections;
    }
}

int AddressLimits::connections(const std::string& address) const {
    const auto found = _states.find(address);
    return found != _states.end() ? found->second.connections : 0;
}

std::string AddressLimits::busiest() const {
    const auto most = std::max_element(_states.begin(), _states.end(), [](const auto& a, const auto& b) {
        return a.second.connections < b.second.connections;
    });
    return most != _states.end() && most->second.connections > 0 ? most->first : std::string();
}

AddressLimits::Failures& AddressLimits::failuresOf(const std::string& address, const PublicKey* knownKey) {
    return knownKey != nullptr ? _knownKeys[{address, *knownKey}] : _states[address].unknownKeys;
}

bool AddressLimits::signInAllowed(const std::string& address, const PublicKey* knownKey, std::int64_t nowMs) {
    return failuresOf(address, knownKey).lockedUntilMs <= nowMs;
}

void AddressLimits::signInFailed(const std::string& address, const PublicKey* knownKey, std::int64_t nowMs) {
    Failures& failures = failuresOf(address, knownKey);
    dropOlder(failures.times, nowMs - kMinuteMs);
    failures.times.push_back(nowMs);
    if (static_cast<int>(failures.times.size()) >= _limits.signInFailuresPerMinute) {
        failures.lockedUntilMs = nowMs + _limits.signInLockoutMs;
        failures.times.clear();
    }
}

bool AddressLimits::takeRegistration(const std::string& address, std::int64_t nowMs) {
    State& state = _states[address];
    dropOlder(state.registrations, nowMs - kHourMs);
    if (static_cast<int>(state.registrations.size()) >= _limits.newPlayersPerHour) {
        return false;
    }
    state.registrations.push_back(nowMs);
    return true;
}

bool AddressLimits::takeTimeRequest(const std::string& address, std::int64_t nowMs) {
    State& state = _states[address];
    if (!state.timeStarted) {
        state.time = TokenBucket(_limits.httpBurst, _limits.httpPerSecond, nowMs);
        state.timeStarted = true;
    }
    return state.time.take(nowMs);
}

// A time bucket refills within a second, so forgetting it with the rest loses nothing.
void AddressLimits::prune(std::int64_t nowMs) {
    for (auto& [address, state] : _states) {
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
