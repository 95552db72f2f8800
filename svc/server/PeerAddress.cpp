// Address texts and the sources they count under.
#include "svc/server/PeerAddress.h"

#include <arpa/inet.h>
#include <netinet/in.h>

#include <cstring>

namespace kovra::svc {
namespace {

std::string addressText(int family, const void* address) {
    // INET6_ADDRSTRLEN fits the text of any IPv4 or IPv6 address.
    char text[INET6_ADDRSTRLEN] = "?";
    inet_ntop(family, address, text, sizeof text);
    return text;
}

SourceKey ipv4(const std::uint8_t* bytes) {
    std::uint32_t address = 0;
    std::memcpy(&address, bytes, sizeof address);
    return {ntohl(address), SourceKey::kIPv4};
}

} // namespace

// A multiply and a shift mix the prefix in, so that keys that differ only in their low bits spread.
std::size_t SourceKeyHash::operator()(const SourceKey& key) const noexcept {
    const std::uint64_t mixed = (key.bits ^ (std::uint64_t{key.prefix} << 56)) * 0x9E3779B97F4A7C15ull;
    return static_cast<std::size_t>(mixed ^ (mixed >> 29));
}

std::string sourceText(const SourceKey& key) {
    if (key.prefix == SourceKey::kIPv4) {
        const std::uint32_t address = htonl(static_cast<std::uint32_t>(key.bits));
        return addressText(AF_INET, &address);
    }
    if (key.prefix == 0) {
        return {};
    }
    in6_addr address{};
    // Only the top 64 bits are kept in the key. The address is rebuilt from them with the
    // remaining bytes zero, and the prefix length is appended after a slash.
    for (int i = 0; i < 8; ++i) {
        address.s6_addr[i] = static_cast<std::uint8_t>(key.bits >> (56 - 8 * i));
    }
    return addressText(AF_INET6, &address) + "/" + std::to_string(key.prefix);
}

std::string PeerAddress::text() const {
    return family == AF_INET || family == AF_INET6 ? addressText(family, bytes.data()) : "?";
}

PeerAddress peerAddress(const sockaddr_storage& peer) {
    PeerAddress made;
    // For a family other than IPv4 or IPv6, only family is set, and text() gives "?".
    made.family = peer.ss_family;
    if (peer.ss_family == AF_INET) {
        const in_addr& address = reinterpret_cast<const sockaddr_in&>(peer).sin_addr;
        std::memcpy(made.bytes.data(), &address, sizeof address);
        made.source = ipv4(made.bytes.data());
        return made;
    }
    if (peer.ss_family != AF_INET6) {
        return made;
    }
    const in6_addr& address = reinterpret_cast<const sockaddr_in6&>(peer).sin6_addr;
    std::memcpy(made.bytes.data(), &address, sizeof address);
    // An IPv4-mapped IPv6 peer counts under its IPv4 address, taken from the last four bytes, just
    // like a plain IPv4 peer.
    if (IN6_IS_ADDR_V4MAPPED(&address)) {
        made.source = ipv4(&address.s6_addr[12]);
        return made;
    }
    // The first eight bytes, the /64 network, become the source key, so every address in one /64
    // counts as one source.
    std::uint64_t network = 0;
    for (int i = 0; i < 8; ++i) {
        network = (network << 8) | address.s6_addr[i];
    }
    made.source = {network, SourceKey::kIPv6Source};
    // Clearing the low 16 bits of the /64 leaves the /48, so 2001:db8:1:2:: gives the site
    // 2001:db8:1::.
    made.site = {network & ~std::uint64_t{0xFFFF}, SourceKey::kIPv6Site};
    return made;
}

} // namespace kovra::svc
