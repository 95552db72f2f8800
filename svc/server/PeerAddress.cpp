// Address texts and the sources they count under.
#include "svc/server/PeerAddress.h"

#include <arpa/inet.h>
#include <netinet/in.h>

#include <cstring>

namespace kovra::svc {
namespace {

std::string text(int family, const void* address) {
    char text[INET6_ADDRSTRLEN] = "?";
    inet_ntop(family, address, text, sizeof text);
    return text;
}

} // namespace

PeerAddress peerAddress(const sockaddr_storage& peer) {
    if (peer.ss_family == AF_INET) {
        const std::string address = text(AF_INET, &reinterpret_cast<const sockaddr_in&>(peer).sin_addr);
        return {address, address, {}};
    }
    if (peer.ss_family != AF_INET6) {
        return {"?", "?", {}};
    }
    const in6_addr& address = reinterpret_cast<const sockaddr_in6&>(peer).sin6_addr;
    if (IN6_IS_ADDR_V4MAPPED(&address)) {
        const std::string mapped = text(AF_INET, &address.s6_addr[12]);
        return {text(AF_INET6, &address), mapped, {}};
    }
    in6_addr network = address;
    std::memset(&network.s6_addr[8], 0, 8);
    in6_addr site = network;
    std::memset(&site.s6_addr[6], 0, 2);
    return {text(AF_INET6, &address), text(AF_INET6, &network) + "/64", text(AF_INET6, &site) + "/48"};
}

} // namespace kovra::svc
