// Limits kept per source (an IPv4 address, or an IPv6 /64: see PeerAddress.h):
// - the seats it holds, at most seatsPerAddress, and which sources hold the most;
// - failed sign-ins, then a lockout. Those with a key the service knows count for that key from that
//   source only, so that one player's bad proofs never shut out the source's other players; those
//   with unknown keys count for the whole source, and so do those with known keys past the
//   kMostKnownKeys a source keeps apart: rotating keys gains nothing;
// - new players an hour;
// - the HTTP time requests.
//
// A source's state lives while it has a connection. One with something left to remember once its
// last connection ends (failures, a lockout, registrations, a time bucket not full again) is
// remembered once, among at most kMostRemembered such sources, and at most kMostRememberedPerSite of
// one IPv6 site: each time it leaves again it moves to the back, and the longest gone is forgotten
// first (of its own site, when the site holds its share). Nothing grows with the sources seen, no
// source or site can push another's lockout or registrations out but by being that many sources, and
// nothing the connections ask walks the remembered ones.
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
public:
    // What is kept of one source (defined below).
    struct SourceState;

    static constexpr std::size_t kMostRemembered = 65536;
    // A sixteenth of them, as a site may hold a sixteenth of the waiting room.
    static constexpr std::size_t kMostRememberedPerSite = kMostRemembered / 16;
    static constexpr std::size_t kMostKnownKeys = 8;

    explicit AddressLimits(const RateLimits& limits) : _limits(limits) {}
    AddressLimits(const AddressLimits&) = delete;
    AddressLimits& operator=(const AddressLimits&) = delete;

    // `site` is the source's IPv6 /48, none for IPv4. The state is borrowed, not owned: it stays put
    // until the source's last connection has ended, whose end passes it back without a look-up.
    SourceState* connected(const SourceKey& source, const SourceKey& site);
    void disconnected(SourceState* state, bool wasSeated, std::int64_t nowMs);
    // Whether the source may take one more seat.
    bool seatFor(const SourceKey& source) const;
    void seated(const SourceKey& source);
    int seats(const SourceKey& source) const;
    // A connected source's, without a look-up.
    static int seats(const SourceState& state);
    // The most seats any one source holds.
    int mostSeats() const { return _mostSeats; }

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
        SourceState* older = nullptr;
        SourceState* newer = nullptr;
    };
    struct Order {
        SourceState* oldest = nullptr;
        SourceState* newest = nullptr;
        std::size_t count = 0;
    };

public:
    // Public only so that a connection can hold its source's: its fields are this class's own.
    struct SourceState {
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

private:
    SourceState& stateOf(const SourceKey& source, const SourceKey& site = {});
    // Null when none apply: a known key neither kept apart nor past those kept.
    const Failures* failuresFor(const SourceState& state, const PublicKey* knownKey) const;
    Failures& failuresToCount(SourceState& state, const PublicKey* knownKey, std::int64_t nowMs);
    void remember(SourceState& state);
    void recall(SourceState& state);
    void forget(SourceState& state);
    void dropExpired(SourceState& state, std::int64_t nowMs);
    // Seats change one at a time, so the most moves by one at most.
    void changeSeats(SourceState& state, int by);

    static void append(Order& order, SourceState& state, Links SourceState::*links);
    static void remove(Order& order, SourceState& state, Links SourceState::*links);

    RateLimits _limits;
    std::unordered_map<SourceKey, SourceState, SourceKeyHash> _states;
    Order _remembered;
    std::unordered_map<SourceKey, Order, SourceKeyHash> _rememberedOfSite;
    // Sources by the seats they hold: _sourcesBySeats[n] of them hold n (n > 0).
    std::vector<std::size_t> _sourcesBySeats;
    int _mostSeats = 0;
};

} // namespace kovra::svc
