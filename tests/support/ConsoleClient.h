// A client of the debug console over loopback TCP, for tests: sends lines and reads answers, with
// every wait bounded in time.
#pragma once

#include "tests/support/WaitUntil.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <functional>
#include <string>
#include <string_view>
#include <utility>

namespace kovra::test {

class ConsoleClient {
public:
    // Connects to the port on 127.0.0.1 (or ::1 when ipv6).
    explicit ConsoleClient(int port, bool ipv6 = false) {
        _fd = socket(ipv6 ? AF_INET6 : AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_storage address{};
        socklen_t length = 0;
        if (ipv6) {
            auto* v6 = reinterpret_cast<sockaddr_in6*>(&address);
            v6->sin6_family = AF_INET6;
            v6->sin6_port = htons(static_cast<uint16_t>(port));
            v6->sin6_addr = in6addr_loopback;
            length = sizeof(sockaddr_in6);
        } else {
            auto* v4 = reinterpret_cast<sockaddr_in*>(&address);
            v4->sin_family = AF_INET;
            v4->sin_port = htons(static_cast<uint16_t>(port));
            v4->sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            length = sizeof(sockaddr_in);
        }
        if (connect(_fd, reinterpret_cast<sockaddr*>(&address), length) != 0) {
            close(_fd);
            _fd = -1;
        }
    }
    ~ConsoleClient() {
        if (_fd >= 0) {
            close(_fd);
        }
    }
    ConsoleClient(const ConsoleClient&) = delete;
    ConsoleClient& operator=(const ConsoleClient&) = delete;

    bool connected() const { return _fd >= 0; }

    void send(std::string_view text) {
        while (!text.empty()) {
            const ssize_t sent = ::send(_fd, text.data(), text.size(), MSG_NOSIGNAL);
            if (sent <= 0) {
                return;
            }
            text.remove_prefix(static_cast<std::size_t>(sent));
        }
    }

    // Everything received until the text has arrived (or the patience ran out, or the console closed
    // the connection), from the end of what earlier reads returned. `pump` runs between waits: a test
    // passes the main loop there, which runs the commands handed to the main thread.
    std::string readUntil(std::string_view expected, const std::function<void()>& pump = {}) {
        const auto deadline = std::chrono::steady_clock::now() + kPatience;
        while (_received.find(expected) == std::string::npos && !_closed &&
               std::chrono::steady_clock::now() < deadline) {
            waitAndRead(pump);
        }
        return takeReceived(expected);
    }

    // Everything received within the time.
    std::string readFor(std::chrono::milliseconds duration, const std::function<void()>& pump = {}) {
        const auto deadline = std::chrono::steady_clock::now() + duration;
        while (!_closed && std::chrono::steady_clock::now() < deadline) {
            waitAndRead(pump);
        }
        return std::exchange(_received, {});
    }

    // Whether the console closes the connection within the patience.
    bool closedByConsole() {
        readFor(std::chrono::duration_cast<std::chrono::milliseconds>(kPatience));
        return _closed;
    }

private:
    void waitAndRead(const std::function<void()>& pump) {
        if (pump) {
            pump();
        }
        pollfd polled{_fd, POLLIN, 0};
        if (poll(&polled, 1, 10) <= 0) {
            return;
        }
        char chunk[65536];
        const ssize_t got = recv(_fd, chunk, sizeof chunk, 0);
        if (got <= 0) {
            _closed = true;
            return;
        }
        _received.append(chunk, static_cast<std::size_t>(got));
    }

    // What was received up to the end of the expected text; the rest stays for the next read.
    std::string takeReceived(std::string_view expected) {
        const std::size_t found = _received.find(expected);
        if (found == std::string::npos) {
            return std::exchange(_received, {});
        }
        const std::size_t end = found + expected.size();
        std::string taken = _received.substr(0, end);
        _received.erase(0, end);
        return taken;
    }

    int _fd = -1;
    std::string _received;
    bool _closed = false;
};

} // namespace kovra::test
