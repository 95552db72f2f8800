// One client connection as the server sees it: what it has sent, what waits to go out, who it is
// once signed in, and its own rate limits.
#pragma once

#include "svc/proto/Frame.h"
#include "svc/server/AddressLimits.h"
#include "svc/server/Matchmaker.h"
#include "svc/server/PeerAddress.h"
#include "svc/server/SocketWriters.h"
#include "svc/server/Store.h"
#include "svc/server/TokenBucket.h"

#include <cstdint>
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
    PeerAddress peer; // its source is what the per-source limits count it under
    AddressLimits::SourceState* sourceState = nullptr; // borrowed from the limits until it closes
    SessionMode mode = SessionMode::Opening;
    FrameDecoder decoder;
    std::string httpHead;

    // Signed in while no seat was free for it: what its seat will bring, until one frees.
    struct SeatAwaited {
        PlayerRecord player;
        std::uint16_t reqId = 0; // of its SIGN_IN
        bool created = false;
    };

    std::optional<Nonce> nonce;             // set by HELLO
    std::optional<PlayerRecord> player;     // set once signed in and seated
    std::optional<SeatAwaited> seatAwaited; // signed in, in the waiting room

    TokenBucket requests;
    TokenBucket matchData;
    std::vector<std::int64_t> limitedReliableMs; // reliable match frames refused by the limit
    bool overRequestLimit = false; // told RATE_LIMITED once; until the bucket is full again, requests
                                   // wait for tokens unread

    std::int64_t openedMs = 0;
    std::int64_t lastHeardMs = 0;
    std::int64_t lastActiveMs = 0; // the last frame other than PING and PONG
    bool closing = false;

    // The loop's bookkeeping.
    std::uint32_t watched = 0;      // the epoll events asked for
    bool waitingForTokens = false;  // not read until its request bucket has a token
    bool flushQueued = false;       // in the list of sessions to write at the end of the turn
    std::uint64_t servedInTurn = 0; // the loop turn that last served it; 0: never served
    bool readToEnd = true;          // read until recv says EAGAIN or end-of-file: new, or its peer has
                                    // shut its side

    std::vector<std::uint8_t> out;
    std::size_t outStart = 0; // bytes before it have been sent
    UnsentBytes unsent;       // with writer threads: what they hold for it

    // Not a byte read from it yet.
    bool heardNothing() const { return mode == SessionMode::Opening && decoder.pending().empty(); }
    // What the loop holds for it.
    std::size_t outBytes() const { return out.size() - outStart; }
    // Everything not sent yet: the loop's and its writer's.
    std::size_t queuedBytes() const {
        return outBytes() + (unsent ? unsent->load(std::memory_order_relaxed) : 0);
    }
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
