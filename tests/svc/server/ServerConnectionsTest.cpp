// Connections to a service under pressure: descriptors for its sessions, running out of them, the
// seats of a full service, and a log that many short connections do not flood.
#include "tests/svc/server/TestClient.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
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

// The seats and a waiting room as large as them (or as its bound, when smaller) must fit the hard
// limit on descriptors, to which the service raises its soft one.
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
    config.maxSessions = files.rlim_max / 2 + 1;
    EXPECT_EQ(Server(config).open(), kExitBadSetup) << "no room as large as the seats beside them";
    config.maxWaiting = 64;
    config.maxSessions = files.rlim_max - 128;
    EXPECT_EQ(Server(config).open(), 0) << "a room of its bound beside them";
    config.maxWaiting = ServerConfig{}.maxWaiting;
    config.maxSessions = (files.rlim_max - 64) / 2;
    EXPECT_EQ(Server(config).open(), 0) << "a room as large as the seats";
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
    const bool closed = refused.closedWithin();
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

// What a player whose seat went to a newcomer is told, and a connection whose place in the waiting
// room did.
constexpr const char* kIdleTooLong =
    "seat given to a newcomer: the service is full and this player was idle too long";
constexpr const char* kBusy = "busy: too many connections are waiting to sign in; try again";

void expectSeatGivenAway(TestClient& client, const std::string& told) {
    const std::optional<Error> error = client.expect<Error>();
    ASSERT_TRUE(error);
    EXPECT_EQ(error->code, ErrorCode::ServerFull);
    EXPECT_EQ(error->detail, told);
    EXPECT_TRUE(client.closedWithin());
}

// A full service: a newcomer from an address with fewer seats takes the seat of the busiest
// address's longest-idle session (one that only pings, past the floor); one from the busiest address
// waits for a seat and is told the service is full at its deadline.
TEST(ServerConnections, NewcomersTakeTheLongestIdleSeatOfTheBusiestAddress) {
    const SteppedClock clock;
    ServerConfig config = RunningServer::quickConfig();
    config.maxSessions = 6;
    config.limits.seatsPerAddress = 3;
    config.clock = clock.function();
    config.silentTimeoutMs = 10 * config.seatIdleFloorMs; // the clock jumps past the floor, not this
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
    // The first of the busy address only pings past the floor; the others ask something after it.
    clock.advance(config.seatIdleFloorMs + 1000);
    busy[0]->send(Ping{1}, 4);
    ASSERT_TRUE(busy[0]->expect<Pong>());
    for (int i = 1; i < 3; ++i) {
        busy[static_cast<std::size_t>(i)]->send(Activity{}, 5);
        ASSERT_TRUE(busy[static_cast<std::size_t>(i)]->expect<ActivityCount>());
    }
    TestClient newcomer(server.port(), 0, "127.0.0.5");
    EXPECT_TRUE(newcomer.signInAs("Newcomer"));
    expectSeatGivenAway(*busy[0], kIdleTooLong);
    for (int i = 1; i < 3; ++i) {
        busy[static_cast<std::size_t>(i)]->send(Ping{2}, 6);
        EXPECT_TRUE(busy[static_cast<std::size_t>(i)]->expect<Pong>()) << "the active keep their seats";
    }
    TestClient fromTheBusiest(server.port(), 0, "127.0.0.3");
    expectNoSeatFreed(fromTheBusiest, clock, config);
}

// Eight seats, on a clock the test moves past the idle floor.
ServerConfig eightSeatsOn(const SteppedClock& clock) {
    ServerConfig config = RunningServer::quickConfig();
    config.maxSessions = 8;
    config.clock = clock.function();
    config.silentTimeoutMs = 10 * config.seatIdleFloorMs; // the clock jumps past the floor, not this
    return config;
}

// What the busiest address's players are doing when a newcomer finds the service full.
enum class Engaged { No, Searching, Playing };

