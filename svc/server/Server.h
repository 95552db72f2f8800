// The service: one process, one epoll loop. It owns the listening socket, the sessions, the store
// and the matchmaker; everything runs on the thread that calls run(). Tests build it in-process on
// port 0; main() wraps it with the command line and SIGTERM.
#pragma once

#include "svc/proto/Messages.h"
#include "svc/server/AddressLimits.h"
#include "svc/server/Matchmaker.h"
#include "svc/server/ServerConfig.h"
#include "svc/server/ServerLog.h"
#include "svc/server/Session.h"
#include "svc/server/Store.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace kovra::svc {

// Milliseconds since the epoch, for what the store records.
std::int64_t wallMs();

enum ExitCode : int {
    kExitStopped = 0,
    kExitFailure = 1,
    kExitBadSetup = 2, // bad command line, unsafe data folder
    kExitInUse = 3,    // another service holds the data folder or the port
};

class Server final : private MatchOutput {
public:
    explicit Server(ServerConfig config);
    ~Server() override;
    Server(const Server&) = delete;
    Server& operator=(const Server&) = delete;

    // Prepares the data folder, log, lock, store and listener, and writes the port file: 0 when
    // ready, else an ExitCode.
    int open();
    // Runs until stop(), a signal on the watched descriptor, or the idle exit; returns kExitStopped.
    int run();
    // From any thread.
    void stop();
    // A readable descriptor (a signalfd) that stops the loop.
    void watchStopDescriptor(int fd) { _signalFd = fd; }

    std::uint16_t port() const { return _port; }
    const std::string& dataDir() const { return _config.dataDir; }

private:
    // ---- Loop and connections (Server.cpp) ----
    bool prepareDataDir();
    bool lockDataDir();
    int listen();
    void writePortFile();
    void acceptAll();
    void readFrom(Session& session);
    void writeTo(Session& session);
    void takeFrames(Session& session);
    void takeHttp(Session& session);
    void tick();
    void close(Session& session, const char* reason);
    void reap();
    void watchWrites(Session& session, bool on);
    void deliver(SessionId to, std::span<const std::uint8_t> frame, bool unreliable) override;
    void queue(Session& session, std::span<const std::uint8_t> bytes, bool unreliable);
    void touchOnlinePlayers();
    void shutdown();
    std::int64_t nowMs() const;

    template <class Message> void reply(Session& session, std::uint16_t reqId, const Message& message);
    void replyError(Session& session, std::uint16_t reqId, ErrorCode code, const char* detail = "");

    // ---- Messages (ServerRequests.cpp) ----
    void handleFrame(Session& session, const FrameView& frame);
    bool admitRequest(Session& session, const FrameView& frame);
    void handleMatchDataLimit(Session& session, const FrameView& frame);
    void dispatch(Session& session, std::uint16_t reqId, std::uint8_t flags, AnyMessage& message);
    void onHello(Session& session, std::uint16_t reqId, const Hello& hello);
    void onSignIn(Session& session, std::uint16_t reqId, const SignIn& signIn);
    void signedIn(Session& session, std::uint16_t reqId, const PlayerRecord& player, bool created);
    void onSignedInRequest(Session& session, std::uint16_t reqId, std::uint8_t flags, AnyMessage& message);
    void onTopScores(Session& session, std::uint16_t reqId, const TopScores& request);

    ServerConfig _config;
    ServerLog _log;
    std::unique_ptr<Store> _store;
    AddressLimits _addresses;
    Matchmaker _matchmaker;
    std::map<SessionId, std::unique_ptr<Session>> _sessions;
    std::vector<SessionId> _closing;
    SessionId _nextSessionId = 1;

    int _listenFd = -1;
    int _epollFd = -1;
    int _stopFd = -1;   // an eventfd written by stop()
    int _signalFd = -1; // not owned
    int _lockFd = -1;
    std::uint16_t _port = 0;
    bool _stopping = false;
    std::int64_t _idleSinceMs = 0;
    std::int64_t _lastHousekeepingMs = 0;
    std::int64_t _lastTickMs = 0;
};

} // namespace kovra::svc
