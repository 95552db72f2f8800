// The game service under load: one process drives many clients on loopback against kovra-svc run
// in-process, with its session cap and rate limits raised out of the way (benchmark settings, not
// the defaults). Prints
//   clients=N sign_ins_per_s=… score_posts_per_s=… relay_msgs_per_s=… p99_ms=…
// where relay messages are counted per delivery (a message to a match of four is three), the relay
// rate is the most the service carried with the clients sending as fast as they can, and p99_ms is
// the delivery latency with the clients offering 50,000 deliveries a second. --tiny runs a few.
#include "svc/proto/Frame.h"
#include "svc/proto/SignInProof.h"
#include "svc/server/CommandLine.h"
#include "svc/server/Server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/epoll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <thread>

namespace {

using namespace kovra::svc;
using Clock = std::chrono::steady_clock;

std::int64_t nowNs() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now().time_since_epoch()).count();
}

struct Client {
    int fd = -1;
    FrameDecoder decoder;
    std::vector<std::uint8_t> out;
    std::optional<PlayerKey> key = PlayerKey::generate();
    std::uint64_t matchId = 0;
};

class Driver {
public:
    Driver(std::uint16_t port, int count)
        : _clients(static_cast<std::size_t>(count)), _epoll(epoll_create1(0)) {
        for (std::size_t i = 0; i < _clients.size(); ++i) {
            Client& client = _clients[i];
            client.fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
            sockaddr_in address{};
            address.sin_family = AF_INET;
            address.sin_port = htons(port);
            address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            if (::connect(client.fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
                std::fprintf(stderr, "connect %zu failed: %s\n", i, std::strerror(errno));
                std::exit(1);
            }
            const int on = 1;
            setsockopt(client.fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
            epoll_event event{EPOLLIN, {.u64 = i}};
            epoll_ctl(_epoll, EPOLL_CTL_ADD, client.fd, &event);
        }
    }
    ~Driver() {
        for (Client& client : _clients) {
            ::close(client.fd);
        }
        ::close(_epoll);
    }

    std::vector<Client>& clients() { return _clients; }

    template <class Message> void send(Client& client, const Message& message, std::uint16_t reqId = 1) {
        appendFrame(client.out, message, reqId);
        std::size_t sent = 0;
        while (sent < client.out.size()) {
            const ssize_t result =
                ::send(client.fd, client.out.data() + sent, client.out.size() - sent, MSG_NOSIGNAL);
            if (result <= 0) {
                std::fprintf(stderr, "send failed\n");
                std::exit(1);
            }
            sent += static_cast<std::size_t>(result);
        }
        client.out.clear();
    }

    // Reads whatever has arrived (waiting up to `waitMs` for the first of it) and hands each
    // frame to `handle`.
    void pump(int waitMs, const std::function<void(Client&, const AnyMessage&)>& handle) {
        epoll_event events[256];
        const int count = epoll_wait(_epoll, events, 256, waitMs);
        for (int i = 0; i < count; ++i) {
            Client& client = _clients[events[i].data.u64];
            std::uint8_t buffer[kReadBufferBytes];
            const ssize_t got = ::recv(client.fd, buffer, client.decoder.space(), MSG_DONTWAIT);
            if (got <= 0) {
                continue;
            }
            client.decoder.feed(buffer, static_cast<std::size_t>(got));
            FrameView frame;
            ErrorCode error = ErrorCode::None;
            while (client.decoder.next(frame, error) == FrameDecoder::Status::Frame) {
                const Decoded<AnyMessage> decoded = decodeAny(frame.type, frame.payload);
                handle(client, decoded.message);
            }
        }
    }

    // Pumps until the count reaches the target; false when the deadline passes first.
    bool pumpUntil(const std::size_t& count, std::size_t target,
                   const std::function<void(Client&, const AnyMessage&)>& handle, int limitSeconds = 60) {
        const auto deadline = Clock::now() + std::chrono::seconds(limitSeconds);
        while (count < target && Clock::now() < deadline) {
            pump(100, handle);
        }
        return count >= target;
    }

private:
    std::vector<Client> _clients;
    int _epoll;
};

double seconds(Clock::time_point since) {
    return std::chrono::duration<double>(Clock::now() - since).count();
}

void fail(const char* what) {
    std::fprintf(stderr, "service load: %s did not finish\n", what);
    std::exit(1);
}

double signInAll(Driver& driver) {
    std::size_t done = 0;
    const auto start = Clock::now();
    for (Client& client : driver.clients()) {
        driver.send(client, Hello{kMagic, kProtocolVersion, "bench"});
    }
    const bool finished =
        driver.pumpUntil(done, driver.clients().size(), [&](Client& client, const AnyMessage& message) {
            if (const auto* hello = std::get_if<HelloOk>(&message)) {
                SignIn signIn{client.key->publicKey(), {}, "Bench"};
                signIn.signature = client.key->sign(
                    signInMessage(hello->serverId, hello->nonce, signIn.publicKey, signIn.alias));
                driver.send(client, signIn);
            } else if (std::holds_alternative<SignedIn>(message)) {
                ++done;
            }
        });
    if (!finished) {
        fail("sign-in");
    }
    return static_cast<double>(done) / seconds(start);
}

double postScores(Driver& driver, int perClient) {
    std::size_t done = 0;
    const auto start = Clock::now();
    for (int round = 0; round < perClient; ++round) {
        for (Client& client : driver.clients()) {
            driver.send(client, ReportScore{"kLeaderboardKVWB2Uzis", round * 10 + 1, 0});
        }
        driver.pump(0,
                    [&](Client&, const AnyMessage& message) { done += std::holds_alternative<Ok>(message); });
    }
    if (!driver.pumpUntil(
            done, driver.clients().size() * static_cast<std::size_t>(perClient),
            [&](Client&, const AnyMessage& message) { done += std::holds_alternative<Ok>(message); })) {
        fail("score posts");
    }
    return static_cast<double>(done) / seconds(start);
}

void matchAll(Driver& driver) {
    std::size_t found = 0;
    for (Client& client : driver.clients()) {
        driver.send(client, MatchRequest{4, 4});
    }
    if (!driver.pumpUntil(found, driver.clients().size(), [&](Client& client, const AnyMessage& message) {
            if (const auto* match = std::get_if<MatchFound>(&message)) {
                client.matchId = match->matchId;
                ++found;
            }
        })) {
        fail("matchmaking");
    }
}

struct RelayRun {
    double deliveriesPerSecond = 0;
    double p99Ms = 0;
};

// Every client sends `rounds` messages to its match: flat out (a round of every client at once), or,
// with a rate, one message at a time spread evenly so that the deliveries offered come to that many
// a second.
RelayRun relay(Driver& driver, int rounds, double deliveriesPerSecond) {
    std::size_t delivered = 0;
    std::vector<double> latenciesMs;
    const std::size_t messages = driver.clients().size() * static_cast<std::size_t>(rounds);
    latenciesMs.reserve(messages * 3);
    auto handle = [&](Client&, const AnyMessage& message) {
        if (const auto* data = std::get_if<MatchDataFrom>(&message)) {
            std::int64_t sentNs = 0;
            std::memcpy(&sentNs, data->payload.data(), sizeof sentNs);
            latenciesMs.push_back(static_cast<double>(nowNs() - sentNs) / 1e6);
            ++delivered;
        }
    };
    auto sendFrom = [&](Client& client) {
        std::vector<std::uint8_t> payload(8);
        const std::int64_t sentNs = nowNs();
        std::memcpy(payload.data(), &sentNs, sizeof sentNs);
        driver.send(client, MatchData{client.matchId, payload}, 0);
    };
    const auto start = Clock::now();
    const double gapSeconds = deliveriesPerSecond > 0 ? 3.0 / deliveriesPerSecond : 0;
    for (std::size_t sent = 0; sent < messages;) {
        if (gapSeconds == 0) {
            for (Client& client : driver.clients()) {
                sendFrom(client);
            }
            sent += driver.clients().size();
        } else if (Clock::now() >=
                   start + std::chrono::duration<double>(gapSeconds * static_cast<double>(sent))) {
            sendFrom(driver.clients()[sent % driver.clients().size()]);
            ++sent;
            continue;
        }
        driver.pump(0, handle);
    }
    if (!driver.pumpUntil(delivered, messages * 3, handle)) {
        fail("relay");
    }
    RelayRun run{static_cast<double>(delivered) / seconds(start), 0};
    std::sort(latenciesMs.begin(), latenciesMs.end());
    run.p99Ms = latenciesMs[latenciesMs.size() * 99 / 100];
    return run;
}

} // namespace

int main(int argc, char** argv) {
    const bool tiny = argc > 1 && std::strcmp(argv[1], "--tiny") == 0;
    const int clients = tiny ? 8 : 1000;
    rlimit files{};
    getrlimit(RLIMIT_NOFILE, &files);
    files.rlim_cur = std::min<rlim_t>(files.rlim_max, 16384);
    setrlimit(RLIMIT_NOFILE, &files);

    const std::filesystem::path data =
        std::filesystem::temp_directory_path() / ("kovra-svc-bench-" + std::to_string(getpid()));
    ServerConfig config;
    config.listenPort = 0;
    config.dataDir = data.string();
    config.logToStderr = false;
    config.fillWindowMs = 0;
    config.maxSessions = 4096;
    config.limits = benchmarkLimits();
    Server server(config);
    if (server.open() != 0) {
        std::fprintf(stderr, "service load: the service did not open\n");
        return 1;
    }
    std::thread loop([&] { server.run(); });
    RelayRun flat;
    RelayRun paced;
    double signIns = 0;
    double posts = 0;
    {
        Driver driver(server.port(), clients);
        signIns = signInAll(driver);
        posts = postScores(driver, tiny ? 2 : 20);
        matchAll(driver);
        flat = relay(driver, tiny ? 5 : 100, 0);
        paced = relay(driver, tiny ? 5 : 50, 50000);
    }
    server.stop();
    loop.join();
    std::filesystem::remove_all(data);
    std::printf("clients=%d sign_ins_per_s=%.0f score_posts_per_s=%.0f relay_msgs_per_s=%.0f p99_ms=%.2f "
                "(p99 at 50000 deliveries/s; flat-out p99_ms=%.2f)\n",
                clients, signIns, posts, flat.deliveriesPerSecond, paced.p99Ms, flat.p99Ms);
    return 0;
}
