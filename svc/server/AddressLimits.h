// Limits kept per source (an IPv4 address, or an IPv6 /64: see PeerAddress.h): the seats it holds,
// failed sign-ins (then a lockout), new players an hour and the HTTP time requests. Failed sign-ins
// with a key the service knows count for that key from that source only, so one player's bad proofs
// never shut out the source's other players; those with unknown keys count for the whole source, and
// so do those with known keys past the kMostKnownKeys a source keeps apart: rotating keys gains nothing.
//
// A source's state lives while it has a connection. One with something left to remember once its
// last connection ends (failures, a lockout, registrations, a time bucket not full again) is
// remembered once, among at most kMostRemembered such sources, and at most kMostRememberedPerSite of
// one IPv6 site: each time it leaves again it moves to the back, and the longest gone is forgotten
// first (of its own site, when the site holds its share). Nothing grows with the sources seen, and no
// source or site can push another's lockout or registrations out but by being that many sources.
#pragma once

#include "svc/proto/Messages.h"
#include "svc/server/PeerAddress.h"
#include "svc/server/ServerConfig.h"
#include "svc/server/TokenBucket.h"

#include <cstdint>
#include <unordered_map>
#include <vector>

namespace kovra::svc {

class AddressLimits {
    struct State;

public:
    static constexpr std::size_t kMostRemembered = 65536;
    // A sixteenth of them, as a site may hold a sixteenth of the waiting room.
    static constexpr std::size_t kMostRememberedPerSite = kMostRemembered / 16;
    static constexpr std::size_t kMostKnownKeys = 8;

    explicit AddressLimits(const RateLimits& limits) : _limits(limits) {}
    AddressLimits(const AddressLimits&) = delete;
    AddressLimits& operator=(const AddressLimits&) = delete;

    // A connection's hold on its source's state, which lives while the source has a connection: the
    // connection's end finds it without a look-up.
    using Hold = State*;

    // `site` is the source's IPv6 /48, none for IPv4.
    Hold connected(const SourceKey& source, const SourceKey& site);
    void disconnected(Hold hold, bool wasSeated, std::int64_t nowMs);
    // Whether the source may take one more seat.
    bool seatFor(const SourceKey& source) const;
    void seated(const SourceKey& source);
    int seats(const SourceKey& source) const;
    // The most seats any one source holds.
    int mostSeats() const;

    // `knownKey` is the key of a known player, or null for a key the service does not know. The source
    // must be connected.
    bool signInAllowed(const SourceKey& source, const PublicKey* knownKey, std::int64_t nowMs);
    void signInFailed(const SourceKey& source, const PublicKey* knownKey, std::int64_t nowMs);
    // Counts a registration; false when the source made too many this hour.
    bool takeRegistration(const SourceKey& source, std::int64_t nowMs);
    bool takeTimeRequest(const SourceKey& source, std::int64_t nowMs);

    // Forgets what has run out, and the sources with no connection and nothing left to remember.
    void prune(std::int64_t nowMs);
    // Sources with a state.
    std::size_t sources() const { return _states.size(); }
    // Of them, those remembered with no connection.
    std::size_t remembered() const { return _remembered.count; }

private:
    // Failures within a minute from the first of them; enough of them lock sign-in out for a while.
    struct Failures {
        std::int64_t firstMs = 0;
        std::int64_t lockedUntilMs = 0;
        int count = 0;
        bool lockedAt(std::int64_t nowMs) const { return lockedUntilMs > nowMs; }
        bool forgotten(std::int64_t nowMs) const;
    };
    struct KnownKeyFailures {
        PublicKey key;
        Failures failures;
    };
    // A list through the states, oldest first, of the sources remembered.
    struct Links {
        State* older = nullptr;
        State* newer = nullptr;
    };
    struct Order {
        State* oldest = nullptr;
        State* newest = nullptr;
        std::size_t count = 0;
    };
    struct State {
        SourceKey source;
        SourceKey site;
        int connections = 0;
        int seats = 0;                           // of the connections
        Failures ofSource;                       // unknown keys, and known keys past those kept apart
        std::vector<KnownKeyFailures> knownKeys; // empty until a known key fails
        std::vector<std::int64_t> registrations; // within the hour, oldest first; empty until one
        TokenBucket time;
        bool timeStarted = false;
        bool remembered = false; // in the lists below
        Links all;
        Links inSite;
        bool forgettable(std::int64_t nowMs);
    };

    State& stateOf(const SourceKey& source, const SourceKey& site = {});
    // Null when none apply: a known key neither kept apart nor past those kept.
    const Failures* failuresFor(const State& state, const PublicKey* knownKey) const;
    Failures& failuresToCount(State& state, const PublicKey* knownKey, std::int64_t nowMs);
    void remember(State& state);
    void recall(State& state);
    void forget(State& state);
    void dropExpired(State& state, std::int64_t nowMs);

    static void append(Order& order, State& state, Links State::*links);
    static void remove(Order& order, State& state, Links State::*links);

    RateLimits _limits;
    std::unordered_map<SourceKey, State, SourceKeyHash> _states;
    Order _remembered;
    std::unordered_map<SourceKey, Order, SourceKeyHash> _rememberedOfSite;
};

} // namespace kovra::svc
