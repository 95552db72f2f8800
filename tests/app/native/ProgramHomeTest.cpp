// The program and its home, run headless: one game at a time plays from a home, and every file it reads
// from there or from its command line is opened only as a regular file, never waited on and never read
// past its bound (a link to /dev/zero, a FIFO in its place).
#include "engine/platform/PropertyList.h"
#include "tests/app/native/ProgramRun.h"
#include "tests/svc/server/TestClient.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace kovra::test {
namespace {

using namespace std::chrono_literals;

// A normal run takes a second or two; a run still going after this has hung.
constexpr auto kHomeHung = 120s;
// A run whose memory grows without bound is stopped by the sanitizer long before the machine is
// short of it; a normal run stays far below.
const std::string kMemoryBound = "ASAN_OPTIONS=hard_rss_limit_mb=1024";

std::size_t lineCount(const std::string& text) {
    return static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n'));
}

TEST_F(ProgramRunTest, ASecondGameOnAHeldHomeStopsBeforeTouchingIt) {
    const Deadline deadline = after(kHomeHung);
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
enum class Stand { ZeroLink, Fifo, Folder };

void standIn(const fs::path& path, Stand stand) {
    fs::create_directories(path.parent_path());
    if (stand == Stand::ZeroLink) {
        fs::create_symlink("/dev/zero", path);
    } else if (stand == Stand::Fifo) {
        ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0) << path;
    } else {
        fs::create_directories(path / "inside");
    }
}

const char* standName(Stand stand) {
    switch (stand) {
    case Stand::ZeroLink:
        return "-zero";
    case Stand::Fifo:
        return "-fifo";
    case Stand::Folder:
        break;
    }
    return "-folder";
}

// Every file the game reads from its home (and the log it appends to), each with a link to /dev/zero, a
// FIFO and a folder in its place: the game plays on, with one line naming the file. The user's
// platform.ini is left where it is; the game's own files are set aside and written anew (the service's
// files once it has signed in, the platform's state once the alerts' permission has been answered).
TEST_F(ProgramRunTest, EveryFileTheGameReadsFromItsHomeIsReadWithinBounds) {
    svc::test::RunningServer server;
    // What a run goes on until: a few frames, or what the file is written anew at.
    enum class Until { Frames, SignedIn, Rewritten };
    struct Case {
        const char* file; // under the home
        Until until;
        const char* said;         // the log line's end after the file's path; empty: nothing to say
        const char* saidOfFolder; // the same for a folder
        bool setAside;
    };
    const Case cases[] = {
        {"data/platform.ini", Until::Frames, " is not a regular file; not read\n", " is a folder; not read\n",
         false},
        {"data/rating.ini", Until::Frames, " is not a regular file; not read, kept as ",
         " is a folder; not read, kept as ", true},
        {"data/platform-state.ini", Until::Rewritten, " is not a regular file; not read, kept as ",
         " is a folder; not read, kept as ", true},
        {"data/UserDefault.plist", Until::Frames, " is not a regular file; kept as ",
         " is a folder; kept as ", true},
        {"cache/UserDefault.xml", Until::Frames, "", "", false},
        {"data/analytics/events.jsonl", Until::Frames, ": is not a regular file\n",
         ": is not a regular file\n", false},
        {"data/service/identity.key", Until::SignedIn, " is not a regular file; not read, kept as ",
         " is a folder; not read, kept as ", true},
        {"data/service/servers.ini", Until::SignedIn, " is not a regular file; not read, kept as ",
         " is a folder; not read, kept as ", true},
    };
    struct Run {
        const Case* test;
        Stand stand;
        std::string name;
        Started started;
    };
    const auto startRun = [&](const Case& c, Stand stand) {
        const std::string name = fs::path(c.file).filename().string() + standName(stand);
        standIn(folder / ("home-" + name) / c.file, stand);
        std::vector<std::string> settings{kMemoryBound, "KOVRA_SERVICE=off"};
        std::vector<std::string> options{"--size", "480x320"};
        if (c.until == Until::Frames) {
            options.insert(options.end(), {"--frames", "3"});
        } else if (c.until == Until::SignedIn) {
            settings = {kMemoryBound, "KOVRA_SERVICE=127.0.0.1:" + std::to_string(server.port()),
                        "KOVRA_SERVICE_AUTOSTART=0", "KOVRA_ALIAS=Reader"};
        }
        return Run{&c, stand, name, start(name, options, settings)};
    };
    const auto check = [&](const Run& run, Deadline deadline) {
        SCOPED_TRACE(run.name);
        const fs::path path = folder / ("home-" + run.name) / run.test->file;
        if (run.test->until == Until::SignedIn) {
            EXPECT_TRUE(waitForOutput(run.started, "signed in to Kovra Online as Reader", deadline))
                << readAll(run.started.output);
        } else if (run.test->until == Until::Rewritten) {
            EXPECT_TRUE(waitUntil(
                run.started, [&] { return fs::is_regular_file(fs::symlink_status(path)); }, deadline))
                << readAll(run.started.output);
        }
        if (run.test->until != Until::Frames) {
            ::kill(run.started.pid, SIGTERM);
        }
        const ProgramRun result = finishBy(run.started, deadline);
        EXPECT_EQ(result.exitCode, 0) << result.output;
        const char* said = run.stand == Stand::Folder ? run.test->saidOfFolder : run.test->said;
        if (*said != '\0') {
            EXPECT_NE(result.output.find(path.string() + said), std::string::npos) << result.output;
        }
        const fs::file_status now = fs::symlink_status(path);
        if (run.test->setAside) {
            EXPECT_TRUE(fs::is_regular_file(now)) << "the game's own file, written anew";
            if (run.test->until == Until::SignedIn) {
                EXPECT_EQ(now.permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
            }
        } else {
            const fs::file_type stood[] = {fs::file_type::symlink, fs::file_type::fifo,
                                           fs::file_type::directory};
            EXPECT_EQ(now.type(), stood[static_cast<int>(run.stand)]);
        }
    };
    // Three games at a time, one file's three stand-ins: each takes a few hundred megabytes under the
    // sanitizers.
    for (const Case& c : cases) {
        const Deadline deadline = after(kHomeHung);
        const Run runs[] = {startRun(c, Stand::ZeroLink), startRun(c, Stand::Fifo),
                            startRun(c, Stand::Folder)};
        for (const Run& run : runs) {
            check(run, deadline);
        }
    }
}

// A plain file where the game service's folder goes (the console's upload can make one) is set aside, so
// that the game can keep its identity key and sign in.
TEST_F(ProgramRunTest, AFileWhereTheServiceFolderGoesIsSetAside) {
    svc::test::RunningServer server;
    const fs::path service = folder / "home-service" / "data" / "service";
    fs::create_directories(service.parent_path());
    std::ofstream(service) << "uploaded";
    const Started run = start("service", {"--size", "480x320"},
                              {kMemoryBound, "KOVRA_SERVICE=127.0.0.1:" + std::to_string(server.port()),
                               "KOVRA_SERVICE_AUTOSTART=0", "KOVRA_ALIAS=Reader"});
    const Deadline deadline = after(kHomeHung);
    EXPECT_TRUE(waitForOutput(run, "signed in to Kovra Online as Reader", deadline)) << readAll(run.output);
    ::kill(run.pid, SIGTERM);
    const ProgramRun result = finishBy(run, deadline);
    EXPECT_EQ(result.exitCode, 0) << result.output;
    EXPECT_NE(result.output.find(service.string() + " is not a folder; kept as "), std::string::npos)
        << result.output;
    EXPECT_TRUE(fs::is_regular_file(service / "identity.key"));
}

// The save is read only within what the game can write: a larger one is set aside whole and a fresh
// save starts. A save without the game's format marker was not written by the game either: it is set
// aside whole too, and the fresh save keeps its lifetime statistics, as for any save that fails its
// check.
TEST_F(ProgramRunTest, ASaveTheGameCouldNotHaveWrittenIsSetAside) {
    const std::string head =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n<dict>\n"
        "\t<key>c1</key>\n\t<integer>20</integer>\n\t<key>l2</key>\n\t<integer>7</integer>\n";
    const std::string tail = "</dict>\n</plist>\n";
    struct Case {
        const char* name;
        std::string save;
        const char* said;
        bool statisticsKept;
    };
    const Case cases[] = {
        {"oversized",
         head + "\t<key>v1</key>\n\t<integer>100</integer>\n\t<key>padding</key>\n\t<string>" +
             std::string(1 << 20, 'p') + "</string>\n" + tail,
         "UserDefault.plist is larger than ", false},
        {"unmarked", head + tail, "the save has no format marker", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path data = folder / ("home-" + std::string(c.name)) / "data";
        fs::create_directories(data);
        std::ofstream(data / "UserDefault.plist", std::ios::binary) << c.save;
        const ProgramRun run =
            finishBy(start(c.name, {"--frames", "3"}, {kMemoryBound, "KOVRA_SERVICE=off"}), after(kHomeHung));
        EXPECT_EQ(run.exitCode, 0) << run.output;
        EXPECT_NE(run.output.find(c.said), std::string::npos) << run.output;
        std::vector<fs::path> aside;
        for (const auto& entry : fs::directory_iterator(data)) {
            if (entry.path().filename().string().rfind("UserDefault.plist.corrupt-", 0) == 0) {
                aside.push_back(entry.path());
            }
        }
        ASSERT_EQ(aside.size(), 1u) << run.output;
        EXPECT_TRUE(readAll(aside[0]) == c.save);
        ValueMap fresh;
        ASSERT_TRUE(readPropertyList(readAll(data / "UserDefault.plist"), fresh));
        EXPECT_EQ(fresh["v1"].asInt(), 100);
        EXPECT_EQ(fresh["l2"].asInt() == 7, c.statisticsKept);
    }
}

// The hold is a lock on a file in the home, which holds on a network file system too: a game whose
// home's lock file another holds (a game on another machine, here the test) stops before touching it.
TEST_F(ProgramRunTest, AGameStopsWhereAnotherHoldsTheHomesLockFile) {
    const fs::path data = folder / "home-locked" / "data";
    fs::create_directories(data);
    const int fd = ::open((data / "kovra.lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    ASSERT_GE(fd, 0);
    struct flock whole {};
    whole.l_type = F_WRLCK;
    whole.l_whence = SEEK_SET;
    ASSERT_EQ(::fcntl(fd, F_OFD_SETLK, &whole), 0);
    const ProgramRun run =
        finishBy(start("locked", {"--frames", "3"}, {kMemoryBound, "KOVRA_SERVICE=off"}), after(kHomeHung));
    EXPECT_EQ(run.exitCode, 4) << run.output;
    EXPECT_FALSE(fs::exists(data / "UserDefault.plist"));
    ::close(fd);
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
        const ProgramRun run = finishBy(start(c.name, options, settings), after(kHomeHung));
        EXPECT_EQ(run.exitCode, 2) << run.output;
        EXPECT_NE(run.output.find(c.path + ": is not a regular file"), std::string::npos) << run.output;
        EXPECT_EQ(run.output.find("frames="), std::string::npos) << run.output;
    }
}

} // namespace
} // namespace kovra::test
