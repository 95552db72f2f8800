// Limits kept per source (an IPv4 address, or an IPv6 /64: see PeerAddress.h): the seats it holds,
// failed sign-ins (then a lockout), new players an hour and the HTTP time requests. Failed sign-ins
// with a key the service knows count for that key from that source only, so one player's bad proofs
// never shut out the source's other players; those with unknown keys count for the whole source. A
// source keeps those of kMostKnownKeys keys at most: a key new to them forgets the one that failed first.
//
// A source's state lives while it has a connection. One with something left to remember once its
// last connection ends (failures, registrations, a time bucket not full again) is kept among at most
// kMostRemembered such sources, the longest gone forgotten first: nothing grows with the sources seen.
#pragma once

#include "svc/proto/Messages.h"
#include "svc/server/ServerConfig.h"
#include "svc/server/TokenBucket.h"

#include <cstdint>
#include <deque>
#include <string>
#include <unordered_map>
#include <vector>

namespace kovra::svc {

class AddressLimits {
public:
    static constexpr std::size_t kMostRemembered = 65536;
    static constexpr std::size_t kMostKnownKeys = 8;

    explicit AddressLimits(const RateLimits& limits) : _limits(limits) {}

    void connected(const std::string& source);
    void disconnected(const std::string& source, bool wasSeated, std::int64_t nowMs);
    // Whether the source may take one more seat.
    bool seatFor(const std::string& source) const;
    void seated(const std::string& source);
    int seats(const std::string& source) const;
    // The most seats any one source holds.
    int mostSeats() const;

    // `knownKey` is the key of a known player, or null for a key the service does not know.
    bool signInAllowed(const std::string& source, const PublicKey* knownKey, std::int64_t nowMs);
    void signInFailed(const std::string& source, const PublicKey* knownKey, std::int64_t nowMs);
    // Counts a registration; false when the source made too many this hour.
    bool takeRegistration(const std::string& source, std::int64_t nowMs);
    bool takeTimeRequest(const std::string& source, std::int64_t nowMs);

    // Forgets sources and keys with no connection and nothing left to remember.
    void prune(std::int64_t nowMs);
    // Sources with a state.
    std::size_t sources() const { return _states.size(); }

private:
    // Failures within the last minute; enough of them lock sign-in out for a while. A vector, not a
    // deque: it takes nothing from the heap until a failure.
    struct Failures {
        std::vector<std::int64_t> times;
        std::int64_t lockedUntilMs = 0;
        bool forgotten(std::int64_t nowMs) const { return times.empty() && lockedUntilMs <= nowMs; }
    };
    struct KnownKeyFailures {
        PublicKey key;
        Failures failures;
    };
    struct State {
        int connections = 0;
        int seats = 0; // of the connections
        Failures unknownKeys;
        std::vector<KnownKeyFailures> knownKeys; // the one failed first in front
        std::deque<std::int64_t> registrations;
        TokenBucket time;
        bool timeStarted = false;
        bool forgettable(std::int64_t nowMs) {
            return connections == 0 && unknownKeys.forgotten(nowMs) && knownKeys.empty() &&
                   registrations.empty() && (!timeStarted || time.full(nowMs));
        }
    };

    // Null when the source has no failures with the key.
    const Failures* findFailures(const std::string& source, const PublicKey* knownKey) const;
    Failures& failuresOf(const std::string& source, const PublicKey* knownKey);
    void remember(const std::string& source);

    RateLimits _limits;
    std::unordered_map<std::string, State> _states;
    // Sources whose last connection ended with something to remember, longest gone first; a source
    // may stand in it more than once, and one that has connected again is passed over.
    std::deque<std::string> _gone;
};

} // namespace kovra::svc
