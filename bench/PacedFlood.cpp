// The paced flood's threads: each its share of the pace, its own sources in turn and its own epoll.
#include "bench/PacedFlood.h"

#include "svc/proto/Frame.h"
#include "svc/proto/SignInProof.h"

#include <sys/epoll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

namespace kovra::bench {
namespace {

// The sweep in run gives up any connect still pending after this long.
constexpr auto kConnectLimit = std::chrono::seconds(2); // the game client's

// A SIGN_IN with a real key over a nonce the service never gave: its signature does not hold.
std::vector<std::uint8_t> badSignIn() {
    // The key is real, but the signed message uses empty values in place of the service's nonce,
    // so the service cannot verify the signature.
    const std::optional<svc::PlayerKey> key = svc::PlayerKey::generate();
    svc::SignIn signIn{key->publicKey(), {}, "Flood"};
    signIn.signature = key->sign(svc::signInMessage({}, {}, signIn.publicKey, signIn.alias));
    return svc::encodeFrame(signIn, 2);
}

void sendAll(int fd, const std::vector<std::uint8_t>& bytes) {
    // MSG_NOSIGNAL keeps a peer that has already closed from raising SIGPIPE, and MSG_DONTWAIT
    // keeps a full socket from blocking the thread. A short or failed send is not retried.
    [[maybe_unused]] const ssize_t sent = ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
}

} // namespace

// Both the pace and the bound are split evenly among the threads. The bound uses integer division:
// mostHeld 1000 over 3 threads gives 333 each, so 999 in all. With perSecond 1000 and 4 threads,
// each thread paces at 250 a second.
PacedFlood::PacedFlood(std::uint16_t port, std::vector<Source> sources, double perSecond, Mode mode,
                       int threads, std::size_t mostHeld)
    : _port(port), _sources(std::move(sources)), _perThread(perSecond / threads), _mode(mode),
      _threadCount(static_cast<std::size_t>(threads)), _mostPerThread(mostHeld / _threadCount),
      _hello(svc::encodeFrame(svc::Hello{svc::kMagic, svc::kProtocolVersion, "flood"}, 1)),
      _badSignIn(badSignIn()) {
    const Clock::time_point start = Clock::now();
    for (int index = 0; index < threads; ++index) {
        // Every thread gets the same start, so their due counts together add up to perSecond.
        _threads.emplace_back([this, index, start] { run(index, start); });
    }
}

PacedFlood::~PacedFlood() {
    // Threads see the stop flag within about one epoll wait, then close what they hold before they
    // are joined.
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
    // Each thread has its own epoll, held table and count. Only the pace settings, the frames and
    // _made are shared.
    const int epoll = epoll_create1(EPOLL_CLOEXEC);
    std::vector<Held> held;
    std::size_t count = 0;
    std::uint64_t opened = 0;
    auto lastSweep = start;
    epoll_event events[256];
    while (!_stopping) {
        const Clock::time_point now = Clock::now();
        // Due is the number of connects this thread should have opened by now. For example, at 250
        // a second and 0.5 s in, 125 are due.
        const auto due =
            static_cast<std::uint64_t>(std::chrono::duration<double>(now - start).count() * _perThread);
        for (; opened < due; ++opened) {
            // A connect that falls due while this thread is at its bound is skipped, not put off:
            // opened still advances past it.
            if (count < _mostPerThread) {
                // The turns interleave across the threads. With 2 threads and 3 sources, thread 0
                // takes turns 0, 2, 4, … (sources 0, 2, 1, …) and thread 1 takes turns 1, 3, 5, …
                // (sources 1, 0, 2, …).
                const std::size_t turn =
                    static_cast<std::size_t>(opened) * _threadCount + static_cast<std::size_t>(index);
                open(epoll, _sources[turn % _sources.size()], held, count);
            }
        }
        // The 1 ms timeout keeps the loop re-checking the pace and the stop flag even when no
        // socket is ready.
        const int ready = epoll_wait(epoll, events, 256, 1);
        for (int i = 0; i < ready; ++i) {
            const int fd = events[i].data.fd;
            // The held table is indexed by descriptor number. Numbers taken by other threads leave
            // slots here that stay not open.
            Held& one = held[static_cast<std::size_t>(fd)];
            if (!one.connecting) {
                readAnswers(fd, held, count);
                continue;
            }
            int error = 0;
            socklen_t length = sizeof error;
            // A pending connect counts as made only when the socket is writable and SO_ERROR is
            // zero. A hang-up or an error closes it without counting it.
            if ((events[i].events & EPOLLOUT) != 0 &&
                getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length) == 0 && error == 0) {
                connected(epoll, fd, held, count);
            } else {
                closeOne(fd, held, count);
            }
        }
        // Overdue connects are swept at most every 100 ms rather than on every pass.
        if (now - lastSweep > std::chrono::milliseconds(100)) {
            lastSweep = now;
            for (std::size_t fd = 0; fd < held.size(); ++fd) {
                if (held[fd].open && held[fd].connecting && now - held[fd].since > kConnectLimit) {
                    closeOne(static_cast<int>(fd), held, count);
                }
            }
        }
    }
    // On stop, the thread closes everything it still holds, which brings its count back to zero.
    for (std::size_t fd = 0; fd < held.size(); ++fd) {
        if (held[fd].open) {
            closeOne(static_cast<int>(fd), held, count);
        }
    }
    ::close(epoll);
}

