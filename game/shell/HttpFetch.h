// One-shot HTTP GET requests whose results come back on the main thread.
#pragma once

#include <functional>
#include <string>

struct HttpResult {
    bool ok = false;   // a complete 2xx reply within the limits
    long status = 0;   // the HTTP status, 0 when none arrived
    std::string body;  // empty unless ok
    std::string error; // why not ok, for the log
};

// Never blocks the caller: the completion runs later, on the main thread through the main-thread queue,
// exactly once per request, unless the fetcher is destroyed first. Main thread only.
class HttpFetch {
public:
    using Completion = std::function<void(const HttpResult&)>;

    virtual ~HttpFetch() = default;

    virtual void get(const std::string& url, Completion completion) = 0;
};

// No network: every request fails, one frame later.
class NullHttpFetch : public HttpFetch {
public:
    void get(const std::string& url, Completion completion) override;
};
