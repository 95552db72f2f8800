// What one listening socket has dropped so far (connections refused while its accept queue was full),
// from the kernel's socket diagnostics: the system's ListenOverflows count every listener of the
// machine, those of other programs too.
#pragma once

#include <arpa/inet.h>
#include <linux/inet_diag.h>
#include <linux/netlink.h>
#include <linux/rtnetlink.h>
#include <linux/sock_diag.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <cstdint>

namespace kovra::bench {

namespace detail {

// The drops in one answer's messages, for the listener on the port; true at the end of the answers.
inline bool readDrops(const char* answer, ssize_t length, std::uint16_t port, std::uint64_t& drops) {
    for (auto* message = reinterpret_cast<const nlmsghdr*>(answer); NLMSG_OK(message, length);
         message = NLMSG_NEXT(message, length)) {
        if (message->nlmsg_type == NLMSG_DONE || message->nlmsg_type == NLMSG_ERROR) {
            return true;
        }
        const auto* socket = static_cast<const inet_diag_msg*>(NLMSG_DATA(message));
        if (ntohs(socket->id.idiag_sport) != port) {
            continue;
        }
        int left = static_cast<int>(message->nlmsg_len - NLMSG_LENGTH(sizeof *socket));
        for (auto* attribute = reinterpret_cast<const rtattr*>(socket + 1); RTA_OK(attribute, left);
             attribute = RTA_NEXT(attribute, left)) {
            if (attribute->rta_type == INET_DIAG_SKMEMINFO) {
                drops = static_cast<const std::uint32_t*>(RTA_DATA(attribute))[SK_MEMINFO_DROPS];
            }
        }
    }
    return false;
}

} // namespace detail

// The drops of the TCP listener on the IPv4 port so far; 0 when there is none.
inline std::uint64_t listenerDrops(std::uint16_t port) {
    const int diag = ::socket(AF_NETLINK, SOCK_DGRAM | SOCK_CLOEXEC, NETLINK_SOCK_DIAG);
    if (diag < 0) {
        return 0;
    }
    const timeval patience{1, 0};
    setsockopt(diag, SOL_SOCKET, SO_RCVTIMEO, &patience, sizeof patience);
    struct {
        nlmsghdr header;
        inet_diag_req_v2 request;
    } ask{};
    ask.header.nlmsg_len = sizeof ask;
    ask.header.nlmsg_type = SOCK_DIAG_BY_FAMILY;
    ask.header.nlmsg_flags = NLM_F_REQUEST | NLM_F_DUMP;
    ask.request.sdiag_family = AF_INET;
    ask.request.sdiag_protocol = IPPROTO_TCP;
    ask.request.idiag_states = 1u << TCP_LISTEN;
    ask.request.idiag_ext = 1u << (INET_DIAG_SKMEMINFO - 1);
    std::uint64_t drops = 0;
    if (::send(diag, &ask, sizeof ask, 0) == static_cast<ssize_t>(sizeof ask)) {
        alignas(nlmsghdr) char answer[32768];
        // A dump of the machine's listeners ends with its DONE; the bound keeps a lost one from hanging.
        for (int part = 0; part < 1000; ++part) {
            const ssize_t got = ::recv(diag, answer, sizeof answer, 0);
            if (got <= 0 || detail::readDrops(answer, got, port, drops)) {
                break;
            }
        }
    }
    ::close(diag);
    return drops;
}

} // namespace kovra::bench
