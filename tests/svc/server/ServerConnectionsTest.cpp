// Connections to a service under pressure: descriptors for its sessions, running out of them, the
// seats of a full service, and a log that many short connections do not flood.
#include "tests/svc/server/TestClient.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sched.h>
#include <sys/resource.h>
#include <unistd.h>

#include <ctime>
#include <filesystem>

namespace kovra::svc::test {
namespace {

double processCpuSeconds() {
    timespec used{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &used);
    return static_cast<double>(used.tv_sec) + static_cast<double>(used.tv_nsec) / 1e9;
}

TEST(ServerConnections, SessionsMustFitTheDescriptorLimitAtStart) {
    rlimit files{};
    getrlimit(RLIMIT_NOFILE, &files);
    ASSERT_NE(files.rlim_max, RLIM_INFINITY);
    rlimit lowered = files;
    lowered.rlim_cur = std::min<rlim_t>(files.rlim_max, 256);
    setrlimit(RLIMIT_NOFILE, &lowered);
    kovra::test::TemporaryFolder folder("kovra-svc-descriptors");
    ServerConfig config = RunningServer::quickConfig();
    config.dataDir = (folder.path() / "data").string();
    config.maxSessions = files.rlim_max;
    EXPECT_EQ(Server(config).open(), kExitBadSetup) << "as many sessions as descriptors cannot fit";
    config.maxSessions = files.rlim_max - 64;
    EXPECT_EQ(Server(config).open(), 0);
    getrlimit(RLIMIT_NOFILE, &lowered);
    EXPECT_EQ(lowered.rlim_cur, files.rlim_max) << "the soft limit is raised to the hard one";
}

// With every descriptor taken, a connection is refused with SERVER_FULL and the listener, which
// stays readable, does not keep the loop busy.
TEST(ServerConnections, OutOfDescriptorsRefusesWithoutSpinning) {
    RunningServer server;
    TestClient first(server.port());
    ASSERT_TRUE(first.signInAs("First"));
    std::vector<int> taken;
    for (int fd = ::open("/dev/null", O_RDONLY | O_CLOEXEC); fd >= 0; fd = ::open("/dev/null", O_RDONLY)) {
        taken.push_back(fd);
    }
    ASSERT_FALSE(taken.empty());
    ::close(taken.back());
    taken.pop_back();
    TestClient refused(server.port());
    const double cpuBefore = processCpuSeconds();
    std::this_thread::sleep_for(std::chrono::seconds(1));
    const double cpu = processCpuSeconds() - cpuBefore;
    const ErrorCode code = refused.expectError();
    const bool closed = refused.closedWithin(2000);
    for (int fd : taken) {
        ::close(fd);
    }
    EXPECT_LT(cpu, 0.1) << "the loop spun";
    EXPECT_EQ(code, ErrorCode::ServerFull);
    EXPECT_TRUE(closed);
    TestClient later(server.port());
    EXPECT_TRUE(later.signInAs("Later")) << "connections are taken again";
    first.send(Ping{1}, 3);
    EXPECT_TRUE(first.expect<Pong>());
}

// A full service: a newcomer from an address with fewer seats takes the seat of the busiest
// address's longest-idle session (one that only pings, past the floor); one from the busiest address
// is refused.
TEST(ServerConnections, NewcomersTakeTheLongestIdleSeatOfTheBusiestAddress) {
    ServerConfig config = RunningServer::quickConfig();
    config.maxSessions = 6;
    config.limits.connectionsPerAddress = 3;
    config.seatIdleFloorMs = 300;
    RunningServer server(config);
    std::vector<std::unique_ptr<TestClient>> busy;
    for (int i = 0; i < 3; ++i) {
        busy.push_back(std::make_unique<TestClient>(server.port(), 0, "127.0.0.2"));
        ASSERT_TRUE(busy.back()->signInAs("Busy" + std::to_string(i)));
    }
    TestClient other1(server.port(), 0, "127.0.0.3");
    TestClient other2(server.port(), 0, "127.0.0.3");
    TestClient other3(server.port(), 0, "127.0.0.4");
    for (TestClient* client : {&other1, &other2, &other3}) {
        ASSERT_TRUE(client->signInAs("Other"));
    }
    // The first of the busy address only pings from now on, past the floor; the others keep asking.
    for (int round = 0; round < 4; ++round) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        busy[0]->send(Ping{1}, 4);
        ASSERT_TRUE(busy[0]->expect<Pong>());
        for (int i = 1; i < 3; ++i) {
            busy[static_cast<std::size_t>(i)]->send(Activity{}, 5);
            ASSERT_TRUE(busy[static_cast<std::size_t>(i)]->expect<ActivityCount>());
        }
    }
    TestClient newcomer(server.port(), 0, "127.0.0.5");
    EXPECT_TRUE(newcomer.signInAs("Newcomer"));
    EXPECT_EQ(busy[0]->expectError(), ErrorCode::ServerFull);
    EXPECT_TRUE(busy[0]->closedWithin(2000));
    for (int i = 1; i < 3; ++i) {
        busy[static_cast<std::size_t>(i)]->send(Ping{2}, 6);
        EXPECT_TRUE(busy[static_cast<std::size_t>(i)]->expect<Pong>()) << "the active keep their seats";
    }
    TestClient fromTheBusiest(server.port(), 0, "127.0.0.3");
    EXPECT_EQ(fromTheBusiest.expectError(), ErrorCode::ServerFull);
}

// What the busiest address's players are doing when a newcomer finds the service full.
enum class Engaged { No, Searching, Playing };

// Eight seats, three of them held by the busiest address: a newcomer from a fifth address takes
// the seat of that address's longest-idle player only when the player has been idle past the floor,
// and never from one in a match or waiting for one, however long it has been quiet.
TEST(ServerConnections, PlayersInAMatchOrActiveWithinTheFloorKeepTheirSeats) {
    struct Case {
        const char* name;
        Engaged engaged;
        bool activeJustBefore;
        bool taken;
    };
    const Case cases[] = {
        {"in a match", Engaged::Playing, false, false},
        {"waiting for a match", Engaged::Searching, false, false},
        {"active within the floor", Engaged::No, true, false},
        {"idle past the floor", Engaged::No, false, true},
    };
    const char* const addresses[] = {"127.0.0.2", "127.0.0.2", "127.0.0.2", "127.0.0.3",
                                     "127.0.0.3", "127.0.0.4", "127.0.0.4", "127.0.0.5"};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ServerConfig config = RunningServer::quickConfig();
        config.maxSessions = 8;
        config.seatIdleFloorMs = 300;
        RunningServer server(config);
        std::vector<std::unique_ptr<TestClient>> seated;
        for (const char* from : addresses) {
            seated.push_back(std::make_unique<TestClient>(server.port(), 0, from));
            ASSERT_TRUE(seated.back()->signInAs("Seated"));
        }
        // Three of three make a match at once; three of four wait for a fourth.
        const std::uint8_t size = c.engaged == Engaged::Playing ? 3 : 4;
        for (std::size_t i = 0; i < 3 && c.engaged != Engaged::No; ++i) {
            seated[i]->send(MatchRequest{size, size}, 20);
            ASSERT_TRUE(seated[i]->expect<MatchQueued>());
        }
        for (std::size_t i = 0; i < 3 && c.engaged == Engaged::Playing; ++i) {
            ASSERT_TRUE(seated[i]->expect<MatchFound>());
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(400));
        for (std::size_t i = 0; i < 3 && c.activeJustBefore; ++i) {
            seated[i]->send(Activity{}, 5);
            ASSERT_TRUE(seated[i]->expect<ActivityCount>());
        }
        TestClient newcomer(server.port(), 0, "127.0.0.6");
        if (c.taken) {
            EXPECT_TRUE(newcomer.signInAs("Newcomer"));
            EXPECT_EQ(seated[0]->expectError(), ErrorCode::ServerFull);
            EXPECT_TRUE(seated[0]->closedWithin(2000));
        } else {
            EXPECT_EQ(newcomer.expectError(), ErrorCode::ServerFull);
        }
        for (std::size_t i = c.taken ? 1 : 0; i < seated.size(); ++i) {
            seated[i]->send(Ping{2}, 6);
            EXPECT_TRUE(seated[i]->expect<Pong>()) << "seat " << i;
        }
    }
}

