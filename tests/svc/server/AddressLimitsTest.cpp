// What the per-source limits remember of failed sign-ins with known keys, and how much of it.
#include "svc/server/AddressLimits.h"

#include <gtest/gtest.h>

namespace kovra::svc {
namespace {

constexpr std::int64_t kNowMs = 1000; // the lockouts run a minute; the clock stands still

PublicKey keyNumbered(std::size_t number) {
    PublicKey key{};
    for (std::size_t i = 0; i < sizeof number; ++i) {
        key[i] = static_cast<std::uint8_t>(number >> (8 * i));
    }
    return key;
}

std::string sourceNumbered(std::size_t number) {
    return "10." + std::to_string(number / 65536) + "." + std::to_string(number / 256 % 256) + "." +
           std::to_string(number % 256);
}

// One failure locks a known key out of a source. Failures of as many more sources, each gone, or of
// as many more keys at one source as each bound holds, leave the first lockout forgotten and the
// last kept; the sources with a state stay within the bound.
TEST(AddressLimits, KnownKeyFailuresAreKeptWithinTheSourcesAndKeysRemembered) {
    RateLimits rates;
    rates.signInFailuresPerMinute = 1;
    const std::string first = sourceNumbered(0);
    const PublicKey firstKey = keyNumbered(0);
    const struct Case {
        const char* what;
        std::size_t others;
        bool otherSources; // or other keys at the first source
    } cases[] = {
        {"one key from more sources than are remembered", AddressLimits::kMostRemembered, true},
        {"more keys from one source than it keeps", AddressLimits::kMostKnownKeys, false},
    };
    for (const Case& c : cases) {
        AddressLimits limits(rates);
        limits.connected(first);
        limits.signInFailed(first, &firstKey, kNowMs);
        ASSERT_FALSE(limits.signInAllowed(first, &firstKey, kNowMs)) << c.what;
        limits.disconnected(first, false, kNowMs);
        std::string lastSource = first;
        PublicKey lastKey = firstKey;
        for (std::size_t i = 1; i <= c.others; ++i) {
            lastSource = c.otherSources ? sourceNumbered(i) : first;
            lastKey = c.otherSources ? firstKey : keyNumbered(i);
            limits.connected(lastSource);
            limits.signInFailed(lastSource, &lastKey, kNowMs);
            limits.disconnected(lastSource, false, kNowMs);
        }
        EXPECT_LE(limits.sources(), AddressLimits::kMostRemembered) << c.what;
        limits.connected(first);
        EXPECT_TRUE(limits.signInAllowed(first, &firstKey, kNowMs)) << c.what;
        EXPECT_FALSE(limits.signInAllowed(lastSource, &lastKey, kNowMs)) << c.what;
        EXPECT_TRUE(limits.signInAllowed(first, nullptr, kNowMs)) << c.what << ": unknown keys count apart";
    }
}

} // namespace
} // namespace kovra::svc
