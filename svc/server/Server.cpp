// The service's loop: data folder, listener, epoll, reading, writing, timers and closing.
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
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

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

// Creates the folder and any missing parents with mode 0700.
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

} // namespace

Server::Server(ServerConfig config)
    : _config(std::move(config)), _addresses(_config.limits),
      _matchmaker(*this,
                  MatchmakerSettings{_config.fillWindowMs, _config.matchTimeoutMs, _config.maxOpenMatches}) {
    if (_config.dataDir.empty()) {
        _config.dataDir = defaultDataDir();
    }
}

Server::~Server() {
    shutdown();
    for (int fd : {_listenFd, _epollFd, _stopFd, _lockFd}) {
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
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

// ---- Opening ----

int Server::open() {
    if (!prepareDataDir()) {
        return kExitBadSetup;
    }
    _log.open(_config.dataDir + "/server.log", _config.logToStderr);
    if (!lockDataDir()) {
        return kExitInUse;
    }
    _store = SqliteStore::open(_config.dataDir + "/service.db", _log);
    if (_store == nullptr) {
        return kExitFailure;
    }
    if (const int result = listen(); result != 0) {
        return result;
    }
    _epollFd = epoll_create1(EPOLL_CLOEXEC);
    _stopFd = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    epoll_event listenEvent{EPOLLIN, {.u64 = kListenTag}};
    epoll_event stopEvent{EPOLLIN, {.u64 = kStopTag}};
    if (_epollFd < 0 || _stopFd < 0 || epoll_ctl(_epollFd, EPOLL_CTL_ADD, _listenFd, &listenEvent) != 0 ||
        epoll_ctl(_epollFd, EPOLL_CTL_ADD, _stopFd, &stopEvent) != 0 ||
        (_signalFd >= 0 && epoll_ctl(_epollFd, EPOLL_CTL_ADD, _signalFd, &stopEvent) != 0)) {
        _log.write("error: cannot set up the event loop: %s", std::strerror(errno));
        return kExitFailure;
    }
    writePortFile();
    _log.write("listening on %s:%u, data in %s", _config.listenHost.c_str(), _port, _config.dataDir.c_str());
    if (_config.insecureLan) {
        _log.write("warning: --insecure-lan: traffic is not encrypted; use this on a trusted network only");
    }
    return 0;
}

bool Server::prepareDataDir() {
    struct stat folder {};
    if (!makeFolders(_config.dataDir) || ::stat(_config.dataDir.c_str(), &folder) != 0 ||
        !S_ISDIR(folder.st_mode)) {
        std::fprintf(stderr, "kovra-svc: cannot make the data folder %s\n", _config.dataDir.c_str());
        return false;
    }
    if ((folder.st_mode & (S_IWGRP | S_IWOTH)) != 0) {
        std::fprintf(stderr, "kovra-svc: refusing the data folder %s: others can write to it\n",
                     _config.dataDir.c_str());
        return false;
    }
    return true;
}

bool Server::lockDataDir() {
    _lockFd = ::open((_config.dataDir + "/svc.lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (_lockFd < 0 || flock(_lockFd, LOCK_EX | LOCK_NB) != 0) {
        _log.write("another kovra-svc holds %s; leaving it to that one", _config.dataDir.c_str());
        return false;
    }
    return true;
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
        const int count =
            epoll_wait(_epollFd, events, kMaxEvents, _sessions.empty() ? kIdleTickMs : kBusyTickMs);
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
            if ((events[i].events & (EPOLLIN | EPOLLHUP | EPOLLERR)) != 0 && !session.closing) {
                readFrom(session);
            }
        }
        // Timers need no finer grain than the tick, and a sweep costs a look at every session.
        if (nowMs() - _lastTickMs >= kBusyTickMs) {
            tick();
        }
        reap();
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

void Server::acceptAll() {
    for (;;) {
        sockaddr_storage address{};
        socklen_t length = sizeof address;
        const int fd =
            accept4(_listenFd, reinterpret_cast<sockaddr*>(&address), &length, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (fd < 0) {
            return;
        }
        const std::string text = addressText(address);
        if (_sessions.size() >= _config.maxSessions || !_addresses.admitConnection(text)) {
            const std::vector<std::uint8_t> full =
                encodeFrame(Error{ErrorCode::ServerFull, "server full"}, 0);
            [[maybe_unused]] const ssize_t sent = ::send(fd, full.data(), full.size(), MSG_NOSIGNAL);
            ::close(fd);
            _log.write("refused a connection from %s: full", text.c_str());
            continue;
        }
        // Replies and relayed frames are small and must not wait for the peer's delayed ACK.
        const int on = 1;
        setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
        if (_config.socketSendBuffer > 0) {
            setsockopt(fd, SOL_SOCKET, SO_SNDBUF, &_config.socketSendBuffer, sizeof _config.socketSendBuffer);
        }
        auto session = std::make_unique<Session>();
        session->id = _nextSessionId++;
        session->fd = fd;
        session->address = text;
        session->openedMs = session->lastHeardMs = nowMs();
        session->requests =
            TokenBucket(_config.limits.requestBurst, _config.limits.requestsPerSecond, session->openedMs);
        session->matchData =
            TokenBucket(_config.limits.matchDataBurst, _config.limits.matchDataPerSecond, session->openedMs);
        epoll_event event{EPOLLIN, {.u64 = session->id}};
        epoll_ctl(_epollFd, EPOLL_CTL_ADD, fd, &event);
        if (_config.insecureLan) {
            _log.write("warning: unencrypted connection from %s", text.c_str());
        }
        _sessions.emplace(session->id, std::move(session));
    }
}

void Server::readFrom(Session& session) {
    std::uint8_t buffer[kReadBufferBytes];
    const std::size_t room = session.mode == SessionMode::Http ? sizeof buffer : session.decoder.space();
    const ssize_t received = ::recv(session.fd, buffer, room, 0);
    if (received == 0 || (received < 0 && errno != EAGAIN && errno != EINTR)) {
        close(session, received == 0 ? "closed by the client" : "read error");
        return;
    }
    if (received < 0) {
        return;
    }
    if (session.mode == SessionMode::Http) {
        session.httpHead.append(reinterpret_cast<const char*>(buffer), static_cast<std::size_t>(received));
        takeHttp(session);
        return;
    }
    session.decoder.feed(buffer, static_cast<std::size_t>(received));
    if (session.mode == SessionMode::Opening && session.decoder.pending().size() >= kLengthBytes) {
        const std::span<const std::uint8_t> first = session.decoder.pending();
        if (looksLikeHttp(std::string_view(reinterpret_cast<const char*>(first.data()), first.size()))) {
            session.mode = SessionMode::Http;
            session.httpHead.assign(reinterpret_cast<const char*>(first.data()), first.size());
            takeHttp(session);
            return;
        }
        session.mode = SessionMode::Frames;
    }
    if (session.mode == SessionMode::Frames) {
        takeFrames(session);
    }
}

void Server::takeFrames(Session& session) {
    FrameView frame;
    ErrorCode error = ErrorCode::None;
    while (!session.closing) {
        const FrameDecoder::Status status = session.decoder.next(frame, error);
        if (status == FrameDecoder::Status::NeedMore) {
            return;
        }
        if (status == FrameDecoder::Status::Error) {
            replyError(session, 0, error, "bad frame");
            close(session, errorCodeName(error));
            return;
        }
        session.lastHeardMs = nowMs();
        handleFrame(session, frame);
    }
}

void Server::takeHttp(Session& session) {
    const RequestHead head = requestHeadStatus(session.httpHead);
    if (head == RequestHead::Incomplete) {
        return;
    }
    if (head == RequestHead::TooLarge) {
        close(session, "HTTP request too large");
        return;
    }
    const std::string answer = _addresses.takeTimeRequest(session.address, nowMs())
                                   ? answerRequest(session.httpHead, std::time(nullptr))
                                   : tooManyRequestsResponse();
    queue(session, std::span(reinterpret_cast<const std::uint8_t*>(answer.data()), answer.size()), false);
    close(session, nullptr);
}

// ---- Writing ----

void Server::deliver(SessionId to, std::span<const std::uint8_t> frame, bool unreliable) {
    const auto found = _sessions.find(to);
    if (found != _sessions.end()) {
        queue(*found->second, frame, unreliable);
    }
}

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
    std::size_t sent = 0;
    if (queued == 0) {
        const ssize_t result = ::send(session.fd, bytes.data(), bytes.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
        sent = result > 0 ? static_cast<std::size_t>(result) : 0;
    }
    if (sent < bytes.size()) {
        session.out.insert(session.out.end(), bytes.begin() + static_cast<std::ptrdiff_t>(sent), bytes.end());
        watchWrites(session, true);
    }
}

void Server::writeTo(Session& session) {
    while (session.queuedBytes() > 0) {
        const ssize_t result = ::send(session.fd, session.out.data() + session.outStart,
                                      session.queuedBytes(), MSG_NOSIGNAL | MSG_DONTWAIT);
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
    watchWrites(session, session.queuedBytes() > 0);
}

void Server::watchWrites(Session& session, bool on) {
    if (session.watchingWrites == on) {
        return;
    }
    session.watchingWrites = on;
    epoll_event event{static_cast<std::uint32_t>(on ? EPOLLIN | EPOLLOUT : EPOLLIN), {.u64 = session.id}};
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
            close(*session, "HTTP request too slow");
        } else if (!session->player && now - session->openedMs >= _config.signInDeadlineMs) {
            close(*session, "no sign-in in time");
        } else if (session->player && now - session->lastHeardMs >= _config.silentTimeoutMs) {
            close(*session, "silent");
        }
    }
    _matchmaker.tick(now);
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
        if (session.queuedBytes() > 0) {
            [[maybe_unused]] const ssize_t sent = ::send(session.fd, session.out.data() + session.outStart,
                                                         session.queuedBytes(), MSG_NOSIGNAL | MSG_DONTWAIT);
        }
        if (session.player) {
            _store->touchPlayers({session.player->pid}, wallMs());
        }
        _addresses.releaseConnection(session.address);
        epoll_ctl(_epollFd, EPOLL_CTL_DEL, session.fd, nullptr);
        ::close(session.fd);
        _sessions.erase(found);
    }
    _closing.clear();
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
    _store.reset();
    if (!_config.portFile.empty() && _port != 0) {
        ::unlink(_config.portFile.c_str());
    }
    _log.write("stopped");
}

} // namespace kovra::svc
