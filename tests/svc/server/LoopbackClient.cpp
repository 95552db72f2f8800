// Binding to a loopback source of either family, and the connect to the service it reaches.
#include "tests/svc/server/LoopbackClient.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace kovra::svc::test {

LoopbackSource LoopbackSource::parse(const std::string& text) {
    LoopbackSource source;
    // Any colon marks the text as IPv6; otherwise it is read as dotted IPv4.
    source.isIpv6 = text.find(':') != std::string::npos;
    if (source.isIpv6) {
        inet_pton(AF_INET6, text.c_str(), source.ipv6.data());
    } else {
        in_addr address{};
        inet_pton(AF_INET, text.c_str(), &address);
        // The address is converted to host order to match the ipv4 field; beginConnect converts it
        // back.
        source.ipv4 = ntohl(address.s_addr);
    }
    return source;
}

std::vector<LoopbackSource> ipv4Sources(const std::vector<std::uint32_t>& addresses) {
    std::vector<LoopbackSource> sources;
    sources.reserve(addresses.size());
    for (const std::uint32_t address : addresses) {
        sources.push_back({address, {}, false});
    }
    return sources;
}

int beginConnect(const LoopbackSource& from, std::uint16_t port) {
    const int on = 1;
    // sockaddr_storage can hold either family. Both the local and the service address are filled
    // in that one family, so a single length serves both bind and connect.
    sockaddr_storage bound{};
    sockaddr_storage service{};
    socklen_t length = 0;
    if (from.isIpv6) {
        auto& mine = reinterpret_cast<sockaddr_in6&>(bound);
        auto& to = reinterpret_cast<sockaddr_in6&>(service);
        mine.sin6_family = to.sin6_family = AF_INET6;
        std::memcpy(&mine.sin6_addr, from.ipv6.data(), from.ipv6.size());
        to.sin6_addr = in6addr_loopback;
        to.sin6_port = htons(port);
        length = sizeof to;
    } else {
        auto& mine = reinterpret_cast<sockaddr_in&>(bound);
        auto& to = reinterpret_cast<sockaddr_in&>(service);
        mine.sin_family = to.sin_family = AF_INET;
        mine.sin_addr.s_addr = htonl(from.ipv4);
        to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        to.sin_port = htons(port);
        length = sizeof to;
    }
    // The socket's family is taken from the service address filled above.
    const int fd = ::socket(service.ss_family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        return -1;
    }
    if (from.isIpv6) {
        // FREEBIND lets the bind use an address no interface holds, such as one from a prefix
        // routed to the loopback.
        setsockopt(fd, IPPROTO_IPV6, IPV6_FREEBIND, &on, sizeof on);
    }
    // The port is then picked at connect, unique per peer, so that many sources share the port range.
    setsockopt(fd, IPPROTO_IP, IP_BIND_ADDRESS_NO_PORT, &on, sizeof on);
    if (::bind(fd, reinterpret_cast<sockaddr*>(&bound), length) != 0 ||
        (::connect(fd, reinterpret_cast<sockaddr*>(&service), length) != 0 && errno != EINPROGRESS)) {
        // errno is saved across close so the caller sees why bind or connect failed, not close's
        // result.
        const int error = errno;
        ::close(fd);
        errno = error;
        return -1;
    }
    // The connect may still be in progress. The caller waits for the socket to become writable and
    // reads SO_ERROR, as connectWithin does.
    return fd;
}

} // namespace kovra::svc::test
