// A player that signs in as the game's own service client does, over a link with a round trip: a
// connect given the client's time, its HELLO a round trip later, HELLO_OK and SIGNED_IN within the
// client's request time of the connect (the sign-in a round trip after HELLO_OK), and after a failed
// attempt the client's back-off before the next. Shared by the service's tests and its load
// benchmark, so it knows nothing of either.
#pragma once

#include "svc/proto/Frame.h"
#include "svc/proto/Messages.h"
#include "svc/proto/SignInProof.h"

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

namespace kovra::svc::test {

class PacedPlayer {
public:
    // Connects from `from`, a loopback address of its own (see LoopbackClient.h).
    // With a key of its own, or a fresh one.
    PacedPlayer(std::uint16_t port, std::string from, std::chrono::milliseconds roundTrip,
                std::optional<PlayerKey> key = std::nullopt);
    ~PacedPlayer();
    PacedPlayer(const PacedPlayer&) = delete;
    PacedPlayer& operator=(const PacedPlayer&) = delete;

    // Attempts until signed in or `attempts` attempts have failed; true when signed in. The seat is
    // kept until the player is destroyed.
    bool signIn(int attempts);

    bool signedIn() const { return _signedIn; }
    int attempts() const { return _attempts; }
    // From the start of the first attempt to SIGNED_IN.
    double signInMs() const { return _signInMs; }
    // Why the last attempt failed: the service's ERROR as the game shows it, or what did not come.
    const std::string& lastError() const { return _lastError; }
    // A PING answered with a PONG: the player still has its seat.
    bool answersPing();
    // Gives the seat up.
    void hangUp();

private:
    using Clock = std::chrono::steady_clock;

    bool attempt();
    bool connectWithin(Clock::time_point deadline);
    std::optional<AnyMessage> next(Clock::time_point deadline);
    template <class Message> void send(const Message& message, std::uint16_t reqId);

    std::uint16_t _port;
    std::string _from;
    std::chrono::milliseconds _roundTrip;
    PlayerKey _key;
    int _fd = -1;
    FrameDecoder _decoder;
    bool _signedIn = false;
    int _attempts = 0;
    double _signInMs = 0;
    std::string _lastError;
};

} // namespace kovra::svc::test
