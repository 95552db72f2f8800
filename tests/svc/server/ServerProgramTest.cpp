// kovra-svc as a program: its command line, where it listens, SIGTERM, the idle exit, one service
// per data folder, and a database that survives kill -9.
#include "tests/svc/server/TestClient.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <filesystem>
#include <fstream>
#include <iomanip>
#include <random>
#include <sstream>

extern char** environ;

namespace kovra::svc::test {
namespace {

using namespace std::chrono_literals;

class Program {
public:
    explicit Program(std::vector<std::string> arguments) {
        arguments.insert(arguments.begin(), KOVRA_SVC_PROGRAM);
        arguments.push_back("--quiet");
        std::vector<char*> argv;
        for (std::string& argument : arguments) {
            argv.push_back(argument.data());
        }
        argv.push_back(nullptr);
        EXPECT_EQ(posix_spawn(&_pid, KOVRA_SVC_PROGRAM, nullptr, nullptr, argv.data(), environ), 0);
    }
    ~Program() {
        if (_pid > 0) {
            ::kill(_pid, SIGKILL);
            ::waitpid(_pid, nullptr, 0);
        }
    }

    // The exit code once it has ended within the time, else -1.
    int exitWithin(std::chrono::milliseconds limit) {
        const auto deadline = std::chrono::steady_clock::now() + limit;
        while (std::chrono::steady_clock::now() < deadline) {
            int status = 0;
            if (::waitpid(_pid, &status, WNOHANG) == _pid) {
                _pid = -1;
                return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            }
            std::this_thread::sleep_for(20ms);
        }
        return -1;
    }
    void signal(int number) { ::kill(_pid, number); }

private:
    pid_t _pid = -1;
};

// The port from the port file, once the program has written it.
std::uint16_t waitForPort(const std::string& portFile) {
    for (int i = 0; i < 200; ++i) {
        std::ifstream file(portFile);
        std::string text;
        if (std::getline(file, text) && text.rfind("127.0.0.1:", 0) == 0) {
            return static_cast<std::uint16_t>(std::stoi(text.substr(10)));
        }
        std::this_thread::sleep_for(25ms);
    }
    ADD_FAILURE() << "no port file";
    return 0;
}

struct Folder {
    kovra::test::TemporaryFolder folder{"kovra-svc-program"};
    std::string data = (folder.path() / "data").string();
    std::string port = (folder.path() / "port").string();
    std::vector<std::string> arguments(std::vector<std::string> more = {}) const {
        std::vector<std::string> all = {"--listen", "127.0.0.1:0", "--port-file", port, "--data", data};
        all.insert(all.end(), more.begin(), more.end());
        return all;
    }
};

TEST(ServerProgram, ListensOnLoopbackOnlyAndStopsOnSigterm) {
    Folder folder;
    Program program(folder.arguments());
    const std::uint16_t port = waitForPort(folder.port);
    ASSERT_NE(port, 0);
    std::ifstream tcp("/proc/net/tcp");
    std::ostringstream expected;
    expected << "0100007F:" << std::uppercase << std::hex << std::setw(4) << std::setfill('0') << port;
    std::string line;
    bool listening = false;
    while (std::getline(tcp, line)) {
        listening |= line.find(expected.str()) != std::string::npos && line.find(" 0A ") != std::string::npos;
    }
    EXPECT_TRUE(listening) << expected.str();
    TestClient client(port);
    ASSERT_TRUE(client.signInAs("Watcher"));
    program.signal(SIGTERM);
    EXPECT_TRUE(client.expect<Bye>());
    EXPECT_EQ(program.exitWithin(5s), 0);
    EXPECT_FALSE(std::ifstream(folder.port).good()) << "the port file goes with the service";
}

TEST(ServerProgram, RefusesUnsafeOrUnknownCommandLines) {
    Folder folder;
    EXPECT_EQ(Program({"--listen", "0.0.0.0:0", "--data", folder.data}).exitWithin(5s), 2);
    EXPECT_EQ(Program({"--listen", "localhost:1"}).exitWithin(5s), 2) << "numeric addresses only";
    EXPECT_EQ(Program({"--tls-cert", "x"}).exitWithin(5s), 2);
    EXPECT_EQ(Program({"--frobnicate"}).exitWithin(5s), 2);
    EXPECT_EQ(Program({"--help"}).exitWithin(5s), 0);
}

TEST(ServerProgram, OneServicePerDataFolder) {
    Folder folder;
    Program first(folder.arguments());
    ASSERT_NE(waitForPort(folder.port), 0);
    Folder other;
    Program second({"--listen", "127.0.0.1:0", "--data", folder.data});
    EXPECT_EQ(second.exitWithin(5s), 3);
}

TEST(ServerProgram, IdleExitWaitsForTheLastConnection) {
    Folder folder;
    Program program(folder.arguments({"--idle-exit", "1"}));
    const std::uint16_t port = waitForPort(folder.port);
    {
        TestClient client(port);
        ASSERT_TRUE(client.signInAs("Keeper"));
        for (int i = 0; i < 6; ++i) {
            std::this_thread::sleep_for(300ms);
            client.send(Ping{1}, 3);
            ASSERT_TRUE(client.expect<Pong>()) << "still up with a session";
        }
    }
    // A second after the last goodbye; the bound leaves room for a machine busy with other builds.
    EXPECT_EQ(program.exitWithin(10s), 0);
}

// Scores acknowledged before a kill -9 are there after the restart, and the database opens.
TEST(ServerProgram, DatabaseSurvivesKillAtAnyPoint) {
    Folder folder;
    const std::optional<PlayerKey> key = PlayerKey::generate();
    std::mt19937 random(7);
    std::int64_t acknowledged = 0;
    for (int round = 0; round < 6; ++round) {
        std::filesystem::remove(folder.port);
        Program program(folder.arguments({"--bench-limits"}));
        const std::uint16_t port = waitForPort(folder.port);
        ASSERT_NE(port, 0);
        TestClient client(port);
        client.useKey(*key);
        ASSERT_TRUE(client.signInAs("Survivor"));
        client.send(RankQuery{"kLeaderboardKVWB2Pistols"}, 1);
        const std::optional<Rank> rank = client.expect<Rank>();
        ASSERT_TRUE(rank);
        ASSERT_GE(rank->score, acknowledged) << "round " << round;
        if (round == 5) {
            break;
        }
        const std::int64_t base = rank->score;
        const int posts = 20 + static_cast<int>(random() % 200);
        for (int i = 1; i <= posts; ++i) {
            client.send(ReportScore{"kLeaderboardKVWB2Pistols", base + i, 0}, static_cast<std::uint16_t>(i));
        }
        // Kill it somewhere in the middle of the posts.
        for (int acks = 0; acks < posts / 2;) {
            const std::optional<Received> reply = client.receive();
            ASSERT_TRUE(reply);
            if (std::holds_alternative<Ok>(reply->message)) {
                acknowledged = base + reply->reqId;
                ++acks;
            }
        }
        program.signal(SIGKILL);
        EXPECT_EQ(program.exitWithin(5s), 128 + SIGKILL);
    }
}

} // namespace
} // namespace kovra::svc::test