// A full service gives a newcomer the seat of the oldest connection that has not signed in (silent,
// or HELLO only), whatever its address and though the players seated before it are idle and from
// the busiest address; once only players are left, it is full.
TEST(ServerConnections, ConnectionsThatHaveNotSignedInGiveUpTheirSeatsFirst) {
    for (const int writeThreads : {0, 2}) {
        SCOPED_TRACE(std::to_string(writeThreads) + " writer threads");
        ServerConfig config = RunningServer::quickConfig();
        config.maxSessions = 6;
        config.writeThreads = writeThreads;
        config.writersTakeFrom = 1;
        RunningServer server(config);
        std::vector<std::unique_ptr<TestClient>> players;
        for (int i = 0; i < 2; ++i) {
            players.push_back(std::make_unique<TestClient>(server.port(), 0, "127.0.0.2"));
            ASSERT_TRUE(players.back()->signInAs("Player"));
        }
        std::vector<std::unique_ptr<TestClient>> strangers;
        for (int i = 0; i < 4; ++i) {
            strangers.push_back(
                std::make_unique<TestClient>(server.port(), 0, "127.0.0." + std::to_string(3 + i)));
            if (i % 2 == 0) {
                ASSERT_TRUE(strangers.back()->hello());
            }
        }
        for (std::size_t i = 0; i < strangers.size(); ++i) {
            players.push_back(
                std::make_unique<TestClient>(server.port(), 0, "127.0.0." + std::to_string(10 + i)));
            EXPECT_TRUE(players.back()->signInAs("Newcomer"));
            EXPECT_EQ(strangers[i]->expectError(), ErrorCode::ServerFull) << "stranger " << i;
            EXPECT_TRUE(strangers[i]->closedWithin(2000));
        }
        TestClient refused(server.port(), 0, "127.0.0.20");
        EXPECT_EQ(refused.expectError(), ErrorCode::ServerFull);
        for (const std::unique_ptr<TestClient>& player : players) {
            player->send(Ping{2}, 6);
            EXPECT_TRUE(player->expect<Pong>()) << "the players keep their seats";
        }
    }
}

