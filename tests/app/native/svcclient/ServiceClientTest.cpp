// The game's service client against a real service on a free loopback port: sign-in and the
// identity it keeps, requests and their failures, losing and regaining the service, and starting
// the service program itself, with requests by other ways waiting for that start.
#include "app/native/svcclient/ServiceClient.h"
#include "app/native/svcclient/ServiceStartGate.h"
#include "tests/support/LogCapture.h"
#include "tests/support/WaitUntil.h"
#include "tests/svc/server/ServiceProcesses.h"
#include "tests/svc/server/ServiceProgram.h"
#include "tests/svc/server/TestClient.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <deque>
#include <fstream>
#include <mutex>

namespace kovra::svc::test {
namespace {

using namespace std::chrono_literals;

// The game's main-thread queue as the client sees it: posted work runs only when the test pumps.
class MainQueue {
public:
    // The client may call this from its own threads, so posting only appends under the lock; the
    // work itself runs later, on the thread that pumps, when runPosted takes the queue.
    ServiceClient::Post poster() {
        return [this](std::function<void()> work) {
            std::lock_guard<std::mutex> lock(_mutex);
            _work.push_back(std::move(work));
        };
    }
    // Runs posted work until the condition holds or the time is up.
    bool pumpUntil(const std::function<bool()>& condition,
                   std::chrono::milliseconds limit = kovra::test::kPatience) {
        // runPosted is the step taken between checks of the condition, so replies and events reach
        // the test only inside a pump, never inside a client call.
        return kovra::test::waitUntil(
            condition, [this] { runPosted(); }, limit);
    }
    void pumpFor(std::chrono::milliseconds time) {
        // A condition that never holds makes the pump run for the whole time given; tests use it
        // to show that nothing more arrives, such as a second ask or an extra sign-in.
        pumpUntil([] { return false; }, time);
    }

private:
    void runPosted() {
        // The queue is swapped out under the lock and run outside it, so work that posts more work
        // does not block on the mutex; anything posted meanwhile waits for the next pump.
        std::deque<std::function<void()>> work;
        {
            std::lock_guard<std::mutex> lock(_mutex);
            work.swap(_work);
        }
        for (auto& item : work) {
            item();
        }
    }

    // Guards _work, which client threads fill and the pumping thread empties.
    std::mutex _mutex;
    std::deque<std::function<void()>> _work;
};

// What the events said, in order.
struct Recorder {
    // Each vector grows by one entry per event, in the order the events were posted and pumped;
    // signInNeeded counts its event instead.
    std::vector<SignInInfo> signIns;
    std::vector<std::string> failures;
    std::vector<std::string> signOuts;
    int signInNeeded = 0;
    std::vector<MatchFound> found;
    std::vector<MatchFailed> failed;
    std::vector<PlayerState> states;

