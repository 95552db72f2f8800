// One client connection as the server sees it: what it has sent, what waits to go out, who it is
// once signed in, and its own rate limits.
#pragma once

#include "svc/proto/Frame.h"
#include "svc/server/Matchmaker.h"
#include "svc/server/Store.h"
#include "svc/server/TokenBucket.h"

#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <vector>

namespace kovra::svc {

enum class SessionMode {
    Opening, // fewer than four bytes seen: frames or HTTP?
    Frames,
    Http,
};

struct Session {
    SessionId id = 0;
    int fd = -1;
    std::string address;
    SessionMode mode = SessionMode::Opening;
    FrameDecoder decoder;
    std::string httpHead;

    std::optional<Nonce> nonce;         // set by HELLO
    std::optional<PlayerRecord> player; // set by SIGN_IN

    TokenBucket requests;
    TokenBucket matchData;
    std::deque<std::int64_t> limitedReliableMs; // reliable match frames refused by the limit

    std::int64_t openedMs = 0;
    std::int64_t lastHeardMs = 0;
    bool closing = false;
    bool watchingWrites = false;

    std::vector<std::uint8_t> out;
    std::size_t outStart = 0; // bytes before it have been sent

    std::size_t queuedBytes() const { return out.size() - outStart; }
    // Drops what has been sent once it is worth moving the rest.
    void compactOut() {
        if (outStart == out.size()) {
            out.clear();
            outStart = 0;
        } else if (outStart >= 65536) {
            out.erase(out.begin(), out.begin() + static_cast<std::ptrdiff_t>(outStart));
            outStart = 0;
        }
    }
};

} // namespace kovra::svc
