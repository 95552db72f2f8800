// The service's loop: opening (descriptors, data folder, lock, log, store, listener), the turns of
// the loop, timers and closing. Connections themselves are in ServerSessions.cpp.
#include "svc/server/Server.h"

#include "engine/core/UserHome.h"
#include "engine/platform/AtomicFile.h"
#include "svc/proto/DataFolder.h"
#include "svc/proto/Endpoint.h"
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
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace kovra::svc {
namespace {

constexpr std::int64_t kHousekeepingMs = 60000;
// Deadlines of seconds need no finer grain, and a sweep costs a look at every session.
constexpr int kSweepMs = 250;
constexpr int kIdleTickMs = 250;
constexpr int kMaxEvents = 256;
// Descriptors besides the sessions: standard streams, listener, epoll, event and signal
// descriptors, the writers' close event, lock, log, the database's files, the spare, and room for a
// refused connection.
constexpr std::size_t kDescriptorsBesideSessions = 32;
// Tags for the descriptors that are not sessions (whose ids are 2^32 and more).
constexpr std::uint64_t kListenTag = 0;
constexpr std::uint64_t kClosedTag = 1;
constexpr std::uint64_t kStopTag = ~std::uint64_t{0};

void drainEvent(int fd) {
    std::uint64_t count = 0;
    [[maybe_unused]] const ssize_t got = ::read(fd, &count, sizeof count);
}

// Why the service did not start, on standard error: the log may not be open yet.
__attribute__((format(printf, 1, 2))) void sayNotStarted(const char* format, ...) {
    char text[1024];
    va_list arguments;
    va_start(arguments, format);
    std::vsnprintf(text, sizeof text, format, arguments);
    va_end(arguments);
    std::fprintf(stderr, "kovra-svc: %s%s\n", text, kNotStarted);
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

// Closing a socket with unread input resets the connection, and the reset can overtake the answer
// still on its way; an HTTP client may have sent more than was read.
void discardInput(int fd) {
    std::uint8_t buffer[4096];
    for (int i = 0; i < 16 && ::recv(fd, buffer, sizeof buffer, MSG_DONTWAIT) > 0; ++i) {
    }
}

} // namespace

Server::Server(ServerConfig config)
    : _config(std::move(config)), _addresses(_config.limits),
      _matchmaker(*this, MatchmakerSettings{_config.fillWindowMs, _config.matchTimeoutMs,
                                            std::max(_config.maxOpenMatches, _config.maxSessions)}) {
    if (_config.dataDir.empty()) {
        _config.dataDir = defaultDataFolder();
    }
    if (!_config.clock) {
        _config.clock = ServerLog::steadyMs;
    }
    const std::int64_t deadline = _config.signInDeadlineMs;
    _deadlineText =
        "closed: no sign-in within " +
        (deadline % 1000 == 0 ? std::to_string(deadline / 1000) + " s" : std::to_string(deadline) + " ms") +
        " of connecting";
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
    return _config.clock();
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
    epoll_event closedEvent{EPOLLIN, {.u64 = kClosedTag}};
    epoll_event stopEvent{EPOLLIN, {.u64 = kStopTag}};
    if (_epollFd < 0 || _stopFd < 0 || epoll_ctl(_epollFd, EPOLL_CTL_ADD, _listenFd, &listenEvent) != 0 ||
        epoll_ctl(_epollFd, EPOLL_CTL_ADD, _stopFd, &stopEvent) != 0 ||
        (_signalFd >= 0 && epoll_ctl(_epollFd, EPOLL_CTL_ADD, _signalFd, &stopEvent) != 0) ||
        (_writers != nullptr &&
         epoll_ctl(_epollFd, EPOLL_CTL_ADD, _writers->closedEvent(), &closedEvent) != 0)) {
        _log.write("error: cannot set up the event loop: %s%s", std::strerror(errno), kNotStarted);
        return kExitFailure;
    }
    _listening = true;
    _log.write("listening on %s:%u, data in %s", _config.listenHost.c_str(), _port, _config.dataDir.c_str());
    if (_sessionDescriptors - _config.maxSessions < _config.maxWaiting) {
        _log.write(
            "the waiting room holds %zu connections once every seat is taken: what the descriptor limit "
            "leaves (ulimit -n)",
            _sessionDescriptors - _config.maxSessions);
    }
    if (_config.insecureLan) {
        _log.write("warning: --insecure-lan: traffic is not encrypted; use this on a trusted network only");
    }
    writePortFile();
    return 0;
}

// Raises the soft limit on open descriptors to the hard one; false when that cannot hold the seats and
// a waiting room as large as them (or as --max-waiting, when smaller) beside them: a crowd arriving at
// a full service as another leaves then waits whole for the seats freed. The room has what the
// descriptors leave beside the seats taken, up to its bound.
bool Server::fitDescriptors() {
    rlimit files{};
    getrlimit(RLIMIT_NOFILE, &files);
    files.rlim_cur = files.rlim_max;
    setrlimit(RLIMIT_NOFILE, &files);
    getrlimit(RLIMIT_NOFILE, &files);
    const std::size_t beside =
        kDescriptorsBesideSessions + 2 * static_cast<std::size_t>(_config.writeThreads);
    const std::size_t smallestRoom = std::min(_config.maxSessions, _config.maxWaiting);
    const std::size_t needed = _config.maxSessions + smallestRoom + beside;
    const std::size_t limit =
        files.rlim_cur == RLIM_INFINITY ? SIZE_MAX : static_cast<std::size_t>(files.rlim_cur);
    if (limit < needed) {
        sayNotStarted(
            "%zu seats and a waiting room of %zu beside them need an open-file limit of %zu, but this "
            "process may open only %zu (ulimit -n); raise the hard limit to %zu or lower "
            "--max-sessions",
            _config.maxSessions, smallestRoom, needed, limit, needed);
        return false;
    }
    _sessionDescriptors = limit - beside;
    _room = WaitingRoom(static_cast<std::size_t>(_config.limits.notSignedInPerSite),
                        static_cast<std::size_t>(_config.limits.seatsPerAddress));
    return true;
}

bool Server::prepareDataDir() {
    if (_config.dataDir.empty()) {
        sayNotStarted("no data folder: %s; give --data FOLDER", noUserHomeReason().c_str());
        return false;
    }
    struct stat folder {};
    if (!makeFolders(_config.dataDir) || ::stat(_config.dataDir.c_str(), &folder) != 0) {
        sayNotStarted("cannot make the data folder %s: %s", _config.dataDir.c_str(), std::strerror(errno));
        return false;
    }
    if (!S_ISDIR(folder.st_mode)) {
        sayNotStarted("the data folder %s is not a folder", _config.dataDir.c_str());
        return false;
    }
    if ((folder.st_mode & (S_IWGRP | S_IWOTH)) != 0) {
        sayNotStarted("refusing the data folder %s: others can write to it", _config.dataDir.c_str());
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
        sayNotStarted("another kovra-svc holds %s; leaving it to that one", _config.dataDir.c_str());
        return kExitInUse;
    }
    sayNotStarted("cannot lock %s: %s", path.c_str(), std::strerror(errno));
    return kExitBadSetup;
}

// What the connections get, set once on the listener, from which each accepted socket inherits it:
// replies and relayed frames are small and must not wait for the peer's delayed ACK.
bool Server::setForEachConnection(int fd) const {
    const int on = 1;
    const int sendBuffer = _config.socketSendBuffer;
    return setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on) == 0 &&
           (sendBuffer <= 0 || setsockopt(fd, SOL_SOCKET, SO_SNDBUF, &sendBuffer, sizeof sendBuffer) == 0);
}

int Server::listen() {
    const bool v6 = _config.listenHost.find(':') != std::string::npos;
    _listenFd = ::socket(v6 ? AF_INET6 : AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    const int on = 1;
    sockaddr_storage address{};
    socklen_t length = 0;
    socketAddress(_config.listenHost, _config.listenPort, address, length);
    if (_listenFd < 0 || setsockopt(_listenFd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on) != 0 ||
        !setForEachConnection(_listenFd) ||
        ::bind(_listenFd, reinterpret_cast<sockaddr*>(&address), length) != 0 ||
        ::listen(_listenFd, SOMAXCONN) != 0) {
        const int error = errno;
        _log.write("error: cannot listen on %s:%u: %s%s", _config.listenHost.c_str(), _config.listenPort,
                   std::strerror(error), kNotStarted);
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
        const int wait = !leftovers.empty() ? 0 : _sessions.empty() ? kIdleTickMs : kTickMs;
        const int count = epoll_wait(_epollFd, events, kMaxEvents, wait);
        _moreReady = count == kMaxEvents;
        bool newcomers = false;
        for (int i = 0; i < count; ++i) {
            newcomers |= handle(events[i]);
        }
        serve(leftovers);
        // Timers need no finer grain than the tick, and a sweep costs a look at every session.
        if (nowMs() - _lastTickMs >= kTickMs) {
            tick();
        }
        reap();
        seatAwaiting();
        takeNewcomers(newcomers);
        flushQueued();
    }
    shutdown();
    return kExitStopped;
}

// One event of the loop's; true when it is the listener's, which waits for the end of the turn.
bool Server::handle(const epoll_event& event) {
    const std::uint64_t tag = event.data.u64;
    if (tag == kListenTag) {
        return true;
    }
    if (tag == kClosedTag) {
        drainEvent(_writers->closedEvent());
        return false;
    }
    if (tag == kStopTag) {
        _stopping = true;
        return false;
    }
    Session* found = _sessions.find(tag);
    if (found == nullptr || found->closing) {
        return false;
    }
    Session& session = *found;
    if ((event.events & EPOLLOUT) != 0) {
        flushSoon(session);
    }
    if ((event.events & (EPOLLRDHUP | EPOLLHUP | EPOLLERR)) != 0) {
        session.readToEnd = true;
    }
    if (session.waitingForTokens && (event.events & (EPOLLHUP | EPOLLERR)) != 0) {
        close(session, "connection lost");
    } else if ((event.events & (EPOLLIN | EPOLLRDHUP | EPOLLHUP | EPOLLERR)) != 0) {
        serve(session);
    }
    return false;
}

// Serves what is ready now, batch after batch until one is not full, each as a turn of its own (a
// session ready again in a later batch is served again), but leaves the listener to the caller. Each
// socket has at most one event ready when the batches begin, so as many batches as there are
// descriptors to watch, and one more, reach every one of them however many are ready; what comes
// ready after that came after the newcomer.
void Server::serveReady() {
    epoll_event events[kMaxEvents];
    const std::size_t rounds = (_sessions.size() + kDescriptorsBesideSessions) / kMaxEvents + 1;
    for (std::size_t round = 0; round < rounds; ++round) {
        ++_turn;
        const int count = epoll_wait(_epollFd, events, kMaxEvents, 0);
        for (int i = 0; i < count; ++i) {
            handle(events[i]);
        }
        if (count < kMaxEvents) {
            break;
        }
    }
    _moreReady = false;
}

// Newcomers come after the turn's reads and hang-ups, so that a waiting connection's SIGN_IN is read
// before a newcomer could take its place. While the backlog waits for descriptors its listener is not
// watched, lest the loop spin on it; the writers wake the loop when they close one.
void Server::takeNewcomers(bool listenerReady) {
    if (listenerReady || _descriptorsAwaited) {
        awaitDescriptors(false);
        acceptAll();
    }
}

void Server::stop() {
    const std::uint64_t one = 1;
    if (_stopFd >= 0) {
        [[maybe_unused]] const ssize_t written = ::write(_stopFd, &one, sizeof one);
    }
}

void Server::watchListener(bool on) {
    if (_listening == on) {
        return;
    }
    _listening = on;
    updateListener();
    _log.write(on ? "taking connections again"
                  : "out of descriptors: not taking connections until one frees");
}

void Server::awaitDescriptors(bool on) {
    if (_descriptorsAwaited != on) {
        _descriptorsAwaited = on;
        updateListener();
    }
}

void Server::updateListener() {
    const bool watched = _listening && !_descriptorsAwaited;
    epoll_event event{watched ? static_cast<std::uint32_t>(EPOLLIN) : 0u, {.u64 = kListenTag}};
    epoll_ctl(_epollFd, EPOLL_CTL_MOD, _listenFd, &event);
}

// ---- Timers ----

void Server::tick() {
    const std::int64_t now = nowMs();
    _lastTickMs = now;
    if (now - _lastSweepMs >= kSweepMs) {
        _lastSweepMs = now;
        sweep(now);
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
    _sourcesHeld = _addresses.sources() + _room.groups();
    if (!_sessions.empty()) {
        _idleSinceMs = now;
    } else if (_config.idleExitSeconds > 0 && now - _idleSinceMs >= _config.idleExitSeconds * 1000LL) {
        _log.write("no connection for %d s: exiting", _config.idleExitSeconds);
        _stopping = true;
    }
}

// The deadlines: a slow HTTP request, a sign-in, a seat awaited, a player gone silent.
void Server::sweep(std::int64_t now) {
    _sessions.forEach([&](Session& session) {
        if (session.closing) {
            return;
        }
        if (session.mode == SessionMode::Http && now - session.openedMs >= _config.httpDeadlineMs) {
            answerHttp(session, badRequestResponse(), "HTTP request too slow");
        } else if (session.seatAwaited && now - session.openedMs >= _config.signInDeadlineMs) {
            replyError(session, 0, ErrorCode::ServerFull, "server full");
            close(session, "no seat freed in time");
        } else if (!session.player && now - session.openedMs >= _config.signInDeadlineMs) {
            replyError(session, 0, ErrorCode::Timeout, _deadlineText.c_str());
            close(session, "no sign-in in time");
        } else if (session.player && now - session.lastHeardMs >= _config.silentTimeoutMs) {
            close(session, "silent");
        }
    });
}

void Server::touchOnlinePlayers() {
    std::vector<PlayerId> online;
    _sessions.forEach([&](const Session& session) {
        if (session.player) {
            online.push_back(session.player->pid);
        }
    });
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
    _room.leave(session.id);
    _awaitingSeat.remove(session.id);
    if (session.player) {
        --_seated;
        _seatedByActivity.remove(session.id);
        _seatFreed = true;
    }
    _addresses.disconnected(session.sourceState, session.player.has_value(), nowMs());
    if (const auto mine =
            session.player ? _sessionOfPlayer.find(session.player->pid) : _sessionOfPlayer.end();
        mine != _sessionOfPlayer.end() && mine->second == session.id) {
        _sessionOfPlayer.erase(mine);
    }
    if (reason != nullptr) {
        _log.write("closed %s%s from %s: %s", session.player ? "code=" : "",
                   session.player ? session.player->code.c_str() : "", session.peer.text().c_str(), reason);
    }
}

void Server::reap() {
    // A departure can close another session (a full queue), so the list may grow while it is walked.
    for (std::size_t i = 0; i < _closing.size(); ++i) {
        Session* session = _sessions.find(_closing[i]);
        if (session == nullptr) {
            continue;
        }
        _matchmaker.depart(session->id);
        if (session->player) {
            _store->touchPlayers({session->player->pid}, wallMs());
        }
        release(*session);
        _sessions.erase(session->id);
    }
    _closing.clear();
}

// What is queued goes out as far as the socket takes it, then the descriptor is closed (by its writer,
// when there are writer threads); closing it takes it out of the loop's epoll too.
void Server::release(Session& session) {
    if (session.mode == SessionMode::Http) {
        discardInput(session.fd);
    }
    if (_writers != nullptr) {
        // It stays open a while: no event of it may come to the loop meanwhile.
        epoll_ctl(_epollFd, EPOLL_CTL_DEL, session.fd, nullptr);
        _writers->write(session.id, session.fd, std::span(session.out).subspan(session.outStart),
                        session.unsent);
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
    _sessions.forEach([&](Session& session) {
        queue(session, bye, false);
        close(session, nullptr);
    });
    reap();
    _writers.reset();
    _store.reset();
    if (!_config.portFile.empty() && _port != 0) {
        ::unlink(_config.portFile.c_str());
    }
    _log.write("stopped");
}

} // namespace kovra::svc
