// A tiny HTTP responder on 127.0.0.1 for tests: each GET is answered from a table of paths, on the
// responder's own thread, until it is destroyed.
#pragma once

#include <atomic>
#include <chrono>
#include <map>
#include <string>
#include <thread>

namespace kovra::test {

class LoopbackHttpResponder {
public:
    struct Reply {
        int status = 200;
        std::string body;
        std::chrono::milliseconds delay{0}; // before the reply is written
        std::string headers;                // extra header lines, each ending in "\r\n"
    };

    // Listens on an ephemeral port; unknown paths get 404.
    explicit LoopbackHttpResponder(std::map<std::string, Reply> routes);
    ~LoopbackHttpResponder();
    LoopbackHttpResponder(const LoopbackHttpResponder&) = delete;
    LoopbackHttpResponder& operator=(const LoopbackHttpResponder&) = delete;

    // "http://127.0.0.1:PORT"
    std::string baseUrl() const;
    int requestCount() const { return _requests.load(); }

private:
    void serve();
    void answer(int connection);

    std::map<std::string, Reply> _routes;
    int _listener = -1;
    int _port = 0;
    std::atomic<bool> _stopping{false};
    std::atomic<int> _requests{0};
    std::thread _thread;
};

} // namespace kovra::test
