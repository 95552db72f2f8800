// Limits kept per source (an IPv4 address, or an IPv6 /64: see PeerAddress.h): open connections and
// those of them that have not signed in yet, failed sign-ins (then a lockout), new players an hour,
// the HTTP time requests, and the penalties of a source whose connections do not sign in in time.
// Failed sign-ins with a key the service knows count for that key from that source only, so one
// player's bad proofs never shut out the source's other players; those with unknown keys count for
// the whole source.
//
// Penalties: each connection of a source that ends without signing in within its time (its seat
// given away, the sign-in deadline, or silent too long in the backlog) is an offence. The first is
// forgiven; from the second on the source is refused at once for penaltyFirstMs, doubling with each
// further offence up to penaltyMostMs, a quarter more or less at random so that the sources of one
// flood do not come back all at once. Good behaviour takes offences off again: one for each sign-in
// from the source, and one for each penaltyMostMs without an offence.
#pragma once

#include "svc/proto/Messages.h"
#include "svc/server/ServerConfig.h"
#include "svc/server/TokenBucket.h"

#include <cstdint>
#include <deque>
#include <map>
#include <random>
#include <string>
#include <unordered_map>
#include <utility>

namespace kovra::svc {

class AddressLimits {
public:
    // Sources whose offences are remembered at most: past them a flood's new sources go unpunished
    // rather than the memory growing without bound.
    static constexpr std::size_t kMostRemembered = 65536;

    explicit AddressLimits(const RateLimits& limits);

    enum class Room {
        Yes,
        TooManyConnections,
        TooManyNotSignedIn,
    };
    // Whether the source may open one more connection.
    Room roomFor(const std::string& source) const;
    // Counts a new connection, as one that has not signed in yet.
    void connected(const std::string& source);
    // Counts the connection as signed in, and takes an offence off the source.
    void signedIn(const std::string& source);
    void disconnected(const std::string& source, bool wasSignedIn);
    int connections(const std::string& source) const;
    // The most connections any one source holds.
    int mostConnections() const;
    // Connections that have not signed in, from every source.
    std::size_t notSignedIn() const { return _notSignedIn; }

    // A connection of the source ended without signing in within its time.
    void offended(const std::string& source, std::int64_t nowMs);
    // Whether the source has an offence on record.
    bool offendedBefore(const std::string& source) const;
    // How long the source is still refused; 0 when it is not.
    std::int64_t penaltyLeftMs(const std::string& source, std::int64_t nowMs) const;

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
    struct Offences {
        int count = 0;
        std::int64_t sinceMs = 0; // of the last offence, or of the last one taken off for time
        std::int64_t refusedUntilMs = 0;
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
    static void forgiveOverTime(Offences& offences, std::int64_t nowMs, std::int64_t periodMs);
    std::int64_t penaltyFor(int offences);

    RateLimits _limits;
    std::unordered_map<std::string, State> _states;
    std::map<std::pair<std::string, PublicKey>, Failures> _knownKeys;
    // Apart from the states, which come and go with connections: a flood's sources are remembered
    // long after they have gone, and a few words each keep that cheap.
    std::unordered_map<std::string, Offences> _offences;
    std::size_t _notSignedIn = 0;
    std::minstd_rand _random;
};

} // namespace kovra::svc
