// Where a client of a service on the loopback connects from: an IPv4 address of 127.0.0.0/8, to
// 127.0.0.1, or an IPv6 address of a prefix routed to the loopback (`ip -6 route add local PREFIX dev
// lo`, bound with IPV6_FREEBIND), to ::1. Shared by the service's test clients and its load benchmark.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace kovra::svc::test {

struct LoopbackSource {
    std::uint32_t ipv4 = 0; // host order
    std::array<std::uint8_t, 16> ipv6{};
    bool isIpv6 = false;

    // A numeric address of either family.
    static LoopbackSource parse(const std::string& text);
};

// IPv4 addresses in host order, as sources.
std::vector<LoopbackSource> ipv4Sources(const std::vector<std::uint32_t>& addresses);

// A non-blocking socket from the source with its connect to the service's port begun; -1, with errno
// set, when it could not begin.
int beginConnect(const LoopbackSource& from, std::uint16_t port);

} // namespace kovra::svc::test
