// The paced player's attempts, with the game client's own timing.
#include "tests/svc/server/PacedPlayerClient.h"

#include "app/native/svcclient/ServiceClientConfig.h"
#include "tests/svc/server/LoopbackClient.h"

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <thread>

namespace kovra::svc::test {
namespace {

// The result is clamped at 0 so a passed deadline makes poll return at once; a negative timeout
// would make poll wait indefinitely.
int msLeft(std::chrono::steady_clock::time_point deadline) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    return static_cast<int>(std::max<std::int64_t>(left.count(), 0));
}

} // namespace

PacedPlayer::PacedPlayer(std::uint16_t port, std::string from, std::chrono::milliseconds roundTrip,
                         std::optional<PlayerKey> key)
    : _port(port), _from(std::move(from)), _roundTrip(roundTrip),
      _key(key ? std::move(*key) : *PlayerKey::generate()) {}

PacedPlayer::~PacedPlayer() {
    hangUp();
}

// _attempts counts across calls, so a later call only has the attempts left over, and a signed-in
// player returns at once. The first attempt in a call has no pause. Each later one waits
// backoffFirstMs, then twice that, and so on, capped at backoffMaxMs.
bool PacedPlayer::signIn(int attempts) {
    const ServiceClientConfig client;
    const auto start = Clock::now();
    int backoffMs = client.backoffFirstMs;
    while (!_signedIn && _attempts < attempts) {
        if (_attempts > 0) {
            std::this_thread::sleep_for(std::chrono::milliseconds(backoffMs));
            backoffMs = std::min(backoffMs * 2, client.backoffMaxMs);
        }
        ++_attempts;
        _signedIn = attempt();
    }
    // The time covers the back-off sleeps too, and it is recorded even when every attempt failed.
    _signInMs = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    return _signedIn;
}

bool PacedPlayer::attempt() {
    const ServiceClientConfig client;
    // The previous attempt's connection and any half-read frame are dropped first.
    hangUp();
    if (!connectWithin(Clock::now() + std::chrono::milliseconds(client.connectTimeoutMs))) {
        return false;
    }
    // One request time, counted from the completed connect, covers both replies and the two
    // round-trip sleeps.
    const auto deadline = Clock::now() + std::chrono::milliseconds(client.requestTimeoutMs);
    std::this_thread::sleep_for(_roundTrip);
    send(Hello{kMagic, kProtocolVersion, "paced"}, 0);
    const std::optional<AnyMessage> hello = next(deadline);
    const auto* helloOk = hello ? std::get_if<HelloOk>(&*hello) : nullptr;
    // Any other reply, an ERROR included, ends the attempt; next has already recorded the ERROR in
    // _lastError.
    if (helloOk == nullptr) {
        return false;
    }
    std::this_thread::sleep_for(_roundTrip);
    SignIn signIn{_key.publicKey(), {}, "Paced"};
    signIn.signature =
        _key.sign(signInMessage(helloOk->serverId, helloOk->nonce, signIn.publicKey, signIn.alias));
    send(signIn, 0);
    const std::optional<AnyMessage> reply = next(deadline);
    return reply && std::holds_alternative<SignedIn>(*reply);
}

// On failure the descriptor stays in _fd; the next attempt's hangUp, or the destructor, closes it.
bool PacedPlayer::connectWithin(Clock::time_point deadline) {
    _fd = beginConnect(LoopbackSource::parse(_from), _port);
    if (_fd < 0) {
        _lastError = std::string("cannot connect: ") + std::strerror(errno);
        return false;
    }
    const int on = 1;
    // Frames are sent without waiting to be coalesced, so the paced timing is not stretched by the
    // kernel.
    setsockopt(_fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    pollfd wait{_fd, POLLOUT, 0};
    int error = 0;
    socklen_t length = sizeof error;
    if (::poll(&wait, 1, msLeft(deadline)) != 1 ||
        getsockopt(_fd, SOL_SOCKET, SO_ERROR, &error, &length) != 0 || error != 0) {
        _lastError = "no connection within the client's time";
        return false;
    }
    return true;
}

template <class Message> void PacedPlayer::send(const Message& message, std::uint16_t reqId) {
    const std::vector<std::uint8_t> frame = encodeFrame(message, reqId);
    // MSG_NOSIGNAL avoids SIGPIPE when the service has closed the connection. A failed send shows
    // up as a missing reply in next.
    [[maybe_unused]] const ssize_t sent = ::send(_fd, frame.data(), frame.size(), MSG_NOSIGNAL);
}

// The next frame within the deadline; an ERROR is kept as the game would show it.
std::optional<AnyMessage> PacedPlayer::next(Clock::time_point deadline) {
    for (;;) {
        FrameView frame;
        ErrorCode error = ErrorCode::None;
        // A complete frame already buffered from an earlier read is returned before waiting for
        // more bytes.
        if (_decoder.next(frame, error) == FrameDecoder::Status::Frame) {
            AnyMessage message = decodeAny(frame.type, frame.payload).message;
            if (const auto* refused = std::get_if<Error>(&message)) {
                _lastError = std::string(errorCodeName(refused->code)) + ": " + refused->detail;
            }
            return message;
        }
        pollfd wait{_fd, POLLIN, 0};
        if (::poll(&wait, 1, msLeft(deadline)) != 1) {
            _lastError = "no answer within the client's time";
            return std::nullopt;
        }
        std::uint8_t buffer[kReadBufferBytes];
        // The read takes no more than the decoder has room for.
        const ssize_t got = ::recv(_fd, buffer, _decoder.space(), 0);
        // A return of 0 is the service's close, and a negative value other than EAGAIN is an
        // error. EAGAIN only loops back to poll.
        if (got <= 0 && !(got < 0 && errno == EAGAIN)) {
            _lastError = "closed by the service";
            return std::nullopt;
        }
        if (got > 0) {
            _decoder.feed(buffer, static_cast<std::size_t>(got));
        }
    }
}

bool PacedPlayer::answersPing() {
    if (!_signedIn) {
        return false;
    }
    // The ping has a fixed ten-second wait of its own, not the client's request time.
    send(Ping{1}, 9);
    const std::optional<AnyMessage> reply = next(Clock::now() + std::chrono::seconds(10));
    return reply && std::holds_alternative<Pong>(*reply);
}

void PacedPlayer::hangUp() {
    if (_fd >= 0) {
        ::close(_fd);
    }
    _fd = -1;
    // The decoder is reset so bytes left from an old connection never join the next one's frames.
    _decoder = FrameDecoder();
}

} // namespace kovra::svc::test