    // Every handler captures this, so the Recorder must outlive any client built with these
    // events; each test declares its recorders before its clients, and the clients go first.
    ServiceEvents events() {
        ServiceEvents events;
        events.signedIn = [this](const SignInInfo& info) {
            signIns.push_back(info);
        };
        events.signInFailed = [this](const std::string& reason) {
            failures.push_back(reason);
        };
        events.signedOut = [this](const std::string& reason) {
            signOuts.push_back(reason);
        };
        events.signInNeeded = [this] {
            ++signInNeeded;
        };
        events.matchFound = [this](const MatchFound& match) {
            found.push_back(match);
        };
        events.matchFailed = [this](const MatchFailed& failure) {
            failed.push_back(failure);
        };
        events.playerState = [this](const PlayerState& state) {
            states.push_back(state);
        };
        return events;
    }
};

// One temporary folder per client identity; the path ends in a slash because tests join names such
// as "service/identity.key" straight onto it.
struct Home {
    kovra::test::TemporaryFolder folder{"kovra-svcclient"};
    std::string path = folder.path().string() + "/";
};

// Autostart is off so a test talks only to the server it runs itself; the short first and largest
// backoffs keep reconnect attempts within the few hundred milliseconds a test pumps.
ServiceClientConfig configFor(const Home& home, std::uint16_t port, const std::string& alias = "Tester") {
    ServiceClientConfig config;
    config.port = port;
    config.homeDir = home.path;
    config.alias = alias;
    config.autostart = false;
    config.backoffFirstMs = 100;
    config.backoffMaxMs = 400;
    return config;
}

// result stays empty until the reply handler runs, which lets a test pump until has_value; the
// handler captures this, so the Answer must live until the reply comes.
template <class Reply> struct Answer {
    std::optional<ServiceResult<Reply>> result;
    ReplyHandler<Reply> handler() {
        return [this](const ServiceResult<Reply>& got) {
            result = got;
        };
    }
};

// Masking with 0777 keeps only the permission bits and drops the file type; a failed stat fails
// the test and yields 0 from the zeroed struct.
mode_t modeOf(const std::string& path) {
    struct stat status {};
    EXPECT_EQ(::stat(path.c_str(), &status), 0) << path;
    return status.st_mode & 0777;
}

TEST(ServiceClient, AutoSignInKeepsItsIdentity) {
    RunningServer server;
    Home home;
    MainQueue queue;
    std::string code;
    {
        Recorder recorder;
        ServiceClient client(configFor(home, server.port(), "First Run"), queue.poster(), recorder.events());
        EXPECT_FALSE(client.isSignedIn());
        client.start();
        ASSERT_TRUE(queue.pumpUntil([&] { return client.isSignedIn(); }));
        ASSERT_EQ(recorder.signIns.size(), 1u);
        EXPECT_TRUE(recorder.signIns[0].created);
        EXPECT_EQ(client.signInInfo()->alias, "First Run");
        code = recorder.signIns[0].playerCode;
    }
    // The folder is open to its owner alone, and both files are readable and writable by the owner
    // alone.
    EXPECT_EQ(modeOf(home.path + "service"), 0700u);
    EXPECT_EQ(modeOf(home.path + "service/identity.key"), 0600u);
    EXPECT_EQ(modeOf(home.path + "service/servers.ini"), 0600u);
    std::ifstream servers(home.path + "service/servers.ini");
    const std::string text((std::istreambuf_iterator<char>(servers)), std::istreambuf_iterator<char>());
    // The code the service handed out on the first sign-in is stored as a code= line in
    // servers.ini.
    EXPECT_NE(text.find("code=" + code), std::string::npos);

    // The second client is configured with another alias, yet it signs in as the stored player
    // with the first alias, and created is false.
    Recorder recorder;
    ServiceClient again(configFor(home, server.port(), "Second Run"), queue.poster(), recorder.events());
    again.start();
    ASSERT_TRUE(queue.pumpUntil([&] { return again.isSignedIn(); }));
    EXPECT_FALSE(recorder.signIns[0].created);
    EXPECT_EQ(recorder.signIns[0].playerCode, code);
    EXPECT_EQ(recorder.signIns[0].alias, "First Run");
}

TEST(ServiceClient, AskModeWaitsForTheAlias) {
    RunningServer server;
    Home home;
    MainQueue queue;
    Recorder recorder;
    ServiceClientConfig config = configFor(home, server.port());
    config.signInMode = SignInMode::Ask;
    ServiceClient client(config, queue.poster(), recorder.events());
    client.start();
    ASSERT_TRUE(queue.pumpUntil([&] { return recorder.signInNeeded == 1; }));
    // Pumping for a while after the first ask shows that the client does not ask again by itself.
    queue.pumpFor(300ms);
    EXPECT_EQ(recorder.signInNeeded, 1) << "asked once, not on every reconnect";
    EXPECT_FALSE(client.isSignedIn());
    // Only this call completes the sign-in in Ask mode; the alias given here becomes the new
    // player's.
    client.signInWithAlias("Chosen");
    ASSERT_TRUE(queue.pumpUntil([&] { return client.isSignedIn(); }));
    EXPECT_EQ(client.signInInfo()->alias, "Chosen");
    EXPECT_TRUE(client.signInInfo()->created);
}

TEST(ServiceClient, SwitchedOffOpensNoSocket) {
    ::setenv("KOVRA_SERVICE", "off", 1);
    ServiceClientConfig config = ServiceClientConfig::fromEnvironment("/nonexistent/");
    ::unsetenv("KOVRA_SERVICE");
    EXPECT_FALSE(config.enabled);
    MainQueue queue;
    Recorder recorder;
    ServiceClient client(config, queue.poster(), recorder.events());
    client.start();
    Answer<Rank> rank;
    client.queryRank("kLeaderboardKVWB2Uzis", rank.handler());
    // Even a request that cannot be sent gets its reply through the posted queue, never from
    // inside the call.
    EXPECT_FALSE(rank.result) << "never inside the call";
    ASSERT_TRUE(queue.pumpUntil([&] { return rank.result.has_value(); }));
    EXPECT_EQ(rank.result->error.kind, ServiceError::Kind::NotSignedIn);
    // A further pump shows that a switched-off client reports neither a sign-in nor a failure.
    queue.pumpFor(200ms);
    EXPECT_TRUE(recorder.signIns.empty() && recorder.failures.empty());
}

TEST(ServiceClient, EnvironmentSettings) {
    ::setenv("KOVRA_SERVICE", "127.0.0.1:5000", 1);
    ::setenv("KOVRA_SIGNIN", "ask", 1);
    ::setenv("KOVRA_ALIAS", " bad alias", 1);
    ServiceClientConfig config = ServiceClientConfig::fromEnvironment("/home/");
    EXPECT_TRUE(config.enabled);
    EXPECT_EQ(config.port, 5000);
    EXPECT_FALSE(config.autostart) << "only the default endpoint starts the service";
    EXPECT_EQ(config.signInMode, SignInMode::Ask);
    // rfind with position 0 tests that the alias starts with "Player".
    EXPECT_EQ(config.alias.rfind("Player", 0), 0u) << "a bad alias is replaced";
    // The service program's path is absolute.
    EXPECT_EQ(config.serverProgram.front(), '/');
    ::setenv("KOVRA_SERVICE", "tls://10.0.0.1:47100", 1);
    EXPECT_FALSE(ServiceClientConfig::fromEnvironment("/home/").enabled) << "no TLS in this version";
    for (const char* name : {"KOVRA_SERVICE", "KOVRA_SIGNIN", "KOVRA_ALIAS"}) {
        ::unsetenv(name);
    }
    // With no variables set, the client connects to the default local endpoint and may start the
    // service itself.
    ServiceClientConfig defaults = ServiceClientConfig::fromEnvironment("/home/");
    EXPECT_TRUE(defaults.autostart);
    EXPECT_EQ(defaults.endpoint(), "127.0.0.1:47100");
}

// A name the game cannot use is said in one line, with the name the player gets instead; one it can use,
// or none, is not.
TEST(ServiceClient, AnAliasTheGameCannotUseIsSaidAndReplaced) {
    struct Case {
        std::string alias;
        bool used;
    };
    // Twenty-four letters are kept and twenty-five are not; an empty name, one with bytes outside
    // ASCII, one with a leading space and one with a line break are all replaced.
    const Case cases[] = {
        {"Alpha", true},       {std::string(24, 'a'), true},
        {"", false},           {std::string(25, 'a'), false},
        {"Zo\xC3\xAB", false}, {" Alpha", false},
        {"Al\npha", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.alias);
        kovra::test::LogCapture capture;
        // fromSettings reads each setting through the lookup given instead of the environment;
        // here only KOVRA_ALIAS has a value.
        const ServiceClientConfig config = ServiceClientConfig::fromSettings(
            [&c](std::string_view name) { return name == "KOVRA_ALIAS" ? c.alias : std::string(); },
            "/home/");
        if (c.used) {
            EXPECT_EQ(config.alias, c.alias);
            EXPECT_EQ(capture.count("KOVRA_ALIAS"), 0);
            continue;
        }
        EXPECT_EQ(config.alias.rfind("Player", 0), 0u);
        // An empty alias is replaced without a word; every other rejected one gives exactly one
        // log line naming the variable and the replacement alias.
        EXPECT_EQ(capture.count("KOVRA_ALIAS"), c.alias.empty() ? 0 : 1);
        EXPECT_EQ(capture.count("; playing as " + config.alias), c.alias.empty() ? 0 : 1);
    }
}

TEST(ServiceClient, RequestsAndTheirRefusals) {
    RunningServer server;
    Home home;
    MainQueue queue;
    Recorder recorder;
    ServiceClient client(configFor(home, server.port()), queue.poster(), recorder.events());
    client.start();
    ASSERT_TRUE(queue.pumpUntil([&] { return client.isSignedIn(); }));

    Answer<Ok> score;
    Answer<Rank> rank;
    Answer<AchResult> achievement;
    Answer<AchResult> unknown;
    Answer<AchList> list;
    Answer<TopList> top;
    Answer<ActivityCount> activity;
    // All requests go out back to back without waiting; the test pumps only until the last one is
    // answered, then expects every earlier reply to be there too.
    client.reportScore("kLeaderboardKVWB2Lazorz", 1500, score.handler());
    client.queryRank("kLeaderboardKVWB2Lazorz", rank.handler());
    client.reportAchievement("kAchKVWB2LazorzPro", 100, achievement.handler());
    client.reportAchievement("kAchNotInTheGame", 100, unknown.handler());
    client.listAchievements(list.handler());
    client.topScores("kLeaderboardKVWB2Lazorz", 1, 10, top.handler());
    client.activity(activity.handler());
    ASSERT_TRUE(queue.pumpUntil([&] { return activity.result.has_value(); }));
    ASSERT_TRUE(score.result && score.result->ok());
    ASSERT_TRUE(rank.result && rank.result->ok());
    EXPECT_EQ(rank.result->value->rank, 1);
    EXPECT_EQ(rank.result->value->score, 1500);
    ASSERT_TRUE(achievement.result && achievement.result->ok());
    // This single report at 100 completes the achievement, counted once in newlyCompleted.
    EXPECT_EQ(achievement.result->value->newlyCompleted, 1);
    ASSERT_TRUE(unknown.result && !unknown.result->ok());
    // An unknown achievement is a refusal from the service carrying UnknownId, not a failure to
    // reach it.
    EXPECT_EQ(unknown.result->error.kind, ServiceError::Kind::Refused);
    EXPECT_EQ(unknown.result->error.code, ErrorCode::UnknownId);
    ASSERT_TRUE(list.result && list.result->ok());
    EXPECT_EQ(list.result->value->entries.size(), 1u);
    ASSERT_TRUE(top.result && top.result->ok());
    // The only player is the one asking, so the first top entry is marked as its own.
    EXPECT_EQ(top.result->value->entries.at(0).isSelf, 1);
    EXPECT_EQ(activity.result->value->players, 1u);
}

// A service that stops answering: requests time out, then the connection counts as lost. The loss
// comes seconds after the time-out, so that a client thread held up a while still sees them in order.
TEST(ServiceClient, SilentServiceTimesOutThenSignsOut) {
    Home home;
    // The service runs as a program of its own; waitForPort reads its port from the folder, and 0
    // means it never reported one.
    ProgramFolder folder;
    Program program(folder.arguments());
    const std::uint16_t port = waitForPort(folder.port);
    ASSERT_NE(port, 0);
    MainQueue queue;
    Recorder recorder;
    ServiceClientConfig config = configFor(home, port);
    // The request times out after one second while the loss waits six, so the Timeout reply is
    // posted well before the sign-out.
    config.requestTimeoutMs = 1000;
    config.lossTimeoutMs = 6000;
    config.heartbeatMs = 500;
    ServiceClient client(config, queue.poster(), recorder.events());
    client.start();
    ASSERT_TRUE(queue.pumpUntil([&] { return client.isSignedIn(); }));
    program.stop();
    Answer<Rank> rank;
    client.queryRank("kLeaderboardKVWB2Uzis", rank.handler());
    ASSERT_TRUE(queue.pumpUntil([&] { return rank.result.has_value(); }));
    EXPECT_EQ(rank.result->error.kind, ServiceError::Kind::Timeout);
    EXPECT_TRUE(queue.pumpUntil([&] { return !client.isSignedIn(); }));
    EXPECT_EQ(recorder.signOuts.size(), 1u);
}

// Losing the service: pending requests fail, match members leave, a queued request fails, the
// game is signed out; when the service is back, one more sign-in.
TEST(ServiceClient, LosingAndRegainingTheService) {
    Home home;
    MainQueue queue;
    Recorder alpha;
    Recorder bravo;
    Recorder waiting;
    // Held by pointer so that reset can end the server partway through and a new one can start on
    // the same port and data folder.
    std::unique_ptr<RunningServer> server =
        std::make_unique<RunningServer>(RunningServer::quickConfig(), home.path + "svc");
    const std::uint16_t port = server->port();
    Home homeB;
    Home homeC;
    ServiceClient a(configFor(home, port, "Alpha"), queue.poster(), alpha.events());
    ServiceClient b(configFor(homeB, port, "Bravo"), queue.poster(), bravo.events());
    ServiceClient c(configFor(homeC, port, "Waiting"), queue.poster(), waiting.events());
    for (ServiceClient* client : {&a, &b, &c}) {
        client->start();
    }
    ASSERT_TRUE(queue.pumpUntil([&] { return a.isSignedIn() && b.isSignedIn() && c.isSignedIn(); }));
    Answer<MatchQueued> queuedA;
    Answer<MatchQueued> queuedB;
    // Alpha's queuing is answered before Bravo asks with the same figures, and the two meet in one
    // match; Waiting asks with other figures and stays in the queue.
    a.requestMatch(2, 2, queuedA.handler());
    ASSERT_TRUE(queue.pumpUntil([&] { return queuedA.result.has_value(); }));
    b.requestMatch(2, 2, queuedB.handler());
    ASSERT_TRUE(queue.pumpUntil([&] { return alpha.found.size() == 1 && bravo.found.size() == 1; }));
    Answer<MatchQueued> queuedC;
    c.requestMatch(2, 4, queuedC.handler());
    ASSERT_TRUE(queue.pumpUntil([&] { return queuedC.result.has_value(); }));

    // Ending the server makes all three clients lose it together.
    server.reset();
    ASSERT_TRUE(queue.pumpUntil([&] { return !a.isSignedIn() && !b.isSignedIn() && !c.isSignedIn(); }));
    ASSERT_EQ(alpha.states.size(), 1u);
    // Alpha's only player-state event names Bravo's handle in the match, so it tells of its
    // partner leaving.
    EXPECT_EQ(alpha.states[0].handle, bravo.found[0].selfHandle);
    EXPECT_EQ(alpha.states[0].state, 2);
    ASSERT_EQ(waiting.failed.size(), 1u) << "the queued request fails";
    Answer<Ok> meanwhile;
    // While signed out, a new request fails at once with NotSignedIn rather than waiting for the
    // service.
    a.reportScore("kLeaderboardKVWB2Uzis", 5, meanwhile.handler());
    ASSERT_TRUE(queue.pumpUntil([&] { return meanwhile.result.has_value(); }));
    EXPECT_EQ(meanwhile.result->error.kind, ServiceError::Kind::NotSignedIn);

    ServerConfig config = RunningServer::quickConfig();
    config.listenPort = port;
    // The same data folder lets the new server know Alpha's identity again, so Alpha's second
    // sign-in carries the same player code.
    server = std::make_unique<RunningServer>(config, home.path + "svc");
    ASSERT_TRUE(queue.pumpUntil([&] { return a.isSignedIn() && b.isSignedIn(); }));
    // Pumping on after both are back shows that the reconnection signs in only once.
    queue.pumpFor(300ms);
    EXPECT_EQ(alpha.signIns.size(), 2u) << "one more sign-in, not more";
    EXPECT_EQ(alpha.signOuts.size(), 1u);
    EXPECT_EQ(alpha.signIns[0].playerCode, alpha.signIns[1].playerCode);
}

// A full service gives an idle player's seat to a newcomer and says why; the game hears the reason.
TEST(ServiceClient, APlayerWhoseSeatIsGivenAwayHearsWhy) {
    Home home;
    MainQueue queue;
    Recorder recorder;
    // The server reads time from this clock, which moves only when advanced, so the idle floor can
    // be passed at once.
    const SteppedClock clock;
    ServerConfig config = RunningServer::quickConfig();
    // Two sessions: the game's client and the active test client fill the service.
    config.maxSessions = 2;
    config.clock = clock.function();
    config.silentTimeoutMs = 10 * config.seatIdleFloorMs; // the clock jumps past the floor, not this
    RunningServer server(config, home.path + "svc");
    ServiceClient client(configFor(home, server.port()), queue.poster(), recorder.events());
    client.start();
    ASSERT_TRUE(queue.pumpUntil([&] { return client.isSignedIn(); }));
    TestClient active(server.port());
    ASSERT_TRUE(active.signInAs("Active"));
    // After the jump both seats are past the idle floor; the active client then sends a request,
    // which leaves the game's client as the idle one.
    clock.advance(config.seatIdleFloorMs + 1000);
    active.send(Activity{}, 5);
    ASSERT_TRUE(active.expect<ActivityCount>());
    // The newcomer connects from another loopback address and, with no free seat, takes the idle
    // player's.
    TestClient newcomer(server.port(), 0, "127.0.0.2");
    EXPECT_TRUE(newcomer.signInAs("Newcomer"));
    ASSERT_TRUE(queue.pumpUntil([&] { return !client.isSignedIn(); }));
    ASSERT_EQ(recorder.signOuts.size(), 1u);
    EXPECT_NE(recorder.signOuts[0].find("seat given to a newcomer"), std::string::npos)
        << recorder.signOuts[0];
}

// Starts the service program when nothing answers; the service ends a second after its last player.
ServiceClientConfig autostartingConfig(const Home& home, std::uint16_t port) {
    ServiceClientConfig config = configFor(home, port);
    config.autostart = true;
    config.serverProgram = KOVRA_SVC_PROGRAM;
    config.serverDataDir = home.path + "autostarted";
    config.serverIdleExitSeconds = 1;
    return config;
}

// Whether at most `most` services on the data folder are left within the patience, reaping the ones
// this process started.
bool servicesDownTo(const std::string& dataFolder, std::size_t most) {
    // Between checks, any exited child of this process is reaped without blocking.
    return kovra::test::waitUntil([&] { return servicesUsing(dataFolder).size() <= most; },
                                  [] { ::waitpid(-1, nullptr, WNOHANG); });
}

TEST(ServiceClient, StartsTheServiceWhenNoneAnswers) {
    Home home;
    const ServiceClientConfig config = autostartingConfig(home, freePort());
    MainQueue queue;
    Recorder first;
    Recorder second;
    Home otherHome;
    ServiceClientConfig otherConfig = config;
    // A second home gives the other game its own identity, while the port and the service data
    // folder stay shared.
    otherConfig.homeDir = otherHome.path;
    {
        // Two games starting together share one service.
        ServiceClient a(config, queue.poster(), first.events());
        ServiceClient b(otherConfig, queue.poster(), second.events());
        a.start();
        b.start();
        ASSERT_TRUE(queue.pumpUntil([&] { return a.isSignedIn() && b.isSignedIn(); }));
        queue.pumpFor(300ms);
        // The one that found the folder taken ends by itself, however slowly it starts.
        EXPECT_TRUE(servicesDownTo(config.serverDataDir, 1));
        const std::vector<pid_t> services = servicesUsing(config.serverDataDir);
        ASSERT_EQ(services.size(), 1u);
        // A process whose session ID equals its own ID leads its own session.
        EXPECT_EQ(getsid(services[0]), services[0]) << "in a session of its own";
        EXPECT_TRUE(first.failures.empty());
    }
    // Once both clients are gone the service has no player left and, with a one-second idle exit,
    // ends.
    EXPECT_TRUE(servicesDownTo(config.serverDataDir, 0)) << "with nobody left, it ends by itself";
}

// Whether something listens on the loopback port now.
bool accepts(std::uint16_t port) {
    // connect succeeds only if something already listens on the port; the socket is closed either
    // way.
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const bool connected = ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    ::close(fd);
    return connected;
}

// The internet time is asked of the service's address by another way than the client, at once: while
// the client may still be starting the service, such a request is held until the service listens.
TEST(ServiceClient, ARequestByAnotherWayWaitsUntilAServiceItStartsListens) {
    Home home;
    const std::uint16_t port = freePort();
    const ServiceClientConfig config = autostartingConfig(home, port);
    // A request by another way aimed at the same address and port the client would start the
    // service on.
    const std::string url = "http://127.0.0.1:" + std::to_string(port) + "/utc/now";
    MainQueue queue;
    Recorder recorder;
    {
        ServiceClient client(config, queue.poster(), recorder.events());
        client.start();
        // The client has only just started, so the gate may still be holding this address while
        // the service comes up.
        EXPECT_TRUE(ServiceStartGate::shared().waitFor(url, kovra::test::kPatience));
        EXPECT_TRUE(accepts(port)) << "held until the service listens";
    }
    // With the client destroyed nothing is being started, so a wait of zero returns true at once.
    EXPECT_TRUE(ServiceStartGate::shared().waitFor(url, 0ms))
        << "nothing holds a request once nobody starts it";
    EXPECT_TRUE(servicesDownTo(config.serverDataDir, 0));
}

TEST(ServiceClient, MissingServiceProgramOnlyLogs) {
    Home home;
    ServiceClientConfig config = configFor(home, freePort());
    config.autostart = true;
    // A program path inside the temporary home that does not exist, so every start attempt fails.
    config.serverProgram = home.path + "no-such-kovra-svc";
    MainQueue queue;
    Recorder recorder;
    ServiceClient client(config, queue.poster(), recorder.events());
    client.start();
    ASSERT_TRUE(queue.pumpUntil([&] { return recorder.failures.size() == 1; }));
    EXPECT_NE(recorder.failures[0].find("not reachable at 127.0.0.1:"), std::string::npos)
        << recorder.failures[0];
    // lastError keeps the same text that the failure event carried.
    EXPECT_EQ(client.lastError(), recorder.failures[0]);
    EXPECT_TRUE(ServiceStartGate::shared().waitFor("http://" + config.endpoint(), 0ms))
        << "a start that failed holds no request";
    // A pump longer than the largest backoff lets the client try again, and still only one failure
    // is reported.
    queue.pumpFor(600ms);
    EXPECT_EQ(recorder.failures.size(), 1u) << "said once while it keeps trying";
}

} // namespace
} // namespace kovra::svc::test
