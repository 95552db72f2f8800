// Connections that never send a byte, from loopback addresses of their own, each opened again the
// moment the service closes or refuses it: a flood that holds seats without ever signing in. One
// thread keeps them until stop(), or until its time is up. Shared by the service's tests and its
// load benchmark, so it knows nothing of either.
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

    FloodClient(std::uint16_t port, std::vector<Source> sources, std::chrono::seconds longest);
    ~FloodClient();
    FloodClient(const FloodClient&) = delete;
    FloodClient& operator=(const FloodClient&) = delete;

    void stop();
    // Connections opened so far, the first of each slot included.
    std::uint64_t opened() const { return _opened.load(); }

    // `addresses` sources, one connection each: `prefix` (two bytes, as "127.1.") followed by 0.0, 0.1 …
    static std::vector<Source> oneEach(const std::string& prefix, int addresses);

private:
    struct Slot {
        std::string address;
        int fd = -1;
    };

    void run(std::chrono::steady_clock::time_point end);
    void open(std::size_t slot);
    void drain(std::size_t slot);

    std::uint16_t _port;
    std::vector<Slot> _slots;
    int _epoll = -1;
    std::atomic<bool> _stopping = false;
    std::atomic<std::uint64_t> _opened = 0;
    std::thread _thread;
};

} // namespace kovra::svc::test
