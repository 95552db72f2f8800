// What the per-source limits remember of sources that have gone, how long, and how much of it.
#include "svc/server/AddressLimits.h"

#include <gtest/gtest.h>

namespace kovra::svc {
namespace {

constexpr std::int64_t kNowMs = 1000;
constexpr std::int64_t kMinuteMs = 60000;
constexpr std::int64_t kHourMs = 3600000;

PublicKey keyNumbered(std::size_t number) {
    PublicKey key{};
    for (std::size_t i = 0; i < sizeof number; ++i) {
        key[i] = static_cast<std::uint8_t>(number >> (8 * i));
    }
    return key;
}

SourceKey ipv4Numbered(std::size_t number) {
    return {(10u << 24) | number, SourceKey::kIPv4};
}

// The /64 numbered within the /48 2001:db8:1::/48, and that site.
SourceKey slash64Numbered(std::size_t number) {
    return {0x20010db800010000ull | number, SourceKey::kIPv6Source};
}
const SourceKey kSite{0x20010db800010000ull, SourceKey::kIPv6Site};

// A source that connects, does what it is given, and leaves.
template <class Visit>
void visit(AddressLimits& limits, const SourceKey& source, Visit&& doing, const SourceKey& site = {}) {
    AddressLimits::SourceState* const hold = limits.connected(source, site);
    doing();
    limits.disconnected(hold, false, kNowMs);
}

// A source made its hour's registrations, then comes and goes far more often than the sources
// remembered: it is one of them, moved to the back each time, and is still refused until its hour is
// over. As many other sources, each with something to remember, push it out.
TEST(AddressLimits, ASourceIsRememberedOnceHoweverOftenItLeaves) {
    RateLimits rates;
    rates.newPlayersPerHour = 2;
    const SourceKey source = ipv4Numbered(0);
    AddressLimits limits(rates);
    visit(limits, source, [&] {
        EXPECT_TRUE(limits.takeRegistration(source, kNowMs));
        EXPECT_TRUE(limits.takeRegistration(source, kNowMs));
    });
    for (std::size_t i = 0; i <= AddressLimits::kMostRemembered; ++i) {
        visit(limits, source, [] {});
    }
    EXPECT_EQ(limits.remembered(), 1u);
    AddressLimits::SourceState* const hold = limits.connected(source, {});
    EXPECT_FALSE(limits.takeRegistration(source, kNowMs)) << "its registrations are still there";
    EXPECT_FALSE(limits.takeRegistration(source, kNowMs + kHourMs)) << "for the hour";
    const std::int64_t later = kNowMs + kHourMs + 1;
    EXPECT_TRUE(limits.takeRegistration(source, later)) << "and no longer";
    limits.disconnected(hold, false, later);
    for (std::size_t i = 1; i <= AddressLimits::kMostRemembered; ++i) {
        const SourceKey other = ipv4Numbered(i);
        visit(limits, other, [&] { limits.takeRegistration(other, later); });
    }
    EXPECT_EQ(limits.remembered(), AddressLimits::kMostRemembered);
    limits.connected(source, {});
    EXPECT_TRUE(limits.takeRegistration(source, later)) << "pushed out by as many others";
    EXPECT_TRUE(limits.takeRegistration(source, later));
}

// Failed sign-ins rotated over one key more than a source keeps apart: each key kept apart is locked
// out by its own failures, and the one past them by the source's, with the keys the service does not
// know; the minute's lockout then ends for all of them. Failures with fewer keys lock out only their own.
TEST(AddressLimits, KeysRotatedPastThoseKeptApartLockTheSourceOut) {
    RateLimits rates;
    rates.signInFailuresPerMinute = 10;
    rates.signInLockoutMs = kMinuteMs;
    const SourceKey source = ipv4Numbered(1);
    for (const std::size_t keys : {AddressLimits::kMostKnownKeys, AddressLimits::kMostKnownKeys + 1}) {
        SCOPED_TRACE(std::to_string(keys) + " keys");
        AddressLimits limits(rates);
        limits.connected(source, {});
        for (int round = 0; round < rates.signInFailuresPerMinute; ++round) {
            for (std::size_t key = 0; key < keys; ++key) {
                const PublicKey known = keyNumbered(key);
                ASSERT_TRUE(limits.signInAllowed(source, &known, kNowMs))
                    << "round " << round << ", key " << key;
                limits.signInFailed(source, &known, kNowMs);
            }
        }
        for (std::size_t key = 0; key < keys; ++key) {
            const PublicKey known = keyNumbered(key);
            EXPECT_FALSE(limits.signInAllowed(source, &known, kNowMs)) << "key " << key;
            EXPECT_TRUE(limits.signInAllowed(source, &known, kNowMs + kMinuteMs)) << "key " << key;
        }
        const PublicKey untried = keyNumbered(100);
        const bool pastThem = keys > AddressLimits::kMostKnownKeys;
        EXPECT_EQ(limits.signInAllowed(source, nullptr, kNowMs), !pastThem) << "unknown keys";
        EXPECT_EQ(limits.signInAllowed(source, &untried, kNowMs), !pastThem) << "a known key not tried";
        EXPECT_TRUE(limits.signInAllowed(ipv4Numbered(2), nullptr, kNowMs)) << "another source";
    }
}

// One IPv6 site leaves something to remember (a time request) from every one of its 65,536 /64s: it
// pushes out its own, never more of the sources remembered than its share, and another source's
// lockout stays for its minute.
TEST(AddressLimits, ASiteHoldsAShareOfTheSourcesRemembered) {
    RateLimits rates;
    rates.signInFailuresPerMinute = 1;
    const SourceKey locked = ipv4Numbered(3);
    AddressLimits limits(rates);
    visit(limits, locked, [&] { limits.signInFailed(locked, nullptr, kNowMs); });
    for (std::size_t i = 0; i < 65536; ++i) {
        const SourceKey source = slash64Numbered(i);
        visit(
            limits, source, [&] { limits.takeTimeRequest(source, kNowMs); }, kSite);
    }
    EXPECT_EQ(limits.remembered(), 1 + AddressLimits::kMostRememberedPerSite);
    limits.connected(locked, {});
    EXPECT_FALSE(limits.signInAllowed(locked, nullptr, kNowMs)) << "the other source's lockout stays";
    EXPECT_TRUE(limits.signInAllowed(locked, nullptr, kNowMs + rates.signInLockoutMs)) << "for its minute";
}

// One failure locks a known key out of a source. Failures of as many more sources, each gone, leave
// the first lockout forgotten and the last kept; the sources with a state stay within the bound.
TEST(AddressLimits, KnownKeyFailuresAreKeptWithinTheSourcesRemembered) {
    RateLimits rates;
    rates.signInFailuresPerMinute = 1;
    const SourceKey first = ipv4Numbered(0);
    const PublicKey key = keyNumbered(0);
    AddressLimits limits(rates);
    visit(limits, first, [&] {
        limits.signInFailed(first, &key, kNowMs);
        ASSERT_FALSE(limits.signInAllowed(first, &key, kNowMs));
    });
    SourceKey last = first;
    for (std::size_t i = 1; i <= AddressLimits::kMostRemembered; ++i) {
        last = ipv4Numbered(i);
        visit(limits, last, [&] { limits.signInFailed(last, &key, kNowMs); });
    }
    EXPECT_LE(limits.sources(), AddressLimits::kMostRemembered);
    limits.connected(first, {});
    limits.connected(last, {});
    EXPECT_TRUE(limits.signInAllowed(first, &key, kNowMs));
    EXPECT_FALSE(limits.signInAllowed(last, &key, kNowMs));
    EXPECT_TRUE(limits.signInAllowed(last, nullptr, kNowMs)) << "unknown keys count apart";
}

// The most seats a source holds follows every seat taken and given up, by sources connected and gone,
// whatever the sources remembered: it falls once the last source holding that many gives one up.
TEST(AddressLimits, TheMostSeatsFollowEachSeatTakenAndGivenUp) {
    RateLimits rates;
    rates.signInFailuresPerMinute = 1;
    AddressLimits limits(rates);
    for (std::size_t i = 100; i < 200; ++i) {
        const SourceKey gone = ipv4Numbered(i);
        visit(limits, gone, [&] { limits.signInFailed(gone, nullptr, kNowMs); });
    }
    const SourceKey a = ipv4Numbered(1);
    const SourceKey b = ipv4Numbered(2);
    std::vector<AddressLimits::SourceState*> ofA;
    std::vector<AddressLimits::SourceState*> ofB;
    // Each step: a seat taken (+) or given up (-) by a or b, then the most any source holds.
    const struct {
        char source;
        int by;
        int most;
    } steps[] = {
        {'a', +1, 1}, {'a', +1, 2}, {'b', +1, 2}, {'b', +1, 2}, {'b', +1, 3}, {'a', -1, 3},
        {'b', -1, 2}, {'b', -1, 1}, {'a', -1, 1}, {'b', -1, 0}, {'b', +1, 1},
    };
    for (const auto& step : steps) {
        const SourceKey& source = step.source == 'a' ? a : b;
        std::vector<AddressLimits::SourceState*>& seated = step.source == 'a' ? ofA : ofB;
        if (step.by > 0) {
            seated.push_back(limits.connected(source, {}));
            limits.seated(source);
        } else {
            limits.disconnected(seated.back(), true, kNowMs);
            seated.pop_back();
        }
        EXPECT_EQ(limits.mostSeats(), step.most)
            << step.source << (step.by > 0 ? " took" : " gave up") << " a seat";
    }
    EXPECT_EQ(limits.seats(b), 1);
    EXPECT_EQ(limits.seats(a), 0);
}

} // namespace
} // namespace kovra::svc