void PacedFlood::open(int epoll, const Source& source, std::vector<Held>& held, std::size_t& count) {
    // A negative descriptor means the connect could not begin. Nothing is held or counted, and
    // this source's turn is spent.
    const int fd = svc::test::beginConnect(source, _port);
    if (fd < 0) {
        return;
    }
    // EPOLLOUT reports when the connect finishes. EPOLLIN and EPOLLRDHUP catch an early close or
    // reset.
    epoll_event watch{EPOLLOUT | EPOLLIN | EPOLLRDHUP, {.fd = fd}};
    epoll_ctl(epoll, EPOLL_CTL_ADD, fd, &watch);
    if (held.size() <= static_cast<std::size_t>(fd)) {
        held.resize(static_cast<std::size_t>(fd) + 1);
    }
    // The fields are open, connecting and not yet signed in badly. `since` is the time the sweep
    // compares against kConnectLimit.
    held[static_cast<std::size_t>(fd)] = Held{true, true, false, Clock::now()};
    ++count;
}

// Made: reset at once, or held, silent or after its HELLO, until the service closes it.
void PacedFlood::connected(int epoll, int fd, std::vector<Held>& held, std::size_t& count) {
    // This counts every completed connect, including those that Reset mode drops at once.
    ++_made;
    held[static_cast<std::size_t>(fd)].connecting = false;
    if (_mode == Mode::Reset) {
        // Lingering on with a zero timeout makes the close send a reset instead of an orderly
        // shutdown.
        const linger now{1, 0};
        setsockopt(fd, SOL_SOCKET, SO_LINGER, &now, sizeof now);
        closeOne(fd, held, count);
        return;
    }
    if (_mode != Mode::Silent) {
        sendAll(fd, _hello);
    }
    // Dropping EPOLLOUT stops a writable socket from waking epoll_wait on every pass.
    epoll_event watch{EPOLLIN | EPOLLRDHUP, {.fd = fd}};
    epoll_ctl(epoll, EPOLL_CTL_MOD, fd, &watch);
}

// A silent connection hears nothing but its end; the others read what comes, the one that signs in
// badly answering the first of it, until the service closes them.
void PacedFlood::readAnswers(int fd, std::vector<Held>& held, std::size_t& count) {
    if (_mode == Mode::Silent) {
        closeOne(fd, held, count);
        return;
    }
    std::uint8_t sink[4096];
    ssize_t got = 0;
    // The socket is drained and the bytes are discarded. In BadSignIn mode, the first bytes to
    // arrive, whatever they are, trigger the one bad SIGN_IN.
    while ((got = ::recv(fd, sink, sizeof sink, MSG_DONTWAIT)) > 0) {
        Held& one = held[static_cast<std::size_t>(fd)];
        if (_mode == Mode::BadSignIn && !one.signedInBadly) {
            one.signedInBadly = true;
            sendAll(fd, _badSignIn);
        }
    }
    // Zero means the service closed the connection, and any errno other than EAGAIN is a failure.
    // EAGAIN only means the socket is drained, so the connection stays.
    if (got == 0 || errno != EAGAIN) {
        closeOne(fd, held, count);
    }
}

// The caller must pass a descriptor that is still held open, because the count is decremented
// unconditionally.
void PacedFlood::closeOne(int fd, std::vector<Held>& held, std::size_t& count) {
    ::close(fd);
    held[static_cast<std::size_t>(fd)].open = false;
    --count;
}

} // namespace kovra::bench
