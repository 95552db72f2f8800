// Who a connection comes from: its address as text, for the log, its source, the unit the service's
// per-address bounds count by, and its site. An IPv4 source is one address; an IPv6 source is the
// /64 its address is in, as one host or one home network is given a whole /64 and may pick any
// address in it, and its site the /48 around it, as one site is given a whole /48 (65,536 sources).
#pragma once

#include <sys/socket.h>

#include <string>

namespace kovra::svc {

struct PeerAddress {
    std::string text;   // "192.0.2.7", "2001:db8::1"
    std::string source; // "192.0.2.7", "2001:db8::/64"; an IPv4-mapped IPv6 address is its IPv4 one
    std::string site;   // "2001:db8::/48"; empty for IPv4
};

PeerAddress peerAddress(const sockaddr_storage& peer);

} // namespace kovra::svc
