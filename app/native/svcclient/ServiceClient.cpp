// The service client: the main-thread facade, then the I/O thread's connection.
#include "app/native/svcclient/ServiceClient.h"

#include "app/native/svcclient/ServiceIdentity.h"
#include "app/native/svcclient/ServiceLauncher.h"
#include "app/native/svcclient/ServiceStartGate.h"
#include "engine/core/Log.h"
#include "svc/proto/Endpoint.h"
#include "svc/proto/Frame.h"

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <deque>
#include <map>
#include <mutex>
#include <thread>

namespace kovra::svc {
namespace {

// Poll timeout: timers, heartbeats and request deadlines are checked at least this often even when
// the socket and the work queue are idle.
constexpr int kPollMs = 50;

// Monotonic milliseconds for every deadline and heartbeat; wall-clock time is used only when the
// identity remembers a sign-in.
std::int64_t steadyMs() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

std::int64_t wallClockMs() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

ServiceError errorOf(ServiceError::Kind kind, std::string text) {
    return ServiceError{kind, ErrorCode::None, std::move(text)};
}

// Text is the error code's name alone when the detail is empty, otherwise the name, a colon and
// the detail.
ServiceError refusal(const Error& error) {
    return ServiceError{ServiceError::Kind::Refused, error.code,
                        std::string(errorCodeName(error.code)) +
                            (error.detail.empty() ? "" : ": " + error.detail)};
}

} // namespace

// ---- The I/O thread's side ----

class ServiceClient::Connection {
public:
    // Called on the I/O thread with the reply, or with null and the reason there is none.
    using Completion = std::function<void(const AnyMessage* reply, const ServiceError& error)>;

    // Made on the main thread before anything there can ask the service's address: a start of the
    // service may follow, and requests to it wait for the first connection.
    explicit Connection(ServiceClient& owner)
        : _owner(owner), _config(owner._config), _identity(_config.homeDir) {
        // The eventfd is the wake-up for poll: run() adds 1 to its counter, runWork() reads it
        // back to zero, and poll sees it readable in between.
        _wake = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
        // The gate is opened here, before the I/O thread exists, so requests to the service's
        // address already wait for this connection.
        if (_config.autostart) {
            openStartGate();
        }
    }
    ~Connection() {
        // The stop flag is set through the work queue so that only the I/O thread writes it; the
        // socket and eventfd are closed after the join, when no other thread uses them, and the
        // gate is settled so waiters are released even if no connection was made.
        run([this] { _stopping = true; });
        if (_thread.joinable()) {
            _thread.join();
        }
        closeSocket();
        ::close(_wake);
        settleStartGate();
    }

    void start() {
        _thread = std::thread([this] { loop(); });
    }

    // Queues work for the I/O thread; safe from any thread.
    void run(std::function<void()> work) {
        {
            std::lock_guard<std::mutex> lock(_mutex);
            _work.push_back(std::move(work));
        }
        const std::uint64_t one = 1;
        // The write happens outside the lock; several writes before one read only add to the
        // counter, so one wake-up runs them all.
        [[maybe_unused]] const ssize_t written = ::write(_wake, &one, sizeof one);
    }

    // I/O thread: sends a request and calls `done` exactly once.
    template <class Message> void send(const Message& message, std::uint8_t flags, Completion done) {
        // Outside SignedIn a request fails at once through its completion and nothing is framed.
        if (_phase != Phase::SignedIn) {
            if (done) {
                done(nullptr, errorOf(ServiceError::Kind::NotSignedIn, "not signed in"));
            }
            return;
        }
        trackOutgoing(message);
        const std::uint16_t reqId = nextRequestId();
        appendFrame(_out, message, reqId, flags);
        if (done) {
            // Only requests with a completion get an entry and a deadline; a send without one,
            // such as match data, is never tracked.
            _pending[reqId] = Pending{steadyMs() + _config.requestTimeoutMs, std::move(done)};
        }
        // Sends what the socket takes now; any remainder stays in _out and goes out when poll
        // reports POLLOUT.
        flush();
    }

    // Resets failure reporting, back-off and the one-time autostart, so the next refusal may
    // launch the service again; the attempt is moved to now only in Waiting, since other phases
    // already have a connection under way.
    void retryNow() {
        _failureReported = false;
        _waitingForPlayer = false;
        _backoffMs = _config.backoffFirstMs;
        _launched = false;
        if (_phase == Phase::Waiting) {
            _nextAttemptMs = 0;
        }
    }

