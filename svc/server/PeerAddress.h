// Who a connection comes from: its address as text, for the log, and its source, the unit the
// service's per-address bounds and penalties count by. An IPv4 source is one address; an IPv6 source
// is the /64 its address is in, as one host or one home network is given a whole /64 and may pick
// any address in it.
#pragma once

#include <sys/socket.h>

#include <string>

namespace kovra::svc {

struct PeerAddress {
    std::string text;   // "192.0.2.7", "2001:db8::1"
    std::string source; // "192.0.2.7", "2001:db8::/64"; an IPv4-mapped IPv6 address is its IPv4 one
};

PeerAddress peerAddress(const sockaddr_storage& peer);

} // namespace kovra::svc
