// The service's loop: descriptors, data folder, listener, epoll, reading, writing, timers and
// closing.
#include "svc/server/Server.h"

#include "engine/platform/AtomicFile.h"
#include "svc/proto/Endpoint.h"
#include "svc/server/CommandLine.h"
#include "svc/server/SqliteStore.h"
#include "svc/server/TimeRequest.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>

namespace kovra::svc {
namespace {

constexpr std::int64_t kHousekeepingMs = 60000;
constexpr int kBusyTickMs = 50;
constexpr int kIdleTickMs = 250;
constexpr int kMaxEvents = 256;
// Descriptors besides the sessions: standard streams, listener, epoll, event and signal
// descriptors, lock, log, the database's files, the spare, and room for a refused connection.
constexpr std::size_t kDescriptorsBesideSessions = 32;
// Tags for the descriptors that are not sessions.
constexpr std::uint64_t kListenTag = 0;
constexpr std::uint64_t kStopTag = ~std::uint64_t{0};

std::string defaultDataDir() {
    const char* xdg = std::getenv("XDG_DATA_HOME");
    const char* home = std::getenv("HOME");
    const std::string base =
        xdg != nullptr && *xdg != '\0' ? xdg : std::string(home != nullptr ? home : ".") + "/.local/share";
    return base + "/kovra2-svc";
}

// Creates the folder and any missing parents with mode 0700; errno tells why not.
bool makeFolders(const std::string& path) {
    for (std::size_t slash = path.find('/', 1);; slash = path.find('/', slash + 1)) {
        const std::string prefix = path.substr(0, slash);
        if (::mkdir(prefix.c_str(), 0700) != 0 && errno != EEXIST) {
            return false;
        }
        if (slash == std::string::npos) {
            return true;
        }
    }
}

std::string addressText(const sockaddr_storage& address) {
    char text[INET6_ADDRSTRLEN] = "?";
    if (address.ss_family == AF_INET) {
        inet_ntop(AF_INET, &reinterpret_cast<const sockaddr_in&>(address).sin_addr, text, sizeof text);
    } else if (address.ss_family == AF_INET6) {
        inet_ntop(AF_INET6, &reinterpret_cast<const sockaddr_in6&>(address).sin6_addr, text, sizeof text);
    }
    return text;
}

int acceptFrom(int listenFd, std::string& address) {
    sockaddr_storage peer{};
    socklen_t length = sizeof peer;
    const int fd =
        accept4(listenFd, reinterpret_cast<sockaddr*>(&peer), &length, SOCK_NONBLOCK | SOCK_CLOEXEC);
    if (fd >= 0) {
        address = addressText(peer);
    }
    return fd;
}

// Closing a socket with unread input resets the connection, and the reset can overtake the answer
// still on its way; an HTTP client may have sent more than was read.
void discardInput(int fd) {
    std::uint8_t buffer[4096];
    for (int i = 0; i < 16 && ::recv(fd, buffer, sizeof buffer, MSG_DONTWAIT) > 0; ++i) {
    }
}

std::span<const std::uint8_t> bytesOf(const std::string& text) {
    return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

} // namespace

Server::Server(ServerConfig config)
    : _config(std::move(config)), _addresses(_config.limits),
      _matchmaker(*this, MatchmakerSettings{_config.fillWindowMs, _config.matchTimeoutMs,
                                            std::max(_config.maxOpenMatches, _config.maxSessions)}) {
    if (_config.dataDir.empty()) {
        _config.dataDir = defaultDataDir();
    }
}

Server::~Server() {
    shutdown();
    for (int fd : {_listenFd, _epollFd, _stopFd, _lockFd, _spareFd}) {
        if (fd >= 0) {
            ::close(fd);
        }
    }
}

std::int64_t wallMs() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

std::int64_t Server::nowMs() const {
    return ServerLog::steadyMs();
}

// ---- Opening ----

// The second service on a folder must not touch the first one's log, so the lock comes first.
int Server::open() {
    if (!fitDescriptors() || !prepareDataDir()) {
        return kExitBadSetup;
    }
    if (const int locked = lockDataDir(); locked != 0) {
        return locked;
    }
    if (!_log.open(_config.dataDir + "/server.log", _config.logToStderr, _config.logCapBytes)) {
        return kExitBadSetup;
    }
    _store = SqliteStore::open(_config.dataDir + "/service.db", _log, _config.storeMaxPages);
    if (_store == nullptr) {
        return kExitFailure;
    }
    if (const int result = listen(); result != 0) {
        return result;
    }
    if (_config.writeThreads > 0) {
        _writers = std::make_unique<SocketWriters>(_config.writeThreads);
    }
    _epollFd = epoll_create1(EPOLL_CLOEXEC);
    _stopFd = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    _spareFd = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    epoll_event listenEvent{EPOLLIN, {.u64 = kListenTag}};
    epoll_event stopEvent{EPOLLIN, {.u64 = kStopTag}};
    if (_epollFd < 0 || _stopFd < 0 || epoll_ctl(_epollFd, EPOLL_CTL_ADD, _listenFd, &listenEvent) != 0 ||
        epoll_ctl(_epollFd, EPOLL_CTL_ADD, _stopFd, &stopEvent) != 0 ||
        (_signalFd >= 0 && epoll_ctl(_epollFd, EPOLL_CTL_ADD, _signalFd, &stopEvent) != 0)) {
        _log.write("error: cannot set up the event loop: %s", std::strerror(errno));
        return kExitFailure;
    }
    _listening = true;
    _log.write("listening on %s:%u, data in %s", _config.listenHost.c_str(), _port, _config.dataDir.c_str());
    if (_config.insecureLan) {
        _log.write("warning: --insecure-lan: traffic is not encrypted; use this on a trusted network only");
    }
    writePortFile();
    return 0;
}

// Raises the soft limit on open descriptors to the hard one; false when the sessions cannot fit.
bool Server::fitDescriptors() {
    rlimit files{};
    getrlimit(RLIMIT_NOFILE, &files);
    files.rlim_cur = files.rlim_max;
    setrlimit(RLIMIT_NOFILE, &files);
    getrlimit(RLIMIT_NOFILE, &files);
    const std::size_t needed =
        _config.maxSessions + kDescriptorsBesideSessions + 2 * static_cast<std::size_t>(_config.writeThreads);
    if (files.rlim_cur == RLIM_INFINITY || files.rlim_cur >= needed) {
        return true;
    }
    std::fprintf(stderr,
                 "kovra-svc: --max-sessions %zu needs %zu open files, but this process may open only %llu "
                 "(ulimit -n); lower --max-sessions or raise the hard limit\n",
                 _config.maxSessions, needed, static_cast<unsigned long long>(files.rlim_cur));
    return false;
}

bool Server::prepareDataDir() {
    struct stat folder {};
    if (!makeFolders(_config.dataDir) || ::stat(_config.dataDir.c_str(), &folder) != 0) {
        std::fprintf(stderr, "kovra-svc: cannot make the data folder %s: %s\n", _config.dataDir.c_str(),
                     std::strerror(errno));
        return false;
    }
    if (!S_ISDIR(folder.st_mode)) {
        std::fprintf(stderr, "kovra-svc: the data folder %s is not a folder\n", _config.dataDir.c_str());
        return false;
    }
    if ((folder.st_mode & (S_IWGRP | S_IWOTH)) != 0) {
        std::fprintf(stderr, "kovra-svc: refusing the data folder %s: others can write to it\n",
                     _config.dataDir.c_str());
        return false;
    }
    return true;
}

// 0 when locked; kExitInUse only when another process holds the lock, kExitBadSetup when the lock
// file cannot be had at all (permissions, a read-only file system).
int Server::lockDataDir() {
    const std::string path = _config.dataDir + "/svc.lock";
    _lockFd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (_lockFd >= 0 && flock(_lockFd, LOCK_EX | LOCK_NB) == 0) {
        return 0;
    }
    if (_lockFd >= 0 && errno == EWOULDBLOCK) {
        std::fprintf(stderr, "kovra-svc: another kovra-svc holds %s; leaving it to that one\n",
                     _config.dataDir.c_str());
        return kExitInUse;
    }
    std::fprintf(stderr, "kovra-svc: cannot lock %s: %s\n", path.c_str(), std::strerror(errno));
    return kExitBadSetup;
}

int Server::listen() {
    const bool v6 = _config.listenHost.find(':') != std::string::npos;
    _listenFd = ::socket(v6 ? AF_INET6 : AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    const int on = 1;
    sockaddr_storage address{};
    socklen_t length = 0;
    socketAddress(_config.listenHost, _config.listenPort, address, length);
    if (_listenFd < 0 || setsockopt(_listenFd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on) != 0 ||
        ::bind(_listenFd, reinterpret_cast<sockaddr*>(&address), length) != 0 ||
        ::listen(_listenFd, SOMAXCONN) != 0) {
        const int error = errno;
        _log.write("cannot listen on %s:%u: %s", _config.listenHost.c_str(), _config.listenPort,
                   std::strerror(error));
        return error == EADDRINUSE ? kExitInUse : kExitFailure;
    }
    getsockname(_listenFd, reinterpret_cast<sockaddr*>(&address), &length);
    _port = ntohs(address.ss_family == AF_INET6 ? reinterpret_cast<sockaddr_in6&>(address).sin6_port
                                                : reinterpret_cast<sockaddr_in&>(address).sin_port);
    return 0;
}

void Server::writePortFile() {
    if (_config.portFile.empty()) {
        return;
    }
    const bool v6 = _config.listenHost.find(':') != std::string::npos;
    const std::string text =
        (v6 ? "[" + _config.listenHost + "]" : _config.listenHost) + ":" + std::to_string(_port) + "\n";
    if (!writeFileAtomically(_config.portFile, text.data(), text.size(), 0600)) {
        _log.write("error: cannot write the port file %s", _config.portFile.c_str());
    }
}

// ---- The loop ----

int Server::run() {
    _idleSinceMs = _lastHousekeepingMs = nowMs();
    epoll_event events[kMaxEvents];
    while (!_stopping) {
        ++_turn;
        std::vector<SessionId> leftovers;
        leftovers.swap(_leftovers);
        const int wait = !leftovers.empty() ? 0 : _sessions.empty() ? kIdleTickMs : kBusyTickMs;
        const int count = epoll_wait(_epollFd, events, kMaxEvents, wait);
        for (int i = 0; i < count; ++i) {
            const std::uint64_t tag = events[i].data.u64;
            if (tag == kListenTag) {
                acceptAll();
                continue;
            }
            if (tag == kStopTag) {
                _stopping = true;
                continue;
            }
            const auto found = _sessions.find(tag);
            if (found == _sessions.end() || found->second->closing) {
                continue;
            }
            Session& session = *found->second;
            if ((events[i].events & EPOLLOUT) != 0) {
                writeTo(session);
            }
            if (session.waitingForTokens && (events[i].events & (EPOLLHUP | EPOLLERR)) != 0) {
                close(session, "connection lost");
            } else if ((events[i].events & (EPOLLIN | EPOLLHUP | EPOLLERR)) != 0) {
                serve(session);
            }
        }
        serve(leftovers);
        // Timers need no finer grain than the tick, and a sweep costs a look at every session.
        if (nowMs() - _lastTickMs >= kBusyTickMs) {
            tick();
        }
        reap();
        flushQueued();
    }
    shutdown();
    return kExitStopped;
}

void Server::stop() {
    const std::uint64_t one = 1;
    if (_stopFd >= 0) {
        [[maybe_unused]] const ssize_t written = ::write(_stopFd, &one, sizeof one);
    }
}

// ---- Connections ----

void Server::acceptAll() {
    for (;;) {
        std::string address;
        const int fd = acceptFrom(_listenFd, address);
        if (fd < 0 && (errno == EINTR || errno == ECONNABORTED)) {
            continue;
        }
        if (fd < 0 && (errno == EMFILE || errno == ENFILE) && refuseWithSpare()) {
            continue;
        }
        if (fd < 0) {
            return;
        }
        if (!seatFor(address)) {
            refuse(fd, address, "full");
            continue;
        }
        admit(fd, address);
    }
}

// When every seat is taken, a newcomer from an address with fewer seats takes the seat of the
// longest-idle session of the address that holds the most (fewer by two, so that seats never move
// back and forth between two addresses).
bool Server::seatFor(const std::string& address) {
    if (openSessions() < _config.maxSessions) {
        return _addresses.admitConnection(address);
    }
    const std::string busiest = _addresses.busiest();
    if (busiest.empty() || _addresses.connections(address) + 2 > _addresses.connections(busiest)) {
        return false;
    }
    Session* idle = longestIdle(busiest);
    if (idle == nullptr || !_addresses.admitConnection(address)) {
        return false;
    }
    replyError(*idle, 0, ErrorCode::ServerFull, "server full");
    close(*idle, "its seat went to a newcomer from another address");
    return true;
}

Session* Server::longestIdle(const std::string& address) {
    Session* idle = nullptr;
    for (auto& [id, session] : _sessions) {
        if (!session->closing && session->address == address &&
            (idle == nullptr || session->lastActiveMs < idle->lastActiveMs)) {
            idle = session.get();
        }
    }
    return idle;
}

void Server::admit(int fd, const std::string& address) {
    // Replies and relayed frames are small and must not wait for the peer's delayed ACK.
    const int on = 1;
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    if (_config.socketSendBuffer > 0) {
        setsockopt(fd, SOL_SOCKET, SO_SNDBUF, &_config.socketSendBuffer, sizeof _config.socketSendBuffer);
    }
    auto session = std::make_unique<Session>();
    session->id = _nextSessionId++;
    session->fd = fd;
    session->address = address;
    session->openedMs = session->lastHeardMs = session->lastActiveMs = nowMs();
    session->requests =
        TokenBucket(_config.limits.requestBurst, _config.limits.requestsPerSecond, session->openedMs);
    session->matchData =
        TokenBucket(_config.limits.matchDataBurst, _config.limits.matchDataPerSecond, session->openedMs);
    session->watched = EPOLLIN;
    if (_writers != nullptr) {
        session->unsent = std::make_shared<std::atomic<std::size_t>>(0);
    }
    epoll_event event{EPOLLIN, {.u64 = session->id}};
    epoll_ctl(_epollFd, EPOLL_CTL_ADD, fd, &event);
    if (_config.insecureLan) {
        _log.write("warning: unencrypted connection from %s", address.c_str());
    }
    _sessions.emplace(session->id, std::move(session));
}

void Server::refuse(int fd, const std::string& address, const char* why) {
    const std::vector<std::uint8_t> full = encodeFrame(Error{ErrorCode::ServerFull, "server full"}, 0);
    [[maybe_unused]] const ssize_t sent = ::send(fd, full.data(), full.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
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
    std::string address;
    const int fd = acceptFrom(_listenFd, address);
    if (fd >= 0) {
        refuse(fd, address, "out of descriptors");
    }
    _spareFd = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    if (_spareFd < 0) {
        watchListener(false);
    }
    return fd >= 0 && _spareFd >= 0;
}

void Server::watchListener(bool on) {
    if (_listening == on) {
        return;
    }
    _listening = on;
    epoll_event event{on ? static_cast<std::uint32_t>(EPOLLIN) : 0u, {.u64 = kListenTag}};
    epoll_ctl(_epollFd, EPOLL_CTL_MOD, _listenFd, &event);
    _log.write(on ? "taking connections again"
                  : "out of descriptors: not taking connections until one frees");
}

// ---- Reading ----

// One read and at most kFramesPerTurn frames a turn; a session with whole frames left comes back
// next turn, before the loop waits again.
void Server::serve(Session& session) {
    if (session.closing || session.waitingForTokens || session.servedInTurn == _turn) {
        return;
    }
    session.servedInTurn = _turn;
    int budget = kFramesPerTurn;
    for (bool read = false;; read = true) {
        if (session.mode == SessionMode::Frames) {
            takeFrames(session, budget);
        } else if (session.mode == SessionMode::Http) {
            takeHttp(session);
        }
        if (session.closing || session.waitingForTokens) {
            return;
        }
        if (budget == 0) {
            _leftovers.push_back(session.id);
            return;
        }
        if (read || !readOnce(session)) {
            return;
        }
    }
}

// Those with frames left from the last turn that no event brought back this turn.
void Server::serve(const std::vector<SessionId>& leftovers) {
    for (SessionId id : leftovers) {
        if (const auto found = _sessions.find(id); found != _sessions.end()) {
            serve(*found->second);
        }
    }
}

// True when bytes arrived.
bool Server::readOnce(Session& session) {
    std::uint8_t buffer[kReadBufferBytes];
    const std::size_t room = session.mode == SessionMode::Http ? sizeof buffer : session.decoder.space();
    const ssize_t received = ::recv(session.fd, buffer, room, 0);
    if (received < 0 && (errno == EAGAIN || errno == EINTR)) {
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
        session.lastHeardMs = nowMs();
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
    const std::string answer = _addresses.takeTimeRequest(session.address, nowMs())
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
        const auto found = _sessions.find(id);
        if (found == _sessions.end()) {
            return true;
        }
        Session& session = *found->second;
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
    const auto found = _sessions.find(to);
    if (found != _sessions.end()) {
        queue(*found->second, frame, unreliable);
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
    if (!session.flushQueued) {
        session.flushQueued = true;
        _toFlush.push_back(session.id);
    }
}

void Server::flushQueued() {
    for (SessionId id : _toFlush) {
        const auto found = _sessions.find(id);
        if (found == _sessions.end()) {
            continue;
        }
        Session& session = *found->second;
        session.flushQueued = false;
        if (session.closing) {
            continue;
        }
        if (_writers == nullptr) {
            writeTo(session);
        } else if (session.outBytes() > 0) {
            _writers->write(session.id, session.fd, std::move(session.out), session.unsent);
            session.out.clear();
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
    const std::uint32_t wanted =
        (session.waitingForTokens ? 0u : static_cast<std::uint32_t>(EPOLLIN)) |
        (session.outBytes() > 0 && _writers == nullptr ? static_cast<std::uint32_t>(EPOLLOUT) : 0u);
    if (session.closing || session.watched == wanted) {
        return;
    }
    session.watched = wanted;
    epoll_event event{wanted, {.u64 = session.id}};
    epoll_ctl(_epollFd, EPOLL_CTL_MOD, session.fd, &event);
}

// ---- Timers ----

void Server::tick() {
    const std::int64_t now = nowMs();
    _lastTickMs = now;
    for (auto& [id, session] : _sessions) {
        if (session->closing) {
            continue;
        }
        if (session->mode == SessionMode::Http && now - session->openedMs >= _config.httpDeadlineMs) {
            answerHttp(*session, badRequestResponse(), "HTTP request too slow");
        } else if (!session->player && now - session->openedMs >= _config.signInDeadlineMs) {
            close(*session, "no sign-in in time");
        } else if (session->player && now - session->lastHeardMs >= _config.silentTimeoutMs) {
            close(*session, "silent");
        }
    }
    resumeWaiting();
    _matchmaker.tick(now);
    if (!_listening && _spareFd < 0) {
        _spareFd = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    }
    if (!_listening && _spareFd >= 0) {
        watchListener(true);
    }
    _log.tick();
    if (now - _lastHousekeepingMs >= kHousekeepingMs) {
        _lastHousekeepingMs = now;
        touchOnlinePlayers();
        _addresses.prune(now);
    }
    if (!_sessions.empty()) {
        _idleSinceMs = now;
    } else if (_config.idleExitSeconds > 0 && now - _idleSinceMs >= _config.idleExitSeconds * 1000LL) {
        _log.write("no connection for %d s: exiting", _config.idleExitSeconds);
        _stopping = true;
    }
}

void Server::touchOnlinePlayers() {
    std::vector<PlayerId> online;
    for (const auto& [id, session] : _sessions) {
        if (session->player) {
            online.push_back(session->player->pid);
        }
    }
    if (!online.empty()) {
        _store->touchPlayers(online, wallMs());
    }
}

// ---- Closing ----

void Server::close(Session& session, const char* reason) {
    if (session.closing) {
        return;
    }
    session.closing = true;
    _closing.push_back(session.id);
    _addresses.releaseConnection(session.address);
    if (const auto mine =
            session.player ? _sessionOfPlayer.find(session.player->pid) : _sessionOfPlayer.end();
        mine != _sessionOfPlayer.end() && mine->second == session.id) {
        _sessionOfPlayer.erase(mine);
    }
    if (reason != nullptr) {
        _log.write("closed %s%s from %s: %s", session.player ? "code=" : "",
                   session.player ? session.player->code.c_str() : "", session.address.c_str(), reason);
    }
}

void Server::reap() {
    // A departure can close another session (a full queue), so the list may grow while it is walked.
    for (std::size_t i = 0; i < _closing.size(); ++i) {
        const auto found = _sessions.find(_closing[i]);
        if (found == _sessions.end()) {
            continue;
        }
        Session& session = *found->second;
        _matchmaker.depart(session.id);
        if (session.player) {
            _store->touchPlayers({session.player->pid}, wallMs());
        }
        release(session);
        _sessions.erase(found);
    }
    _closing.clear();
}

// What is queued goes out as far as the socket takes it, then the descriptor is closed (by its writer,
// when there are writer threads).
void Server::release(Session& session) {
    epoll_ctl(_epollFd, EPOLL_CTL_DEL, session.fd, nullptr);
    if (session.mode == SessionMode::Http) {
        discardInput(session.fd);
    }
    if (_writers != nullptr) {
        if (session.outBytes() > 0) {
            _writers->write(session.id, session.fd, std::move(session.out), session.unsent);
        }
        _writers->close(session.id, session.fd);
        return;
    }
    if (session.outBytes() > 0) {
        [[maybe_unused]] const ssize_t sent = ::send(session.fd, session.out.data() + session.outStart,
                                                     session.outBytes(), MSG_NOSIGNAL | MSG_DONTWAIT);
    }
    ::close(session.fd);
}

void Server::shutdown() {
    if (_sessions.empty() && _store == nullptr) {
        return;
    }
    const std::vector<std::uint8_t> bye = encodeFrame(Bye{0}, 0);
    for (auto& [id, session] : _sessions) {
        queue(*session, bye, false);
        close(*session, nullptr);
    }
    reap();
    _writers.reset();
    _store.reset();
    if (!_config.portFile.empty() && _port != 0) {
        ::unlink(_config.portFile.c_str());
    }
    _log.write("stopped");
}

} // namespace kovra::svc
