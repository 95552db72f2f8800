// The source a connection counts under: an IPv4 address, or the /64 of an IPv6 one, so that one host
// or home network, which may pick any address of its /64, is one source for every per-source bound.
#include "svc/server/PeerAddress.h"
#include "svc/server/AddressLimits.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>

namespace kovra::svc {
namespace {

sockaddr_storage socketAddress(const std::string& text) {
    sockaddr_storage address{};
    if (text.find(':') == std::string::npos) {
        auto& v4 = reinterpret_cast<sockaddr_in&>(address);
        v4.sin_family = AF_INET;
        EXPECT_EQ(inet_pton(AF_INET, text.c_str(), &v4.sin_addr), 1) << text;
    } else {
        auto& v6 = reinterpret_cast<sockaddr_in6&>(address);
        v6.sin6_family = AF_INET6;
        EXPECT_EQ(inet_pton(AF_INET6, text.c_str(), &v6.sin6_addr), 1) << text;
    }
    return address;
}

TEST(PeerAddress, IPv4CountsByAddressAndIPv6ByItsSlash64) {
    const struct {
        const char* address;
        const char* source;
    } cases[] = {
        {"192.0.2.7", "192.0.2.7"},
        {"192.0.2.8", "192.0.2.8"},
        {"2001:db8:1:2::1", "2001:db8:1:2::/64"},
        {"2001:db8:1:2:ffff:ffff:ffff:ffff", "2001:db8:1:2::/64"},
        {"2001:db8:1:2:8a2e:370:7334:1", "2001:db8:1:2::/64"},
        {"2001:db8:1:3::1", "2001:db8:1:3::/64"},
        {"2001:db8:0:0:1::1", "2001:db8::/64"},
        {"::1", "::/64"},
        {"::ffff:192.0.2.7", "192.0.2.7"},
    };
    for (const auto& c : cases) {
        const PeerAddress peer = peerAddress(socketAddress(c.address));
        EXPECT_EQ(peer.source, c.source) << c.address;
        char text[INET6_ADDRSTRLEN];
        const sockaddr_storage address = socketAddress(c.address);
        const bool v4 = address.ss_family == AF_INET;
        inet_ntop(address.ss_family,
                  v4 ? static_cast<const void*>(&reinterpret_cast<const sockaddr_in&>(address).sin_addr)
                     : static_cast<const void*>(&reinterpret_cast<const sockaddr_in6&>(address).sin6_addr),
                  text, sizeof text);
        EXPECT_EQ(peer.text, text) << "the log keeps the whole address";
    }
}

// Connections from every address of one /64 count against one bound.
TEST(PeerAddress, AFloodFromOneSlash64IsOneSource) {
    RateLimits limits;
    limits.notSignedInPerAddress = 4;
    AddressLimits sources(limits);
    for (int i = 1; i <= 4; ++i) {
        const std::string source = peerAddress(socketAddress("2001:db8:5:6::" + std::to_string(i))).source;
        ASSERT_EQ(sources.roomFor(source), AddressLimits::Room::Yes) << i;
        sources.connected(source);
    }
    EXPECT_EQ(sources.roomFor(peerAddress(socketAddress("2001:db8:5:6:ab:cd:ef:1")).source),
              AddressLimits::Room::TooManyNotSignedIn);
    EXPECT_EQ(sources.roomFor(peerAddress(socketAddress("2001:db8:5:7::1")).source), AddressLimits::Room::Yes)
        << "the next /64 is another source";
}

// The first offence is forgiven; from the second on the source is refused for the first penalty,
// twice as long for each more (within a quarter either way), at most the longest. A sign-in takes one
// offence off, and so does each longest penalty's time without one.
TEST(AddressLimits, PenaltiesGrowWithRepeatsAndShrinkWithGoodBehaviour) {
    RateLimits limits;
    limits.penaltyFirstMs = 1000;
    limits.penaltyMostMs = 8000;
    AddressLimits sources(limits);
    const std::string source = "192.0.2.9";
    std::int64_t now = 100000;
    const auto offendAndMeasure = [&] {
        sources.offended(source, now);
        return sources.penaltyLeftMs(source, now);
    };
    const auto within = [&](std::int64_t penalty, std::int64_t expected) {
        return penalty >= expected * 3 / 4 && penalty <= std::min(expected * 5 / 4, limits.penaltyMostMs);
    };
    EXPECT_EQ(offendAndMeasure(), 0) << "the first is forgiven";
    for (const std::int64_t expected : {1000, 2000, 4000, 8000, 8000}) {
        ++now;
        const std::int64_t left = offendAndMeasure();
        EXPECT_TRUE(within(left, expected)) << left << " for " << expected;
        EXPECT_EQ(sources.penaltyLeftMs("192.0.2.10", now), 0) << "other sources are not refused";
    }
    const std::int64_t lastOffence = now;
    now += limits.penaltyMostMs;
    EXPECT_EQ(sources.penaltyLeftMs(source, now), 0) << "a penalty ends";
    // Six offences: two sign-ins and a longest penalty's time take three off.
    for (int i = 0; i < 2; ++i) {
        sources.connected(source);
        sources.signedIn(source);
    }
    sources.prune(lastOffence + limits.penaltyMostMs);
    const std::int64_t afterForgiving = offendAndMeasure();
    EXPECT_TRUE(within(afterForgiving, 4000)) << afterForgiving << ": four offences, as after the third";
    now += 100 * limits.penaltyMostMs;
    sources.prune(now);
    EXPECT_EQ(offendAndMeasure(), 0) << "forgiven again";
}

} // namespace
} // namespace kovra::svc
