// HTTP GET requests by libcurl on a worker thread, with results handed to the main thread.
#pragma once

#include "game/shell/HttpFetch.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

namespace kovra {

// Requests run one after another on the fetcher's own thread, so the game's thread never waits on the
// network. Only http and https are spoken, redirects are not followed, and every request is bounded by
// the limits: a reply over the body cap, or one that takes too long, fails. Destroying the fetcher
// abandons the requests in flight (their completions never run) and joins the thread. libcurl is
// opened by the thread at the first request; when it cannot be, every request fails saying so.
class CurlHttpFetch : public HttpFetch {
public:
    // The name libcurl's runtime package installs.
    static constexpr const char* kLibcurl = "libcurl.so.4";

    struct Limits {
        std::chrono::milliseconds connectTimeout{2000};
        std::chrono::milliseconds totalTimeout{4000};
        std::size_t bodyCap = 64;
    };
    // Runs on the fetcher's thread before each request, which it may hold back for a while.
    using BeforeRequest = std::function<void(const std::string& url)>;

    explicit CurlHttpFetch(Limits limits, std::string library = kLibcurl, BeforeRequest beforeRequest = {});
    CurlHttpFetch();
    ~CurlHttpFetch() override;
    CurlHttpFetch(const CurlHttpFetch&) = delete;
    CurlHttpFetch& operator=(const CurlHttpFetch&) = delete;

    void get(const std::string& url, Completion completion) override;

private:
    struct Request {
        std::string url;
        Completion completion;
    };

    void run();
    HttpResult perform(const std::string& url) const;

    Limits _limits;
    std::string _library; // the name libcurl is opened by
    BeforeRequest _beforeRequest;
    std::mutex _mutex;
    std::condition_variable _wake;
    std::deque<Request> _requests;      // guarded by _mutex
    std::atomic<bool> _stopping{false}; // also aborts the transfer under way
    std::shared_ptr<bool> _alive;       // completions posted to the main thread run only while it holds
    std::thread _worker;
};

} // namespace kovra
