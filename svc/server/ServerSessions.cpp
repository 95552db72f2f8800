// The loop's side of each connection: taking it into the waiting room (in another's place when the
// room is full), seating it once signed in, reading it within a budget, and writing what each turn
// queued for it.
#include "svc/server/Server.h"

#include "svc/server/TimeRequest.h"

#include <fcntl.h>
#include <netinet/in.h>
#include <sys/epoll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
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

// Edge-triggered: a socket's end is watched besides its bytes, as it may come with the last of them.
constexpr std::uint32_t kReadEvents = EPOLLIN | EPOLLRDHUP;

// What a connection is told when it is refused at the door, when its place in the waiting room goes
// to a newcomer, when no seat freed for it in time, or when its seat goes to a newcomer.
constexpr const char* kFull = "server full";
constexpr const char* kBusy = "busy: too many connections are waiting to sign in; try again";
constexpr const char* kIdleTooLong =
    "seat given to a newcomer: the service is full and this player was idle too long";

// A connection without a seat has nothing to send larger than a SIGN_IN (a key, a signature and an
// alias of at most 255 bytes), so its buffer holds no more: the waiting room's memory stays small.
constexpr std::size_t kWaitingBufferBytes = kHeaderBytes + sizeof(PublicKey) + sizeof(Signature) + 1 + 255;

std::span<const std::uint8_t> bytesOf(const std::string& text) {
    return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

// The newcomers placed this turn that no look at the loop's events has covered since they were taken.
// A look covers every newcomer taken so far: those of its batch placed after it too.
class UnseenNewcomers {
public:
    void batchTaken() { _batchLookedAt = false; }
    // Whether one placed before the newcomer about to be placed is still unseen.
    bool beforeThisOne() const { return _placed > 0; }
    // The newcomer has been placed, with a look or without.
    void placed(bool looked) {
        _batchLookedAt |= looked;
        _placed = _batchLookedAt ? 0 : _placed + 1;
    }

private:
    std::size_t _placed = 0;
    bool _batchLookedAt = false;
};

} // namespace

// ---- Connections ----

// Takes what waits in the backlog, whatever the seats' state: the kernel's queue never stands full
// while the service could decide. What came ready beyond the turn's batch of events is served first,
// so that a waiting connection's SIGN_IN is read before a newcomer could take its place. Newcomers are
// taken a batch at a time, then placed in turn (see place).
void Server::acceptAll() {
    if (_moreReady) {
        serveReady();
    }
    UnseenNewcomers unseen;
    for (int tried = 0; tried < kAcceptsPerTurn;) {
        const bool backlogDone = takeBatch(tried);
        unseen.batchTaken();
        for (SessionId id : _newcomers) {
            unseen.placed(place(id, unseen.beforeThisOne()));
        }
        if (backlogDone) {
            break;
        }
    }
}

// Takes up to a batch of newcomers into sessions the loop watches; true when the backlog is empty or
// cannot be taken now. Out of descriptors, the batch is placed first, as the places it takes free the
// descriptors of those it replaces; then it waits for the writers to close those they hold, or refuses
// the newcomer with the spare descriptor.
bool Server::takeBatch(int& tried) {
    _newcomers.clear();
    while (_newcomers.size() < kAcceptBatch) {
        if (tried++ >= kAcceptsPerTurn) {
            return true;
        }
        PeerAddress peer;
        const int fd = acceptFrom(_listenFd, peer);
        if (fd >= 0) {
            _newcomers.push_back(admit(fd, peer));
        } else if (errno == EINTR || errno == ECONNABORTED) {
            continue;
        } else if (errno != EMFILE && errno != ENFILE) {
            return true;
        } else if (!_newcomers.empty()) {
            return false;
        } else if (!descriptorFreed()) {
            return true;
        }
    }
    return false;
}

// Out of descriptors: true when one is free again for the next newcomer. Sessions closed this turn
// give theirs back at once; those the writers still hold are awaited, the listener left alone meanwhile.
bool Server::descriptorFreed() {
    if (!_closing.empty()) {
        reap();
        return _writers == nullptr;
    }
    if (_writers != nullptr && _writers->closing() > 0) {
        _writers->notifyOnClose();
        awaitDescriptors(true);
        return false;
    }
    return refuseWithSpare();
}

// A newcomer takes a place in the room, that of the connection the room names (see WaitingRoom.h)
// when it is full or the newcomer's site is over its share; when every place the descriptors leave is
// held by players awaiting a seat, it is told the service is full. Before it takes another's place, the
// newcomers taken before it that no epoll_wait has reported on since (`othersUnseen`: see
// UnseenNewcomers) are looked at, with one look at the loop's events for all of them rather than a read
// each: those that have already ended make room by themselves. Those taken in earlier turns had their
// events in the turn's wait. True when it looked.
bool Server::place(SessionId id, bool othersUnseen) {
    Session* session = _sessions.find(id);
    if (session == nullptr || session->closing) {
        return false;
    }
    const PeerAddress& peer = session->peer;
    const std::int64_t now = nowMs();
    std::optional<SessionId> leaving = _room.leaverFor(peer.source, peer.site, roomSize(), now);
    const bool look = leaving && othersUnseen;
    if (look) {
        serveReady();
        if (session->closing) {
            return true;
        }
        leaving = _room.leaverFor(peer.source, peer.site, roomSize(), now);
    }
    if (!leaving && roomSize() == 0) {
        replyError(*session, 0, ErrorCode::ServerFull, kFull);
        close(*session, nullptr);
        return look;
    }
    if (leaving) {
        _room.giveUp(*leaving, now);
        giveAway(*_sessions.find(*leaving), kBusy);
    }
    _room.enter(id, peer.source, peer.site, now);
    return look;
}

