// Service endpoints: numeric "host:port" or "[v6]:port" text, whether a host is loopback, and the
// socket address of one. Shared by the service's command line and the game's client.
#pragma once

#include <sys/socket.h>

#include <cstdint>
#include <string>

namespace kovra::svc {

// Splits "host:port" (numeric IPv4) or "[v6]:port"; false for anything else, names included.
bool splitEndpoint(const std::string& endpoint, std::string& host, std::uint16_t& port);
bool isLoopbackHost(const std::string& host);
// The address to bind or connect to; false when the host is not numeric.
bool socketAddress(const std::string& host, std::uint16_t port, sockaddr_storage& address, socklen_t& length);

} // namespace kovra::svc
