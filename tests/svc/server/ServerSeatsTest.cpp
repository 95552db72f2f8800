// A full service as players on the internet meet it: floods of connections that never sign in and
// come back the moment they are pushed out or refused, and a crowd leaving while another arrives.
// Players here sign in as the game's client does, with a round trip's pause before each step.
#include "tests/svc/server/FloodClient.h"
#include "tests/svc/server/PacedPlayerClient.h"
#include "tests/svc/server/ServiceProgram.h"
#include "tests/svc/server/TestClient.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>

namespace kovra::svc::test {
namespace {

using namespace std::chrono_literals;

int totalConnections(const std::vector<FloodClient::Source>& sources) {
    int total = 0;
    for (const FloodClient::Source& source : sources) {
        total += source.connections;
    }
    return total;
}

// `count` connections from `addresses` sources in 127.<prefix>.0.0/16, as evenly as they go.
std::vector<FloodClient::Source> floodFrom(int prefix, int count, int addresses) {
    std::vector<FloodClient::Source> sources;
    for (int i = 0; i < addresses; ++i) {
        const std::string address =
            "127." + std::to_string(prefix) + "." + std::to_string(i / 256) + "." + std::to_string(i % 256);
        sources.push_back({address, count / addresses + (i < count % addresses ? 1 : 0)});
    }
    return sources;
}

struct Flood {
    const char* name;
    FloodClient::Mode mode;
    std::size_t seats;
    int connections;
    int sources;
    int writeThreads;
};

// Under the flood, players arriving one after another with a round trip of 50 or 150 ms, with the game
// client's timing, get in, nearly all of them within the game client's limits (three attempts), most
// at the first; the first few keep their seats while the flood goes on, the others leave once signed in.
void expectPlayersGetInUnderFlood(const Flood& shape) {
    constexpr int kPlayers = 20;
    constexpr int kSignedInAtLeast = 19; // 95 %
    SCOPED_TRACE(std::string(shape.name) + ", " + std::to_string(shape.writeThreads) + " writer threads");
    const std::size_t staying = std::min<std::size_t>(shape.seats / 2, kPlayers);
    ServerConfig config = RunningServer::quickConfig();
    config.maxSessions = shape.seats;
    config.writeThreads = shape.writeThreads;
    // The players who stay say nothing until the end, which a slow machine may put past the time a
    // seated player may stay silent: only the flood is to take a seat here.
    config.silentTimeoutMs = 600000;
    RunningServer server(config);
    const std::vector<FloodClient::Source> sources = floodFrom(1, shape.connections, shape.sources);
    FloodClient flood(server.port(), sources, 60s, shape.mode);
    const auto total = static_cast<std::uint64_t>(totalConnections(sources));
    for (int i = 0; i < 200 && flood.opened() < total; ++i) {
        std::this_thread::sleep_for(10ms);
    }
    std::vector<std::unique_ptr<PacedPlayer>> players;
    std::vector<std::thread> arrivals;
    for (int i = 0; i < kPlayers; ++i) {
        players.push_back(std::make_unique<PacedPlayer>(server.port(), "127.3.0." + std::to_string(i + 1),
                                                        i % 2 == 0 ? 50ms : 150ms));
        arrivals.emplace_back([player = players.back().get(), leaves = players.size() > staying] {
            if (player->signIn(3) && leaves) {
                player->hangUp();
            }
        });
        std::this_thread::sleep_for(75ms);
    }
    for (std::thread& arrival : arrivals) {
        arrival.join();
    }
    int signedIn = 0;
    int atFirst = 0;
    std::string notIn;
    for (const std::unique_ptr<PacedPlayer>& player : players) {
        signedIn += player->signedIn();
        atFirst += player->signedIn() && player->attempts() == 1;
        notIn += player->signedIn() ? "" : "; told " + player->lastError();
    }
    EXPECT_GE(signedIn, kSignedInAtLeast) << "of " << kPlayers << notIn;
    EXPECT_GT(atFirst, kPlayers / 2) << "signed in at the first attempt";
    for (std::size_t i = 0; i < staying; ++i) {
        if (players[i]->signedIn()) {
            EXPECT_TRUE(players[i]->answersPing()) << "player " << i << " keeps the seat";
        }
    }
}

// Floods of 4 and 20 times the seats from a source each, in each shape, and from a few sources of 16
// connections each; the HELLO-and-leave flood as the game's own
// client would make it, HELLO at connect and gone 2.9 s after HELLO_OK.
TEST(ServerSeats, PlayersGetInUnderFloodsOfEveryShape) {
    using Mode = FloodClient::Mode;
    const Flood floods[] = {
        {"silent, 4x", Mode::Silent, 16, 64, 64, 0},
        {"silent, 20x", Mode::Silent, 16, 320, 320, 2},
        {"HELLO and leave, 4x", Mode::HelloAndLeave, 16, 64, 64, 2},
        {"HELLO and leave, 20x", Mode::HelloAndLeave, 16, 320, 320, 0},
        {"HELLO and leave, 150 sources", Mode::HelloAndLeave, 16, 150, 150, 0},
        {"reset at once, 4x", Mode::Reset, 16, 64, 64, 0},
        {"reset at once, 20x", Mode::Reset, 16, 320, 320, 2},
        {"few sources, 4x", Mode::Silent, 16, 64, 4, 2},
        {"few sources, 20x", Mode::HelloAndLeave, 16, 320, 20, 0},
    };
    for (const Flood& flood : floods) {
        expectPlayersGetInUnderFlood(flood);
    }
}

// Hundreds of clients signing in at once on a loaded machine, under the sanitisers, take longer than
// the service's sign-in deadline gives a player: the stopped service's tests give them a minute.
constexpr int kBulkTimeoutMs = 60000;

// Players signed in, 32 from an address (as many a service of 300 or more seats takes from one, and
// as many new players as it lets an address make): their HELLOs, then their sign-ins, all in flight at once.
std::vector<std::unique_ptr<TestClient>> signedInClients(std::uint16_t port, int count) {
    std::vector<std::unique_ptr<TestClient>> players;
    for (int i = 0; i < count; ++i) {
        players.push_back(std::make_unique<TestClient>(
            port, 0, "127.4." + std::to_string(i / 32) + "." + std::to_string(1 + i % 32)));
        players.back()->send(Hello{kMagic, kProtocolVersion, "test"}, 1);
    }
    for (const std::unique_ptr<TestClient>& player : players) {
        const std::optional<HelloOk> helloOk = player->expect<HelloOk>(kBulkTimeoutMs);
        if (helloOk) {
            player->send(player->makeSignIn(*helloOk, "Seated"), 2);
        }
    }
    for (const std::unique_ptr<TestClient>& player : players) {
        EXPECT_TRUE(player->expect<SignedIn>(kBulkTimeoutMs));
    }
    return players;
}

// The service's side of each loopback connection to a port, as the kernel's table has it: its state
// and the bytes it holds unread, by the client's end as the table writes it.
struct ServiceSide {
    int state = 0;
    unsigned long unread = 0;
};
constexpr int kEstablished = 0x01;
constexpr int kCloseWait = 0x08; // the client's FIN has arrived

std::string tableEnd(const TestClient& client) {
    sockaddr_in end{};
    socklen_t length = sizeof end;
    getsockname(client.fd(), reinterpret_cast<sockaddr*>(&end), &length);
    char text[16];
    std::snprintf(text, sizeof text, "%08X:%04X", end.sin_addr.s_addr, ntohs(end.sin_port));
    return text;
}

std::map<std::string, ServiceSide> serviceSides(std::uint16_t port) {
    std::map<std::string, ServiceSide> sides;
    std::ifstream table("/proc/net/tcp");
    std::string line;
    std::getline(table, line);
    char local[32];
    char remote[32];
    unsigned state = 0;
    unsigned long unsent = 0;
    unsigned long unread = 0;
    while (std::getline(table, line)) {
        if (std::sscanf(line.c_str(), " %*d: %31s %31s %x %lx:%lx", local, remote, &state, &unsent,
                        &unread) == 5 &&
            std::strtoul(std::strchr(local, ':') + 1, nullptr, 16) == port) {
            sides[remote] = ServiceSide{static_cast<int>(state), unread};
        }
    }
    return sides;
}

// Waits until the kernel holds what the clients sent the stopped service: on a loaded machine what a
// test sends over loopback may reach the service's sockets only later, after the service has gone on.
void waitForTheKernel(std::uint16_t port, const std::function<bool(const ServiceSide*, std::size_t)>& arrived,
                      std::size_t clients, const std::function<std::string(std::size_t)>& endOf) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    for (std::size_t next = 0; next < clients;) {
        const std::map<std::string, ServiceSide> sides = serviceSides(port);
        for (; next < clients; ++next) {
            const auto side = sides.find(endOf(next));
            if (!arrived(side != sides.end() ? &side->second : nullptr, next)) {
                break;
            }
        }
        if (next < clients) {
            ASSERT_LT(std::chrono::steady_clock::now(), deadline)
                << "the kernel never had client " << next << "'s bytes";
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }
}

// Bytes the service has not read yet.
bool holdsUnread(const ServiceSide* side, std::size_t) {
    return side != nullptr && side->state == kEstablished && side->unread > 0;
}

// The client's end: its FIN, or its reset (which takes the socket out of the table).
bool sawTheEnd(const ServiceSide* side, std::size_t) {
    return side == nullptr || side->state == kCloseWait;
}

// The seated players say nothing until the end, which a slow machine may put far past the time a seated
// player may stay silent: the stopped service's tests give them ten minutes.
constexpr int kQuietSeatMs = 600000;

// The service as a program, every seat held by a signed-in player, then stopped until resume(): what a
// test does meanwhile reaches it together, once the test has waited for the kernel to hold it.
struct StoppedFullService {
    // With `openFiles`, the program may open no more files than that.
    StoppedFullService(int seats, const char* writeThreads, std::size_t openFiles = 0)
        : program(folder.arguments({"--max-sessions", std::to_string(seats), "--write-threads", writeThreads,
                                    "--sign-in-deadline-ms", std::to_string(kBulkTimeoutMs),
                                    "--silent-timeout-ms", std::to_string(kQuietSeatMs)}),
                  {}, openFiles),
          port(waitForPort(folder.port)), seated(signedInClients(port, seats)) {
        program.stop();
    }
    void resume() { program.signal(SIGCONT); }
    // Waits until the kernel holds the unread bytes of every one of the clients.
    void waitForBytes(const std::vector<std::unique_ptr<TestClient>>& clients) const {
        waitForTheKernel(port, holdsUnread, clients.size(),
                         [&](std::size_t i) { return tableEnd(*clients[i]); });
    }
    // Waits until the kernel has seen these clients' ends.
    void waitForEnds(const std::vector<std::string>& ends) const {
        waitForTheKernel(port, sawTheEnd, ends.size(), [&](std::size_t i) { return ends[i]; });
    }

