// Everything the service can be told at start: the command line fills it, tests set it directly.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

namespace kovra::svc {

// Token-bucket and count limits, per source (an IPv4 address or an IPv6 /64); defaults are those for a
// loopback service, where every game of the machine shares one address (the command line lowers
// seats to 16 and new players to 5 an hour per source off loopback).
struct RateLimits {
    double requestBurst = 20;
    double requestsPerSecond = 10;
    double matchDataBurst = 60;
    double matchDataPerSecond = 30;
    int seatsPerAddress = 64;
    // Of the waiting room, what one IPv6 site (a /48) may hold (see WaitingRoom.h).
    int notSignedInPerSite = 1024;
    int signInFailuresPerMinute = 10; // then a refusal of signInLockoutMs
    std::int64_t signInLockoutMs = 60000;
    int newPlayersPerHour = 100;
    double httpBurst = 10;
    double httpPerSecond = 10;
};

struct ServerConfig {
    std::string listenHost = "127.0.0.1";
    std::uint16_t listenPort = 47100;
    bool insecureLan = false; // allows a listen address off loopback, without TLS
    std::string dataDir;      // empty: ${XDG_DATA_HOME:-~/.local/share}/kovra2-svc
    std::string portFile;     // written with "host:port" once listening
    int idleExitSeconds = 0;  // 0: never
    bool registrationOpen = true;
    bool allowReset = false; // RESET_ACH, for debugging
    bool logToStderr = true;

    // A connection that holds no seat must sign in and take one within this long of connecting.
    std::int64_t signInDeadlineMs = 5000;
    std::int64_t silentTimeoutMs = 20000;
    std::int64_t httpDeadlineMs = 3000;
    // A full service gives a signed-in player's seat to a newcomer only after this long with no frame
    // but PING and PONG: a minute, far past the heartbeat, so that a player between two requests keeps it.
    std::int64_t seatIdleFloorMs = 60000;
    std::int64_t fillWindowMs = 4000;
    std::int64_t matchTimeoutMs = 300000;
    int heartbeatSeconds = 5; // told to clients in HELLO_OK

    std::size_t maxSessions = 256; // seats, for signed-in players
    // Connections without a seat at most (see WaitingRoom.h); fewer when the descriptors do not allow.
    std::size_t maxWaiting = 16384;
    std::size_t maxOpenMatches = 1024; // or maxSessions, when that is more
    std::int64_t storeMaxPages = 0;    // caps the database at that many SQLite pages; 0: the disk does
    std::size_t logCapBytes = 8 * 1024 * 1024; // server.log is rotated past it
    std::size_t softQueueBytes = 64 * 1024;    // above it, unreliable frames to that client are dropped
    std::size_t hardQueueBytes = 256 * 1024;   // above it, the client is treated as dead
    int socketSendBuffer = 0;                  // SO_SNDBUF for client sockets; 0 keeps the kernel's
    int writeThreads = 0;                      // threads that write to the sockets; 0: the loop does
    std::size_t writersTakeFrom = 64;          // sessions to write in one turn from which they do
    RateLimits limits;
    // Monotonic milliseconds for the service's timers; empty: the steady clock. Tests move theirs on.
    std::function<std::int64_t()> clock;
};

// The same limits raised far enough for a load benchmark from one address.
RateLimits benchmarkLimits();

} // namespace kovra::svc