    void signInWithAlias(const std::string& alias) {
        _chosenAlias = alias;
        // In Waiting (for example after an Ask-mode refusal that stopped reconnecting) this
        // reconnects at once; signIn reads the stored alias on the next HelloOk.
        if (_phase == Phase::Waiting) {
            retryNow();
        }
    }

private:
    // Phases go Waiting, Connecting (skipped when connect succeeds at once), Hello, SigningIn,
    // SignedIn; every failure goes back to Waiting.
    enum class Phase { Waiting, Connecting, Hello, SigningIn, SignedIn };
    struct Pending {
        std::int64_t deadlineMs = 0;
        Completion done;
    };
    // The match as the I/O thread knows it; others never holds self and is what
    // synthesiseDepartures reports on loss.
    struct CurrentMatch {
        std::uint64_t id = 0;
        std::string self;
        std::vector<std::string> others;
    };

    // ---- Loop ----

    void loop() {
        _nextAttemptMs = 0;
        while (!_stopping) {
            // With no socket only the eventfd is polled; POLLOUT is asked for while connecting, to
            // learn when connect finishes, or while output is queued.
            pollfd fds[2] = {{_wake, POLLIN, 0}, {_fd, 0, 0}};
            if (_fd >= 0) {
                fds[1].events =
                    static_cast<short>(POLLIN | (_phase == Phase::Connecting || !_out.empty() ? POLLOUT : 0));
            }
            ::poll(fds, _fd >= 0 ? 2 : 1, kPollMs);
            // Queued work runs before socket events, so a request queued this tick is framed
            // before the socket is served.
            runWork();
            if (_fd >= 0 && fds[1].revents != 0) {
                onSocket(fds[1].revents);
            }
            onTimers(steadyMs());
            _launcher.reap();
        }
    }

    void runWork() {
        std::uint64_t count = 0;
        // Drains the eventfd counter; the descriptor is non-blocking, so after a timeout wake-up
        // the read just fails without waiting.
        [[maybe_unused]] const ssize_t got = ::read(_wake, &count, sizeof count);
        std::deque<std::function<void()>> work;
        {
            std::lock_guard<std::mutex> lock(_mutex);
            // The queue is swapped out under the lock and run without it, so work that calls run()
            // again cannot deadlock and lands in the next batch.
            work.swap(_work);
        }
        for (auto& item : work) {
            item();
        }
    }

    void onTimers(std::int64_t now) {
        // At most one phase action per tick; in Waiting with _waitingForPlayer set no attempt is
        // made until retryNow or signInWithAlias clears it.
        if (_phase == Phase::Waiting && !_waitingForPlayer && now >= _nextAttemptMs) {
            attempt();
        } else if (_phase == Phase::Connecting && now >= _deadlineMs) {
            connectFailed(ETIMEDOUT);
        } else if ((_phase == Phase::Hello || _phase == Phase::SigningIn) && now >= _deadlineMs) {
            lose("the service did not answer the sign-in");
        } else if (_phase == Phase::SignedIn && now - _lastFrameMs >= _config.lossTimeoutMs) {
            lose("no answer from the service");
        }
        // Heartbeats go out in Hello, SigningIn and SignedIn; the ping carries the low 32 bits of
        // the monotonic time and request id 0, so no reply is tracked.
        if (_phase != Phase::Waiting && _phase != Phase::Connecting && now >= _nextPingMs) {
            _nextPingMs = now + _config.heartbeatMs;
            appendFrame(_out, Ping{static_cast<std::uint32_t>(now)}, 0);
            flush();
        }
        // Each expired entry is erased before its completion runs, and erase's return value keeps
        // the iteration valid.
        for (auto it = _pending.begin(); it != _pending.end();) {
            if (now >= it->second.deadlineMs) {
                Completion done = std::move(it->second.done);
                it = _pending.erase(it);
                done(nullptr, errorOf(ServiceError::Kind::Timeout, "no answer in time"));
            } else {
                ++it;
            }
        }
    }

    // ---- Connecting ----

