// The loopback HTTP responder: accept, read the request head, answer by path, close.
#include "tests/support/LoopbackHttpResponder.h"

#include "tests/support/WaitUntil.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>

namespace kovra::test {
namespace {

// Both polling loops and the reply delay wake at this interval, so a stop request is seen within
// about 20 milliseconds.
constexpr int kPollMilliseconds = 20;
// The head stops growing once it reaches this size, even without a blank line; the last read can
// push it up to 511 bytes past.
constexpr std::size_t kLongestHead = 8192;
// A client writes its head as it connects; only one that never does waits this long.
constexpr auto kReadLimit = kPatience;

const char* reasonFor(int status) {
    switch (status) {
    case 200:
        return "OK";
    case 302:
        return "Found";
    case 404:
        return "Not Found";
    default:
        // Any status not listed gets this reason phrase.
        return "Status";
    }
}

// The request's head, read until the blank line, the cap or the time limit.
std::string readHead(int connection) {
    std::string head;
    const auto deadline = std::chrono::steady_clock::now() + kReadLimit;
    char buffer[512];
    while (head.find("\r\n\r\n") == std::string::npos && head.size() < kLongestHead &&
           std::chrono::steady_clock::now() < deadline) {
        pollfd ready{connection, POLLIN, 0};
        // A poll that times out only re-checks the blank line, the cap and the deadline.
        if (::poll(&ready, 1, kPollMilliseconds) <= 0) {
            continue;
        }
        const ssize_t count = ::recv(connection, buffer, sizeof buffer, 0);
        // Zero means the client closed and a negative count is an error; either way the head read
        // so far is returned.
        if (count <= 0) {
            break;
        }
        head.append(buffer, static_cast<std::size_t>(count));
    }
    return head;
}

void writeAll(int connection, const std::string& bytes) {
    std::size_t sent = 0;
    while (sent < bytes.size()) {
        // MSG_NOSIGNAL makes writing to a closed client return an error rather than raise SIGPIPE;
        // the first failure drops the rest.
        const ssize_t count = ::send(connection, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (count <= 0) {
            return;
        }
        sent += static_cast<std::size_t>(count);
    }
}

} // namespace

LoopbackHttpResponder::LoopbackHttpResponder(std::map<std::string, Reply> routes)
    : _routes(std::move(routes)) {
    _listener = ::socket(AF_INET, SOCK_STREAM, 0);
    // The zeroed port asks the system for a free one, and getsockname reads back which.
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (_listener < 0 || ::bind(_listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(_listener, 8) != 0 ||
        ::getsockname(_listener, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        // On any failure no thread starts and the port stays 0.
        return;
    }
    _port = ntohs(address.sin_port);
    _thread = std::thread([this] { serve(); });
}

LoopbackHttpResponder::~LoopbackHttpResponder() {
    // Set before the join so the serving loop and any delay in progress end within one poll
    // interval.
    _stopping = true;
    if (_thread.joinable()) {
        _thread.join();
    }
    if (_listener >= 0) {
        ::close(_listener);
    }
}

std::string LoopbackHttpResponder::baseUrl() const {
    return "http://127.0.0.1:" + std::to_string(_port);
}

void LoopbackHttpResponder::serve() {
    while (!_stopping) {
        pollfd ready{_listener, POLLIN, 0};
        if (::poll(&ready, 1, kPollMilliseconds) <= 0) {
            continue;
        }
        const int connection = ::accept(_listener, nullptr, nullptr);
        if (connection < 0) {
            continue;
        }
        // Connections are served one at a time, so a delayed reply holds back the next client.
        answer(connection);
        ::close(connection);
    }
}

void LoopbackHttpResponder::answer(int connection) {
    const std::string head = readHead(connection);
    const std::size_t pathStart = head.find(' ');
    // The path lies between the first two spaces: "GET /a?x HTTP/1.1" gives "/a?x", query
    // included.
    const std::size_t pathEnd = head.find(' ', pathStart + 1);
    if (pathStart == std::string::npos || pathEnd == std::string::npos) {
        return;
    }
    // Counted once the request line parses, so 404 answers count too.
    ++_requests;
    const auto route = _routes.find(head.substr(pathStart + 1, pathEnd - pathStart - 1));
    const Reply reply = route != _routes.end() ? route->second : Reply{.status = 404, .body = "not here"};
    const auto until = std::chrono::steady_clock::now() + reply.delay;
    while (!_stopping && std::chrono::steady_clock::now() < until) {
        std::this_thread::sleep_for(std::chrono::milliseconds(kPollMilliseconds));
    }
    // Extra headers come after Connection and before the blank line that ends the head.
    writeAll(connection, "HTTP/1.1 " + std::to_string(reply.status) + " " + reasonFor(reply.status) +
                             "\r\nContent-Length: " + std::to_string(reply.body.size()) +
                             "\r\nConnection: close\r\n" + reply.headers + "\r\n" + reply.body);
}

} // namespace kovra::test
