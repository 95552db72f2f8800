// The paced flood's threads: each its share of the pace, its own sources in turn and its own epoll.
#include "bench/PacedFlood.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/epoll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

namespace kovra::bench {
namespace {

constexpr auto kConnectLimit = std::chrono::seconds(2); // the game client's

} // namespace

PacedFlood::PacedFlood(std::uint16_t port, std::vector<std::uint32_t> sources, double perSecond, Mode mode,
                       int threads, std::size_t mostHeld)
    : _port(port), _sources(std::move(sources)), _perThread(perSecond / threads), _mode(mode),
      _threadCount(static_cast<std::size_t>(threads)), _mostPerThread(mostHeld / _threadCount) {
    const Clock::time_point start = Clock::now();
    for (int index = 0; index < threads; ++index) {
        _threads.emplace_back([this, index, start] { run(index, start); });
    }
}

PacedFlood::~PacedFlood() {
    stop();
}

void PacedFlood::stop() {
    _stopping = true;
    for (std::thread& thread : _threads) {
        if (thread.joinable()) {
            thread.join();
        }
    }
}

void PacedFlood::run(int index, Clock::time_point start) {
    const int epoll = epoll_create1(EPOLL_CLOEXEC);
    std::vector<Held> held;
    std::size_t count = 0;
    std::uint64_t opened = 0;
    auto lastSweep = start;
    epoll_event events[256];
    while (!_stopping) {
        const Clock::time_point now = Clock::now();
        const auto due =
            static_cast<std::uint64_t>(std::chrono::duration<double>(now - start).count() * _perThread);
        for (; opened < due; ++opened) {
            if (count < _mostPerThread) {
                const std::size_t turn =
                    static_cast<std::size_t>(opened) * _threadCount + static_cast<std::size_t>(index);
                open(epoll, _sources[turn % _sources.size()], held, count);
            }
        }
        const int ready = epoll_wait(epoll, events, 256, 1);
        for (int i = 0; i < ready; ++i) {
            const int fd = events[i].data.fd;
            Held& one = held[static_cast<std::size_t>(fd)];
            int error = 0;
            socklen_t length = sizeof error;
            const bool made = one.connecting && (events[i].events & EPOLLOUT) != 0 &&
                              getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length) == 0 && error == 0;
            if (made) {
                ++_made;
                one.connecting = false;
            }
            if (made && _mode == Mode::Silent) {
                epoll_event watch{EPOLLIN | EPOLLRDHUP, {.fd = fd}};
                epoll_ctl(epoll, EPOLL_CTL_MOD, fd, &watch);
                continue;
            }
            if (made) {
                const linger now{1, 0};
                setsockopt(fd, SOL_SOCKET, SO_LINGER, &now, sizeof now);
            }
            closeOne(fd, held, count);
        }
        if (now - lastSweep > std::chrono::milliseconds(100)) {
            lastSweep = now;
            for (std::size_t fd = 0; fd < held.size(); ++fd) {
                if (held[fd].open && held[fd].connecting && now - held[fd].since > kConnectLimit) {
                    closeOne(static_cast<int>(fd), held, count);
                }
            }
        }
    }
    for (std::size_t fd = 0; fd < held.size(); ++fd) {
        if (held[fd].open) {
            closeOne(static_cast<int>(fd), held, count);
        }
    }
    ::close(epoll);
}

void PacedFlood::open(int epoll, std::uint32_t source, std::vector<Held>& held, std::size_t& count) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        return;
    }
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(source);
    const int on = 1;
    setsockopt(fd, IPPROTO_IP, IP_BIND_ADDRESS_NO_PORT, &on, sizeof on);
    ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
    address.sin_port = htons(_port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 && errno != EINPROGRESS) {
        ::close(fd);
        return;
    }
    epoll_event watch{EPOLLOUT | EPOLLIN | EPOLLRDHUP, {.fd = fd}};
    epoll_ctl(epoll, EPOLL_CTL_ADD, fd, &watch);
    if (held.size() <= static_cast<std::size_t>(fd)) {
        held.resize(static_cast<std::size_t>(fd) + 1);
    }
    held[static_cast<std::size_t>(fd)] = Held{true, true, Clock::now()};
    ++count;
}

void PacedFlood::closeOne(int fd, std::vector<Held>& held, std::size_t& count) {
    ::close(fd);
    held[static_cast<std::size_t>(fd)].open = false;
    --count;
}

} // namespace kovra::bench
