// The game's own start of its service, as requests that reach the service by other ways than its
// client (the internet time at the same address) see it.
#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <string_view>

namespace kovra::svc {

// From the moment a client may start the service at an address until it has reached the service
// there or given up, a request to that address waits (bounded): a service this process just started
// is not listening yet. Thread-safe.
class ServiceStartGate {
public:
    static ServiceStartGate& shared();

    // A client may start the service at the endpoint ("127.0.0.1:47100", "[::1]:47100").
    void open(const std::string& endpoint);
    // That client reached the service, or gave up; once for each open.
    void settle(const std::string& endpoint);
    // Waits while a start at the address of the URL ("http://127.0.0.1:47100/utc/now") is unsettled,
    // at most the bound; false when the bound passed first.
    bool waitFor(std::string_view url, std::chrono::milliseconds bound);

private:
    std::mutex _mutex;
    std::condition_variable _settled;
    std::map<std::string, int, std::less<>> _starting; // endpoint → clients still starting there
};

} // namespace kovra::svc
