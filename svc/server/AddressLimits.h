// Limits kept per remote address: open connections, failed sign-ins (then a lockout), new players
// an hour, and the HTTP time requests.
#pragma once

#include "svc/server/ServerConfig.h"
#include "svc/server/TokenBucket.h"

#include <cstdint>
#include <deque>
#include <string>
#include <unordered_map>

namespace kovra::svc {

class AddressLimits {
public:
    explicit AddressLimits(const RateLimits& limits) : _limits(limits) {}

    // Counts a new connection; false (and not counted) when the address has too many.
    bool admitConnection(const std::string& address);
    void releaseConnection(const std::string& address);

    bool signInAllowed(const std::string& address, std::int64_t nowMs);
    void signInFailed(const std::string& address, std::int64_t nowMs);
    // Counts a registration; false when the address made too many this hour.
    bool takeRegistration(const std::string& address, std::int64_t nowMs);
    bool takeTimeRequest(const std::string& address, std::int64_t nowMs);

    // Forgets addresses with no connection and nothing left to remember.
    void prune(std::int64_t nowMs);

private:
    struct State {
        int connections = 0;
        std::deque<std::int64_t> signInFailures;
        std::int64_t lockedUntilMs = 0;
        std::deque<std::int64_t> registrations;
        TokenBucket time;
        bool timeStarted = false;
    };

    static void dropOlder(std::deque<std::int64_t>& times, std::int64_t limitMs);

    RateLimits _limits;
    std::unordered_map<std::string, State> _states;
};

} // namespace kovra::svc