// Eight seats, three of them held by the busiest address: a newcomer from a fifth address takes
// the seat of that address's longest-idle player only when the player has been idle past the floor,
// and never from one in a match or waiting for one, however long it has been quiet. The service's
// clock jumps a second past the floor; a player active within it has asked something since.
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
        const SteppedClock clock;
        const ServerConfig config = eightSeatsOn(clock);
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
        clock.advance(config.seatIdleFloorMs + 1000);
        for (std::size_t i = 0; i < 3 && c.activeJustBefore; ++i) {
            seated[i]->send(Activity{}, 5);
            ASSERT_TRUE(seated[i]->expect<ActivityCount>());
        }
        TestClient newcomer(server.port(), 0, "127.0.0.6");
        if (c.taken) {
            EXPECT_TRUE(newcomer.signInAs("Newcomer"));
            expectSeatGivenAway(*seated[0], kIdleTooLong);
        } else {
            expectNoSeatFreed(newcomer, clock, config);
        }
        for (std::size_t i = c.taken ? 1 : 0; i < seated.size(); ++i) {
            seated[i]->send(Ping{2}, 6);
            EXPECT_TRUE(seated[i]->expect<Pong>()) << "seat " << i;
        }
    }
}

// Seats hold players who have signed in: a full service takes connections all the same, and they
// wait in the room, whatever they have sent. One that signs in waits for a seat; the first to sign
// in takes the first seat that frees; one whose deadline comes first is told the service is full.
TEST(ServerConnections, PlayersWhoSignInAtAFullServiceWaitForASeat) {
    for (const int writeThreads : {0, 2}) {
        SCOPED_TRACE(std::to_string(writeThreads) + " writer threads");
        const SteppedClock clock;
        ServerConfig config = RunningServer::quickConfig();
        config.maxSessions = 4;
        config.writeThreads = writeThreads;
        config.writersTakeFrom = 1;
        config.clock = clock.function();
        config.silentTimeoutMs = 10 * config.signInDeadlineMs;
        RunningServer server(config);
        std::vector<std::unique_ptr<TestClient>> players;
        for (int i = 0; i < 4; ++i) {
            players.push_back(
                std::make_unique<TestClient>(server.port(), 0, "127.0.0." + std::to_string(2 + i)));
            ASSERT_TRUE(players.back()->signInAs("Player"));
        }
        std::vector<std::unique_ptr<TestClient>> strangers;
        for (int i = 0; i < 8; ++i) {
            strangers.push_back(
                std::make_unique<TestClient>(server.port(), 0, "127.0.1." + std::to_string(1 + i)));
            if (i % 2 == 0) {
                ASSERT_TRUE(strangers.back()->hello()) << "taken at a full service";
            }
        }
        std::vector<std::unique_ptr<TestClient>> waiting;
        for (int i = 0; i < 2; ++i) {
            waiting.push_back(
                std::make_unique<TestClient>(server.port(), 0, "127.0.2." + std::to_string(1 + i)));
            ASSERT_TRUE(waiting.back()->sendSignIn("Waiting"));
            EXPECT_TRUE(waiting.back()->silentFor(200)) << "no seat yet";
        }
        clock.advance(config.signInDeadlineMs / 2);
        TestClient late(server.port(), 0, "127.0.2.9");
        ASSERT_TRUE(late.sendSignIn("Late"));
        players[1].reset();
        EXPECT_TRUE(waiting[0]->expect<SignedIn>()) << "the first to sign in takes the freed seat";
        EXPECT_TRUE(waiting[1]->silentFor(200));
        clock.advance(config.signInDeadlineMs / 2);
        for (const std::unique_ptr<TestClient>& stranger : strangers) {
            EXPECT_EQ(stranger->expectError(), ErrorCode::Timeout);
        }
        const std::optional<Error> full = waiting[1]->expect<Error>();
        ASSERT_TRUE(full);
        EXPECT_EQ(full->code, ErrorCode::ServerFull);
        EXPECT_EQ(full->detail, "server full");
        EXPECT_TRUE(waiting[1]->closedWithin());
        players[2].reset();
        EXPECT_TRUE(late.expect<SignedIn>()) << "within its own deadline";
        for (std::size_t i : {0, 3}) {
            players[i]->send(Ping{2}, 6);
            EXPECT_TRUE(players[i]->expect<Pong>()) << "the players keep their seats";
        }
    }
}

