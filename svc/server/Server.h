// The service: one process, one epoll loop. It owns the listening socket, the sessions, the store
// and the matchmaker; everything runs on the thread that calls run(). Tests build it in-process on
// port 0; main() wraps it with the command line and SIGTERM.
//
// Seats hold signed-in players; the connections without one wait in a bounded room (WaitingRoom.h).
// Each turn the loop takes every connection the kernel holds, a newcomer taking a waiting one's place
// when the room is full.
//
// Each loop turn serves every readable session a bounded share (one read, at most kFramesPerTurn
// frames; what is left waits for the next turn), then writes each session's queued frames with one
// system call, however many frames the turn gave it: itself, or through writer threads when it is
// configured with them. A session that is new or whose peer has shut its side is read until the
// socket is empty, as no later event would tell of the end.
#pragma once

#include "svc/proto/Messages.h"
#include "svc/server/AddressLimits.h"
#include "svc/server/Matchmaker.h"
#include "svc/server/PeerAddress.h"
#include "svc/server/ServerConfig.h"
#include "svc/server/ServerLog.h"
#include "svc/server/Session.h"
#include "svc/server/SessionLine.h"
#include "svc/server/SessionTable.h"
#include "svc/server/SocketWriters.h"
#include "svc/server/Store.h"
#include "svc/server/WaitingRoom.h"

#include <sys/epoll.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace kovra::svc {

// Milliseconds since the epoch, for what the store records.
std::int64_t wallMs();

enum ExitCode : int {
    kExitStopped = 0,
    kExitFailure = 1,
    kExitBadSetup = 2, // bad command line, unsafe or unusable data folder, too few descriptors
    kExitInUse = 3,    // another service holds the data folder or the port
};

class Server final : private MatchOutput {
public:
    // The loop's timers run at most this often, and it wakes at least this often while it has sessions.
    static constexpr int kTickMs = 50;
    static constexpr int kFramesPerTurn = 64;
    // Connections taken from the backlog in one turn at most: as many as it holds (SOMAXCONN).
    static constexpr int kAcceptsPerTurn = 4096;
    // Newcomers taken before any of them is placed, so that one look at the loop's events finds those
    // among them that have already ended.
    static constexpr std::size_t kAcceptBatch = 64;

    explicit Server(ServerConfig config);
    ~Server() override;
    Server(const Server&) = delete;
    Server& operator=(const Server&) = delete;

    // Prepares the descriptors, data folder, lock, log, store and listener, and writes the port
    // file: 0 when ready, else an ExitCode (the reason on standard error).
    int open();
    // Runs until stop(), a signal on the watched descriptor, or the idle exit; returns kExitStopped.
    int run();
    // From any thread.
    void stop();
    // A readable descriptor (a signalfd) that stops the loop.
    void watchStopDescriptor(int fd) { _signalFd = fd; }

    std::uint16_t port() const { return _port; }
    // Sources and sites the service keeps a state for, as of the last tick; from any thread.
    std::size_t sourcesHeld() const { return _sourcesHeld.load(); }
    const std::string& dataDir() const { return _config.dataDir; }

private:
    enum class Admission { Handle, Refuse, Wait };

    // ---- Opening (Server.cpp) ----
    bool fitDescriptors();
    bool prepareDataDir();
    int lockDataDir();
    int listen();
    bool setForEachConnection(int fd) const;
    void writePortFile();

    // ---- Connections (ServerSessions.cpp) ----
    void acceptAll();
    bool takeBatch(int& tried);
    bool descriptorFreed();
    bool place(SessionId id, bool othersUnseen);
    std::size_t roomSize() const;
    SessionId admit(int fd, const PeerAddress& peer);
    void refuse(int fd, const std::string& address, const Error& told, const char* why);
    bool refuseWithSpare();
    void giveAway(Session& session, const char* told);

    // ---- Seats (ServerSessions.cpp) ----
    void seatOrAwait(Session& session, const Session::SeatAwaited& signIn);
    bool seatFreeFor(const Session& session) const;
    void seat(Session& session, const Session::SeatAwaited& signIn);
    void seatAwaiting();
    Session* idlestOfBusiest(const SourceKey& newcomerSource);

    // ---- Reading (ServerSessions.cpp) ----
    void serve(Session& session);
    bool readOnce(Session& session, bool& filled);
    std::size_t readRoom(const Session& session) const;
    void takeFrames(Session& session, int& budget);
    void takeHttp(Session& session);
    void answerHttp(Session& session, const std::string& answer, const char* reason);
    void waitForTokens(Session& session);
    void resumeWaiting();
    void serve(const std::vector<SessionId>& leftovers);

