// The internet-time requests behind the platform facade: GET <service>/utc/now, the reply read as UTC.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

class HttpFetch;

// At most one request of each kind is in flight (a save and a check may run together), and a check
// starts at most every 30 seconds, so page changes and activations never pile requests up. Main thread
// only.
class InternetTime {
public:
    enum class Kind { Save, Check };
    using Clock = std::function<std::chrono::steady_clock::time_point()>;
    // Seconds since 1970 of the reply; 0 when the reply does not parse.
    using Completion = std::function<void(std::int64_t secondsSince1970)>;

    static constexpr std::chrono::seconds kCheckInterval{30};
    static constexpr std::string_view kPath = "/utc/now";

    // An empty base URL means no internet time service: nothing is ever requested.
    InternetTime(HttpFetch& fetch, std::string baseUrl, Clock clock = &std::chrono::steady_clock::now);

    // Starts a request; false when there is no service, one of the kind is in flight, or (for a
    // check) the last check began under kCheckInterval ago. The completion runs on the main thread
    // when a reply with data arrives; a failed request or an empty reply runs nothing.
    bool request(Kind kind, Completion completion);
    bool inFlight(Kind kind) const;

    // "T" is read as a blank and the offsets "+01:00" and "+00:00" are removed; what is left must be
    // "yyyy-MM-dd HH:mm:ss" and is read as UTC. 0 when it is not.
    static std::int64_t parseReply(std::string_view reply);

private:
    struct State;

    HttpFetch& _fetch;
    std::string _url;
    Clock _clock;
    std::shared_ptr<State> _state; // shared with the requests in flight, which may outlive this
};