// Four addresses tied for the most seats, each with two players, one address's players idle past
// the floor: a newcomer from a fifth address takes the seat of the longer idle of those two,
// whichever of the four addresses it is.
TEST(ServerConnections, EveryAddressTiedForTheMostIsSearchedForAnIdleSeat) {
    const std::string tied[] = {"127.0.0.2", "127.0.0.3", "127.0.0.4", "127.0.0.5"};
    for (std::size_t idle = 0; idle < std::size(tied); ++idle) {
        SCOPED_TRACE("idle at " + tied[idle]);
        const SteppedClock clock;
        const ServerConfig config = eightSeatsOn(clock);
        RunningServer server(config);
        std::vector<std::unique_ptr<TestClient>> seated;
        for (const std::string& from : tied) {
            for (int i = 0; i < 2; ++i) {
                seated.push_back(std::make_unique<TestClient>(server.port(), 0, from));
                ASSERT_TRUE(seated.back()->signInAs("Seated"));
            }
        }
        clock.advance(config.seatIdleFloorMs + 1000);
        for (std::size_t i = 0; i < seated.size(); ++i) {
            if (i / 2 != idle) {
                seated[i]->send(Activity{}, 5);
                ASSERT_TRUE(seated[i]->expect<ActivityCount>());
            }
        }
        TestClient newcomer(server.port(), 0, "127.0.0.6");
        EXPECT_TRUE(newcomer.signInAs("Newcomer"));
        expectSeatGivenAway(*seated[2 * idle], kIdleTooLong);
        for (std::size_t i = 0; i < seated.size(); ++i) {
            if (i != 2 * idle) {
                seated[i]->send(Ping{2}, 6);
                EXPECT_TRUE(seated[i]->expect<Pong>()) << "seat " << i;
            }
        }
    }
}

// While the waiting room has places, one address may hold any number of them; once it is full, and
// turning over faster than a player signs in (the clock stands still), a newcomer takes the place of the
// longest-waiting connection of the address holding the most, which is told why, or, when it has never
// sent a byte, only closed: no address's newcomer is refused, and the other addresses keep their places.
// Every connection here has said nothing but PING, as a flood may.
TEST(ServerConnections, ANewcomerToAFullRoomTakesAPlaceOfTheAddressHoldingTheMost) {
    // The clock stands still: no deadline closes a connection however slowly the test runs.
    const SteppedClock clock(SteppedClock::Flow::Frozen);
    ServerConfig config = RunningServer::quickConfig();
    config.clock = clock.function();
    config.maxWaiting = 8;
    RunningServer server(config);
    const auto expectPlaceGivenAway = [](TestClient& client) {
        const std::optional<Error> told = client.expect<Error>();
        ASSERT_TRUE(told);
        EXPECT_EQ(told->code, ErrorCode::ServerFull);
        EXPECT_EQ(told->detail, kBusy);
        EXPECT_TRUE(client.closedWithin());
    };
    // Its PING answered: the service has placed it.
    const auto waitingFrom = [&](const std::string& from) {
        auto client = std::make_unique<TestClient>(server.port(), 0, from);
        client->send(Ping{1}, 1);
        EXPECT_TRUE(client->expect<Pong>());
        return client;
    };
    TestClient silent(server.port(), 0, "127.0.0.2");
    std::vector<std::unique_ptr<TestClient>> own;
    for (int i = 0; i < 4; ++i) {
        own.push_back(waitingFrom("127.0.0.2"));
    }
    std::vector<std::unique_ptr<TestClient>> others;
    for (int i = 0; i < 3; ++i) {
        others.push_back(waitingFrom("127.0.0." + std::to_string(3 + i)));
    }
    EXPECT_TRUE(silent.silentFor(100)) << "the room has places for eight, one address holding five";
    others.push_back(waitingFrom("127.0.0.6"));
    EXPECT_FALSE(silent.receive()) << "a connection that never sent a byte is told nothing";
    EXPECT_TRUE(silent.closedWithin());
    others.push_back(waitingFrom("127.0.0.7"));
    expectPlaceGivenAway(*own[0]);
    own.push_back(waitingFrom("127.0.0.2"));
    expectPlaceGivenAway(*own[1]);
    for (const std::unique_ptr<TestClient>& other : others) {
        EXPECT_TRUE(other->silentFor(100)) << "the other addresses keep their places";
    }
    TestClient last(server.port(), 0, "127.0.0.8");
    EXPECT_TRUE(last.signInAs("Last")) << "the newcomer that took a place signs in";
    expectPlaceGivenAway(*own[2]);
}

