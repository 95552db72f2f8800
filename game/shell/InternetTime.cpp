// Internet time: request limits, and the reply's parse.
#include "game/shell/InternetTime.h"

#include "engine/core/Log.h"
#include "game/shell/HttpFetch.h"

#include <array>
#include <ctime>
#include <optional>

namespace {

// Erased from the reply wherever they appear, since the parse format has no zone field and must
// match to the end of the text.
constexpr std::array<std::string_view, 2> kRemovedOffsets{"+01:00", "+00:00"};

std::string withoutTrailingSlash(std::string url) {
    while (!url.empty() && url.back() == '/') {
        url.pop_back();
    }
    return url;
}

// Every 'T' becomes a space, so a reply shaped YYYY-MM-DDTHH:MM:SS+00:00 ends as YYYY-MM-DD
// HH:MM:SS.
std::string normalisedReply(std::string_view reply) {
    std::string text(reply);
    for (char& c : text) {
        if (c == 'T') {
            c = ' ';
        }
    }
    for (const std::string_view offset : kRemovedOffsets) {
        // After an erase, the search restarts at the same index, because the following text has
        // moved into it.
        for (std::size_t at = text.find(offset); at != std::string::npos; at = text.find(offset, at)) {
            text.erase(at, offset.size());
        }
    }
    return text;
}

} // namespace

struct InternetTime::State {
    std::array<bool, 2> inFlight{};
    std::optional<std::chrono::steady_clock::time_point> lastCheck;
    std::string lastError; // logged once until another comes
};

// An empty base URL leaves _url empty, so every request is refused. Otherwise trailing slashes are
// stripped before kPath is appended, so a base with or without them gives the same URL.
InternetTime::InternetTime(HttpFetch& fetch, std::string baseUrl, Clock clock)
    : _fetch(fetch),
      _url(baseUrl.empty() ? std::string() : withoutTrailingSlash(std::move(baseUrl)) + std::string(kPath)),
      _clock(std::move(clock)), _state(std::make_shared<State>()) {}

bool InternetTime::inFlight(Kind kind) const {
    return _state->inFlight[static_cast<std::size_t>(kind)];
}

bool InternetTime::request(Kind kind, Completion completion) {
    // Refused when there is no URL or while a request of the same kind is out.
    if (_url.empty() || inFlight(kind)) {
        return false;
    }
    const auto now = _clock();
    if (kind == Kind::Check) {
        if (_state->lastCheck && now - *_state->lastCheck < kCheckInterval) {
            return false;
        }
        // Recorded before the fetch, so a failed check still counts against kCheckInterval.
        _state->lastCheck = now;
    }
    _state->inFlight[static_cast<std::size_t>(kind)] = true;
    // The completion holds only a weak pointer, so a reply that arrives after this object is
    // destroyed does nothing.
    _fetch.get(_url, [state = std::weak_ptr<State>(_state), kind, url = _url,
                      completion = std::move(completion)](const HttpResult& result) {
        const std::shared_ptr<State> alive = state.lock();
        if (!alive) {
            return;
        }
        // Cleared before the result is judged, so a failure frees the kind for the next request.
        alive->inFlight[static_cast<std::size_t>(kind)] = false;
        if (!result.ok) {
            // A repeated error is logged once; a success clears it, so the next failure is logged
            // again.
            if (result.error != alive->lastError) {
                kovra::log("InternetTime: no time from %s: %s", url.c_str(), result.error.c_str());
                alive->lastError = result.error;
            }
            return;
        }
        alive->lastError.clear();
        // A successful empty body calls nothing; a body that does not parse reaches the completion
        // as 0.
        if (!result.body.empty()) {
            completion(parseReply(result.body));
        }
    });
    return true;
}

std::int64_t InternetTime::parseReply(std::string_view reply) {
    const std::string text = normalisedReply(reply);
    std::tm fields{};
    const char* end = ::strptime(text.c_str(), "%Y-%m-%d %H:%M:%S", &fields);
    // The whole text must match the format; no match, or anything left over, gives 0. timegm reads
    // the fields as UTC.
    if (end == nullptr || *end != '\0') {
        return 0;
    }
    return static_cast<std::int64_t>(::timegm(&fields));
}
