// Per-source limits.
#include "svc/server/AddressLimits.h"

#include <algorithm>

namespace kovra::svc {
namespace {

constexpr std::int64_t kMinuteMs = 60000;
constexpr std::int64_t kHourMs = 3600000;

template <typename Times> void dropOlder(Times& times, std::int64_t limitMs) {
    times.erase(times.begin(), std::lower_bound(times.begin(), times.end(), limitMs));
}

} // namespace

void AddressLimits::connected(const std::string& source) {
    ++_states[source].connections;
}

void AddressLimits::disconnected(const std::string& source, bool wasSeated, std::int64_t nowMs) {
    const auto found = _states.find(source);
    if (found == _states.end()) {
        return;
    }
    State& state = found->second;
    state.connections = std::max(0, state.connections - 1);
    if (wasSeated) {
        state.seats = std::max(0, state.seats - 1);
    }
    if (state.connections > 0) {
        return;
    }
    if (state.forgettable(nowMs)) {
        _states.erase(found);
    } else {
        remember(source);
    }
}

// The table of sources gone is full: the one gone longest is forgotten, unless it has come back.
void AddressLimits::remember(const std::string& source) {
    _gone.push_back(source);
    while (_gone.size() > kMostRemembered) {
        if (const auto found = _states.find(_gone.front());
            found != _states.end() && found->second.connections == 0) {
            _states.erase(found);
        }
        _gone.pop_front();
    }
}

bool AddressLimits::seatFor(const std::string& source) const {
    return seats(source) < _limits.seatsPerAddress;
}

void AddressLimits::seated(const std::string& source) {
    if (const auto found = _states.find(source); found != _states.end()) {
        ++found->second.seats;
    }
}

int AddressLimits::seats(const std::string& source) const {
    const auto found = _states.find(source);
    return found != _states.end() ? found->second.seats : 0;
}

int AddressLimits::mostSeats() const {
    int most = 0;
    for (const auto& [address, state] : _states) {
        most = std::max(most, state.seats);
    }
    return most;
}

const AddressLimits::Failures* AddressLimits::findFailures(const std::string& source,
                                                           const PublicKey* knownKey) const {
    const auto found = _states.find(source);
    if (found == _states.end()) {
        return nullptr;
    }
    const State& state = found->second;
    if (knownKey == nullptr) {
        return &state.unknownKeys;
    }
    const auto known = std::ranges::find(state.knownKeys, *knownKey, &KnownKeyFailures::key);
    return known != state.knownKeys.end() ? &known->failures : nullptr;
}

// A key new to the source's failures takes the place of the one failed first when they are full.
AddressLimits::Failures& AddressLimits::failuresOf(const std::string& source, const PublicKey* knownKey) {
    State& state = _states[source];
    if (knownKey == nullptr) {
        return state.unknownKeys;
    }
    if (const auto known = std::ranges::find(state.knownKeys, *knownKey, &KnownKeyFailures::key);
        known != state.knownKeys.end()) {
        return known->failures;
    }
    if (state.knownKeys.size() >= kMostKnownKeys) {
        state.knownKeys.erase(state.knownKeys.begin());
    }
    return state.knownKeys.emplace_back(KnownKeyFailures{*knownKey, {}}).failures;
}

bool AddressLimits::signInAllowed(const std::string& source, const PublicKey* knownKey, std::int64_t nowMs) {
    const Failures* failures = findFailures(source, knownKey);
    return failures == nullptr || failures->lockedUntilMs <= nowMs;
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

void AddressLimits::prune(std::int64_t nowMs) {
    for (auto& [source, state] : _states) {
        dropOlder(state.unknownKeys.times, nowMs - kMinuteMs);
        for (KnownKeyFailures& known : state.knownKeys) {
            dropOlder(known.failures.times, nowMs - kMinuteMs);
        }
        std::erase_if(state.knownKeys,
                      [&](const KnownKeyFailures& known) { return known.failures.forgotten(nowMs); });
        dropOlder(state.registrations, nowMs - kHourMs);
    }
    for (auto state = _states.begin(); state != _states.end();) {
        state = state->second.forgettable(nowMs) ? _states.erase(state) : std::next(state);
    }
    std::erase_if(_gone, [&](const std::string& source) { return !_states.contains(source); });
}

} // namespace kovra::svc
