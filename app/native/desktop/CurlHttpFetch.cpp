// libcurl requests on the fetcher's thread.
#include "app/native/desktop/CurlHttpFetch.h"

#include "app/native/desktop/CurlLibrary.h"
#include "engine/core/MainThreadQueue.h"

#include <string>
#include <utility>

namespace kovra {
namespace {

// Per-request state that the two libcurl callbacks reach through their user pointers. It lives on
// perform's stack, so it only has to outlast easyPerform.
struct Transfer {
    std::string body;
    std::size_t cap = 0;
    bool tooLarge = false;
    const std::atomic<bool>* stopping = nullptr;
};

// libcurl may call this many times, once per piece of the body. A piece that would push the total
// past the cap is refused whole: with a cap of 64, 60 bytes kept and a 10-byte piece, 70 > 64 sets
// tooLarge and returns 0, which libcurl takes as a write error and stops the transfer.
std::size_t collectBody(char* data, std::size_t size, std::size_t count, void* user) {
    auto* transfer = static_cast<Transfer*>(user);
    const std::size_t bytes = size * count;
    if (transfer->body.size() + bytes > transfer->cap) {
        transfer->tooLarge = true;
        return 0;
    }
    transfer->body.append(data, bytes);
    return bytes;
}

// libcurl calls this during the transfer because NOPROGRESS is switched off below. A nonzero
// return makes libcurl abort, so the destructor's _stopping ends a slow request without waiting
// for its timeout.
int abortWhenStopping(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    const auto* transfer = static_cast<const Transfer*>(user);
    return transfer->stopping->load() ? 1 : 0;
}

} // namespace

CurlHttpFetch::CurlHttpFetch() : CurlHttpFetch(Limits{}) {}

CurlHttpFetch::CurlHttpFetch(Limits limits, std::string library, BeforeRequest beforeRequest)
    : _limits(limits), _library(std::move(library)), _beforeRequest(std::move(beforeRequest)),
      _alive(std::make_shared<bool>(true)) {
    _worker = std::thread([this] { run(); });
}

CurlHttpFetch::~CurlHttpFetch() {
    {
        const std::lock_guard<std::mutex> lock(_mutex);
        _stopping = true;
        // Waiting requests are dropped, not performed, and run leaves at its next check, so none
        // of their completions is ever posted.
        _requests.clear();
    }
    _wake.notify_all();
    _worker.join();
}

void CurlHttpFetch::get(const std::string& url, Completion completion) {
    {
        const std::lock_guard<std::mutex> lock(_mutex);
        _requests.push_back({url, std::move(completion)});
    }
    _wake.notify_one();
}

void CurlHttpFetch::run() {
    for (;;) {
        Request request;
        {
            std::unique_lock<std::mutex> lock(_mutex);
            _wake.wait(lock, [this] { return _stopping || !_requests.empty(); });
            if (_stopping) {
                return;
            }
            request = std::move(_requests.front());
            _requests.pop_front();
        }
        if (_beforeRequest) {
            _beforeRequest(request.url);
        }
        HttpResult result = perform(request.url);
        // The completion runs later on the main thread. Its weak pointer locks to null once the
        // fetcher that owns _alive has been destroyed, so a result posted just before destruction
        // is dropped there.
        MainThreadQueue::shared().post([alive = std::weak_ptr<bool>(_alive),
                                        completion = std::move(request.completion),
                                        result = std::move(result)] {
            if (alive.lock()) {
                completion(result);
            }
        });
    }
}

HttpResult CurlHttpFetch::perform(const std::string& url) const {
    HttpResult result;
    const CurlLibrary* library = CurlLibrary::open(_library, result.error);
    if (library == nullptr) {
        return result;
    }
    CURL* curl = library->easyInit();
    if (curl == nullptr) {
        result.error = "libcurl could not start a request";
        return result;
    }
    Transfer transfer;
    transfer.cap = _limits.bodyCap;
    transfer.stopping = &_stopping;
    char errorText[CURL_ERROR_SIZE] = {};
    library->easySetopt(curl, CURLOPT_URL, url.c_str());
    library->easySetopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
    // Redirect replies are not followed. They come back as 3xx statuses and fail below as non-2xx.
    library->easySetopt(curl, CURLOPT_FOLLOWLOCATION, 0L);
    // Keeps libcurl from using signals for its timeouts, as multithreaded use of libcurl calls
    // for.
    library->easySetopt(curl, CURLOPT_NOSIGNAL, 1L);
    library->easySetopt(curl, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(_limits.connectTimeout.count()));
    library->easySetopt(curl, CURLOPT_TIMEOUT_MS, static_cast<long>(_limits.totalTimeout.count()));
    library->easySetopt(curl, CURLOPT_WRITEFUNCTION, &collectBody);
    library->easySetopt(curl, CURLOPT_WRITEDATA, &transfer);
    library->easySetopt(curl, CURLOPT_NOPROGRESS, 0L);
    library->easySetopt(curl, CURLOPT_XFERINFOFUNCTION, &abortWhenStopping);
    library->easySetopt(curl, CURLOPT_XFERINFODATA, &transfer);
    library->easySetopt(curl, CURLOPT_ERRORBUFFER, errorText);
    const CURLcode code = library->easyPerform(curl);
    library->easyGetinfo(curl, CURLINFO_RESPONSE_CODE, &result.status);
    library->easyCleanup(curl);

    // tooLarge is tested first because refusing the body also makes easyPerform fail with a write
    // error, which would otherwise be reported instead of the cap.
    if (transfer.tooLarge) {
        result.error = "the reply is longer than " + std::to_string(_limits.bodyCap) + " bytes";
    } else if (code != CURLE_OK) {
        result.error = errorText[0] != '\0' ? errorText : library->easyStrerror(code);
    } else if (result.status < 200 || result.status > 299) {
        result.error = "HTTP status " + std::to_string(result.status);
    } else {
        result.ok = true;
        result.body = std::move(transfer.body);
    }
    return result;
}

} // namespace kovra
