// The source a connection counts under: an IPv4 address, or the /64 of an IPv6 one, so that one host
// or home network, which may pick any address of its /64, is one source for every per-source bound;
// and the site of an IPv6 one, its /48.
#include "svc/server/PeerAddress.h"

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

} // namespace
} // namespace kovra::svc
