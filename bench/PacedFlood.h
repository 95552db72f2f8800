// Connections opened at a steady pace, from loopback sources in turn, on threads of its own: the
// connects a second a flood sends, whatever the service does with them. A silent connection never
// sends a byte and stays until the service closes it; a reset one is reset the moment it is made; one
// that says HELLO sends it the moment it is made and stays, reading what comes, until the service
// closes it; one that signs in badly says HELLO too and answers HELLO_OK with a SIGN_IN whose signature
// does not hold. A connect not made within the game client's 2 s is given up, and at most a bound of
// connections is held at once, so that the driver's descriptors last.
#pragma once

#include "tests/svc/server/LoopbackClient.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <thread>
#include <vector>

namespace kovra::bench {

class PacedFlood {
public:
    enum class Mode { Silent, Reset, Hello, BadSignIn };
    using Source = svc::test::LoopbackSource;

    // `mostHeld` is split among the threads.
    PacedFlood(std::uint16_t port, std::vector<Source> sources, double perSecond, Mode mode, int threads,
               std::size_t mostHeld);
    ~PacedFlood();
    PacedFlood(const PacedFlood&) = delete;
    PacedFlood& operator=(const PacedFlood&) = delete;

    void stop();
    // Connects made so far.
    std::uint64_t made() const { return _made.load(); }

private:
    using Clock = std::chrono::steady_clock;
    struct Held {
        bool open = false;
        bool connecting = false;
        bool signedInBadly = false;
        Clock::time_point since;
    };

    void run(int index, Clock::time_point start);
    void open(int epoll, const Source& source, std::vector<Held>& held, std::size_t& count);
    void connected(int epoll, int fd, std::vector<Held>& held, std::size_t& count);
    void readAnswers(int fd, std::vector<Held>& held, std::size_t& count);
    void closeOne(int fd, std::vector<Held>& held, std::size_t& count);

    std::uint16_t _port;
    std::vector<Source> _sources;
    double _perThread;
    Mode _mode;
    std::size_t _threadCount;
    std::size_t _mostPerThread;
    std::vector<std::uint8_t> _hello;
    std::vector<std::uint8_t> _badSignIn;
    std::atomic<bool> _stopping = false;
    std::atomic<std::uint64_t> _made = 0;
    std::vector<std::thread> _threads;
};

} // namespace kovra::bench
