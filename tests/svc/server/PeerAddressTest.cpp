// The source a connection counts under: an IPv4 address, or the /64 of an IPv6 one, so that one host
// or home network, which may pick any address of its /64, is one source for every per-source bound;
// and the site of an IPv6 one, its /48. The waiting room's places by them.
#include "svc/server/PeerAddress.h"
#include "svc/server/WaitingRoom.h"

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

TEST(PeerAddress, IPv4CountsByAddressAndIPv6ByItsSlash64InItsSlash48) {
    const struct {
        const char* address;
        const char* source;
        const char* site;
    } cases[] = {
        {"192.0.2.7", "192.0.2.7", ""},
        {"192.0.2.8", "192.0.2.8", ""},
        {"2001:db8:1:2::1", "2001:db8:1:2::/64", "2001:db8:1::/48"},
        {"2001:db8:1:2:ffff:ffff:ffff:ffff", "2001:db8:1:2::/64", "2001:db8:1::/48"},
        {"2001:db8:1:2:8a2e:370:7334:1", "2001:db8:1:2::/64", "2001:db8:1::/48"},
        {"2001:db8:1:3::1", "2001:db8:1:3::/64", "2001:db8:1::/48"},
        {"2001:db8:2:3::1", "2001:db8:2:3::/64", "2001:db8:2::/48"},
        {"2001:db8:0:0:1::1", "2001:db8::/64", "2001:db8::/48"},
        {"::1", "::/64", "::/48"},
        {"::ffff:192.0.2.7", "192.0.2.7", ""},
    };
    for (const auto& c : cases) {
        const PeerAddress peer = peerAddress(socketAddress(c.address));
        EXPECT_EQ(sourceText(peer.source), c.source) << c.address;
        EXPECT_EQ(sourceText(peer.site), c.site) << c.address;
        char text[INET6_ADDRSTRLEN];
        const sockaddr_storage address = socketAddress(c.address);
        const bool v4 = address.ss_family == AF_INET;
        inet_ntop(address.ss_family,
                  v4 ? static_cast<const void*>(&reinterpret_cast<const sockaddr_in&>(address).sin_addr)
                     : static_cast<const void*>(&reinterpret_cast<const sockaddr_in6&>(address).sin6_addr),
                  text, sizeof text);
        EXPECT_EQ(peer.text(), text) << "the log keeps the whole address";
    }
}

// While the room has a place, a source may hold any number of them; once it is full, a newcomer takes
// the place of the longest-waiting connection of the source holding the most (its own, when it would
// hold the most), the first to hold that many among ties. A site over its share gives its
// longest-waiting place at any time. Connections from every address of one /64 are one source, and the
// /64s of one /48 one site.
TEST(WaitingRoom, ANewcomerToAFullRoomTakesAPlaceOfTheSourceHoldingTheMost) {
    struct Step {
        const char* address;
        SessionId leaving; // 0: none
    };
    const Step steps[] = {
        {"192.0.2.1", 0},
        {"192.0.2.1", 0},
        {"192.0.2.1", 0}, // one source holds half the room while it has places
        {"2001:db8:5:6::1", 0},
        {"2001:db8:5:7::1", 0},
        {"192.0.2.2", 0},       // the room is full
        {"192.0.2.3", 1},       // the source holding the most gives its longest-waiting
        {"192.0.2.1", 2},       // that source's newcomer would hold the most: its own gives
        {"2001:db8:5:8::1", 3}, // 192.0.2.1 still holds the most
        {"2001:db8:5:9::1", 4}, // the site's fourth: its longest-waiting gives
        {"192.0.2.4", 5},       // every source holds one: the first to hold it gives
        {"2001:db8:5:6:ab:cd:ef:1", 6},
    };
    WaitingRoom room(3);
    SessionId id = 0;
    for (const Step& step : steps) {
        const PeerAddress peer = peerAddress(socketAddress(step.address));
        const std::optional<SessionId> leaving = room.leaverFor(peer.source, peer.site, 6);
        EXPECT_EQ(leaving.value_or(0), step.leaving) << step.address;
        if (leaving) {
            room.leave(*leaving);
        }
        room.enter(++id, peer.source, peer.site);
    }
    room.leave(100);
    EXPECT_EQ(room.size(), 6u);
    for (SessionId left = 1; left <= id; ++left) {
        room.leave(left);
    }
    EXPECT_EQ(room.size(), 0u);
    EXPECT_EQ(room.groups(), 0u) << "no source or site is kept once its last connection has left";
}

} // namespace
} // namespace kovra::svc