    void attempt() {
        _fd = ::socket(_config.host.find(':') != std::string::npos ? AF_INET6 : AF_INET,
                       SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        sockaddr_storage address{};
        socklen_t length = 0;
        socketAddress(_config.host, _config.port, address, length);
        if (_fd < 0) {
            connectFailed(errno);
            return;
        }
        const int on = 1;
        setsockopt(_fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on); // match frames are small and timely
        // The socket is non-blocking, so connect may succeed at once, report EINPROGRESS (then
        // poll's POLLOUT and SO_ERROR give the result, under a deadline) or fail outright.
        if (::connect(_fd, reinterpret_cast<sockaddr*>(&address), length) == 0) {
            connected();
        } else if (errno == EINPROGRESS) {
            _phase = Phase::Connecting;
            _deadlineMs = steadyMs() + _config.connectTimeoutMs;
        } else {
            connectFailed(errno);
        }
    }

    void connectFailed(int error) {
        closeSocket();
        _phase = Phase::Waiting;
        const std::int64_t now = steadyMs();
        // The service is launched only on ECONNREFUSED, with autostart on and no launch yet in
        // this run; a launch that starts opens the gate and allows autostartRetries quick retries.
        if (error == ECONNREFUSED && _config.autostart && !_launched) {
            _launched = true;
            if (_launcher.launch(_config)) {
                openStartGate();
                _autostartLeft = _config.autostartRetries;
            }
        }
        // With autostartRetries 3, refusals after a launch are retried three times at
        // autostartRetryMs; the fourth refusal falls through to fail and its back-off.
        if (_autostartLeft > 0) {
            --_autostartLeft;
            _nextAttemptMs = now + _config.autostartRetryMs;
            return;
        }
        fail("game service not reachable at " + _config.endpoint() + ": " + std::strerror(error));
    }

    void connected() {
        // The service answered, so other requests to its address may go ahead.
        settleStartGate();
        _phase = Phase::Hello;
        _autostartLeft = 0;
        const std::int64_t now = steadyMs();
        _lastFrameMs = now;
        _nextPingMs = now + _config.heartbeatMs;
        // One deadline covers both Hello and SigningIn; onTimers drops the connection if SignedIn
        // is not reached by then.
        _deadlineMs = now + _config.requestTimeoutMs;
        appendFrame(_out, Hello{kMagic, kProtocolVersion, _config.build}, 0);
        flush();
    }

    // A failure before sign-in: said once per run of failures, then retried after the back-off.
    void fail(const std::string& reason) {
        // Settling first releases other waiters even when this run of failures continues.
        settleStartGate();
        closeSocket();
        _phase = Phase::Waiting;
        _nextAttemptMs = steadyMs() + _backoffMs;
        // The back-off doubles up to backoffMaxMs; with a first value of 1000 and a maximum of
        // 30000 the waits are 1000, 2000, 4000, 8000, 16000 and then 30000 each time.
        _backoffMs = std::min(_backoffMs * 2, _config.backoffMaxMs);
        // Only the first failure of a run is logged and posted; completeSignIn and retryNow reset
        // this.
        if (!_failureReported) {
            _failureReported = true;
            kovra::log("game service: %s", reason.c_str());
            _owner.toMain([owner = &_owner, reason] {
                owner->_lastError = reason;
                if (owner->_events.signInFailed) {
                    owner->_events.signInFailed(reason);
                }
            });
        }
    }

    // The connection went: fail what waits on it, tell the game, and try again later.
    void lose(const std::string& reason, bool reconnect = true) {
        // Read before closeSocket and the phase change, which erase what it depends on.
        const bool wasSignedIn = _phase == Phase::SignedIn;
        closeSocket();
        // Pending requests fail with ConnectionLost and match members depart before the game hears
        // of the loss.
        failPending();
        synthesiseDepartures();
        _phase = Phase::Waiting;
        // With reconnect false no attempt is made until the player acts through retryNow or
        // signInWithAlias.
        _waitingForPlayer = !reconnect;
        // A loss before sign-in goes through fail, with its growing back-off and once-per-run
        // report; a signed-in loss resets the back-off and always posts signedOut.
        if (!wasSignedIn) {
            fail(reason);
            return;
        }
        _backoffMs = _config.backoffFirstMs;
        _nextAttemptMs = steadyMs() + _backoffMs;
        kovra::log("game service: signed out: %s", reason.c_str());
        _owner.toMain([owner = &_owner, reason] {
            owner->_signedIn.reset();
            owner->_lastError = reason;
            if (owner->_events.signedOut) {
                owner->_events.signedOut(reason);
            }
        });
    }

    void failPending() {
        // The map is swapped out before completions run, so code they run sees an empty map rather
        // than one being iterated.
        std::map<std::uint16_t, Pending> pending;
        pending.swap(_pending);
        for (auto& [id, request] : pending) {
            request.done(nullptr, errorOf(ServiceError::Kind::ConnectionLost, "connection lost"));
        }
    }

    // Every other member of the match leaves, and a request still queued fails.
    void synthesiseDepartures() {
        // Each other member is reported Disconnected, as if the service had said so; the match is
        // then forgotten.
        for (const std::string& handle : _match.others) {
            post(&ServiceEvents::playerState,
                 PlayerState{_match.id, handle, static_cast<std::uint8_t>(PeerState::Disconnected)});
        }
        _match = CurrentMatch{};
        // Set only after a MatchQueued reply, so matchFailed is made up only when a match request
        // was really waiting.
        if (_queued) {
            _queued = false;
            post(&ServiceEvents::matchFailed,
                 MatchFailed{ErrorCode::Internal, "connection to the game service lost"});
        }
    }

    void openStartGate() {
        if (!_startGateOpen) {
            _startGateOpen = true;
            ServiceStartGate::shared().open(_config.endpoint());
        }
    }
    void settleStartGate() {
        if (_startGateOpen) {
            _startGateOpen = false;
            ServiceStartGate::shared().settle(_config.endpoint());
        }
    }

    void closeSocket() {
        if (_fd >= 0) {
            ::close(_fd);
        }
        _fd = -1;
        // Unsent output and any partly decoded frame belong to the old connection and are dropped,
        // so the next one starts framing afresh.
        _out.clear();
        _decoder = FrameDecoder();
    }

    // ---- Socket ----

    void onSocket(short events) {
        // While connecting, any socket event means the connect finished; SO_ERROR holds zero on
        // success or the connect's error.
        if (_phase == Phase::Connecting) {
            int error = 0;
            socklen_t length = sizeof error;
            getsockopt(_fd, SOL_SOCKET, SO_ERROR, &error, &length);
            error == 0 ? connected() : connectFailed(error);
            return;
        }
        if ((events & POLLOUT) != 0) {
            flush();
        }
        if ((events & (POLLIN | POLLHUP | POLLERR)) != 0) {
            receive();
        }
    }

    void flush() {
        // Stops once lose has closed the socket, and never writes before the connect has finished.
        while (_fd >= 0 && !_out.empty() && _phase != Phase::Connecting) {
            const ssize_t sent = ::send(_fd, _out.data(), _out.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
            if (sent <= 0) {
                if (sent < 0 && errno != EAGAIN && errno != EINTR) {
                    lose(std::string("write failed: ") + std::strerror(errno));
                }
                return;
            }
            // Partial sends keep the unsent tail: with 100 bytes queued and 60 sent, 40 remain and
            // the loop tries again.
            _out.erase(_out.begin(), _out.begin() + sent);
        }
    }

    void receive() {
        std::uint8_t buffer[kReadBufferBytes];
        // Reads only as much as the decoder has room for, so fed bytes always fit.
        const ssize_t received = ::recv(_fd, buffer, _decoder.space(), 0);
        // Zero bytes means the peer closed; EAGAIN and EINTR are only a spurious wake-up.
        if (received == 0 || (received < 0 && errno != EAGAIN && errno != EINTR)) {
            lose("the service closed the connection");
            return;
        }
        if (received < 0) {
            return;
        }
        _decoder.feed(buffer, static_cast<std::size_t>(received));
        FrameView frame;
        ErrorCode error = ErrorCode::None;
        FrameDecoder::Status status;
        // onMessage may call lose, which closes the socket and resets the decoder, so decoding
        // stops as soon as _fd is gone.
        while (_fd >= 0 && (status = _decoder.next(frame, error)) == FrameDecoder::Status::Frame) {
            // Any frame, not only a pong, counts as a sign of life for the loss timeout.
            _lastFrameMs = steadyMs();
            Decoded<AnyMessage> decoded = decodeAny(frame.type, frame.payload);
            if (!decoded.ok()) {
                lose(std::string("bad ") + messageTypeName(frame.type) + " from the service");
                return;
            }
            onMessage(frame.reqId, decoded.message);
        }
        if (_fd >= 0 && status == FrameDecoder::Status::Error) {
            lose("bad frame from the service");
        }
    }

    // ---- Messages ----

    void onMessage(std::uint16_t reqId, const AnyMessage& message) {
        // During sign-in every message goes to the sign-in step whatever its request id; types
        // other than HelloOk, SignedIn and Error are ignored there.
        if (_phase == Phase::Hello || _phase == Phase::SigningIn) {
            onSignInStep(message);
        } else if (reqId != 0 && _pending.count(reqId) != 0) {
            Completion done = std::move(_pending[reqId].done);
            _pending.erase(reqId);
            // A MatchQueued reply marks the queue, so a later loss posts matchFailed.
            if (std::holds_alternative<MatchQueued>(message)) {
                _queued = true;
            }
            done(&message, ServiceError{});
        } else {
            onEvent(message);
        }
    }

    void onSignInStep(const AnyMessage& message) {
        if (const auto* helloOk = std::get_if<HelloOk>(&message)) {
            signIn(*helloOk);
        } else if (const auto* signedIn = std::get_if<SignedIn>(&message)) {
            completeSignIn(*signedIn);
        } else if (const auto* error = std::get_if<Error>(&message)) {
            signInRefused(*error);
        }
    }

    void signIn(const HelloOk& helloOk) {
        const PlayerKey* key = _identity.key();
        // Without a key the connection is dropped; since it is not signed in, lose goes through
        // fail and retries after the back-off.
        if (key == nullptr) {
            lose("no identity key could be kept in " + _identity.keyPath());
            return;
        }
        _serverId = helloOk.serverId;
        // An alias the player chose wins; otherwise Auto creates under the configured one and Ask
        // only signs in.
        const std::string alias = !_chosenAlias.empty()                    ? _chosenAlias
                                  : _config.signInMode == SignInMode::Auto ? _config.alias
                                                                           : std::string();
        SignIn request{key->publicKey(), {}, alias};
        // The signed message covers the server id, its nonce, the public key and the alias, so the
        // signature fits this server's challenge only.
        request.signature =
            key->sign(signInMessage(helloOk.serverId, helloOk.nonce, key->publicKey(), alias));
        appendFrame(_out, request, 0);
        _phase = Phase::SigningIn;
        flush();
    }

    void completeSignIn(const SignedIn& signedIn) {
        _phase = Phase::SignedIn;
        // Success resets failure reporting and back-off, and the identity remembers the player
        // code and alias for this server.
        _failureReported = false;
        _backoffMs = _config.backoffFirstMs;
        _identity.remember(_serverId, {signedIn.playerCode, signedIn.alias}, wallClockMs());
        kovra::log("game service: signed in as %s (%s)", signedIn.alias.c_str(), signedIn.playerCode.c_str());
        SignInInfo info{signedIn.alias, signedIn.playerCode, signedIn.created != 0, _serverId};
        _owner.toMain([owner = &_owner, info] {
            owner->_signedIn = info;
            owner->_lastError.clear();
            if (owner->_events.signedIn) {
                owner->_events.signedIn(info);
            }
        });
    }

    void signInRefused(const Error& error) {
        // Ask mode with an unknown key: lose without reconnecting posts signInFailed (if not yet
        // reported this run), then signInNeeded follows; signInWithAlias later reconnects with the
        // chosen alias.
        if (error.code == ErrorCode::UnknownPlayer && _config.signInMode == SignInMode::Ask) {
            // The player chooses an alias in their own time; the next connection uses it.
            lose("this player is not known to the service yet", false);
            _owner.toMain([owner = &_owner] {
                if (owner->_events.signInNeeded) {
                    owner->_events.signInNeeded();
                }
            });
            return;
        }
        lose("sign-in refused: " + refusal(error).text);
    }

    void onEvent(const AnyMessage& message) {
        if (const auto* found = std::get_if<MatchFound>(&message)) {
            _queued = false;
            // Others is rebuilt from the roster without the player's own handle.
            _match = CurrentMatch{found->matchId, found->selfHandle, {}};
            for (const RosterEntry& entry : found->roster) {
                if (entry.handle != found->selfHandle) {
                    _match.others.push_back(entry.handle);
                }
            }
            post(&ServiceEvents::matchFound, *found);
        } else if (const auto* failed = std::get_if<MatchFailed>(&message)) {
            _queued = false;
            post(&ServiceEvents::matchFailed, *failed);
        } else if (const auto* data = std::get_if<MatchDataFrom>(&message)) {
            post(&ServiceEvents::matchData, *data);
        } else if (const auto* state = std::get_if<PlayerState>(&message)) {
            // A member who leaves the current match is removed, so a later loss does not report
            // them twice.
            if (state->matchId == _match.id) {
                std::erase(_match.others, state->handle);
            }
            post(&ServiceEvents::playerState, *state);
        } else if (std::holds_alternative<Superseded>(message)) {
            // Another game signed in with this identity; taking it back would only bounce.
            lose("signed in elsewhere with this identity", false);
        } else if (std::holds_alternative<Bye>(message)) {
            lose("the game service stopped");
        } else if (const auto* ended = std::get_if<Error>(&message)) {
            // The service ends the session and says why (its seat given to a newcomer, say).
            lose("the game service ended the session: " + ended->detail);
        }
    }

    // What the I/O thread must know of requests as they go out.
    template <class Message> void trackOutgoing(const Message&) {
        // A new request or a cancel forgets the queue and any match; _queued is set again only by
        // a MatchQueued reply.
        if constexpr (std::is_same_v<Message, MatchCancel> || std::is_same_v<Message, MatchRequest>) {
            _queued = false;
            _match = CurrentMatch{};
        }
    }
    // The plain overload is chosen over the template for MatchLeave; only leaving the current
    // match forgets it.
    void trackOutgoing(const MatchLeave& leave) {
        if (leave.matchId == _match.id) {
            _match = CurrentMatch{};
        }
    }

    template <class Event> void post(std::function<void(const Event&)> ServiceEvents::*handler, Event event) {
        _owner.toMain([owner = &_owner, handler, event = std::move(event)] {
            // Handlers may be empty, so the member is checked on the main thread before it is
            // called.
            if (owner->_events.*handler) {
                (owner->_events.*handler)(event);
            }
        });
    }

    // Id 0 is skipped because replies with id 0 are not matched to requests, and ids still pending
    // are skipped; after 65535 the counter wraps to 0, which is skipped, giving 1.
    std::uint16_t nextRequestId() {
        do {
            ++_nextRequestId;
        } while (_nextRequestId == 0 || _pending.count(_nextRequestId) != 0);
        return _nextRequestId;
    }

    ServiceClient& _owner;
    const ServiceClientConfig& _config;
    ServiceIdentity _identity;
    ServiceLauncher _launcher;
    std::thread _thread;
    int _wake = -1;
    std::mutex _mutex;
    std::deque<std::function<void()>> _work;
    bool _stopping = false;

    Phase _phase = Phase::Waiting;
    int _fd = -1;
    FrameDecoder _decoder;
    std::vector<std::uint8_t> _out;
    std::map<std::uint16_t, Pending> _pending;
    std::uint16_t _nextRequestId = 0;
    ServerId _serverId{};
    std::string _chosenAlias;
    CurrentMatch _match;
    bool _queued = false;

    std::int64_t _nextAttemptMs = 0;
    std::int64_t _deadlineMs = 0;
    std::int64_t _lastFrameMs = 0;
    std::int64_t _nextPingMs = 0;
    int _backoffMs = _config.backoffFirstMs;
    int _autostartLeft = 0;
    bool _launched = false;
    bool _failureReported = false;
    bool _waitingForPlayer = false; // no reconnecting until the player acts
    bool _startGateOpen = false;    // requests to the address wait for this connection
};

// ---- The main thread's side ----

ServiceClient::ServiceClient(ServiceClientConfig config, Post post, ServiceEvents events)
    : _config(std::move(config)), _post(std::move(post)), _events(std::move(events)),
      _alive(std::make_shared<bool>(true)) {}

ServiceClient::~ServiceClient() {
    *_alive = false;
    _connection.reset();
}

void ServiceClient::toMain(std::function<void()> work) {
    // Work is dropped both when _alive is freed and while it holds false during destruction.
    _post([alive = std::weak_ptr<bool>(_alive), work = std::move(work)] {
        const std::shared_ptr<bool> living = alive.lock();
        if (living && *living) {
            work();
        }
    });
}

void ServiceClient::start() {
    // A second start, or a start with the service disabled, does nothing.
    if (!_config.enabled || _connection) {
        return;
    }
    _connection = std::make_unique<Connection>(*this);
    _connection->start();
}

void ServiceClient::retryNow() {
    if (_connection) {
        // The raw pointer is used on the I/O thread; the Connection's destructor joins that thread
        // before the Connection is freed.
        _connection->run([connection = _connection.get()] { connection->retryNow(); });
    }
}

void ServiceClient::signInWithAlias(const std::string& alias) {
    // An invalid alias is dropped without any callback.
    if (_connection && isValidAlias(alias)) {
        _connection->run([connection = _connection.get(), alias] { connection->signInWithAlias(alias); });
    }
}

template <class Reply, class Request>
void ServiceClient::request(const Request& message, ReplyHandler<Reply> handler, std::uint8_t flags) {
    // Every result goes through toMain, so even the immediate failure below reaches the handler
    // later, never inside this call.
    auto deliver = [this, handler](ServiceResult<Reply> result) {
        if (handler) {
            toMain([handler, result = std::move(result)] { handler(result); });
        }
    };
    if (!_connection) {
        deliver(ServiceResult<Reply>{std::nullopt,
                                     errorOf(ServiceError::Kind::NotSignedIn, "the game service is off")});
        return;
    }
    // Without a handler nothing waits for a reply (MATCH_DATA has none).
    Connection::Completion done;
    if (handler) {
        done = [deliver](const AnyMessage* reply, const ServiceError& error) {
            ServiceResult<Reply> result;
            // A null reply carries the connection's own error (NotSignedIn, Timeout or
            // ConnectionLost); a reply of another type than expected becomes Refused with
            // BadFrame.
            if (reply == nullptr) {
                result.error = error;
            } else if (const Reply* value = std::get_if<Reply>(reply)) {
                result.value = *value;
            } else if (const Error* refused = std::get_if<Error>(reply)) {
                result.error = refusal(*refused);
            } else {
                result.error = ServiceError{ServiceError::Kind::Refused, ErrorCode::BadFrame,
                                            std::string("unexpected ") + messageTypeName(typeOf(*reply))};
            }
            deliver(std::move(result));
        };
    }
    // The message is copied into the work item and framed on the I/O thread.
    _connection->run([connection = _connection.get(), message, flags, done = std::move(done)]() mutable {
        connection->send(message, flags, std::move(done));
    });
}

void ServiceClient::reportAchievement(const std::string& id, double percent,
                                      ReplyHandler<AchResult> handler) {
    request<AchResult>(ReportAch{id, percent}, std::move(handler));
}

void ServiceClient::listAchievements(ReplyHandler<AchList> handler) {
    request<AchList>(ListAch{}, std::move(handler));
}

void ServiceClient::reportScore(const std::string& board, std::int64_t value, ReplyHandler<Ok> handler) {
    request<Ok>(ReportScore{board, value, 0}, std::move(handler));
}

void ServiceClient::queryRank(const std::string& board, ReplyHandler<Rank> handler) {
    request<Rank>(RankQuery{board}, std::move(handler));
}

void ServiceClient::topScores(const std::string& board, std::uint32_t fromRank, std::uint8_t count,
                              ReplyHandler<TopList> handler) {
    request<TopList>(TopScores{board, fromRank, count}, std::move(handler));
}

void ServiceClient::activity(ReplyHandler<ActivityCount> handler) {
    request<ActivityCount>(Activity{}, std::move(handler));
}

void ServiceClient::setAlias(const std::string& alias, ReplyHandler<Ok> handler) {
    request<Ok>(SetAlias{alias}, std::move(handler));
}

void ServiceClient::requestMatch(std::uint8_t minPlayers, std::uint8_t maxPlayers,
                                 ReplyHandler<MatchQueued> handler) {
    request<MatchQueued>(MatchRequest{minPlayers, maxPlayers}, std::move(handler));
}

void ServiceClient::cancelMatch(ReplyHandler<Ok> handler) {
    request<Ok>(MatchCancel{}, std::move(handler));
}

void ServiceClient::leaveMatch(std::uint64_t matchId, ReplyHandler<Ok> handler) {
    request<Ok>(MatchLeave{matchId}, std::move(handler));
}

void ServiceClient::sendMatchData(std::uint64_t matchId, std::vector<std::uint8_t> payload, bool reliable) {
    // Match data has no handler, so nothing is tracked or timed out; an unreliable send only sets
    // kFlagUnreliable.
    request<Ok>(MatchData{matchId, std::move(payload)}, nullptr, reliable ? 0 : kFlagUnreliable);
}

} // namespace kovra::svc
