// The program and its home, run headless: one game at a time plays from a home, and every file it reads
// from there or from its command line is opened only as a regular file, never waited on and never read
// past its bound (a link to /dev/zero, a FIFO in its place).
#include "tests/app/native/ProgramRun.h"
#include "tests/svc/server/TestClient.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

namespace kovra::test {
namespace {

using namespace std::chrono_literals;

// A normal run takes a second or two; a run still going after this has hung.
constexpr auto kHung = 120s;
// A run whose memory grows without bound is stopped by the sanitizer long before the machine is
// short of it; a normal run stays far below.
const std::string kMemoryBound = "ASAN_OPTIONS=hard_rss_limit_mb=1024";

std::size_t lineCount(const std::string& text) {
    return static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n'));
}

TEST_F(ProgramRunTest, ASecondGameOnAHeldHomeStopsBeforeTouchingIt) {
    const Deadline deadline = after(kHung);
    const fs::path home = folder / "home-first";
    const Started first = start("first", {});
    ASSERT_TRUE(waitForOutput(first, "Ctrl-C or SIGTERM ends it", deadline)) << readAll(first.output);

    const ProgramRun second = finishBy(
        start("second", {"--frames", "3"}, {"KOVRA_SERVICE=off", "KOVRA_HOME=" + home.string()}), deadline);
    EXPECT_EQ(second.exitCode, 4) << second.output;
    // One line and nothing else: no save was read, no surface made, nothing started.
    EXPECT_EQ(second.output.rfind("kovra: another game is running from " + (home / "data/").string(), 0), 0u)
        << second.output;
    EXPECT_EQ(lineCount(second.output), 1u) << second.output;

    ::kill(first.pid, SIGTERM);
    const ProgramRun ended = finishBy(first, deadline);
    EXPECT_EQ(ended.exitCode, 0) << ended.output;
    // The hold ends with the game that had it.
    const ProgramRun third = finishBy(
        start("third", {"--frames", "3"}, {"KOVRA_SERVICE=off", "KOVRA_HOME=" + home.string()}), deadline);
    EXPECT_EQ(third.exitCode, 0) << third.output;
}

// What stands in place of a file the game reads from its home.
enum class Stand { ZeroLink, Fifo };

void standIn(const fs::path& path, Stand stand) {
    fs::create_directories(path.parent_path());
    if (stand == Stand::ZeroLink) {
        fs::create_symlink("/dev/zero", path);
    } else {
        ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0) << path;
    }
}

// Every file the game reads from its home (and the log it appends to), each with a link to /dev/zero and
// with a FIFO in its place: the game plays on, with one line naming the file. The user's platform.ini
// is left where it is; the game's own files are set aside and written anew (the service's files once it
// has signed in).
TEST_F(ProgramRunTest, EveryFileTheGameReadsFromItsHomeIsReadWithinBounds) {
    svc::test::RunningServer server;
    struct Case {
        const char* file; // under the home
        bool service;     // read once signed in to the game service
        const char* said; // the log line's end after the file's path; empty: nothing to say
        bool setAside;
    };
    const Case cases[] = {
        {"data/platform.ini", false, " is not a regular file; not read\n", false},
        {"data/rating.ini", false, " is not a regular file; not read, kept as ", true},
        {"data/platform-state.ini", false, " is not a regular file; not read, kept as ", true},
        {"data/UserDefault.plist", false, " is unreadable or corrupt; kept as ", true},
        {"cache/UserDefault.xml", false, "", false},
        {"data/analytics/events.jsonl", false, ": is not a regular file\n", false},
        {"data/service/identity.key", true, " is not a regular file; not read, kept as ", true},
        {"data/service/servers.ini", true, " is not a regular file; not read, kept as ", true},
    };
    struct Run {
        const Case* test;
        Stand stand;
        std::string name;
        Started started;
    };
    const auto startRun = [&](const Case& c, Stand stand) {
        const std::string name =
            fs::path(c.file).filename().string() + (stand == Stand::Fifo ? "-fifo" : "-zero");
        standIn(folder / ("home-" + name) / c.file, stand);
        std::vector<std::string> settings{kMemoryBound, "KOVRA_SERVICE=off"};
        std::vector<std::string> options{"--size", "480x320", "--frames", "3"};
        if (c.service) {
            settings = {kMemoryBound, "KOVRA_SERVICE=127.0.0.1:" + std::to_string(server.port()),
                        "KOVRA_SERVICE_AUTOSTART=0", "KOVRA_ALIAS=Reader"};
            options = {"--size", "480x320"};
        }
        return Run{&c, stand, name, start(name, options, settings)};
    };
    const auto check = [&](const Run& run, Deadline deadline) {
        SCOPED_TRACE(run.name);
        if (run.test->service) {
            EXPECT_TRUE(waitForOutput(run.started, "signed in to Kovra Online as Reader", deadline))
                << readAll(run.started.output);
            ::kill(run.started.pid, SIGTERM);
        }
        const ProgramRun result = finishBy(run.started, deadline);
        EXPECT_EQ(result.exitCode, 0) << result.output;
        const fs::path path = folder / ("home-" + run.name) / run.test->file;
        if (*run.test->said != '\0') {
            EXPECT_NE(result.output.find(path.string() + run.test->said), std::string::npos) << result.output;
        }
        const fs::file_status now = fs::symlink_status(path);
        if (run.test->setAside) {
            EXPECT_TRUE(fs::is_regular_file(now)) << "the game's own file, written anew";
            if (run.test->service) {
                EXPECT_EQ(now.permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
            }
        } else {
            EXPECT_EQ(now.type(), run.stand == Stand::Fifo ? fs::file_type::fifo : fs::file_type::symlink);
        }
    };
    // Two games at a time, one file's two stand-ins: each takes a few hundred megabytes under the
    // sanitizers.
    for (const Case& c : cases) {
        const Deadline deadline = after(kHung);
        const Run runs[] = {startRun(c, Stand::ZeroLink), startRun(c, Stand::Fifo)};
        for (const Run& run : runs) {
            check(run, deadline);
        }
    }
}

// The files named on the command line or by the test driver's setting: refused before any frame,
// never waited on, never read whole.
TEST_F(ProgramRunTest, ATouchesFileOrDriverScriptThatIsNoRegularFileIsRefused) {
    const fs::path fifo = folder / "fifo.txt";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    struct Case {
        const char* name;
        std::string path;
        bool driver;
    };
    const Case cases[] = {
        {"touches-zero", "/dev/zero", false},
        {"touches-fifo", fifo.string(), false},
        {"driver-zero", "/dev/zero", true},
        {"driver-fifo", fifo.string(), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> settings{kMemoryBound, "KOVRA_SERVICE=off"};
        std::vector<std::string> options{"--frames", "3"};
        if (c.driver) {
            settings.push_back("KOVRA_TEST_DRIVER=" + c.path);
        } else {
            options.insert(options.end(), {"--touches", c.path});
        }
        const ProgramRun run = finishBy(start(c.name, options, settings), after(kHung));
        EXPECT_EQ(run.exitCode, 2) << run.output;
        EXPECT_NE(run.output.find(c.path + ": is not a regular file"), std::string::npos) << run.output;
        EXPECT_EQ(run.output.find("frames="), std::string::npos) << run.output;
    }
}

} // namespace
} // namespace kovra::test
