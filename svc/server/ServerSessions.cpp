// The loop's side of each connection: taking it (or refusing it, or giving it another's seat, or
// leaving it in the backlog), reading it within a budget, and writing what each turn queued for it.
#include "svc/server/Server.h"

#include "svc/server/TimeRequest.h"

#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/epoll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

namespace kovra::svc {
namespace {

int acceptFrom(int listenFd, PeerAddress& address) {
    sockaddr_storage peer{};
    socklen_t length = sizeof peer;
    const int fd =
        accept4(listenFd, reinterpret_cast<sockaddr*>(&peer), &length, SOCK_NONBLOCK | SOCK_CLOEXEC);
    if (fd >= 0) {
        address = peerAddress(peer);
    }
    return fd;
}

// How long a connection not taken yet has been silent since its handshake: -1 once it has sent
// something, or when it has ended.
std::int64_t silentForMs(int fd) {
    int unread = 0;
    tcp_info info{};
    socklen_t length = sizeof info;
    if (ioctl(fd, FIONREAD, &unread) != 0 || unread > 0 ||
        getsockopt(fd, IPPROTO_TCP, TCP_INFO, &info, &length) != 0 || info.tcpi_state != TCP_ESTABLISHED) {
        return -1;
    }
    return info.tcpi_last_data_recv;
}

// Edge-triggered: a socket's end is watched besides its bytes, as it may come with the last of them.
constexpr std::uint32_t kReadEvents = EPOLLIN | EPOLLRDHUP;

// What a connection is told when it is refused at the door, or when its seat goes to a newcomer.
constexpr const char* kFull = "server full";
constexpr const char* kTooManyNotSignedIn = "too many connections from this address have not signed in yet";
constexpr const char* kBusy = "busy: too many connections have not signed in yet; try again";
constexpr const char* kSilentTooLong = "server full: this connection sent nothing while it waited";
constexpr const char* kNotSignedInInTime =
    "seat given to a newcomer: the service is full and this connection did not sign in in time";
constexpr const char* kIdleTooLong =
    "seat given to a newcomer: the service is full and this player was idle too long";

std::span<const std::uint8_t> bytesOf(const std::string& text) {
    return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

} // namespace

// ---- Connections ----

// Takes what waits in the backlog while there is a seat for it, one to give away or a refusal to
// make; at most a turn's share, as the loop's reads must not wait behind a flood of connections.
void Server::acceptAll() {
    for (int taken = 0; taken < kAcceptsPerTurn; ++taken) {
        if (!serveUnreadThenCheckSeat()) {
            awaitSeats(true);
            return;
        }
        PeerAddress peer;
        const int fd = acceptFrom(_listenFd, peer);
        if (fd < 0 && (errno == EINTR || errno == ECONNABORTED)) {
            continue;
        }
        if (fd < 0 && (errno == EMFILE || errno == ENFILE) && refuseWithSpare()) {
            continue;
        }
        if (fd < 0) {
            break;
        }
        place(fd, peer);
    }
    awaitSeats(false);
}

// Whether the backlog's next connection can be served now. At the cap, the connections taken and
// never read yet are read first, so that one that has already ended gives its seat back. The backlog
// waits while the descriptor of a session that has left is still open (until the turn reaps it, or
// until its writer closes it): the sessions then never hold more descriptors than there are seats,
// and one for a newcomer. It waits too while the seats are taken and every connection that has not
// signed in is within its own time: the first of those to end is the next seat to free or to give away.
bool Server::serveUnreadThenCheckSeat() {
    if (descriptorsHeld() < _config.maxSessions) {
        return true;
    }
    readUnread();
    if (seatsPending()) {
        return false;
    }
    const Session* next = nextSeatToFree();
    return next == nullptr || seatOwnUntilMs(*next) <= nowMs();
}

bool Server::seatsPending() const {
    const std::size_t held = descriptorsHeld();
    return held >= _config.maxSessions && openSessions() < held;
}

// A newcomer from a penalised source is refused at once, before anything else is done for it. Any
// other gets a free seat, or one given away (see giveSeatAway), or is refused: for its source's
// bounds, for having waited in the backlog too long without a word, or because the service is full.
// Before any of the last three the loop serves what it has not read yet, as a hang-up there frees a seat.
void Server::place(int fd, const PeerAddress& peer) {
    if (refuseForItsSource(fd, peer)) {
        return;
    }
    if (openSessions() >= _config.maxSessions ||
        _addresses.roomFor(peer.source) != AddressLimits::Room::Yes) {
        serveUnreadAndReady();
    }
    switch (_addresses.roomFor(peer.source)) {
    case AddressLimits::Room::TooManyConnections:
        refuse(fd, peer.text, Error{ErrorCode::ServerFull, kFull}, "too many connections from it");
        return;
    case AddressLimits::Room::TooManyNotSignedIn:
        refuse(fd, peer.text, Error{ErrorCode::RateLimited, kTooManyNotSignedIn},
               "too many of its connections have not signed in");
        return;
    case AddressLimits::Room::Yes:
        break;
    }
    const bool full = openSessions() >= _config.maxSessions;
    if ((full && refuseSilentTooLong(fd, peer)) || refuseEarly(fd, peer)) {
        return;
    }
    if (full && !giveSeatAway(peer.source) && !seatFreedMeanwhile()) {
        refuse(fd, peer.text, Error{ErrorCode::ServerFull, kFull}, "full");
        return;
    }
    admit(fd, peer);
}

// Before a newcomer is refused as the service is full: a departure that came while the turn went on,
// after the turn's events were taken, frees its seat for it.
bool Server::seatFreedMeanwhile() {
    serveReady();
    return openSessions() < _config.maxSessions;
}

// A penalised source: an ERROR that says why and for how long, and the close.
bool Server::refuseForItsSource(int fd, const PeerAddress& peer) {
    const std::int64_t leftMs = _addresses.penaltyLeftMs(peer.source, nowMs());
    if (leftMs <= 0) {
        return false;
    }
    const std::string told = "refused for " + std::to_string((leftMs + 999) / 1000) +
                             " s: connections from this address did not sign in in time";
    refuse(fd, peer.text, Error{ErrorCode::RateLimited, told}, "penalised: its connections did not sign in");
    return true;
}

// At the cap, a connection that has waited in the backlog as long as a silent one keeps a seat without
// sending a byte is as silent as one in a seat: it is refused, and that counts against its source.
bool Server::refuseSilentTooLong(int fd, const PeerAddress& peer) {
    if (silentForMs(fd) < _config.silentSeatMs) {
        return false;
    }
    _addresses.offended(peer.source, nowMs());
    refuse(fd, peer.text, Error{ErrorCode::ServerFull, kSilentTooLong}, "sent nothing in time");
    return true;
}

// Past three quarters of the seats held by connections that have not signed in, a newcomer from a
// source with an offence on record (forgiven, or its penalty over) is refused at random, three times
// in ten at first and every time once they hold every seat, as OpenSSH's MaxStartups refuses
// connections past a start count of those not authenticated yet: a flood's sources, back from their
// penalty, do not fill the service again, and a source with a clean record is never refused so.
bool Server::refuseEarly(int fd, const PeerAddress& peer) {
    const std::size_t notSignedIn = _addresses.notSignedIn();
    const std::size_t start = _config.maxSessions * 3 / 4;
    if (notSignedIn < start || !_addresses.offendedBefore(peer.source)) {
        return false;
    }
    const double past = static_cast<double>(notSignedIn - start) /
                        static_cast<double>(std::max<std::size_t>(_config.maxSessions - start, 1));
    if (std::uniform_real_distribution<double>(0, 1)(_random) >= 0.3 + 0.7 * past) {
        return false;
    }
    refuse(fd, peer.text, Error{ErrorCode::RateLimited, kBusy}, "refused early: it has offended before");
    return true;
}

// When every seat is taken, a newcomer takes the seat of the connection that has not signed in whose
// own time ended first, once it has, whatever its address; that counts against its source. Failing
// that, it takes the seat of a player idle long enough from the busiest addresses (see
// idlestOfBusiest). Either is told why. Failing both, the newcomer is refused.
bool Server::giveSeatAway(const std::string& newcomerSource) {
    if (Session* next = nextSeatToFree(); next != nullptr && seatOwnUntilMs(*next) <= nowMs()) {
        offended(*next);
        giveAway(*next, kNotSignedInInTime);
        return true;
    }
    if (Session* idle = idlestOfBusiest(newcomerSource)) {
        giveAway(*idle, kIdleTooLong);
        return true;
    }
    return false;
}

void Server::giveAway(Session& session, const char* told) {
    replyError(session, 0, ErrorCode::ServerFull, told);
    close(session, "its seat went to a newcomer");
}

// What the loop has not read yet: the connections taken and never read, and, when the turn's batch of
// events was full, the sockets with something ready beyond it. (A turn's own events come before its
// newcomers; looking again for each newcomer would add a fifth to the cost of a flood of them, and a
// refusal for want of a seat looks again anyway, see seatFreedMeanwhile.)
void Server::serveUnreadAndReady() {
    readUnread();
    if (_moreReady) {
        serveReady();
    }
}

void Server::readUnread() {
    for (SessionId id : _unread) {
        if (Session* session = _sessions.find(id); session != nullptr && session->servedInTurn == 0) {
            serve(*session);
        }
    }
    _unread.clear();
}

// Of the sessions that have not signed in, the one whose own time ends first.
Session* Server::nextSeatToFree() {
    forgetSignedIn();
    Session* silent = _silent.empty() ? nullptr : _sessions.find(_silent.front());
    Session* speaking = _speaking.empty() ? nullptr : _sessions.find(_speaking.front());
    if (silent == nullptr || speaking == nullptr) {
        return silent != nullptr ? silent : speaking;
    }
    return seatOwnUntilMs(*silent) <= seatOwnUntilMs(*speaking) ? silent : speaking;
}

// Drops the first entries for sessions that have signed in or closed since, and those of the silent
// that have spoken since: what is left starts with a session that is still in its own time or past it.
void Server::forgetSignedIn() {
    const auto forget = [&](std::deque<SessionId>& order, bool silent) {
        while (!order.empty()) {
            const Session* session = _sessions.find(order.front());
            if (session != nullptr && !session->closing && !session->player &&
                (!silent || session->firstByteMs == 0)) {
                return;
            }
            order.pop_front();
        }
    };
    forget(_silent, true);
    forget(_speaking, false);
}

// Until when a session that has not signed in keeps its seat from a newcomer: a slow round trip from
// its opening while it has sent nothing, the grace from its first byte once it has.
std::int64_t Server::seatOwnUntilMs(const Session& session) const {
    return session.firstByteMs == 0 ? session.openedMs + _config.silentSeatMs
                                    : session.firstByteMs + _config.signInGraceMs;
}

void Server::spoke(Session& session) {
    session.firstByteMs = nowMs();
    if (!session.player) {
        _speaking.push_back(session.id);
    }
}

// A session ends without signing in in its time: its source pays for it (a time request does not sign in).
void Server::offended(const Session& session) {
    if (!session.player && session.mode != SessionMode::Http) {
        _addresses.offended(session.source, nowMs());
    }
}

// The longest-idle player of the addresses with the most seats (every one tied for the most), for a
// newcomer from an address with at least two fewer (so that seats never move back and forth between
// two addresses); only one that has been idle (nothing but PING and PONG) past the floor, and neither
// plays in a match nor waits for one.
Session* Server::idlestOfBusiest(const std::string& newcomerSource) {
    const int most = _addresses.mostConnections();
    if (_addresses.connections(newcomerSource) + 2 > most) {
        return nullptr;
    }
    const std::int64_t idleSince = nowMs() - _config.seatIdleFloorMs;
    Session* idle = nullptr;
    _sessions.forEach([&](Session& session) {
        if (!session.closing && session.lastActiveMs <= idleSince &&
            (idle == nullptr || session.lastActiveMs < idle->lastActiveMs) &&
            _addresses.connections(session.source) == most && !_matchmaker.involves(session.id)) {
            idle = &session;
        }
    });
    return idle;
}

void Server::admit(int fd, const PeerAddress& peer) {
    // Replies and relayed frames are small and must not wait for the peer's delayed ACK.
    const int on = 1;
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    if (_config.socketSendBuffer > 0) {
        setsockopt(fd, SOL_SOCKET, SO_SNDBUF, &_config.socketSendBuffer, sizeof _config.socketSendBuffer);
    }
    Session& session = _sessions.open();
    session.fd = fd;
    session.address = peer.text;
    session.source = peer.source;
    session.openedMs = session.lastHeardMs = session.lastActiveMs = nowMs();
    session.requests =
        TokenBucket(_config.limits.requestBurst, _config.limits.requestsPerSecond, session.openedMs);
    session.matchData =
        TokenBucket(_config.limits.matchDataBurst, _config.limits.matchDataPerSecond, session.openedMs);
    session.watched = kReadEvents;
    if (_writers != nullptr) {
        session.unsent = std::make_shared<std::atomic<std::size_t>>(0);
    }
    epoll_event event{kReadEvents | EPOLLET, {.u64 = session.id}};
    epoll_ctl(_epollFd, EPOLL_CTL_ADD, fd, &event);
    _addresses.connected(peer.source);
    _unread.push_back(session.id);
    _silent.push_back(session.id);
    if (_config.insecureLan) {
        _log.write("warning: unencrypted connection from %s", peer.text.c_str());
    }
}

void Server::refuse(int fd, const std::string& address, const Error& told, const char* why) {
    const std::vector<std::uint8_t> frame = encodeFrame(told, 0);
    [[maybe_unused]] const ssize_t sent = ::send(fd, frame.data(), frame.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
    ::close(fd);
    _log.write("refused a connection from %s: %s", address.c_str(), why);
}

// Out of descriptors, the waiting connection is taken with the spare one and refused, so that the
// listener does not stay readable; with no spare the listener is left alone until one comes back.
bool Server::refuseWithSpare() {
    if (_spareFd < 0) {
        watchListener(false);
        return false;
    }
    ::close(_spareFd);
    PeerAddress peer;
    const int fd = acceptFrom(_listenFd, peer);
    if (fd >= 0) {
        refuse(fd, peer.text, Error{ErrorCode::ServerFull, kFull}, "out of descriptors");
    }
    _spareFd = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    if (_spareFd < 0) {
        watchListener(false);
    }
    return fd >= 0 && _spareFd >= 0;
}

// ---- Reading ----

// One read and at most kFramesPerTurn frames a turn; a session with whole frames left comes back
// next turn, before the loop waits again, and so does one whose read filled its room: its socket is
// watched edge-triggered, so bytes it already holds bring no new event. For the same reason one to
// be read to the end reads on until the socket is empty or ended: an end that came with the last
// bytes brings no event of its own.
void Server::serve(Session& session) {
    if (session.closing || session.waitingForTokens || session.servedInTurn == _turn) {
        return;
    }
    session.servedInTurn = _turn;
    int budget = kFramesPerTurn;
    bool filled = false;
    for (bool read = false;; read = true) {
        if (session.mode == SessionMode::Frames) {
            takeFrames(session, budget);
        } else if (session.mode == SessionMode::Http) {
            takeHttp(session);
        }
        if (session.closing || session.waitingForTokens) {
            return;
        }
        if (budget == 0 || filled) {
            _leftovers.push_back(session.id);
            return;
        }
        if ((read && !session.readToEnd) || !readOnce(session, filled)) {
            return;
        }
    }
}

// Those with frames left from the last turn that no event brought back this turn.
void Server::serve(const std::vector<SessionId>& leftovers) {
    for (SessionId id : leftovers) {
        if (Session* session = _sessions.find(id)) {
            serve(*session);
        }
    }
}

// True when bytes arrived; `filled` when they filled the room given.
bool Server::readOnce(Session& session, bool& filled) {
    std::uint8_t buffer[kReadBufferBytes];
    const std::size_t room = session.mode == SessionMode::Http ? sizeof buffer : session.decoder.space();
    ssize_t received = 0;
    do {
        received = ::recv(session.fd, buffer, room, 0);
    } while (received < 0 && errno == EINTR);
    if (received < 0 && errno == EAGAIN) {
        session.readToEnd = false;
        return false;
    }
    if (received <= 0) {
        if (received == 0 && session.mode == SessionMode::Http) {
            answerHttp(session, badRequestResponse(), "HTTP request cut short");
        } else {
            close(session, received == 0 ? "closed by the client" : "read error");
        }
        return false;
    }
    filled = static_cast<std::size_t>(received) == room;
    if (session.firstByteMs == 0) {
        spoke(session);
    }
    if (session.mode == SessionMode::Http) {
        session.httpHead.append(reinterpret_cast<const char*>(buffer), static_cast<std::size_t>(received));
        return true;
    }
    session.decoder.feed(buffer, static_cast<std::size_t>(received));
    if (session.mode == SessionMode::Opening && session.decoder.pending().size() >= kLengthBytes) {
        const std::span<const std::uint8_t> first = session.decoder.pending();
        const std::string_view text(reinterpret_cast<const char*>(first.data()), first.size());
        session.mode = looksLikeHttp(text) ? SessionMode::Http : SessionMode::Frames;
        if (session.mode == SessionMode::Http) {
            session.httpHead.assign(text);
        }
    }
    return true;
}

void Server::takeFrames(Session& session, int& budget) {
    FrameView frame;
    ErrorCode error = ErrorCode::None;
    // One clock read for the frames taken together.
    const std::int64_t now = nowMs();
    while (!session.closing && budget > 0) {
        const FrameDecoder::Status status = session.decoder.peek(frame, error);
        if (status == FrameDecoder::Status::NeedMore) {
            return;
        }
        if (status == FrameDecoder::Status::Error) {
            replyError(session, 0, error, "bad frame");
            close(session, errorCodeName(error));
            return;
        }
        const Admission admitted = admission(session, frame);
        if (admitted == Admission::Wait) {
            waitForTokens(session);
            return;
        }
        session.decoder.next(frame, error);
        --budget;
        session.lastHeardMs = now;
        if (frame.type != MessageType::Ping && frame.type != MessageType::Pong) {
            session.lastActiveMs = session.lastHeardMs;
        }
        if (admitted == Admission::Refuse) {
            replyError(session, frame.reqId, ErrorCode::RateLimited, "slow down");
        } else {
            handleFrame(session, frame);
        }
    }
}

void Server::takeHttp(Session& session) {
    const RequestHead head = requestHeadStatus(session.httpHead);
    if (head == RequestHead::Incomplete) {
        return;
    }
    if (head == RequestHead::TooLarge) {
        answerHttp(session, headTooLargeResponse(), "HTTP request too large");
        return;
    }
    const std::string answer = _addresses.takeTimeRequest(session.source, nowMs())
                                   ? answerRequest(session.httpHead, std::time(nullptr))
                                   : tooManyRequestsResponse();
    answerHttp(session, answer, nullptr);
}

void Server::answerHttp(Session& session, const std::string& answer, const char* reason) {
    queue(session, bytesOf(answer), false);
    close(session, reason);
}

// Not read at all until a token is there: a flood then costs the service nothing, and the client's
// own socket buffers hold it back.
void Server::waitForTokens(Session& session) {
    session.waitingForTokens = true;
    _waiting.push_back(session.id);
    watch(session);
}

void Server::resumeWaiting() {
    const std::int64_t now = nowMs();
    std::erase_if(_waiting, [&](SessionId id) {
        Session* found = _sessions.find(id);
        if (found == nullptr) {
            return true;
        }
        Session& session = *found;
        if (session.closing || !session.requests.ready(now)) {
            return session.closing;
        }
        session.waitingForTokens = false;
        watch(session);
        _leftovers.push_back(id);
        return true;
    });
}

// ---- Writing ----

void Server::deliver(SessionId to, std::span<const std::uint8_t> frame, bool unreliable) {
    if (Session* session = _sessions.find(to)) {
        queue(*session, frame, unreliable);
    }
}

// Frames only gather here; flushQueued() writes them at the end of the turn.
void Server::queue(Session& session, std::span<const std::uint8_t> bytes, bool unreliable) {
    if (session.closing) {
        return;
    }
    const std::size_t queued = session.queuedBytes();
    if (unreliable && queued > _config.softQueueBytes) {
        return;
    }
    if (queued + bytes.size() > _config.hardQueueBytes) {
        close(session, "not reading (send queue full)");
        return;
    }
    session.out.insert(session.out.end(), bytes.begin(), bytes.end());
    flushSoon(session);
}

void Server::flushSoon(Session& session) {
    if (!session.flushQueued) {
        session.flushQueued = true;
        _toFlush.push_back(session.id);
    }
}

// A turn with few sessions to write is written by the loop, as waking a writer would cost more than
// the writes; a busy turn goes to the writers, and so does a session whose writer is at work anyway. A
// session whose writer still holds bytes for it always goes to that writer, so that its bytes stay in order.
void Server::flushQueued() {
    const bool busy = _writers != nullptr && _toFlush.size() >= _config.writersTakeFrom;
    for (SessionId id : _toFlush) {
        Session* found = _sessions.find(id);
        if (found == nullptr) {
            continue;
        }
        Session& session = *found;
        session.flushQueued = false;
        if (session.closing) {
            continue;
        }
        if (_writers == nullptr || (!busy && _writers->idleFor(session.id) &&
                                    session.unsent->load(std::memory_order_relaxed) == 0)) {
            writeTo(session);
        } else {
            _writers->write(session.id, session.fd, std::span(session.out).subspan(session.outStart),
                            session.unsent);
            session.out.clear();
            session.outStart = 0;
            watch(session);
        }
    }
    _toFlush.clear();
    if (_writers != nullptr) {
        _writers->handOver();
    }
}

void Server::writeTo(Session& session) {
    while (session.outBytes() > 0) {
        const ssize_t result = ::send(session.fd, session.out.data() + session.outStart, session.outBytes(),
                                      MSG_NOSIGNAL | MSG_DONTWAIT);
        if (result < 0 && errno == EINTR) {
            continue;
        }
        if (result <= 0) {
            if (errno != EAGAIN) {
                close(session, "write error");
            }
            break;
        }
        session.outStart += static_cast<std::size_t>(result);
    }
    session.compactOut();
    watch(session);
}

void Server::watch(Session& session) {
    const std::uint32_t wanted = (session.waitingForTokens ? 0u : kReadEvents) |
                                 (session.outBytes() > 0 ? static_cast<std::uint32_t>(EPOLLOUT) : 0u);
    if (session.closing || session.watched == wanted) {
        return;
    }
    session.watched = wanted;
    epoll_event event{wanted | EPOLLET, {.u64 = session.id}};
    epoll_ctl(_epollFd, EPOLL_CTL_MOD, session.fd, &event);
}

} // namespace kovra::svc