    // ---- Writing (ServerSessions.cpp) ----
    void deliver(SessionId to, std::span<const std::uint8_t> frame, bool unreliable) override;
    void queue(Session& session, std::span<const std::uint8_t> bytes, bool unreliable);
    void flushSoon(Session& session);
    void flushQueued();
    void writeTo(Session& session);
    void watch(Session& session);

    // ---- The loop, timers and closing (Server.cpp) ----
    bool handle(const epoll_event& event);
    void serveReady();
    void takeNewcomers(bool listenerReady);
    void watchListener(bool on);
    void awaitDescriptors(bool on);
    void updateListener();
    void tick();
    void sweep(std::int64_t now);
    void close(Session& session, const char* reason);
    void reap();
    void release(Session& session);
    void touchOnlinePlayers();
    void shutdown();
    std::int64_t nowMs() const;

    template <class Message> void reply(Session& session, std::uint16_t reqId, const Message& message);
    void replyError(Session& session, std::uint16_t reqId, ErrorCode code, const char* detail = "");
    void replyStoreFailure(Session& session, std::uint16_t reqId);

    // ---- Messages (ServerRequests.cpp) ----
    Admission admission(Session& session, const FrameView& frame);
    void handleFrame(Session& session, const FrameView& frame);
    void handleMatchDataLimit(Session& session, const FrameView& frame);
    void relayMatchData(Session& session, const FrameView& frame);
    void dispatch(Session& session, std::uint16_t reqId, AnyMessage& message);
    void onHello(Session& session, std::uint16_t reqId, const Hello& hello);
    void onSignIn(Session& session, std::uint16_t reqId, const SignIn& signIn);
    void signInAsNew(Session& session, std::uint16_t reqId, const SignIn& signIn);
    void supersedeAndSeat(Session& session, const Session::SeatAwaited& signIn);
    void supersede(PlayerId pid);
    void signedIn(Session& session, const Session::SeatAwaited& signIn);
    void onSignedInRequest(Session& session, std::uint16_t reqId, AnyMessage& message);
    void onTopScores(Session& session, std::uint16_t reqId, const TopScores& request);

    ServerConfig _config;
    ServerLog _log;
    std::unique_ptr<Store> _store;
    std::unique_ptr<SocketWriters> _writers; // null: the loop writes
    AddressLimits _addresses;
    Matchmaker _matchmaker;
    MatchData _matchData; // the last MATCH_DATA read, its buffer reused
    SessionTable _sessions;
    std::unordered_map<PlayerId, SessionId> _sessionOfPlayer; // the open session of each signed-in player
    std::vector<SessionId> _closing;
    std::vector<SessionId> _toFlush;   // sessions with frames queued this turn
    std::vector<SessionId> _leftovers; // sessions with whole frames left by their budget, for the next turn
    std::vector<SessionId> _waiting;   // sessions waiting for request tokens
    std::vector<SessionId> _newcomers; // the batch taken from the backlog, to be placed
    WaitingRoom _room;
    std::size_t _sessionDescriptors = 0; // for the seated and the waiting together
    std::size_t _seated = 0;
    SessionLine _awaitingSeat;     // signed in, in the order they did, until seated or closed
    SessionLine _seatedByActivity; // the seated, longest idle first
    bool _seatFreed = false;       // a seat was given up since the players awaiting one were looked at
    std::atomic<std::size_t> _sourcesHeld = 0;
    std::uint64_t _turn = 0;

    int _listenFd = -1;
    int _epollFd = -1;
    int _stopFd = -1;   // an eventfd written by stop()
    int _signalFd = -1; // not owned
    int _lockFd = -1;
    int _spareFd = -1;                // kept open to give up when descriptors run out
    bool _listening = false;          // false while out of descriptors
    bool _descriptorsAwaited = false; // the backlog waits for the writers to close descriptors
    bool _moreReady = false;          // the turn's batch of events was full: more may be ready
    std::uint16_t _port = 0;
    bool _stopping = false;
    std::int64_t _idleSinceMs = 0;
    std::int64_t _lastHousekeepingMs = 0;
    std::int64_t _lastTickMs = 0;
    std::int64_t _lastSweepMs = 0;
    std::string _deadlineText; // what a connection closed by the sign-in deadline is told
};

} // namespace kovra::svc