    ProgramFolder folder;
    Program program;
    std::uint16_t port;
    std::vector<std::unique_ptr<TestClient>> seated;
};

// Closes the connection with a reset instead of a FIN.
void reset(TestClient& client) {
    const linger now{1, 0};
    setsockopt(client.fd(), SOL_SOCKET, SO_LINGER, &now, sizeof now);
}

// Whether the program starts with the seats and writers when it may open no more than `openFiles`.
bool startsWith(std::size_t openFiles, int seats, int writeThreads, const std::string& errors = {}) {
    ProgramFolder folder;
    Program program(folder.arguments({"--max-sessions", std::to_string(seats), "--write-threads",
                                      std::to_string(writeThreads)}),
                    errors, openFiles);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kPatienceMs);
    while (std::chrono::steady_clock::now() < deadline) {
        if (std::ifstream(folder.port).good()) {
            return true;
        }
        if (program.exitWithin(std::chrono::milliseconds(20)) != -1) {
            return false;
        }
    }
    ADD_FAILURE() << "the program neither started nor ended";
    return false;
}

// The open files the program says it needs for the seats and writers when it is given too few: it
// starts with that many and not with one fewer. Found once for each number of seats and writers.
std::size_t smallestOpenFiles(int seats, int writeThreads) {
    static std::map<std::pair<int, int>, std::size_t> found;
    if (const auto known = found.find({seats, writeThreads}); known != found.end()) {
        return known->second;
    }
    kovra::test::TemporaryFolder folder("kovra-svc-limit");
    const std::string errors = (folder.path() / "errors").string();
    EXPECT_FALSE(startsWith(static_cast<std::size_t>(seats), seats, writeThreads, errors));
    std::ifstream file(errors);
    const std::string said((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    const std::string told = "need an open-file limit of ";
    const std::size_t at = said.find(told);
    if (at == std::string::npos) {
        ADD_FAILURE() << "the open files needed are not named: " << said;
        return 0;
    }
    const std::size_t needed = std::stoul(said.substr(at + told.size()));
    EXPECT_TRUE(startsWith(needed, seats, writeThreads)) << needed << " open files";
    EXPECT_FALSE(startsWith(needed - 1, seats, writeThreads)) << needed - 1 << " open files";
    return found[{seats, writeThreads}] = needed;
}

// 400 players hold every seat; 200 newcomers have said HELLO and wait in the room. While the service is
// stopped, each newcomer sends its SIGN_IN just before one of the players leaves (half of them with a
// FIN, half with a reset): every newcomer is seated, whichever the service met first, and none is
// turned away; then the service is full, and one more who signs in waits. The same at the smallest
// open-file limit the service starts with, where the room has what that leaves beside the seats.
TEST(ServerSeats, ACrowdSigningInAsAnotherLeavesTakesItsSeats) {
    constexpr int kSeats = 400;
    constexpr int kLeaving = 200;
    for (const bool smallest : {false, true}) {
        for (const int writers : {0, 2}) {
            const std::string writeThreads = std::to_string(writers);
            SCOPED_TRACE(writeThreads + " writer threads" +
                         (smallest ? ", the smallest open-file limit" : ""));
            StoppedFullService service(kSeats, writeThreads.c_str(),
                                       smallest ? smallestOpenFiles(kSeats, writers) : 0);
            ASSERT_NE(service.port, 0);
            service.resume();
            const std::uint16_t port = service.port;
            std::vector<std::unique_ptr<TestClient>>& seated = service.seated;
            std::vector<std::unique_ptr<TestClient>> newcomers;
            std::vector<HelloOk> hellos;
            for (std::size_t i = 0; i < kLeaving; ++i) {
                newcomers.push_back(
                    std::make_unique<TestClient>(port, 0, "127.5.0." + std::to_string(1 + i)));
                const std::optional<HelloOk> helloOk = newcomers.back()->hello();
                ASSERT_TRUE(helloOk);
                hellos.push_back(*helloOk);
            }
            service.program.stop();
            std::vector<std::string> left;
            for (std::size_t i = 0; i < kLeaving; ++i) {
                newcomers[i]->send(newcomers[i]->makeSignIn(hellos[i], "Newcomer"), 2);
                if (i % 2 == 1) {
                    reset(*seated[i]);
                }
                left.push_back(tableEnd(*seated[i]));
                seated[i].reset();
            }
            service.waitForBytes(newcomers);
            service.waitForEnds(left);
            service.resume();
            int signedIn = 0;
            for (const std::unique_ptr<TestClient>& newcomer : newcomers) {
                const std::optional<Received> reply = newcomer->receive(kBulkTimeoutMs);
                signedIn += reply && std::holds_alternative<SignedIn>(reply->message);
            }
            EXPECT_EQ(signedIn, kLeaving);
            TestClient beyond(port, 0, "127.7.0.1");
            const std::optional<HelloOk> helloOk = beyond.hello();
            ASSERT_TRUE(helloOk);
            beyond.send(beyond.makeSignIn(*helloOk, "Beyond"), 2);
            EXPECT_TRUE(beyond.silentFor(300)) << "a full service's newcomer waits for a seat";
            for (std::size_t i = kLeaving; i < seated.size(); ++i) {
                seated[i]->send(Ping{1}, 3);
                EXPECT_TRUE(seated[i]->expect<Pong>()) << "seat " << i;
            }
        }
    }
}

// The service starts only with as many open files as the seats and a waiting room as large as them
// need, and says how many when it is given fewer.
TEST(ServerSeats, TheServiceStartsOnlyWithARoomAsLargeAsTheSeats) {
    constexpr int kSeats = 400;
    EXPECT_GE(smallestOpenFiles(kSeats, 0), 2u * kSeats);
}

} // namespace
} // namespace kovra::svc::test
