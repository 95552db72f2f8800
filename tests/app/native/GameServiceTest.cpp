// The game and a real game service on loopback: signing in at start-up, achievements and scores
// reaching the service, the world rank read back, the cache while the service is down and its re-send
// once it is back (by RETRY or by reconnecting), the scores file never posted, the service switched
// off, and the whole game against the service's own program (also when it crashes with a report out).
#include "app/native/overlay/ServiceStatusView.h"
#include "engine/platform/FileUtils.h"
#include "engine/scene/Scene.h"
#include "game/shell/AchievementCache.h"
#include "game/shell/AchievementManager.h"
#include "game/shell/GameServiceIds.h"
#include "tests/app/native/LiveService.h"
#include "tests/svc/server/ServiceProcesses.h"

#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

// Passed to posix_spawn so the service program inherits the test's environment.
extern char** environ;

namespace kovra::test {
namespace {

constexpr const char* kUzis = "kLeaderboardKVWB2Uzis";
constexpr const char* kLazorz = "kLeaderboardKVWB2Lazorz";
constexpr const char* kUziPro = "kAchKVWB2UziPro";

using svc::test::freePort;

class GameServiceTest : public LiveServiceTest {
protected:
    // What the service holds of this player's achievements, asked through the game's own client.
    std::map<std::string, double> achievementsOnService() {
        // The answer arrives through a callback on another path, so waitUntil polls for it; on a
        // failed or missing answer the map comes back empty, and comparisons then show every
        // expected entry as missing.
        std::optional<GameServiceResult<std::vector<AchievementProgress>>> answer;
        service().listAchievements([&](const auto& result) { answer = result; });
        EXPECT_TRUE(waitUntil([&] { return answer.has_value(); }));
        std::map<std::string, double> held;
        if (answer && answer->ok()) {
            for (const AchievementProgress& entry : *answer->value) {
                held[entry.id] = entry.percent;
            }
        }
        return held;
    }
    // The rank pair once the lookup for the board has answered.
    GameCenterIos::RankData lookUpRank(const std::string& boardId) {
        // Clearing the rank data makes a first value of -1 mean "not answered yet"; the lookup
        // itself returns "SEARCHING" while it runs.
        wrapper().clearCurrentRankData();
        EXPECT_EQ(wrapper().getRankForLeaderboardName(boardId), "SEARCHING");
        EXPECT_TRUE(waitUntil([this] { return wrapper().getCurrentRankData().first != -1; }));
        return wrapper().getCurrentRankData();
    }
    AchievementCache::Entries cached() {
        // Reads the achievement cache file that the game keeps under its save path; an empty
        // result means nothing is waiting to be sent.
        return AchievementCache(wrapper().getGameCenterSavePath("achievements")).read();
    }
};

TEST_F(GameServiceTest, StartUpSignsInAndAchievementsScoresAndRankGoThroughTheService) {
    ASSERT_TRUE(launchSignedIn("Alpha"));
    // The identity key must be readable and writable by its owner only (mode 0600).
    struct stat identity {};
    ASSERT_EQ(
        ::stat((FileUtils::getInstance()->getWritablePath() + "service/identity.key").c_str(), &identity), 0);
    EXPECT_EQ(identity.st_mode & 0777, 0600u);
    EXPECT_EQ(service().player()->alias, "Alpha");

    wrapper().postAchievement(kUziPro, 100);
    EXPECT_TRUE(waitUntil([] { return !SystemOverlayHost::shared()->getToastTexts().empty(); }));
    EXPECT_EQ(SystemOverlayHost::shared()->getToastTexts(),
              std::vector<std::string>{"ACHIEVEMENT EARNED: UZIS PRO"});
    EXPECT_EQ(achievementsOnService(), (std::map<std::string, double>{{kUziPro, 100}}));
    EXPECT_TRUE(cached().empty());

    wrapper().postScore(kUzis, 900);
    otherPlayerScores("Bravo", kUzis, 1500);
    // With 900 against Bravo's 1500, Alpha ranks 2; a board with no score for the player answers
    // {0, "ERROR"}.
    EXPECT_EQ(lookUpRank(kUzis), (GameCenterIos::RankData{2, kUzis}));
    EXPECT_EQ(lookUpRank(kLazorz), (GameCenterIos::RankData{0, "ERROR"})) << "no score on that board";
    EXPECT_EQ(game.logs().count("postScore for"), 0);
    EXPECT_EQ(game.logs().count("postAchievement for"), 0);
}

TEST_F(GameServiceTest, TheServiceDownCachesAndRetryBringsItAllOver) {
    // A free port is taken, and the server is destroyed, so nothing listens there at launch and
    // the login fails.
    const std::uint16_t port = freePort();
    server.reset();
    useService(port);
    game.launch();
    EXPECT_TRUE(waitUntil([this] { return game.logs().count("[GameCenter] login failed:") > 0; }));
    EXPECT_FALSE(wrapper().isLoggedIn());

    game.app().roundsSinceMenu = 2;
    // Ending a game with 1500 on weapon 0 after two rounds earns two achievements, which can only
    // go to the cache while signed out.
    AchievementManager::getInstance()->checkAchievementsForGameover(0, 1500, game.runningScene());
    EXPECT_EQ(cached(),
              (AchievementCache::Entries{{"kAchKVWB2PistolPro", 100}, {"kAchKVWB2Play2Pistols", 100}}));
    EXPECT_EQ(wrapper().getRankForLeaderboardName(kUzis), "SIGN IN");

    // showDashboard returns false when signed out; one step later the status page is shown, naming
    // the address and the last error.
    EXPECT_FALSE(wrapper().showDashboard());
    game.step();
    const auto* status = shown<ServiceStatusView>();
    ASSERT_NE(status, nullptr) << "\"gamecenter:\" opens the status page";
    EXPECT_EQ(status->getTexts().at(0), "Game service not reachable at 127.0.0.1:" + std::to_string(port));
    EXPECT_NE(status->getTexts().at(1).find("Last error: "), std::string::npos);

    // A server started on the same port lets RETRY sign in; the cache is sent, its file is
    // removed, and the page closes.
    svc::ServerConfig config = svc::test::RunningServer::quickConfig();
    config.listenPort = port;
    server = std::make_unique<svc::test::RunningServer>(config);
    tapButton(status, "RETRY");
    EXPECT_TRUE(waitUntil([this] { return wrapper().isLoggedIn() && cached().empty(); }));
    EXPECT_EQ(shown<ServiceStatusView>(), nullptr) << "the page closes once signed in";
    const std::vector<std::string> toasts = SystemOverlayHost::shared()->getToastTexts();
    ASSERT_FALSE(toasts.empty());
    EXPECT_EQ(toasts.front(), "Signed in to Kovra Online as Alpha");
    EXPECT_EQ(achievementsOnService(),
              (std::map<std::string, double>{{"kAchKVWB2PistolPro", 100}, {"kAchKVWB2Play2Pistols", 100}}));
    EXPECT_FALSE(FileUtils::getInstance()->isFileExist(wrapper().getGameCenterSavePath("achievements")));
}

TEST_F(GameServiceTest, LosingTheServiceSignsOutAndItsReturnSendsTheCacheOnce) {
    // The data folder outlives both servers, so the restarted one still knows the player; the port
    // is reused so the game reconnects without any tap.
    const std::string data = server->dataDir() + "-kept";
    server = std::make_unique<svc::test::RunningServer>(svc::test::RunningServer::quickConfig(), data);
    const std::uint16_t port = server->port();
    ASSERT_TRUE(launchSignedIn());

    server.reset();
    EXPECT_TRUE(waitUntil([this] { return !wrapper().isLoggedIn(); }));
    wrapper().postAchievement(kUziPro, 100);
    EXPECT_EQ(cached().count(kUziPro), 1u);

    svc::ServerConfig config = svc::test::RunningServer::quickConfig();
    config.listenPort = port;
    server = std::make_unique<svc::test::RunningServer>(config, data);
    EXPECT_TRUE(waitUntil([this] { return wrapper().isLoggedIn() && cached().empty(); }));
    // Two sign-in lines are logged: one at start-up and one on reconnecting.
    EXPECT_EQ(game.logs().count("[GameCenter] signed in to Kovra Online as Alpha"), 2);
    EXPECT_EQ(achievementsOnService(), (std::map<std::string, double>{{kUziPro, 100}}));
}

TEST_F(GameServiceTest, APlantedScoresFileNeverReachesTheBoards) {
    useService(server->port());
    // A planted scores file with a high score; the lookup answering {0, "ERROR"} shows that the
    // score never reached the board.
    std::ofstream(FileUtils::getInstance()->getWritablePath() + "gamecenter.scores.cache")
        << "<plist><dict><key>high</key><dict><key>kLeaderboardKVWB2Uzis</key><integer>99999</integer>"
           "</dict></dict></plist>";
    game.launch();
    ASSERT_TRUE(waitUntil([this] { return wrapper().isLoggedIn(); }));
    EXPECT_EQ(lookUpRank(kUzis), (GameCenterIos::RankData{0, "ERROR"})) << "the service holds no score";
    EXPECT_EQ(game.logs().count("gamecenter.scores.cache is not read"), 1);
}

// ---- Switched off ----

class SwitchedOffServiceTest : public GameTest {};

// Without a configured service, login fails once with the switched-off reason, and the status page
// offers only CLOSE, which dismisses it.
TEST_F(SwitchedOffServiceTest, NothingSignsInAndTheStatusPageOffersNoRetry) {
    game.launch();
    game.step();
    EXPECT_FALSE(GameCenterIos::shared()->isLoggedIn());
    EXPECT_EQ(game.logs().count("[GameCenter] login failed: the game service is switched off"), 1);
    EXPECT_FALSE(GameCenterIos::shared()->showDashboard());
    game.step();
    auto* status = dynamic_cast<ServiceStatusView*>(SystemOverlayHost::shared()->getCurrentView());
    ASSERT_NE(status, nullptr);
    EXPECT_EQ(status->getTexts().at(0), "The game service is switched off");
    EXPECT_EQ(status->findButton("RETRY"), nullptr);
    game.tap(status->findButton("CLOSE")->worldCentre());
    EXPECT_EQ(SystemOverlayHost::shared()->getCurrentView(), nullptr);
}

TEST_F(SwitchedOffServiceTest, AnAddressThisVersionCannotUseSaysWhyOnTheStatusPage) {
    // The tls scheme is refused with a reason that names TLS; a host name that is not numeric is
    // refused with a reason that does not.
    game.setEnvironment("KOVRA_SERVICE", "tls://127.0.0.1:47100");
    game.launch();
    game.step();
    const std::string why = "KOVRA_SERVICE=\"tls://127.0.0.1:47100\" is not host:port (TLS is not built in)";
    EXPECT_EQ(game.logs().count("[GameCenter] login failed: " + why), 1);
    EXPECT_FALSE(GameCenterIos::shared()->showDashboard());
    game.step();
    auto* status = dynamic_cast<ServiceStatusView*>(SystemOverlayHost::shared()->getCurrentView());
    ASSERT_NE(status, nullptr);
    EXPECT_EQ(status->getTexts().at(1), "Last error: " + why);
}

TEST_F(SwitchedOffServiceTest, AnAddressThatIsNotNumericSaysSoWithoutNamingTLS) {
    game.setEnvironment("KOVRA_SERVICE", "localhost:47100");
    game.launch();
    game.step();
    const std::string why =
        "KOVRA_SERVICE=\"localhost:47100\" is not a numeric host:port (such as 127.0.0.1:47100)";
    EXPECT_EQ(game.logs().count("[GameCenter] login failed: " + why), 1);
    EXPECT_EQ(game.logs().count("TLS"), 0);
}

// ---- The service's own program ----

// kovra-svc started as the program on the port (0: a free one it reports in its port file), stopped
// with SIGTERM.
class ServiceProgram {
public:
    explicit ServiceProgram(const std::string& folder, std::uint16_t port = 0) {
        // Removing any old port file keeps the wait below from reading the port of an earlier run.
        std::filesystem::remove(folder + "/port");
        std::vector<std::string> arguments = {
            KOVRA_SVC_PROGRAM, "--listen",       "127.0.0.1:" + std::to_string(port),
            "--port-file",     folder + "/port", "--data",
            folder + "/data",  "--quiet"};
        // The pointers point into the strings in arguments, which must outlive the spawn; the list
        // ends with the null that posix_spawn requires.
        std::vector<char*> argv;
        for (std::string& argument : arguments) {
            argv.push_back(argument.data());
        }
        argv.push_back(nullptr);
        // In a process group of its own, so that the kernel never wakes it frozen (see
        // tests/svc/server/ServiceProgram.h).
        posix_spawnattr_t attributes;
        posix_spawnattr_init(&attributes);
        posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
        // A process group of 0 makes the child the leader of a new group whose ID is its own PID.
        posix_spawnattr_setpgroup(&attributes, 0);
        EXPECT_EQ(posix_spawn(&_pid, KOVRA_SVC_PROGRAM, nullptr, &attributes, argv.data(), environ), 0);
        posix_spawnattr_destroy(&attributes);
        waitUntil([this, &folder] {
            std::ifstream file(folder + "/port");
            std::string text;
            if (std::getline(file, text) && text.rfind("127.0.0.1:", 0) == 0) {
                _port = static_cast<std::uint16_t>(std::stoi(text.substr(10)));
            }
            return _port != 0;
        });
    }
    ~ServiceProgram() { stop(SIGTERM); }
    std::uint16_t port() const { return _port; }
    // Stops answering, with its connections open.
    void freeze() { ::kill(_pid, SIGSTOP); }
    // Ends at once, as a crash would.
    void crash() { stop(SIGKILL); }

private:
    // waitpid reaps the child after the signal, and resetting _pid makes a second stop (a crash
    // followed by the destructor) do nothing.
    void stop(int signal) {
        if (_pid > 0) {
            ::kill(_pid, signal);
            ::waitpid(_pid, nullptr, 0);
            _pid = -1;
        }
    }