// Keeps the calling thread, and the threads it starts, on one of its cores while it lives: the
// service's writers then run only when its loop lets them, as on a machine short of cores.
class OneCore {
public:
    OneCore() {
        sched_getaffinity(0, sizeof _before, &_before);
        cpu_set_t one;
        CPU_ZERO(&one);
        for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu) {
            if (CPU_ISSET(cpu, &_before)) {
                CPU_SET(cpu, &one);
                break;
            }
        }
        sched_setaffinity(0, sizeof one, &one);
    }
    ~OneCore() { sched_setaffinity(0, sizeof _before, &_before); }
    OneCore(const OneCore&) = delete;
    OneCore& operator=(const OneCore&) = delete;

private:
    cpu_set_t _before;
};

// The descriptors this process has open.
rlim_t openDescriptors() {
    return static_cast<rlim_t>(std::distance(std::filesystem::directory_iterator("/proc/self/fd"),
                                             std::filesystem::directory_iterator()));
}

// Connections that ended before the service took them, far more of them than there are seats or
// spare descriptors, each hold a seat only until they are read and a descriptor no longer than it
// takes to close it (the turn that reaps them, or their writer): players among and behind them in the
// backlog get in.
TEST(ServerConnections, EndedConnectionsInTheBacklogTakeNoSeat) {
    for (const int writeThreads : {0, 2}) {
        SCOPED_TRACE(std::to_string(writeThreads) + " writer threads");
        const OneCore oneCore;
        kovra::test::TemporaryFolder folder("kovra-svc-backlog");
        ServerConfig config = RunningServer::quickConfig();
        config.dataDir = (folder.path() / "data").string();
        config.maxSessions = 8;
        config.writeThreads = writeThreads;
        Server server(config);
        ASSERT_EQ(server.open(), 0);
        rlimit files{};
        getrlimit(RLIMIT_NOFILE, &files);
        rlimit fitted = files;
        fitted.rlim_cur = openDescriptors() + 3 * config.maxSessions;
        setrlimit(RLIMIT_NOFILE, &fitted);
        // The backlog forms before the loop runs: nothing, a zero frame, or a HELLO, then the close.
        const std::vector<std::uint8_t> lastBytes[] = {
            {}, {0, 0, 0, 0}, encodeFrame(Hello{kMagic, kProtocolVersion, "test"}, 1)};
        std::vector<std::unique_ptr<TestClient>> players;
        for (int i = 0; i < 50 * static_cast<int>(config.maxSessions); ++i) {
            if (i % 80 == 40) {
                players.push_back(std::make_unique<TestClient>(server.port()));
            }
            TestClient ended(server.port());
            ended.sendRaw(lastBytes[i % 3]);
        }
        players.push_back(std::make_unique<TestClient>(server.port()));
        std::thread loop([&] { server.run(); });
        for (std::size_t i = 0; i < players.size(); ++i) {
            EXPECT_TRUE(players[i]->signInAs("Player")) << "player " << i;
        }
        server.stop();
        loop.join();
        setrlimit(RLIMIT_NOFILE, &files);
    }
}

// The log keeps a summary, not a line per connection, when connections come and go by the hundred.
TEST(ServerConnections, ShortConnectionsDoNotFloodTheLog) {
    RunningServer server;
    for (int i = 0; i < 300; ++i) {
        TestClient client(server.port());
        client.send(Ping{1}, 1);
        ASSERT_TRUE(client.expect<Pong>());
    }
    TestClient last(server.port());
    ASSERT_TRUE(last.signInAs("Last"));
    EXPECT_LE(linesWith(server.dataDir() + "/server.log", " closed "), ServerLog::kLinesPerKind);
}

} // namespace
} // namespace kovra::svc::test
