// kovra-svc as a program: its command line, where it listens, SIGTERM, the idle exit, one service
// per data folder, and a database that survives kill -9.
#include "tests/support/SmallDisk.h"
#include "tests/svc/server/ServiceProgram.h"
#include "tests/svc/server/TestClient.h"

#include <gtest/gtest.h>

#include <signal.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iomanip>
#include <random>
#include <sstream>

namespace kovra::svc::test {
namespace {

using kovra::test::SmallDisk;
using namespace std::chrono_literals;

// The listener is looked up in the kernel's own table rather than trusted from the port file, so a
// service bound to any address other than loopback fails here even if clients can connect.
TEST(ServerProgram, ListensOnLoopbackOnlyAndStopsOnSigterm) {
    ProgramFolder folder;
    Program program(folder.arguments());
    const std::uint16_t port = waitForPort(folder.port);
    ASSERT_NE(port, 0);
    std::ifstream tcp("/proc/net/tcp");
    std::ostringstream expected;
    expected << "0100007F:" << std::uppercase << std::hex << std::setw(4) << std::setfill('0') << port;
    std::string line;
    bool listening = false;
    while (std::getline(tcp, line)) {
        // State 0A is LISTEN; OR-ing keeps the flag set once any row matches, since later rows
        // must not clear it.
        listening |= line.find(expected.str()) != std::string::npos && line.find(" 0A ") != std::string::npos;
    }
    EXPECT_TRUE(listening) << expected.str();
    // A signed-in session makes SIGTERM also prove that open connections are told Bye before the
    // exit.
    TestClient client(port);
    ASSERT_TRUE(client.signInAs("Watcher"));
    program.signal(SIGTERM);
    EXPECT_TRUE(client.expect<Bye>());
    EXPECT_EQ(program.exitWithin(), 0);
    // The test expects the port file to be removed on a clean stop, so a later waitForPort cannot
    // read a port from a service that is gone.
    EXPECT_FALSE(std::ifstream(folder.port).good()) << "the port file goes with the service";
}

TEST(ServerProgram, RefusesUnsafeOrUnknownCommandLines) {
    ProgramFolder folder;
    // The wildcard address is refused even with a valid data folder, so exit code 2 here comes
    // from the address alone and not from a missing --data.
    EXPECT_EQ(Program({"--listen", "0.0.0.0:0", "--data", folder.data}).exitWithin(), 2);
    EXPECT_EQ(Program({"--listen", "localhost:1"}).exitWithin(), 2) << "numeric addresses only";
    EXPECT_EQ(Program({"--tls-cert", "x"}).exitWithin(), 2);
    EXPECT_EQ(Program({"--frobnicate"}).exitWithin(), 2);
    EXPECT_EQ(Program({"--help"}).exitWithin(), 0);
}

// Reads the whole file as one string; a missing file gives an empty string, so the find checks
// fail with an empty message instead of throwing.
std::string contentsOf(const std::string& path) {
    std::ifstream file(path);
    return std::string((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
}

// The second service on a folder says so with exit code 3 and leaves the first one's log alone.
TEST(ServerProgram, OneServicePerDataFolder) {
    ProgramFolder folder;
    Program first(folder.arguments());
    ASSERT_NE(waitForPort(folder.port), 0);
    // The log is snapshotted only after the first service is up, so any later change can only come
    // from the second one.
    const std::string log = contentsOf(folder.data + "/server.log");
    const std::string errors = (folder.folder.path() / "errors").string();
    Program second({"--listen", "127.0.0.1:0", "--data", folder.data}, errors);
    EXPECT_EQ(second.exitWithin(), 3);
    EXPECT_NE(contentsOf(errors).find("another kovra-svc holds"), std::string::npos) << contentsOf(errors);
    EXPECT_NE(contentsOf(errors).find("the service did not start"), std::string::npos) << contentsOf(errors);
    EXPECT_EQ(contentsOf(folder.data + "/server.log"), log);
}

// A data folder the service cannot use is exit code 2 with what failed, not "another service".
TEST(ServerProgram, UnusableDataFoldersSayWhatFailed) {
    ProgramFolder folder;
    const std::filesystem::path root = folder.folder.path();
    // A plain file standing where a folder is needed makes "file/data" impossible to create.
    std::ofstream(root / "file") << "not a folder";
    // A directory named svc.lock, and below a directory named server.log, take the lock and log
    // names so opening them as files fails.
    std::filesystem::create_directories(root / "lockless" / "svc.lock");
    std::filesystem::create_directories(root / "logless" / "server.log");
    std::filesystem::permissions(root / "lockless", std::filesystem::perms::owner_all);
    std::filesystem::permissions(root / "logless", std::filesystem::perms::owner_all);
    struct Case {
        std::string data;
        std::string said;
    };
    std::vector<Case> cases = {
        {(root / "file" / "data").string(), "Not a directory"},
        {(root / "lockless").string(), "svc.lock: Is a directory"},
        {(root / "logless").string(), "server.log: Is a directory"},
    };
    // The read-only case runs only for a non-root user, because a folder's mode does not stop the
    // superuser and the case would not fail.
    if (geteuid() != 0) { // the superuser writes anywhere
        std::filesystem::create_directories(root / "readonly");
        std::filesystem::permissions(root / "readonly",
                                     std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
        cases.push_back({(root / "readonly").string(), "Permission denied"});
    }
    for (const Case& c : cases) {
        // Every case reuses one errors path, and each check looks for its own reason joined to the
        // closing words with "; ", so the reason and the outcome must appear as one phrase.
        const std::string errors = (root / "errors").string();
        Program program({"--listen", "127.0.0.1:0", "--data", c.data}, errors);
        EXPECT_EQ(program.exitWithin(), 2) << c.data;
        EXPECT_NE(contentsOf(errors).find(c.said + "; the service did not start"), std::string::npos)
            << contentsOf(errors);
    }
}

// Starting on a full or a read-only disk is said to be that, and that the service did not start,
// whether the database is new or was made before: exit code 1 for a full disk, 2 for one that
// takes no writes at all.
TEST(ServerProgram, AFullOrReadOnlyDiskAtStartIsNamed) {
    struct Case {
        const char* name;
        bool readOnly;
        int exitCode;
        const char* said;
    };
    const Case cases[] = {
        {"full", false, 1, "the storage is full"},
        {"read-only", true, 2, "Read-only file system; the service did not start"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ProgramFolder folder;
        const std::filesystem::path disk = folder.folder.path() / "disk";
        std::filesystem::create_directory(disk);
        // The test needs a one-megabyte file system of its own; when that cannot be made,
        // refused() holds the reason and the test is skipped rather than failed.
        const SmallDisk small(disk, "1m");
        if (!small.refused().empty()) {
            GTEST_SKIP() << "no file system of the test's own: " << small.refused();
        }
        // A clean start and SIGTERM first create a database in "made", so the loop below covers
        // both an existing database and "new", which has never been made.
        const std::string made = (disk / "made").string();
        Program first({"--listen", "127.0.0.1:0", "--port-file", folder.port, "--data", made});
        ASSERT_NE(waitForPort(folder.port), 0);
        first.signal(SIGTERM);
        ASSERT_EQ(first.exitWithin(), 0);
        if (!c.readOnly) {
            small.fill();
        } else if (!small.setReadOnly(true)) {
            GTEST_SKIP() << "the disk cannot be made read-only";
        }
        for (const std::string& data : {made, (disk / "new").string()}) {
            const std::string errors = (folder.folder.path() / "errors").string();
            Program program({"--listen", "127.0.0.1:0", "--data", data}, errors);
            EXPECT_EQ(program.exitWithin(), c.exitCode) << data;
            const std::string said = contentsOf(errors);
            EXPECT_NE(said.find(c.said), std::string::npos) << said;
            EXPECT_NE(said.find("the service did not start"), std::string::npos) << said;
            // This phrase belongs to a service that was already running when the disk filled; at
            // start the service must say that it did not start instead.
            EXPECT_EQ(said.find("until there is room"), std::string::npos) << "a running service's words";
        }
    }
}

TEST(ServerProgram, IdleExitWaitsForTheLastConnection) {
    ProgramFolder folder;
    // With a one-second idle limit, six pings 300 ms apart keep the session open for about 1.8 s,
    // longer than the limit, so the service must count the open session as activity.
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
    // A second after the last goodbye.
    EXPECT_EQ(program.exitWithin(), 0);
}

// Scores acknowledged before a kill -9 are there after the restart, and the database opens.
TEST(ServerProgram, DatabaseSurvivesKillAtAnyPoint) {
    ProgramFolder folder;
    const std::optional<PlayerKey> key = PlayerKey::generate();
    // A fixed seed gives the same post counts on every run, so a failure repeats.
    std::mt19937 random(7);
    std::int64_t acknowledged = 0;
    for (int round = 0; round < 6; ++round) {
        // SIGKILL leaves the old port file behind, and without removing it waitForPort could
        // return the dead service's port.
        std::filesystem::remove(folder.port);
        Program program(folder.arguments({"--bench-limits"}));
        const std::uint16_t port = waitForPort(folder.port);
        ASSERT_NE(port, 0);
        TestClient client(port);
        // One key generated before the loop makes every round sign in as the same player, so each
        // round reads the score left by the round before.
        client.useKey(*key);
        ASSERT_TRUE(client.signInAs("Survivor"));
        client.send(RankQuery{"kLeaderboardKVWB2Pistols"}, 1);
        const std::optional<Rank> rank = client.expect<Rank>();
        ASSERT_TRUE(rank);
        // The score after a restart may be higher than the last acknowledged one, since posts sent
        // but not acknowledged may also have been stored, but it must never be lower.
        ASSERT_GE(rank->score, acknowledged) << "round " << round;
        if (round == 5) {
            break;
        }
        const std::int64_t base = rank->score;
        // Between 20 and 219 posts are sent, each one higher than the last, and each is sent with
        // request id i, so an Ok for id i proves that score base + i was stored.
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
        // The test expects 128 + 9 = 137, the usual status for a process ended by signal 9.
        EXPECT_EQ(program.exitWithin(), 128 + SIGKILL);
    }
}

} // namespace
} // namespace kovra::svc::test
