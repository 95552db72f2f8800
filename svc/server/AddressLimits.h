// Limits kept per source (an IPv4 address, or an IPv6 /64: see PeerAddress.h): open connections and
// those of them that have not signed in yet, failed sign-ins (then a lockout), new players an hour,
// and the HTTP time requests. Failed sign-ins with a key the service knows count for that key from
// that source only, so one player's bad proofs never shut out the source's other players; those with
// unknown keys count for the whole source.
#pragma once

#include "svc/proto/Messages.h"
#include "svc/server/ServerConfig.h"
#include "svc/server/TokenBucket.h"

#include <cstdint>
#include <deque>
#include <map>
#include <string>
#include <unordered_map>
#include <utility>

namespace kovra::svc {

class AddressLimits {
public:
    explicit AddressLimits(const RateLimits& limits) : _limits(limits) {}

    enum class Room {
        Yes,
        TooManyConnections,
        TooManyNotSignedIn,
    };
    // Whether the source may open one more connection.
    Room roomFor(const std::string& source) const;
    // Counts a new connection, as one that has not signed in yet.
    void connected(const std::string& source);
    void signedIn(const std::string& source);
    void disconnected(const std::string& source, bool wasSignedIn);
    int connections(const std::string& source) const;
    // The most connections any one source holds.
    int mostConnections() const;

    // `knownKey` is the key of a known player, or null for a key the service does not know.
    bool signInAllowed(const std::string& source, const PublicKey* knownKey, std::int64_t nowMs);
    void signInFailed(const std::string& source, const PublicKey* knownKey, std::int64_t nowMs);
    // Counts a registration; false when the source made too many this hour.
    bool takeRegistration(const std::string& source, std::int64_t nowMs);
    bool takeTimeRequest(const std::string& source, std::int64_t nowMs);

    // Forgets sources and keys with no connection and nothing left to remember.
    void prune(std::int64_t nowMs);

private:
    // Failures within the last minute; enough of them lock sign-in out for a while.
    struct Failures {
        std::deque<std::int64_t> times;
        std::int64_t lockedUntilMs = 0;
        bool forgotten(std::int64_t nowMs) const { return times.empty() && lockedUntilMs <= nowMs; }
    };
    struct State {
        int connections = 0;
        int notSignedIn = 0; // of the connections
        Failures unknownKeys;
        std::deque<std::int64_t> registrations;
        TokenBucket time;
        bool timeStarted = false;
    };

    Failures& failuresOf(const std::string& source, const PublicKey* knownKey);
    static void dropOlder(std::deque<std::int64_t>& times, std::int64_t limitMs);

    RateLimits _limits;
    std::unordered_map<std::string, State> _states;
    std::map<std::pair<std::string, PublicKey>, Failures> _knownKeys;
};

} // namespace kovra::svc
