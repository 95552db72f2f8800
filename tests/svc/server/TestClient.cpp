// The test client and the in-process server.
#include "tests/svc/server/TestClient.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <fstream>

namespace kovra::svc::test {
namespace {

// Takes the config by value and returns the copy with `dataDir` set, so the member initializer can
// build the Server with the folder `pick` chose.
ServerConfig withDataDir(ServerConfig config, const std::string& dataDir) {
    config.dataDir = dataDir;
    return config;
}

// An empty `given` means the temporary folder's "data" subfolder. The RunningServer constructor
// relies on `_folder` being declared before `_dataDir`, so the folder exists when this runs.
std::string pick(const std::string& given, const kovra::test::TemporaryFolder& folder) {
    return given.empty() ? (folder.path() / "data").string() : given;
}

} // namespace

// When connect fails, `_fd` ends at -1. `connected()` then reports false, and `sendRaw`, `receive`
// and `sendLast`'s send do no I/O.
TestClient::TestClient(std::uint16_t port, int receiveBuffer, const std::string& from)
    : _key(PlayerKey::generate()) {
    _fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    // The receive buffer is set before connect, while the handshake has yet to announce the
    // window. Zero or less keeps the system default.
    if (receiveBuffer > 0) {
        setsockopt(_fd, SOL_SOCKET, SO_RCVBUF, &receiveBuffer, sizeof receiveBuffer);
    }
    sockaddr_in address{};
    address.sin_family = AF_INET;
    // Binds to the source address with port 0, since `sin_port` is still zero here, so the system
    // picks the local port. Failures of `inet_pton` and `bind` are ignored.
    if (!from.empty()) {
        inet_pton(AF_INET, from.c_str(), &address.sin_addr);
        ::bind(_fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
    }
    // The same struct is reused as the destination: loopback at the given port, overwriting the
    // bound source address.
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(_fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        ::close(_fd);
        _fd = -1;
    }
}

TestClient::~TestClient() {
    if (_fd >= 0) {
        ::close(_fd);
    }
}

// Loops because `send` may take only part of the bytes. `MSG_NOSIGNAL` turns a write to a closed
// peer into an error return instead of a SIGPIPE that would end the test process. On any error or
// zero return, the unsent rest is dropped silently.
void TestClient::sendRaw(const std::vector<std::uint8_t>& bytes) {
    std::size_t sent = 0;
    while (_fd >= 0 && sent < bytes.size()) {
        const ssize_t result = ::send(_fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (result <= 0) {
            return;
        }
        sent += static_cast<std::size_t>(result);
    }
}

void TestClient::sendLast(const std::vector<std::uint8_t>& bytes) {
    // Corked, the bytes wait for the shutdown, which sends them with the FIN.
    const int on = 1;
    setsockopt(_fd, IPPROTO_TCP, TCP_CORK, &on, sizeof on);
    sendRaw(bytes);
    ::shutdown(_fd, SHUT_WR);
}

// Frames already buffered in the decoder are returned before any read, so several frames from one
// `recv` come back one per call. One deadline bounds all reads, and each poll waits only for what
// remains of it.
std::optional<Received> TestClient::receive(int timeoutMs) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        FrameView frame;
        ErrorCode error = ErrorCode::None;
        // Only a complete frame yields a result; any other status falls through to reading more
        // bytes, and `error` is not looked at.
        if (_decoder.next(frame, error) == FrameDecoder::Status::Frame) {
            Decoded<AnyMessage> decoded = decodeAny(frame.type, frame.payload);
            // A payload that fails to decode records a test failure but is still returned, holding
            // whatever the decoder left.
            EXPECT_TRUE(decoded.ok()) << "the server sent a bad " << messageTypeName(frame.type);
            return Received{frame.type, frame.flags, frame.reqId, std::move(decoded.message)};
        }
        // Truncates to whole milliseconds: with 0.4 ms left, `left` is 0 and the call returns null
        // without polling.
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        pollfd wait{_fd, POLLIN, 0};
        if (_fd < 0 || left.count() <= 0 || ::poll(&wait, 1, static_cast<int>(left.count())) <= 0) {
            return std::nullopt;
        }
        std::uint8_t buffer[kReadBufferBytes];
        // Reads no more than the decoder says it has room for, so `feed` is never handed more than
        // it can hold.
        const ssize_t received = ::recv(_fd, buffer, _decoder.space(), 0);
        if (received <= 0) {
            return std::nullopt;
        }
        _decoder.feed(buffer, static_cast<std::size_t>(received));
    }
}

// The leading space lets the text be appended straight after a message name; it is empty for
// anything but an Error.
std::string TestClient::errorText(const Received& received) {
    const Error* error = std::get_if<Error>(&received.message);
    return error != nullptr ? std::string(" ") + errorCodeName(error->code) + " (" + error->detail + ")" : "";
}

// `ErrorCode::None` stands for both "nothing arrived" and "something else arrived"; `expect` has
// already recorded the failure.
ErrorCode TestClient::expectError(int timeoutMs) {
    const std::optional<Error> error = expect<Error>(timeoutMs);
    return error ? error->code : ErrorCode::None;
}

// Polls in 50 ms slices, reading and discarding any frames, so the call may overrun the deadline
// by up to one slice. A `recv` of zero (FIN) or below (e.g. reset) counts as closed.
bool TestClient::closedWithin(int timeoutMs) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (std::chrono::steady_clock::now() < deadline) {
        pollfd wait{_fd, POLLIN, 0};
        if (::poll(&wait, 1, 50) > 0) {
            std::uint8_t buffer[4096];
            const ssize_t received = ::recv(_fd, buffer, sizeof buffer, 0);
            if (received <= 0) {
                return true;
            }
        }
    }
    return false;
}

