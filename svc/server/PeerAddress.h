// Who a connection comes from: its address, for the log, its source, the unit the service's
// per-address bounds count by, and its site. An IPv4 source is one address; an IPv6 source is the
// /64 its address is in, as one host or one home network is given a whole /64 and may pick any
// address in it, and its site the /48 around it, as one site is given a whole /48 (65,536 sources).
// Sources and sites are fixed-size keys, so that counting by them allocates nothing.
#pragma once

#include <sys/socket.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

namespace kovra::svc {

// An IPv4 address, or the leading bits of an IPv6 one (64 for a source, 48 for a site).
struct SourceKey {
    static constexpr std::uint8_t kIPv4 = 32;
    static constexpr std::uint8_t kIPv6Source = 64;
    static constexpr std::uint8_t kIPv6Site = 48;

    std::uint64_t bits = 0;  // the address, or the prefix's bits high first with zeros after them
    std::uint8_t prefix = 0; // kIPv4, kIPv6Source or kIPv6Site; 0: none (an IPv4 peer's site)

    bool operator==(const SourceKey&) const = default;
    explicit operator bool() const { return prefix != 0; }
};

struct SourceKeyHash {
    std::size_t operator()(const SourceKey& key) const noexcept;
};

// "192.0.2.7", "2001:db8::/64", "2001:db8::/48"; empty for none.
std::string sourceText(const SourceKey& key);

struct PeerAddress {
    SourceKey source; // an IPv4-mapped IPv6 address counts as its IPv4 one
    SourceKey site;   // none for IPv4
    sa_family_t family = AF_UNSPEC;
    std::array<std::uint8_t, 16> bytes{}; // the whole address, 4 or 16 of them

    // "192.0.2.7", "2001:db8::1": made only for the lines that name it, not for every connection.
    std::string text() const;
};

PeerAddress peerAddress(const sockaddr_storage& peer);

} // namespace kovra::svc
