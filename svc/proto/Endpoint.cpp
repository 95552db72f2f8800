// Endpoint text and socket addresses.
#include "svc/proto/Endpoint.h"

#include <arpa/inet.h>
#include <netinet/in.h>

#include <charconv>

namespace kovra::svc {

bool splitEndpoint(const std::string& endpoint, std::string& host, std::uint16_t& port) {
    // The last colon splits the host from the port, so the inner colons of a bracketed IPv6
    // address stay in the host; a leading colon leaves no host and is refused.
    const std::size_t colon = endpoint.rfind(':');
    if (colon == std::string::npos || colon == 0) {
        return false;
    }
    std::string name = endpoint.substr(0, colon);
    // Brackets are stripped only when something lies between them; "[]:80" keeps "[]", which then
    // fails the IPv4 parse.
    const bool bracketed = name.size() > 2 && name.front() == '[' && name.back() == ']';
    if (bracketed) {
        name = name.substr(1, name.size() - 2);
    }
    in_addr v4{};
    in6_addr v6{};
    // Bracketed names must parse as IPv6 and bare ones as IPv4, so an unbracketed IPv6 address or
    // any host name is refused.
    const bool numeric =
        bracketed ? inet_pton(AF_INET6, name.c_str(), &v6) == 1 : inet_pton(AF_INET, name.c_str(), &v4) == 1;
    std::uint16_t parsed = 0;
    const char* end = endpoint.data() + endpoint.size();
    const auto [stop, error] = std::from_chars(endpoint.data() + colon + 1, end, parsed);
    if (!numeric || error != std::errc() || stop != end || colon + 1 == endpoint.size()) {
        return false;
    }
    host = name;
    port = parsed;
    return true;
}

bool isLoopbackHost(const std::string& host) {
    in_addr v4{};
    if (inet_pton(AF_INET, host.c_str(), &v4) == 1) {
        return (ntohl(v4.s_addr) >> 24) == 127;
    }
    in6_addr v6{};
    return inet_pton(AF_INET6, host.c_str(), &v6) == 1 && IN6_IS_ADDR_LOOPBACK(&v6);
}

bool socketAddress(const std::string& host, std::uint16_t port, sockaddr_storage& address,
                   socklen_t& length) {
    address = {};
    // Any colon marks IPv6, so the host is expected without brackets, in the form splitEndpoint
    // gives.
    if (host.find(':') != std::string::npos) {
        auto& in6 = reinterpret_cast<sockaddr_in6&>(address);
        in6.sin6_family = AF_INET6;
        in6.sin6_port = htons(port);
        length = sizeof in6;
        return inet_pton(AF_INET6, host.c_str(), &in6.sin6_addr) == 1;
    }
    auto& in4 = reinterpret_cast<sockaddr_in&>(address);
    in4.sin_family = AF_INET;
    in4.sin_port = htons(port);
    length = sizeof in4;
    return inet_pton(AF_INET, host.c_str(), &in4.sin_addr) == 1;
}

} // namespace kovra::svc
