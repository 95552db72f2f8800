// The floor under the service's door on this machine: a listener of its own, as the service's (the
// kernel's longest queue), and one thread that takes each connection waiting, woken by epoll as the
// service's loop is (not by a blocking accept, which a loop that also waits on its connections cannot
// use). Bare, it closes each connection at once: what the door cannot do with less. Holding, it keeps
// the last connections up to a count, each watched edge-triggered and read to its end, and closes the
// oldest past them: what the kernel alone costs a door that holds a room.
#pragma once

#include <netinet/in.h>
#include <pthread.h>
#include <sys/epoll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <ctime>
#include <list>
#include <stdexcept>
#include <thread>
#include <vector>

namespace kovra::bench {

class AcceptFloor {
public:
    // `held`: the connections kept at most; 0 closes each at once.
    explicit AcceptFloor(std::size_t held = 0)
        : _listener(::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0)), _held(held) {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (_listener < 0 || ::bind(_listener, reinterpret_cast<sockaddr*>(&address), length) != 0 ||
            ::listen(_listener, SOMAXCONN) != 0 ||
            getsockname(_listener, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
            throw std::runtime_error("the accept floor cannot listen on loopback");
        }
        _port = ntohs(address.sin_port);
        _thread = std::thread([this] { run(); });
        while (!_started.load()) {
            std::this_thread::yield();
        }
    }
    ~AcceptFloor() {
        _stopping = true;
        _thread.join();
        ::close(_listener);
    }
    AcceptFloor(const AcceptFloor&) = delete;
    AcceptFloor& operator=(const AcceptFloor&) = delete;

    std::uint16_t port() const { return _port; }
    std::uint64_t accepted() const { return _accepted.load(); }
    // The accepting thread's CPU so far.
    double cpuSeconds() const {
        timespec used{};
        clock_gettime(_clock, &used);
        return static_cast<double>(used.tv_sec) + static_cast<double>(used.tv_nsec) / 1e9;
    }

private:
    void run() {
        pthread_getcpuclockid(pthread_self(), &_clock);
        const int epoll = epoll_create1(EPOLL_CLOEXEC);
        epoll_event watch{EPOLLIN, {.fd = _listener}};
        epoll_ctl(epoll, EPOLL_CTL_ADD, _listener, &watch);
        _started = true;
        epoll_event events[256];
        while (!_stopping) {
            const int count = epoll_wait(epoll, events, 256, 10);
            for (int i = 0; i < count; ++i) {
                if (events[i].data.fd == _listener) {
                    takeAll(epoll);
                } else {
                    readToEnd(events[i].data.fd);
                }
            }
        }
        while (!_order.empty()) {
            drop(_order.front());
        }
        ::close(epoll);
    }

    void takeAll(int epoll) {
        for (int fd = ::accept4(_listener, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC); fd >= 0;
             fd = ::accept4(_listener, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC)) {
            ++_accepted;
            if (_held == 0) {
                ::close(fd);
                continue;
            }
            epoll_event watch{EPOLLIN | EPOLLRDHUP | EPOLLET, {.fd = fd}};
            epoll_ctl(epoll, EPOLL_CTL_ADD, fd, &watch);
            if (_placeOf.size() <= static_cast<std::size_t>(fd)) {
                _placeOf.resize(static_cast<std::size_t>(fd) + 1);
            }
            _placeOf[static_cast<std::size_t>(fd)] = _order.insert(_order.end(), fd);
            if (_order.size() > _held) {
                drop(_order.front());
            }
        }
    }

    // Reads until the socket is empty, and closes it once it has ended.
    void readToEnd(int fd) {
        std::uint8_t buffer[4096];
        ssize_t got = 0;
        do {
            got = ::recv(fd, buffer, sizeof buffer, 0);
        } while (got > 0);
        if (got == 0 || errno != EAGAIN) {
            drop(fd);
        }
    }

    void drop(int fd) {
        _order.erase(_placeOf[static_cast<std::size_t>(fd)]);
        ::close(fd);
    }

    int _listener;
    std::size_t _held;
    std::uint16_t _port = 0;
    clockid_t _clock{};
    std::atomic<bool> _started = false;
    std::atomic<bool> _stopping = false;
    std::atomic<std::uint64_t> _accepted = 0;
    std::list<int> _order;                          // the connections held, oldest first
    std::vector<std::list<int>::iterator> _placeOf; // by descriptor
    std::thread _thread;
};

} // namespace kovra::bench
