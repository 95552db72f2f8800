// Games on one machine, each the program itself, with nothing answering at the service's address: the
// service is started beside the game, both games sign in to that one service, and the game's first
// question of it (the internet time) waits until it listens.
#include "tests/app/native/ProgramRun.h"
#include "tests/svc/server/ServiceProcesses.h"
#include "tests/svc/server/TestClient.h"

#include <gtest/gtest.h>

#include <signal.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

namespace kovra::test {
namespace {

using namespace std::chrono_literals;

// A game signs in within seconds; one that has not by then has failed to.
constexpr auto kSignInLimit = 120s;

// Stops, by their ids, the services a test's games started, and waits (bounded) until they are gone.
class StartedServices {
public:
    explicit StartedServices(std::string dataFolder) : _dataFolder(std::move(dataFolder)) {}
    ~StartedServices() {
        for (const pid_t pid : svc::test::servicesUsing(_dataFolder)) {
            ::kill(pid, SIGTERM);
        }
        for (int i = 0; i < 100 && !svc::test::servicesUsing(_dataFolder).empty(); ++i) {
            std::this_thread::sleep_for(50ms);
        }
    }
    std::vector<pid_t> running() const { return svc::test::servicesUsing(_dataFolder); }

private:
    std::string _dataFolder;
};

TEST_F(ProgramRunTest, TwoGamesStartOneServiceAndBothSignInToIt) {
    const std::uint16_t port = svc::test::freePort();
    const fs::path dataHome = folder / "xdg";
    StartedServices services((dataHome / "kovra2-svc").string());
    const std::vector<std::string> aliases{"GameOne", "GameTwo"};
    std::vector<Started> games;
    for (const std::string& alias : aliases) {
        games.push_back(start(alias, {},
                              {"KOVRA_SERVICE=127.0.0.1:" + std::to_string(port), "KOVRA_SERVICE_AUTOSTART=1",
                               "KOVRA_ALIAS=" + alias, "XDG_DATA_HOME=" + dataHome.string()}));
    }
    const Deadline deadline = after(kSignInLimit);
    for (std::size_t i = 0; i < games.size(); ++i) {
        const std::string signedIn = "[GameCenter] signed in to Kovra Online as " + aliases[i];
        const ProgramRun run = endAfter(games[i], signedIn, deadline);
        EXPECT_EQ(run.exitCode, 0) << run.output;
        EXPECT_NE(run.output.find(signedIn), std::string::npos) << run.output;
    }
    EXPECT_EQ(services.running().size(), 1u) << "one service for both games, outliving them";
    // The service a game started holds nothing of that game's: its home is free once the game ended.
    const ProgramRun again =
        finish(start("again", {"--frames", "3"},
                     {"KOVRA_SERVICE=off", "KOVRA_HOME=" + (folder / "home-GameOne").string()}));
    EXPECT_EQ(again.exitCode, 0) << again.output;

    svc::test::TestClient probe(port);
    ASSERT_TRUE(probe.signInAs("Probe"));
    probe.send(svc::Activity{});
    const std::optional<svc::ActivityCount> active = probe.expect<svc::ActivityCount>();
    ASSERT_TRUE(active);
    EXPECT_EQ(active->players, 3u) << "both games and the probe";
}

// The time is asked as the menu opens, right after the service was started; asked of a service not yet
// listening it would fail ("Couldn't connect").
TEST_F(ProgramRunTest, AGameThatStartsTheServiceAsksItTheTimeOnceItListens) {
    const std::uint16_t port = svc::test::freePort();
    const fs::path dataHome = folder / "xdg";
    StartedServices services((dataHome / "kovra2-svc").string());
    // Signed in, the game has found the service listening, and the time asked as the menu opened has
    // had its answer or its refusal.
    const ProgramRun run =
        endAfter(start("alone", {},
                       {"KOVRA_SERVICE=127.0.0.1:" + std::to_string(port), "KOVRA_SERVICE_AUTOSTART=1",
                        "XDG_DATA_HOME=" + dataHome.string()}),
                 "[GameCenter] signed in to Kovra Online as ", after(kSignInLimit));
    EXPECT_EQ(run.exitCode, 0) << run.output;
    EXPECT_NE(run.output.find("game service: started"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("[GameCenter] signed in to Kovra Online as "), std::string::npos) << run.output;
    EXPECT_EQ(run.output.find("InternetTime: no time from"), std::string::npos) << run.output;
}

} // namespace
} // namespace kovra::test
