// The floor under the service's door on this machine: a listener of its own, as the service's (the
// kernel's longest queue), and one thread that takes each connection waiting and closes it at once,
// woken by epoll as the service's loop is. What that thread's CPU costs a connection is what the
// service's door cannot do with less.
#pragma once

#include <netinet/in.h>
#include <pthread.h>
#include <sys/epoll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <ctime>
#include <stdexcept>
#include <thread>

namespace kovra::bench {

class AcceptFloor {
public:
    AcceptFloor() : _listener(::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0)) {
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
        epoll_event event{};
        while (!_stopping) {
            if (epoll_wait(epoll, &event, 1, 10) <= 0) {
                continue;
            }
            for (int fd = ::accept4(_listener, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC); fd >= 0;
                 fd = ::accept4(_listener, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC)) {
                ::close(fd);
                ++_accepted;
            }
        }
        ::close(epoll);
    }

    int _listener;
    std::uint16_t _port = 0;
    clockid_t _clock{};
    std::atomic<bool> _started = false;
    std::atomic<bool> _stopping = false;
    std::atomic<std::uint64_t> _accepted = 0;
    std::thread _thread;
};

} // namespace kovra::bench
