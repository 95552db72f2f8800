// Per-address limits.
#include "svc/server/AddressLimits.h"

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

bool AddressLimits::signInAllowed(const std::string& address, std::int64_t nowMs) {
    return _states[address].lockedUntilMs <= nowMs;
}

void AddressLimits::signInFailed(const std::string& address, std::int64_t nowMs) {
    State& state = _states[address];
    dropOlder(state.signInFailures, nowMs - kMinuteMs);
    state.signInFailures.push_back(nowMs);
    if (static_cast<int>(state.signInFailures.size()) >= _limits.signInFailuresPerMinute) {
        state.lockedUntilMs = nowMs + _limits.signInLockoutMs;
        state.signInFailures.clear();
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
        dropOlder(state.signInFailures, nowMs - kMinuteMs);
        dropOlder(state.registrations, nowMs - kHourMs);
    }
    std::erase_if(_states, [&](const auto& entry) {
        const State& state = entry.second;
        return state.connections == 0 && state.signInFailures.empty() && state.registrations.empty() &&
               state.lockedUntilMs <= nowMs;
    });
}

} // namespace kovra::svc
