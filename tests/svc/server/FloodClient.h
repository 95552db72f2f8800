// Connections from loopback addresses of their own that never sign in, each opened again the moment
// it ends: silent ones that never send a byte, ones that say HELLO at connect as the game does and
// leave a while after HELLO_OK, or ones reset the moment they are made. One thread keeps them until
// stop(), or until its time is up. Shared by the service's tests and its load benchmark.
//
// With rotating sources, each connection opened comes from the next of that many addresses in turn,
// 127.16.0.0 on, whatever its slot's source: a flood from far more sources than it holds connections.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

namespace kovra::svc::test {

class FloodClient {
public:
    struct Source {
        std::string address; // numeric, in 127.0.0.0/8
        int connections = 0;
    };
    enum class Mode { Silent, HelloAndLeave, Reset };
    // A HelloAndLeave connection closes this long after its HELLO_OK.
    static constexpr std::chrono::milliseconds kHelloHeld{2900};
    static constexpr std::uint32_t kFirstRotatingSource = (127u << 24) | (16u << 16);
    static constexpr std::uint32_t kMostRotatingSources = 0x7FFFFFFFu - kFirstRotatingSource + 1;

    // `rotatingSources` up to kMostRotatingSources; 0: each connection comes from its slot's source.
    FloodClient(std::uint16_t port, std::vector<Source> sources, std::chrono::seconds longest,
                Mode mode = Mode::Silent, std::uint32_t rotatingSources = 0);
    ~FloodClient();
    FloodClient(const FloodClient&) = delete;
    FloodClient& operator=(const FloodClient&) = delete;

    void stop();
    // Connections opened so far, the first of each slot included.
    std::uint64_t opened() const { return _opened.load(); }

    // `addresses` sources, one connection each: `prefix` (two bytes, as "127.1.") followed by 0.0, 0.1 …
    static std::vector<Source> oneEach(const std::string& prefix, int addresses);

private:
    using Clock = std::chrono::steady_clock;
    struct Slot {
        std::string address;
        int fd = -1;
        bool connecting = false;
        Clock::time_point closeAt = Clock::time_point::max();
    };

    void run(Clock::time_point end);
    void open(std::size_t slot);
    void reopen(std::size_t slot);
    void connected(std::size_t slot);
    void drain(std::size_t slot);
    void closeHeldPastTheirTime();

    std::uint16_t _port;
    Mode _mode;
    std::vector<Slot> _slots;
    std::uint32_t _rotatingSources;
    std::uint32_t _nextRotating = 0;
    int _epoll = -1;
    std::atomic<bool> _stopping = false;
    std::atomic<std::uint64_t> _opened = 0;
    std::thread _thread;
};

} // namespace kovra::svc::test