// A frame arriving in time is itself a test failure, reported with its type and any error code.
bool TestClient::silentFor(int timeoutMs) {
    const std::optional<Received> received = receive(timeoutMs);
    if (received) {
        ADD_FAILURE() << "unexpected " << messageTypeName(received->type) << errorText(*received);
    }
    return !received;
}

// HELLO goes out as request 1; `sendSignIn` follows it with SIGN_IN as request 2.
std::optional<HelloOk> TestClient::hello() {
    send(Hello{kMagic, kProtocolVersion, "test"}, 1);
    return expect<HelloOk>();
}

// The signature covers the server id and nonce from that HELLO_OK, the public key and the alias,
// in that call to `signInMessage`.
SignIn TestClient::makeSignIn(const HelloOk& helloOk, const std::string& alias) const {
    SignIn signIn;
    signIn.publicKey = _key->publicKey();
    signIn.alias = alias;
    signIn.signature = _key->sign(signInMessage(helloOk.serverId, helloOk.nonce, signIn.publicKey, alias));
    return signIn;
}

bool TestClient::sendSignIn(const std::string& alias) {
    const std::optional<HelloOk> helloOk = hello();
    // SIGN_IN is sent only after a HELLO_OK, since it needs that reply's nonce.
    if (helloOk) {
        send(makeSignIn(*helloOk, alias), 2);
    }
    return helloOk.has_value();
}

std::optional<Received> TestClient::signIn(const std::string& alias) {
    return sendSignIn(alias) ? receive() : std::nullopt;
}

std::optional<SignedIn> TestClient::signInAs(const std::string& alias) {
    std::optional<Received> reply = signIn(alias);
    if (!reply || !std::holds_alternative<SignedIn>(reply->message)) {
        ADD_FAILURE() << "sign-in as " << alias << " failed" << (reply ? errorText(*reply) : " (no reply)");
        return std::nullopt;
    }
    return std::get<SignedIn>(reply->message);
}

// Advances a tick at a time and rounds up: with a tick of 100 ms, passing 250 ms makes three
// steps, 300 ms. `ASSERT_TRUE` returns from this function on the first unanswered PING.
void passTime(const SteppedClock& clock, TestClient& witness, std::int64_t ms) {
    for (std::int64_t passed = 0; passed < ms; passed += Server::kTickMs) {
        clock.advance(Server::kTickMs);
        witness.send(Ping{static_cast<std::uint32_t>(passed)}, 9);
        ASSERT_TRUE(witness.expect<Pong>()) << "the witness is answered";
    }
}

// The clock's function shares its offset with `clock`, so later `advance` calls reach the server.
ServerConfig onClock(ServerConfig config, const SteppedClock& clock) {
    config.clock = clock.function();
    return config;
}

// Waits 300 ms of real time first, so the server has taken the SIGN_IN and parked it. It then
// jumps the clock straight to the sign-in deadline.
void expectNoSeatFreed(TestClient& client, const SteppedClock& clock, const ServerConfig& config) {
    ASSERT_TRUE(client.sendSignIn("Newcomer"));
    EXPECT_TRUE(client.silentFor(300)) << "it waits for a seat";
    clock.advance(config.signInDeadlineMs);
    const std::optional<Error> error = client.expect<Error>();
    ASSERT_TRUE(error);
    EXPECT_EQ(error->code, ErrorCode::ServerFull);
    EXPECT_EQ(error->detail, "server full");
    EXPECT_TRUE(client.closedWithin());
}

// A missing file reads as no lines, so 0. A line holding the text several times counts once.
int linesWith(const std::string& path, const std::string& text) {
    std::ifstream file(path);
    int count = 0;
    for (std::string line; std::getline(file, line);) {
        count += line.find(text) != std::string::npos;
    }
    return count;
}

// Port 0 lets the system pick a free port, read back through `port()`.
ServerConfig RunningServer::quickConfig() {
    ServerConfig config;
    config.listenPort = 0;
    config.logToStderr = false;
    config.fillWindowMs = 0;
    return config;
}

// `open` returns 0 on success. The thread is started only then, so a failed open leaves nothing
// for the destructor to join.
RunningServer::RunningServer(ServerConfig config, const std::string& dataDir)
    : _dataDir(pick(dataDir, _folder)), _server(withDataDir(std::move(config), _dataDir)) {
    _opened = _server.open();
    EXPECT_EQ(_opened, 0) << "the service did not open";
    if (_opened == 0) {
        // The thread captures `this`, so the RunningServer must stay where it is for as long as
        // the thread runs.
        _thread = std::thread([this] { _server.run(); });
    }
}

RunningServer::~RunningServer() {
    // `stop` comes before the join, which waits for `run` to return.
    _server.stop();
    if (_thread.joinable()) {
        _thread.join();
    }
}

} // namespace kovra::svc::test