// A full room of four: two silent connections of two addresses, then two players behind one address
// who said HELLO. However young the silent ones, a newcomer from another address takes a silent place,
// not a player's, though the players' address holds the most, and the players sign in.
TEST(ServerConnections, ANewcomerTakesASilentPlaceBeforeThoseOfPlayersWhoSaidHello) {
    const SteppedClock clock(SteppedClock::Flow::Frozen);
    ServerConfig config = onClock(RunningServer::quickConfig(), clock);
    config.maxWaiting = 4;
    RunningServer server(config);
    TestClient witness(server.port());
    ASSERT_TRUE(witness.signInAs("Witness")) << "seated: it holds no place in the room";
    TestClient first(server.port(), 0, "127.0.0.2");
    TestClient second(server.port(), 0, "127.0.0.3");
    // Both were taken from the backlog by the turn that answers the witness, or before it.
    witness.send(Ping{1}, 3);
    ASSERT_TRUE(witness.expect<Pong>());
    std::vector<std::unique_ptr<TestClient>> players;
    std::vector<HelloOk> hellos;
    for (int i = 0; i < 2; ++i) {
        players.push_back(std::make_unique<TestClient>(server.port(), 0, "127.0.0.4"));
        const std::optional<HelloOk> helloOk = players.back()->hello();
        ASSERT_TRUE(helloOk);
        hellos.push_back(*helloOk);
    }
    TestClient newcomer(server.port(), 0, "127.0.0.5");
    EXPECT_FALSE(first.receive()) << "the longest-waiting silent one is closed without a word";
    EXPECT_TRUE(first.closedWithin());
    for (std::size_t i = 0; i < players.size(); ++i) {
        players[i]->send(players[i]->makeSignIn(hellos[i], "Neighbour"), 2);
        EXPECT_TRUE(players[i]->expect<SignedIn>()) << "player " << i;
    }
    EXPECT_TRUE(second.silentFor(100)) << "the other silent one keeps its place: the players freed two";
}

// Players who signed in at a full service wait for a seat out of the room: a room full of silent
// connections of one place each, turned over by as many newcomers once every place has waited
// longer than a player takes to sign in, gives up the flood's places, not theirs, and when the seats
// free every one of them is seated.
TEST(ServerConnections, PlayersAwaitingASeatKeepItWhateverNewcomersCome) {
    constexpr int kWaiting = 10;
    const SteppedClock clock(SteppedClock::Flow::Frozen);
    ServerConfig config = onClock(RunningServer::quickConfig(), clock);
    config.maxSessions = kWaiting + 1;
    config.maxWaiting = 2 * kWaiting;
    RunningServer server(config);
    TestClient witness(server.port());
    ASSERT_TRUE(witness.signInAs("Witness"));
    std::vector<std::unique_ptr<TestClient>> seated;
    for (int i = 0; i < kWaiting; ++i) {
        seated.push_back(std::make_unique<TestClient>(server.port(), 0, "127.0.1." + std::to_string(1 + i)));
        ASSERT_TRUE(seated.back()->signInAs("Seated"));
    }
    std::vector<std::unique_ptr<TestClient>> waiting;
    for (int i = 0; i < kWaiting; ++i) {
        waiting.push_back(std::make_unique<TestClient>(server.port(), 0, "127.0.2." + std::to_string(1 + i)));
        ASSERT_TRUE(waiting.back()->sendSignIn("Waiting"));
    }
    const auto flood = [&](int third) {
        std::vector<std::unique_ptr<TestClient>> connections;
        for (int i = 0; i < kWaiting; ++i) {
            connections.push_back(std::make_unique<TestClient>(
                server.port(), 0, "127.0." + std::to_string(third) + "." + std::to_string(1 + i)));
        }
        witness.send(Ping{1}, 3);
        EXPECT_TRUE(witness.expect<Pong>()) << "every connection of the flood placed";
        return connections;
    };
    const std::vector<std::unique_ptr<TestClient>> first = flood(3);
    passTime(clock, witness, 1500);
    const std::vector<std::unique_ptr<TestClient>> second = flood(4);
    for (const std::unique_ptr<TestClient>& connection : first) {
        EXPECT_TRUE(connection->closedWithin()) << "the flood's first places went to its newcomers";
    }
    seated.clear();
    for (std::size_t i = 0; i < waiting.size(); ++i) {
        EXPECT_TRUE(waiting[i]->expect<SignedIn>()) << "waiting player " << i << " seated";
    }
}

