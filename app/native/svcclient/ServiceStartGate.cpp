// Counting the starts under way by address, and waiting for them.
#include "app/native/svcclient/ServiceStartGate.h"

namespace kovra::svc {
namespace {

// "host:port" of "scheme://host:port/path"; the whole text when it has no scheme.
std::string_view addressOf(std::string_view url) {
    const std::size_t scheme = url.find("://");
    if (scheme != std::string_view::npos) {
        url.remove_prefix(scheme + 3);
    }
    return url.substr(0, url.find('/'));
}

} // namespace

ServiceStartGate& ServiceStartGate::shared() {
    static ServiceStartGate gate;
    return gate;
}

void ServiceStartGate::open(const std::string& endpoint) {
    const std::lock_guard<std::mutex> lock(_mutex);
    ++_starting[endpoint];
}

void ServiceStartGate::settle(const std::string& endpoint) {
    {
        const std::lock_guard<std::mutex> lock(_mutex);
        const auto found = _starting.find(endpoint);
        if (found == _starting.end()) {
            return;
        }
        if (--found->second == 0) {
            _starting.erase(found);
        }
    }
    _settled.notify_all();
}

bool ServiceStartGate::waitFor(std::string_view url, std::chrono::milliseconds bound) {
    const std::string_view address = addressOf(url);
    std::unique_lock<std::mutex> lock(_mutex);
    return _settled.wait_for(lock, bound, [this, address] { return !_starting.contains(address); });
}

} // namespace kovra::svc
