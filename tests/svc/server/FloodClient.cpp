// The reconnecting flood's thread: non-blocking connects, and a new one for each that ends.
#include "tests/svc/server/FloodClient.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/epoll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

namespace kovra::svc::test {
namespace {

constexpr int kWaitMs = 10;

} // namespace

FloodClient::FloodClient(std::uint16_t port, std::vector<Source> sources, std::chrono::seconds longest)
    : _port(port), _epoll(epoll_create1(EPOLL_CLOEXEC)) {
    for (const Source& source : sources) {
        for (int i = 0; i < source.connections; ++i) {
            _slots.push_back(Slot{source.address, -1});
        }
    }
    for (std::size_t slot = 0; slot < _slots.size(); ++slot) {
        open(slot);
    }
    const auto end = std::chrono::steady_clock::now() + longest;
    _thread = std::thread([this, end] { run(end); });
}

FloodClient::~FloodClient() {
    stop();
    for (const Slot& slot : _slots) {
        if (slot.fd >= 0) {
            ::close(slot.fd);
        }
    }
    ::close(_epoll);
}

void FloodClient::stop() {
    _stopping = true;
    if (_thread.joinable()) {
        _thread.join();
    }
}

std::vector<FloodClient::Source> FloodClient::oneEach(const std::string& prefix, int addresses) {
    std::vector<Source> sources;
    for (int i = 0; i < addresses; ++i) {
        sources.push_back(Source{prefix + std::to_string(i / 256) + "." + std::to_string(i % 256), 1});
    }
    return sources;
}

void FloodClient::run(std::chrono::steady_clock::time_point end) {
    epoll_event events[256];
    while (!_stopping && std::chrono::steady_clock::now() < end) {
        const int count = epoll_wait(_epoll, events, 256, kWaitMs);
        for (int i = 0; i < count; ++i) {
            drain(events[i].data.u64);
        }
        // Slots whose connect failed at once (no port free just then) try again.
        for (std::size_t slot = 0; slot < _slots.size(); ++slot) {
            if (_slots[slot].fd < 0) {
                open(slot);
            }
        }
    }
}

// A connect in progress; its end (a refusal, a reset, the service's close) shows as an event.
void FloodClient::open(std::size_t slot) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    inet_pton(AF_INET, _slots[slot].address.c_str(), &address.sin_addr);
    const int on = 1;
    setsockopt(fd, IPPROTO_IP, IP_BIND_ADDRESS_NO_PORT, &on, sizeof on);
    ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
    address.sin_port = htons(_port);
    inet_pton(AF_INET, "127.0.0.1", &address.sin_addr);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 && errno != EINPROGRESS) {
        ::close(fd);
        return;
    }
    epoll_event event{EPOLLIN | EPOLLRDHUP, {.u64 = slot}};
    epoll_ctl(_epoll, EPOLL_CTL_ADD, fd, &event);
    _slots[slot].fd = fd;
    ++_opened;
}

// Throws away what the service said; when it has closed the connection, opens another.
void FloodClient::drain(std::size_t slot) {
    int& fd = _slots[slot].fd;
    char sink[256];
    ssize_t got = 0;
    while ((got = ::recv(fd, sink, sizeof sink, MSG_DONTWAIT)) > 0) {
    }
    if (got < 0 && errno == EAGAIN) {
        return;
    }
    ::close(fd);
    fd = -1;
    open(slot);
}

} // namespace kovra::svc::test