// Every place the descriptors leave held by players awaiting a seat: a newcomer is told the service is
// full; once a seat frees, and so a place, one is taken again.
TEST(ServerConnections, ARoomHeldByPlayersAwaitingASeatTellsANewcomerTheServiceIsFull) {
    const SteppedClock clock(SteppedClock::Flow::Frozen);
    ServerConfig config = onClock(RunningServer::quickConfig(), clock);
    config.maxSessions = 2;
    config.maxWaiting = 2;
    RunningServer server(config);
    TestClient witness(server.port());
    ASSERT_TRUE(witness.signInAs("Witness"));
    auto other = std::make_unique<TestClient>(server.port(), 0, "127.0.0.2");
    ASSERT_TRUE(other->signInAs("Other"));
    std::vector<std::unique_ptr<TestClient>> waiting;
    for (int i = 0; i < 2; ++i) {
        waiting.push_back(std::make_unique<TestClient>(server.port(), 0, "127.0.0." + std::to_string(3 + i)));
        ASSERT_TRUE(waiting.back()->sendSignIn("Waiting"));
    }
    TestClient refused(server.port(), 0, "127.0.0.5");
    const std::optional<Error> told = refused.expect<Error>();
    ASSERT_TRUE(told);
    EXPECT_EQ(told->code, ErrorCode::ServerFull);
    EXPECT_EQ(told->detail, "server full");
    EXPECT_TRUE(refused.closedWithin());
    other.reset();
    EXPECT_TRUE(waiting[0]->expect<SignedIn>());
    TestClient later(server.port(), 0, "127.0.0.6");
    EXPECT_TRUE(later.hello()) << "a place again";
    EXPECT_TRUE(waiting[1]->silentFor(100)) << "still waiting";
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

// Opens the service on a thread of the batch policy, which the threads it starts (its writers) keep:
// woken, they never take the core from the thread that woke them.
int openWithBatchWriters(Server& server) {
    int opened = -1;
    std::thread([&] {
        const sched_param none{};
        sched_setscheduler(0, SCHED_BATCH, &none);
        opened = server.open();
    }).join();
    return opened;
}

// Connections that ended before the service took them, far more of them than the waiting room holds
// or there are spare descriptors, each hold a place only until they are read and a descriptor no
// longer than it takes to close it (the turn that reaps them, or their writer): players among and
// behind them in the backlog get in, never pushed out by them. The process may open just the
// descriptors the seats and the room need, and the writers share the
// loop's one core without preempting it: they close what they were handed only once the loop waits or
// its time slice ends, as on a machine whose cores are all busy.
TEST(ServerConnections, EndedConnectionsInTheBacklogTakeNoPlace) {
    constexpr int kEnded = 400;
    constexpr int kPlayerEvery = 80;
    constexpr rlim_t kPlayers = kEnded / kPlayerEvery + 1;
    for (const int writeThreads : {0, 2}) {
        SCOPED_TRACE(std::to_string(writeThreads) + " writer threads");
        const OneCore oneCore;
        kovra::test::TemporaryFolder folder("kovra-svc-backlog");
        ServerConfig config = RunningServer::quickConfig();
        config.dataDir = (folder.path() / "data").string();
        config.maxSessions = 8;
        config.maxWaiting = 8;
        config.writeThreads = writeThreads;
        Server server(config);
        ASSERT_EQ(openWithBatchWriters(server), 0);
        rlimit files{};
        getrlimit(RLIMIT_NOFILE, &files);
        rlimit fitted = files;
        // The players' and an ended client's descriptors, the seats' and the room's, and one to spare.
        fitted.rlim_cur = openDescriptors() + kPlayers + 1 + config.maxSessions + config.maxWaiting + 1;
        setrlimit(RLIMIT_NOFILE, &fitted);
        // The backlog forms before the loop runs: nothing, a zero frame, or a HELLO, then the close.
        const std::vector<std::uint8_t> lastBytes[] = {
            {}, {0, 0, 0, 0}, encodeFrame(Hello{kMagic, kProtocolVersion, "test"}, 1)};
        std::vector<std::unique_ptr<TestClient>> players;
        for (int i = 0; i < kEnded; ++i) {
            if (i % kPlayerEvery == kPlayerEvery / 2) {
                players.push_back(std::make_unique<TestClient>(server.port()));
            }
            TestClient ended(server.port());
            ended.sendRaw(lastBytes[i % 3]);
        }
        players.push_back(std::make_unique<TestClient>(server.port()));
        ASSERT_EQ(players.size(), kPlayers);
        std::thread loop([&] { server.run(); });
        for (std::size_t i = 0; i < players.size(); ++i) {
            EXPECT_TRUE(players[i]->signInAs("Player")) << "player " << i;
        }
        server.stop();
        loop.join();
        setrlimit(RLIMIT_NOFILE, &files);
    }
}

// Connects to the port from each of `count` loopback sources, 127.100.0.0 on, a batch at a time, and
// resets each connection the moment it is made; `between` runs after each batch.
void resetFromSources(std::uint16_t port, int count, const std::function<void()>& between) {
    constexpr int kBatch = 256;
    for (int first = 0; first < count; first += kBatch) {
        std::vector<pollfd> batch;
        for (int i = first; i < std::min(first + kBatch, count); ++i) {
            const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
            sockaddr_in address{};
            address.sin_family = AF_INET;
            address.sin_addr.s_addr = htonl((127u << 24) | ((100u + static_cast<unsigned>(i) / 65536) << 16) |
                                            static_cast<unsigned>(i % 65536));
            const int on = 1;
            setsockopt(fd, IPPROTO_IP, IP_BIND_ADDRESS_NO_PORT, &on, sizeof on);
            ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
            address.sin_port = htons(port);
            address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
            batch.push_back({fd, POLLOUT, 0});
        }
        ::poll(batch.data(), batch.size(), 2000);
        for (const pollfd& connection : batch) {
            const linger now{1, 0};
            setsockopt(connection.fd, SOL_SOCKET, SO_LINGER, &now, sizeof now);
            ::close(connection.fd);
        }
        between();
    }
}

// Connections reset the moment they are made, from 100,000 sources: the service keeps a state for no
// more sources than its connections come from, whatever the number of sources seen, and for none
// once they are gone.
TEST(ServerConnections, AResetFloodFromManySourcesLeavesNoStateBehind) {
    constexpr int kSources = 100000;
    ServerConfig config = RunningServer::quickConfig();
    config.maxWaiting = 1024;
    RunningServer server(config);
    // A source and a site at most for each connection the service may hold.
    const std::size_t bound = 2 * (config.maxWaiting + config.maxSessions);
    std::size_t most = 0;
    resetFromSources(server.port(), kSources, [&] { most = std::max(most, server.sourcesHeld()); });
    EXPECT_LE(most, bound);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kPatienceMs);
    while (server.sourcesHeld() > 0 && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    EXPECT_EQ(server.sourcesHeld(), 0u);
    TestClient player(server.port());
    EXPECT_TRUE(player.signInAs("Player")) << "the service took the flood in its stride";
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