    pid_t _pid = -1;
    std::uint16_t _port = 0;
};

TEST_F(GameServiceTest, TheHeadlessGameSignsInPostsAndReadsItsWorldRankFromTheProgram) {
    server.reset();
    TemporaryFolder folder("kovra-svc-e2e");
    ServiceProgram program(folder.path().string());
    ASSERT_NE(program.port(), 0) << "the program wrote no port file";
    // "Solo" is the only player on a fresh program, so its 2100 ranks 1.
    useService(program.port(), "Solo");
    game.launch();
    ASSERT_TRUE(waitUntil([this] { return wrapper().isLoggedIn(); }));
    wrapper().postScore(kLazorz, 2100);
    wrapper().postAchievement("kAchKVWB2LazorzPro", 100);
    EXPECT_EQ(lookUpRank(kLazorz), (GameCenterIos::RankData{1, kLazorz}));
    EXPECT_EQ(achievementsOnService(), (std::map<std::string, double>{{"kAchKVWB2LazorzPro", 100}}));
}

TEST_F(GameServiceTest, AnAchievementOutWhenTheServiceDiesIsCachedAndSentOnceItIsBack) {
    server.reset();
    TemporaryFolder folder("kovra-svc-crash");
    auto program = std::make_unique<ServiceProgram>(folder.path().string());
    const std::uint16_t port = program->port();
    ASSERT_NE(port, 0) << "the program wrote no port file";
    useService(port, "Crash");
    game.launch();
    ASSERT_TRUE(waitUntil([this] { return wrapper().isLoggedIn(); }));

    // Freezing the program leaves the achievement's post hanging on an open connection; killing it
    // then fails that post, which is cached, and the game signs out.
    program->freeze();
    wrapper().postAchievement(kUziPro, 100);
    game.step();
    program->crash();
    EXPECT_TRUE(waitUntil([this] { return cached().count(kUziPro) == 1 && !wrapper().isLoggedIn(); }));
    EXPECT_EQ(game.logs().count("[GameCenter] postAchievement for kAchKVWB2UziPro failed: "), 1);

    // Restarting on the same folder and port keeps the player's data; once the game is signed back
    // in, the cache empties onto the service.
    program = std::make_unique<ServiceProgram>(folder.path().string(), port);
    ASSERT_EQ(program->port(), port);
    EXPECT_TRUE(waitUntil([this] { return wrapper().isLoggedIn() && cached().empty(); }));
    EXPECT_EQ(achievementsOnService(), (std::map<std::string, double>{{kUziPro, 100}}));
}

} // namespace
} // namespace kovra::test
