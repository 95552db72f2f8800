// A raw-socket client of the service for tests: sends frames as given, reads frames with a
// deadline, and knows the handshake. Also the fixture that runs a Server in-process on a free
// loopback port with its own data folder.
#pragma once

#include "svc/proto/Frame.h"
#include "svc/proto/SignInProof.h"
#include "svc/server/Server.h"
#include "tests/support/TemporaryFolder.h"
#include "tests/svc/server/Patience.h"

#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace kovra::svc::test {

struct Received {
    MessageType type{};
    std::uint8_t flags = 0;
    std::uint16_t reqId = 0;
    AnyMessage message;
};

class TestClient {
public:
    // Connects from `from` (a loopback address) when one is given.
    explicit TestClient(std::uint16_t port, int receiveBuffer = 0, const std::string& from = {});
    ~TestClient();
    TestClient(const TestClient&) = delete;
    TestClient& operator=(const TestClient&) = delete;

    bool connected() const { return _fd >= 0; }
    void sendRaw(const std::vector<std::uint8_t>& bytes);
    template <class Message>
    void send(const Message& message, std::uint16_t reqId = 1, std::uint8_t flags = 0) {
        sendRaw(encodeFrame(message, reqId, flags));
    }
    // Sends the bytes and the end of the stream in one segment, as a client that writes its last
    // frame and closes at once can; the socket stays open for reading.
    void sendLast(const std::vector<std::uint8_t>& bytes);
    // The next frame, or null when none came in time or the server closed the connection.
    std::optional<Received> receive(int timeoutMs = kPatienceMs);
    // The next frame, which must be of that type (a test failure otherwise).
    template <class Message> std::optional<Message> expect(int timeoutMs = kPatienceMs) {
        std::optional<Received> received = receive(timeoutMs);
        if (!received) {
            ADD_FAILURE() << "no " << messageTypeName(Message::kType) << " arrived";
            return std::nullopt;
        }
        if (const Message* message = std::get_if<Message>(&received->message)) {
            return *message;
        }
        ADD_FAILURE() << "expected " << messageTypeName(Message::kType) << ", got "
                      << messageTypeName(received->type) << errorText(*received);
        return std::nullopt;
    }
    // The code of the ERROR that must come next.
    ErrorCode expectError(int timeoutMs = kPatienceMs);
    // True when the server closes the connection within the time (frames before it are skipped).
    bool closedWithin(int timeoutMs = kPatienceMs);
    // Nothing arrives within the time.
    bool silentFor(int timeoutMs);

    std::optional<HelloOk> hello();
    // HELLO, then SIGN_IN with this client's key, its reply not awaited (a player at a full service
    // waits for a seat); false when no HELLO_OK came.
    bool sendSignIn(const std::string& alias);
    // HELLO, then SIGN_IN with this client's key; the reply (SIGNED_IN or ERROR).
    std::optional<Received> signIn(const std::string& alias);
    // HELLO and SIGN_IN that must succeed.
    std::optional<SignedIn> signInAs(const std::string& alias);
    // A SIGN_IN signed over the given nonce, sent as it is.
    SignIn makeSignIn(const HelloOk& helloOk, const std::string& alias) const;

    const PlayerKey& key() const { return *_key; }
    void useKey(const PlayerKey& key) { _key = PlayerKey::fromPkcs8(key.toPkcs8()); }
    int fd() const { return _fd; }

private:
    static std::string errorText(const Received& received);

    int _fd = -1;
    FrameDecoder _decoder;
    std::optional<PlayerKey> _key;
};

// The service's clock for a test: the steady clock, moved on by the test at will, or, frozen, only by
// the test (a copy of the function keeps it alive for the service).
class SteppedClock {
public:
    enum class Flow { WithTheSteadyClock, Frozen };

    explicit SteppedClock(Flow flow = Flow::WithTheSteadyClock) : _flow(flow) {}
    std::function<std::int64_t()> function() const {
        return [offset = _offsetMs, frozen = _flow == Flow::Frozen, start = ServerLog::steadyMs()] {
            return (frozen ? start : ServerLog::steadyMs()) + offset->load();
        };
    }
    void advance(std::int64_t ms) const { *_offsetMs += ms; }

private:
    Flow _flow;
    std::shared_ptr<std::atomic<std::int64_t>> _offsetMs = std::make_shared<std::atomic<std::int64_t>>(0);
};

// Moves a frozen clock on by `ms`, a tick of the service at a time, each seen by a turn of its loop:
// the witness's PING is answered after that turn's timers have run. What that time brings has then
// been sent, however slowly the machine runs; the witness must expect nothing else meanwhile.
void passTime(const SteppedClock& clock, TestClient& witness, std::int64_t ms);

// The config with the clock.
ServerConfig onClock(ServerConfig config, const SteppedClock& clock);

// A newcomer to a full service signs in and waits for a seat; none frees by its deadline, which the
// test's clock jumps to, and it is told the service is full.
void expectNoSeatFreed(TestClient& client, const SteppedClock& clock, const ServerConfig& config);

// The lines of a file (a service's log) that hold the text.
int linesWith(const std::string& path, const std::string& text);

// A service on 127.0.0.1 with a free port and a temporary data folder, run on a thread of its own.
class RunningServer {
public:
    explicit RunningServer(ServerConfig config = quickConfig(), const std::string& dataDir = {});
    ~RunningServer();

    // Defaults with limits that tests from one address do not trip unless they mean to.
    static ServerConfig quickConfig();

    std::uint16_t port() const { return _server.port(); }
    const std::string& dataDir() const { return _dataDir; }
    bool running() const { return _opened == 0; }
    std::size_t sourcesHeld() const { return _server.sourcesHeld(); }

private:
    kovra::test::TemporaryFolder _folder{"kovra-svc"};
    std::string _dataDir;
    Server _server;
    int _opened = -1;
    std::thread _thread;
};

} // namespace kovra::svc::test
