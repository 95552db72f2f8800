// The reconnecting flood's thread: non-blocking connects, and a new one for each that ends.
#include "tests/svc/server/FloodClient.h"

#include "svc/proto/Frame.h"
#include "svc/proto/Messages.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/epoll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

namespace kovra::svc::test {
namespace {

// This is the epoll wait in run. It bounds how late the thread sees stop() or its end time, and
// how soon failed slots are retried.
constexpr int kWaitMs = 10;

} // namespace

// Each source is expanded into one slot per connection; for example, sources of 3 and 2
// connections make 5 slots. Each slot is opened before the thread starts, so the constructor alone
// touches the slots until then, and opened() already counts them on return.
FloodClient::FloodClient(std::uint16_t port, std::vector<Source> sources, std::chrono::seconds longest,
                         Mode mode, std::uint32_t rotatingSources)
    : _port(port), _mode(mode), _rotatingSources(rotatingSources), _epoll(epoll_create1(EPOLL_CLOEXEC)) {
    for (const Source& source : sources) {
        for (int i = 0; i < source.connections; ++i) {
            _slots.push_back(Slot{source.address});
        }
    }
    for (std::size_t slot = 0; slot < _slots.size(); ++slot) {
        open(slot);
    }
    const auto end = Clock::now() + longest;
    // From here on only the thread uses the slots, until stop() joins it.
    _thread = std::thread([this, end] { run(end); });
}

// The thread is joined before the descriptors are closed, so run never uses a closed one.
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

void FloodClient::run(Clock::time_point end) {
    epoll_event events[256];
    while (!_stopping && Clock::now() < end) {
        const int count = epoll_wait(_epoll, events, 256, kWaitMs);
        for (int i = 0; i < count; ++i) {
            // The slot index was stored in the event when the socket was added in open.
            const std::size_t slot = events[i].data.u64;
            // EPOLLOUT is registered only while connecting and outside Silent mode, and connected
            // removes it. Every other event, such as data, a hang-up or an error, goes to drain,
            // which reopens the slot once the connection is over.
            if (_slots[slot].connecting && (events[i].events & EPOLLOUT) != 0) {
                connected(slot);
            } else {
                drain(slot);
            }
        }
        // This does nothing outside HelloAndLeave.
        closeHeldPastTheirTime();
        // Slots whose connect failed at once (no port free just then), or that were reset, open again.
        for (std::size_t slot = 0; slot < _slots.size(); ++slot) {
            if (_slots[slot].fd < 0) {
                open(slot);
            }
        }
    }
}

// A connect in progress; its end (a refusal, a reset, the service's close) shows as an event, and so
// does its completion, in the modes that act on it.
void FloodClient::open(std::size_t slot) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    if (_rotatingSources > 0) {
        address.sin_addr.s_addr = htonl(kFirstRotatingSource + _nextRotating);
        _nextRotating = (_nextRotating + 1) % _rotatingSources;
    } else {
        inet_pton(AF_INET, _slots[slot].address.c_str(), &address.sin_addr);
    }
    const int on = 1;
    // The port is picked at connect, unique per peer, so many sources share the port range.
    setsockopt(fd, IPPROTO_IP, IP_BIND_ADDRESS_NO_PORT, &on, sizeof on);
    ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
    // The same structure is reused as the destination: the service's port on 127.0.0.1.
    address.sin_port = htons(_port);
    inet_pton(AF_INET, "127.0.0.1", &address.sin_addr);
    // A non-blocking connect normally returns EINPROGRESS. Any other failure leaves the slot's fd
    // at -1, so the next pass of run tries again.
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 && errno != EINPROGRESS) {
        ::close(fd);
        return;
    }
    // A Silent slot never watches for completion, so connected never runs and it sends nothing.
    const bool awaitConnect = _mode != Mode::Silent;
    epoll_event event{EPOLLIN | EPOLLRDHUP | (awaitConnect ? EPOLLOUT : 0u), {.u64 = slot}};
    epoll_ctl(_epoll, EPOLL_CTL_ADD, fd, &event);
    // A fresh Slot keeps the address and resets closeAt, so the hold timer starts again with the
    // next HELLO_OK.
    _slots[slot] = Slot{_slots[slot].address, fd, awaitConnect};
    ++_opened;
}

// Closing the descriptor also drops it from the epoll set, so no stale events come for the old
// socket.
void FloodClient::reopen(std::size_t slot) {
    ::close(_slots[slot].fd);
    _slots[slot].fd = -1;
    open(slot);
}

// Made: reset at once, or HELLO sent.
void FloodClient::connected(std::size_t slot) {
    Slot& made = _slots[slot];
    made.connecting = false;
    if (_mode == Mode::Reset) {
        // A linger of zero seconds makes close abort the connection with a reset instead of an
        // orderly close.
        const linger now{1, 0};
        setsockopt(made.fd, SOL_SOCKET, SO_LINGER, &now, sizeof now);
        ::close(made.fd);
        // The fd is set to -1 so the loop at the end of the current pass of run opens the slot
        // again.
        made.fd = -1;
        return;
    }
    const std::vector<std::uint8_t> hello = encodeFrame(Hello{kMagic, kProtocolVersion, "flood"}, 1);
    [[maybe_unused]] const ssize_t sent = ::send(made.fd, hello.data(), hello.size(), MSG_NOSIGNAL);
    // EPOLLOUT is dropped now that the connect is done; otherwise the writable socket would keep
    // reporting.
    epoll_event event{EPOLLIN | EPOLLRDHUP, {.u64 = slot}};
    epoll_ctl(_epoll, EPOLL_CTL_MOD, made.fd, &event);
}

// Throws away what the service said (a HELLO_OK starts a held connection's time); when it has closed
// the connection, opens another.
void FloodClient::drain(std::size_t slot) {
    Slot& held = _slots[slot];
    char sink[256];
    ssize_t got = 0;
    while ((got = ::recv(held.fd, sink, sizeof sink, MSG_DONTWAIT)) > 0) {
        // Only the first reply starts the hold timer (closeAt is still max). Later bytes do not
        // extend it.
        if (_mode == Mode::HelloAndLeave && held.closeAt == Clock::time_point::max()) {
            held.closeAt = Clock::now() + kHelloHeld;
        }
    }
    // EAGAIN means the connection is still open with nothing more to read. A return of 0 (closed)
    // or any other error reopens the slot.
    if (got < 0 && errno == EAGAIN) {
        return;
    }
    reopen(slot);
}

void FloodClient::closeHeldPastTheirTime() {
    if (_mode != Mode::HelloAndLeave) {
        return;
    }
    const Clock::time_point now = Clock::now();
    for (std::size_t slot = 0; slot < _slots.size(); ++slot) {
        // Slots that never got a reply keep closeAt at max and are never closed here.
        if (_slots[slot].fd >= 0 && _slots[slot].closeAt <= now) {
            reopen(slot);
        }
    }
}

} // namespace kovra::svc::test