// The places for those not signed in: the room's bound, or the descriptors the seated leave when they
// are fewer, less those the players awaiting a seat hold.
std::size_t Server::roomSize() const {
    const std::size_t bound = std::min(_config.maxWaiting, _sessionDescriptors - _seated);
    return bound - std::min(bound, _awaitingSeat.size());
}

// One that has sent nothing is closed without a word, to it or to the log: it has shown no sign of
// reading one, it is what a flood is made of, and a reply or a line would cost more than the close.
void Server::giveAway(Session& session, const char* told) {
    if (session.heardNothing()) {
        close(session, nullptr);
        return;
    }
    if (session.mode != SessionMode::Http) {
        replyError(session, 0, ErrorCode::ServerFull, told);
    }
    close(session, session.player ? "its seat went to a newcomer" : "its place went to a newcomer");
}

// A session for the newcomer, watched by the loop but not placed yet.
SessionId Server::admit(int fd, const PeerAddress& peer) {
    Session& session = _sessions.open();
    session.fd = fd;
    session.peer = peer;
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
    session.sourceState = _addresses.connected(peer.source, peer.site);
    if (_config.insecureLan) {
        _log.write("warning: unencrypted connection from %s", peer.text().c_str());
    }
    return session.id;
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
        refuse(fd, peer.text(), Error{ErrorCode::ServerFull, kFull}, "out of descriptors");
    }
    _spareFd = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    if (_spareFd < 0) {
        watchListener(false);
    }
    return fd >= 0 && _spareFd >= 0;
}

// ---- Seats ----

// A player who has signed in takes a free seat, or that of an idle player (see idlestOfBusiest), or
// waits for one until its deadline, out of the room: no newcomer takes its place, and what it holds is
// counted against the room's size.
void Server::seatOrAwait(Session& session, const Session::SeatAwaited& signIn) {
    if (!seatFreeFor(session) && _seated >= _config.maxSessions) {
        if (Session* idle = idlestOfBusiest(session.peer.source)) {
            giveAway(*idle, kIdleTooLong);
        }
    }
    if (seatFreeFor(session)) {
        seat(session, signIn);
        return;
    }
    session.seatAwaited = signIn;
    _room.leave(session.id);
    _awaitingSeat.pushBack(session.id);
}

bool Server::seatFreeFor(const Session& session) const {
    return _seated < _config.maxSessions && _addresses.seatFor(session.peer.source);
}

// Taking the seat counts as the player's last activity, so that the seated stay in the order of it, and
// as the last it was heard from: the silent clock starts at the seat, not at a SIGN_IN that waited.
void Server::seat(Session& session, const Session::SeatAwaited& signIn) {
    _room.leave(session.id);
    _awaitingSeat.remove(session.id);
    ++_seated;
    _addresses.seated(session.peer.source);
    session.seatAwaited.reset();
    session.lastActiveMs = session.lastHeardMs = nowMs();
    _seatedByActivity.pushBack(session.id);
    signedIn(session, signIn);
}

// The players waiting for a seat take those freed, in the order they signed in. Only a seat given up
// lets one of them in (a seat at all, or one more for its source), so they are looked at only in a
// turn that freed one, and only while seats are free.
void Server::seatAwaiting() {
    if (!_seatFreed) {
        return;
    }
    _seatFreed = false;
    for (SessionId id = _awaitingSeat.front(); id != 0 && _seated < _config.maxSessions;) {
        const SessionId next = _awaitingSeat.after(id);
        Session& session = *_sessions.find(id);
        if (seatFreeFor(session)) {
            seat(session, *session.seatAwaited);
        }
        if (next != 0 && !_awaitingSeat.contains(next)) {
            // Seating closed the next one (a full queue): the rest wait for the next turn.
            _seatFreed = true;
            return;
        }
        id = next;
    }
}

// The longest-idle player of the addresses with the most seats (every one tied for the most), for a
// newcomer from an address with at least two fewer (so that seats never move back and forth between
// two addresses); only one that has been idle (nothing but PING and PONG) past the floor, and neither
// plays in a match nor waits for one. The seated stand in the order of their last activity, so the
// look ends at the first one not idle long enough; it passes over only those idle that long who play
// or are of an address with fewer seats.
Session* Server::idlestOfBusiest(const SourceKey& newcomerSource) {
    const int most = _addresses.mostSeats();
    if (_addresses.seats(newcomerSource) + 2 > most) {
        return nullptr;
    }
    const std::int64_t idleSince = nowMs() - _config.seatIdleFloorMs;
    for (SessionId id = _seatedByActivity.front(); id != 0; id = _seatedByActivity.after(id)) {
        Session& session = *_sessions.find(id);
        if (session.lastActiveMs > idleSince) {
            return nullptr;
        }
        if (AddressLimits::seats(*session.sourceState) == most && !_matchmaker.involves(id)) {
            return &session;
        }
    }
    return nullptr;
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
    const std::size_t room = session.mode == SessionMode::Http ? sizeof buffer : readRoom(session);
    if (room == 0) {
        replyError(session, 0, ErrorCode::TooLarge, "a frame larger than a sign-in before signing in");
        close(session, "frame too large before sign-in");
        return false;
    }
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

// What the session's decoder may take: less for one without a seat. Its whole frames have been taken
// when it is read, so what it holds is one frame's start.
std::size_t Server::readRoom(const Session& session) const {
    const std::size_t space = session.decoder.space();
    if (session.player) {
        return space;
    }
    const std::size_t held = session.decoder.pending().size();
    return held >= kWaitingBufferBytes ? 0 : std::min(space, kWaitingBufferBytes - held);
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
            if (session.player) {
                _seatedByActivity.pushBack(session.id);
            }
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
    const std::string answer = _addresses.takeTimeRequest(session.peer.source, nowMs())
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
