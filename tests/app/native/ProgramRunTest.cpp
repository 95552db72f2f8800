// The program itself, run headless: the same seed, touches and fixed step give the same frames, a
// touches file it cannot replay is refused before any frame, and its command line helps a newcomer.
#include "tests/app/native/ProgramRun.h"
#include "app/native/HostOptions.h"
#include "tests/support/ConsoleClient.h"
#include "tests/support/SmallDisk.h"
#include "tests/svc/server/ServiceProcesses.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

using namespace kovra::test;
using namespace std::chrono_literals;
namespace fs = std::filesystem;

// Shots at the title page's settings and play buttons.
constexpr const char* kTaps = "kovra-touches 1\n"
                              "4 down 0 736 192\n"
                              "5 up 0 736 192\n"
                              "8 down 0 1020 190\n"
                              "9 move 0 1022 191\n"
                              "10 up 0 1022 191\n";

// Whether the process ignores the signal, as the kernel says.
bool ignores(pid_t pid, int signal) {
    const std::string status = kovra::svc::test::procText("/proc/" + std::to_string(pid) + "/status");
    const std::size_t mask = status.find("SigIgn:");
    return mask != std::string::npos &&
           (std::stoull(status.substr(mask + 7), nullptr, 16) >> (signal - 1) & 1) != 0;
}

TEST_F(ProgramRunTest, TheSameSeedTouchesAndStepGiveTheSameFrames) {
    const fs::path taps = write("taps.txt", kTaps);
    std::vector<std::string> pictures;
    for (const char* name : {"first", "second", "other-seed"}) {
        const std::string seed = std::string(name) == "other-seed" ? "8" : "7";
        const fs::path picture = folder / (std::string(name) + ".png");
        const ProgramRun result = run(name, {"--fixed-dt", "--seed", seed, "--touches", taps.string(),
                                             "--frames", "14", "--screenshot", picture.string()});
        ASSERT_EQ(result.exitCode, 0) << result.output;
        pictures.push_back(readAll(picture));
        ASSERT_FALSE(pictures.back().empty()) << result.output;
    }
    EXPECT_EQ(pictures[0], pictures[1]);
    // The shots' decals and sparks are drawn from the random engine.
    EXPECT_NE(pictures[0], pictures[2]);
}

TEST_F(ProgramRunTest, AMalformedTouchesFileIsRefusedBeforeAnyFrame) {
    const fs::path taps = write("bad.txt", "kovra-touches 1\n4 down 0 300 200\n5 lift 0 300 200\n");
    const fs::path picture = folder / "never.png";
    const ProgramRun result =
        run("bad", {"--touches", taps.string(), "--frames", "5", "--screenshot", picture.string()});
    EXPECT_EQ(result.exitCode, 2);
    EXPECT_NE(result.output.find(taps.string() + ":3: unknown phase \"lift\""), std::string::npos)
        << result.output;
    EXPECT_EQ(result.output.find("frames="), std::string::npos);
    EXPECT_FALSE(fs::exists(picture));
}

TEST_F(ProgramRunTest, HelpListsEveryOptionAndExitsAtOnce) {
    const char* const listed[] = {"--headless",
                                  "--frames N",
                                  "--size WIDTHxHEIGHT",
                                  "naming the nearest it takes",
                                  "--screenshot FILE.png",
                                  "--demo [engine|widgets]",
                                  "--demo-game PAGE",
                                  "--fixed-dt",
                                  "--seed N",
                                  "--record-touches FILE",
                                  "--touches FILE",
                                  "--console PORT",
                                  "--console-address ADDR",
                                  "-h, --help",
                                  "KOVRA_HOME",
                                  "KOVRA_SERVICE",
                                  "KOVRA_TEST_DRIVER",
                                  "SIGHUP",
                                  "Exit codes",
                                  "a home that cannot be made",
                                  "4 another game is running from the same home"};
    for (const char* option : {"--help", "-h"}) {
        // A run that did start would end after its one frame.
        const ProgramRun result = run(option, {"--frames", "1", option});
        EXPECT_EQ(result.exitCode, 0) << option;
        for (const char* entry : listed) {
            EXPECT_NE(result.output.find(entry), std::string::npos) << option << " lacks " << entry;
        }
        EXPECT_EQ(result.output.find("Headless surface"), std::string::npos) << "nothing starts";
    }
}

TEST_F(ProgramRunTest, AnUnknownOptionIsRefusedWithTheUsage) {
    const ProgramRun result = run("unknown", {"--fast"});
    EXPECT_EQ(result.exitCode, 2);
    EXPECT_EQ(result.output, "unknown option --fast\n" + std::string(kovra::hostUsage()) + "\n");
}

// A frame the game is not laid out for, or a --size that is no frame at all, is no mistyped option: one
// line, with the frame to ask for instead, and no usage.
TEST_F(ProgramRunTest, ARefusedSizeIsOneLineNamingAFrameToAskFor) {
    const std::string laidOutFor = " is not a frame the game is laid out for (from 4:3 to 16:9, 480 to 2208 "
                                   "pixels wide, and 320 or 480 to 1536 high); ";
    struct Case {
        const char* size;
        std::string said;
    };
    const Case cases[] = {
        {"570x320", "--size 570x320" + laidOutFor + "the nearest of its shape is --size 569x320"},
        {"600x600", "--size 600x600" + laidOutFor +
                        "it is squarer than any frame the game is laid out for, and the nearest, at 4:3, is "
                        "--size 800x600"},
        {"0x0", "--size 0x0 is not WIDTHxHEIGHT in whole pixels, such as --size 1136x640"},
        {"abc", "--size abc is not WIDTHxHEIGHT in whole pixels, such as --size 1136x640"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.size);
        const ProgramRun result = run("refused-size", {"--size", c.size});
        EXPECT_EQ(result.exitCode, 2);
        EXPECT_EQ(result.output, c.said + "\n");
    }
}

TEST_F(ProgramRunTest, AHeadlessRunWithoutAFrameCountSaysOnceHowToEndIt) {
    const std::string hint = "Ctrl-C or SIGTERM ends it";
    const Started endless = start("endless", {});
    waitForOutput(endless, hint, after(60s));
    ::kill(endless.pid, SIGTERM);
    const ProgramRun stopped = finish(endless);
    EXPECT_EQ(stopped.exitCode, 0) << stopped.output;
    EXPECT_EQ(occurrences(stopped.output, hint), 1u) << stopped.output;

    const ProgramRun counted = run("counted", {"--frames", "2"});
    EXPECT_EQ(counted.exitCode, 0) << counted.output;
    EXPECT_EQ(occurrences(counted.output, hint), 0u) << "a run with a frame count ends by itself";
}

// Each signal that ends a run goes through its quit path: the last frame is saved as the screenshot,
// the save written out, and the exit code is the run's own.
TEST_F(ProgramRunTest, EachEndingSignalEndsTheRunThroughItsQuitPath) {
    for (const int signal : {SIGTERM, SIGINT, SIGHUP}) {
        const std::string name = "signal-" + std::to_string(signal);
        SCOPED_TRACE(name);
        const fs::path picture = folder / (name + ".png");
        const Started run = start(name, {"--screenshot", picture.string()});
        const Deadline deadline = after(120s);
        // Said from a frame: one has been drawn by then.
        ASSERT_TRUE(waitForOutput(run, "[GameCenter] login failed", deadline)) << readAll(run.output);
        ::kill(run.pid, signal);
        const ProgramRun ended = finishBy(run, deadline);
        EXPECT_EQ(ended.exitCode, 0) << ended.output;
        EXPECT_TRUE(fs::exists(picture)) << ended.output;
    }
}

// A signal that was ignored when the program started (SIGHUP under nohup, SIGINT from a parent that
// ignores it) stays ignored: the run goes on through it, and ends at SIGTERM as it would otherwise.
TEST_F(ProgramRunTest, ASignalIgnoredAtStartStaysIgnored) {
    for (const int signal : {SIGHUP, SIGINT}) {
        const std::string name = "ignored-" + std::to_string(signal);
        SCOPED_TRACE(name);
        ignoredAtStart = {signal};
        const Started run = start(name, {});
        const Deadline deadline = after(120s);
        ASSERT_TRUE(waitForOutput(run, "[GameCenter] login failed", deadline)) << readAll(run.output);
        EXPECT_TRUE(ignores(run.pid, signal));
        ::kill(run.pid, signal);
        EXPECT_TRUE(running(run));
        ::kill(run.pid, SIGTERM);
        const ProgramRun ended = finishBy(run, deadline);
        EXPECT_EQ(ended.exitCode, 0) << ended.output;
    }
}

// The console's "director end" ends the run as closing the window does: through its quit path, with
// the screenshot written.
TEST_F(ProgramRunTest, TheConsolesDirectorEndEndsTheRunThroughItsQuitPath) {
    const int port = kovra::svc::test::freePort();
    const fs::path picture = folder / "ended.png";
    const Started run =
        start("director-end", {"--console", std::to_string(port), "--screenshot", picture.string()});
    const Deadline deadline = after(120s);
    ASSERT_TRUE(waitForOutput(run, "[GameCenter] login failed", deadline)) << readAll(run.output);
    ConsoleClient console(port);
    ASSERT_TRUE(console.connected());
    console.send("director end\n");
    const ProgramRun ended = finishBy(run, deadline);
    EXPECT_EQ(ended.exitCode, 0) << ended.output;
    EXPECT_EQ(readAll(picture).rfind("\x89PNG", 0), 0u) << ended.output;
}

// A program copied without its assets, or pointed at something that is not an asset folder, says where
// it looked and how to point it at them, in one line before anything starts, and fails.
TEST_F(ProgramRunTest, AProgramWithoutItsAssetsSaysWhereItLookedBeforeAnyFrame) {
    const fs::path alone = folder / "alone";
    fs::create_directories(alone);
    std::error_code linked;
    fs::create_hard_link(KOVRA_PROGRAM, alone / "kovra", linked);
    if (linked) {
        fs::copy_file(KOVRA_PROGRAM, alone / "kovra");
    }
    const fs::path fifo = folder / "assets-fifo";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    fs::create_directories(folder / "empty");
    struct Case {
        const char* name;
        std::string assets; // KOVRA_ASSETS; empty: unset
        std::string lookedIn;
    };
    const Case cases[] = {
        {"beside-the-program", "",
         (alone / "assets").string() + ", beside the program: there is no such folder"},
        {"named-nothing", (folder / "none").string(), (folder / "none").string() + " (KOVRA_ASSETS)"},
        {"a-fifo", fifo.string(), fifo.string() + " (KOVRA_ASSETS): it is not a folder"},
        {"dev-zero", "/dev/zero", "/dev/zero (KOVRA_ASSETS): it is not a folder"},
        {"an-empty-folder", (folder / "empty").string(),
         (folder / "empty").string() + " (KOVRA_ASSETS): it is empty"},
        {"the-file-systems-root", "/", "no assets in / (KOVRA_ASSETS): s1.png is in none of its folders"},
    };
    program = alone / "kovra";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ProgramRun run = finishBy(
            start(c.name, {"--frames", "3"}, {"KOVRA_SERVICE=off", "KOVRA_ASSETS=" + c.assets}), after(120s));
        EXPECT_EQ(run.exitCode, 1) << run.output;
        EXPECT_EQ(std::count(run.output.begin(), run.output.end(), '\n'), 1) << run.output;
        EXPECT_NE(run.output.find(c.lookedIn), std::string::npos) << run.output;
        EXPECT_NE(run.output.find("KOVRA_ASSETS"), std::string::npos) << run.output;
    }
}

// A recording that cannot be written whole (its disk is full) leaves the one already there as it was.
TEST_F(ProgramRunTest, ARecordingThatCannotBeWrittenLeavesTheOneThereWhole) {
    const fs::path disk = folder / "disk";
    fs::create_directories(disk);
    SmallDisk small(disk, "64k");
    if (!small.refused().empty()) {
        GTEST_SKIP() << "no file system of the test's own: " << small.refused();
    }
    const fs::path recording = disk / "taps.txt";
    std::ofstream(recording, std::ios::binary) << kTaps;
    small.fill();
    // A tap every other frame, more lines than the old recording's room.
    const fs::path script = write("taps.driver", "wait frontend\ntap 9863\nloop\n");
    const ProgramRun run = finishBy(
        start("record-full", {"--fixed-dt", "--frames", "300", "--record-touches", recording.string()},
              {"KOVRA_SERVICE=off", "KOVRA_TEST_DRIVER=" + script.string()}),
        after(120s));
    EXPECT_EQ(run.exitCode, 1) << run.output;
    EXPECT_EQ(readAll(recording), kTaps);
}

// A requested output that cannot be written fails the run after it; options that cannot work, and an
// output that would replace a file that is not of its kind, are refused before the first frame.
TEST_F(ProgramRunTest, OutputsAndOptionsThatCannotWorkFailTheRun) {
    const int taken = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    ASSERT_EQ(::bind(taken, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(::listen(taken, 1), 0);
    ::getsockname(taken, reinterpret_cast<sockaddr*>(&address), &length);
    const std::string takenPort = std::to_string(ntohs(address.sin_port));

    const std::string missing = (folder / "missing" / "out").string();
    fs::create_directories(folder / "folder.png");
    const fs::path notes = write("notes.png", "not a picture");
    const fs::path empty = write("empty.png", "");
    const fs::path shared = folder / "shared.png";
    fs::create_directory_symlink(folder, folder / "link");
    fs::create_directories(folder / "sub");
    const std::string sameFile = "--screenshot and --record-touches name the same file";
    // The player's progress, where a careless output path would land.
    const fs::path save = folder / "home-progress" / "data" / "UserDefault.plist";
    fs::create_directories(save.parent_path());
    std::ofstream(save) << "the player's progress";
    const std::string numeric = "--console-address needs a numeric IPv4 or IPv6 address";
    struct Case {
        const char* name;
        std::vector<std::string> options;
        int exitCode;
        std::string said;
        bool framesDrawn;
    };
    const Case cases[] = {
        {"shot-missing-folder",
         {"--screenshot", missing + ".png"},
         1,
         "Screenshot " + missing + ".png not written",
         true},
        {"record-missing-folder",
         {"--record-touches", missing + ".txt"},
         1,
         "Touch recording " + missing + ".txt cannot be written",
         true},
        {"shot-onto-folder",
         {"--screenshot", (folder / "folder.png").string()},
         2,
         "the file there is a folder",
         false},
        {"shot-onto-text", {"--screenshot", notes.string()}, 2, "the file there is not a PNG picture", false},
        {"shot-onto-save",
         {"--screenshot", save.string()},
         2,
         "--screenshot needs a file name ending in .png",
         false},
        {"record-onto-save",
         {"--record-touches", save.string()},
         2,
         "the file there is not a touches file",
         false},
        {"record-onto-text",
         {"--record-touches", notes.string()},
         2,
         "the file there is not a touches file",
         false},
        {"shot-onto-empty", {"--screenshot", empty.string()}, 0, "", true},
        {"shared-output",
         {"--screenshot", shared.string(), "--record-touches", shared.string()},
         2,
         sameFile,
         false},
        {"shared-output-spelled",
         {"--screenshot", (folder / "." / "shared.png").string(), "--record-touches",
          (folder / "sub" / ".." / "shared.png").string()},
         2,
         sameFile,
         false},
        {"shared-output-linked",
         {"--screenshot", (folder / "link" / "shared.png").string(), "--record-touches", shared.string()},
         2,
         sameFile,
         false},
        {"portrait", {"--size", "400x900"}, 2, "--size 400x900 is taller than wide", false},
        {"square", {"--size", "600x600"}, 2, "--size 600x600 is not a frame the game is laid out for", false},
        {"console-name", {"--console", takenPort, "--console-address", "localhost"}, 2, numeric, false},
        {"console-bad-number", {"--console", takenPort, "--console-address", "999.1.1.1"}, 2, numeric, false},
        {"console-taken", {"--console", takenPort}, 1, "Console:", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> options = c.options;
        options.insert(options.end(), {"--frames", "3"});
        const ProgramRun run = finishBy(start(c.name, options), after(120s));
        EXPECT_EQ(run.exitCode, c.exitCode) << run.output;
        EXPECT_NE(run.output.find(c.said), std::string::npos) << run.output;
        EXPECT_EQ(run.output.find("frames=") != std::string::npos, c.framesDrawn) << run.output;
    }
    EXPECT_EQ(readAll(notes), "not a picture");
    EXPECT_EQ(readAll(save), "the player's progress");
    EXPECT_EQ(readAll(empty).rfind("\x89PNG", 0), 0u);
    ::close(taken);
}

// An empty ALSA configuration has no default device, so OpenAL Soft finds no output through ALSA
// whatever the machine has: a machine without a sound card.
TEST_F(ProgramRunTest, WithoutASoundOutputOneLineSaysSoUnlessTheUserAsksOpenALForMore) {
    const std::string noCard = "ALSA_CONFIG_PATH=" + write("asound.conf", "").string();
    struct Case {
        const char* name;
        std::vector<std::string> settings;
        std::size_t withoutSoundLines;
        bool libraryLines; // OpenAL Soft's or ALSA's own
    };
    const Case cases[] = {
        {"no-card", {"ALSOFT_DRIVERS=alsa", noCard}, 1, false},
        {"no-card-logged", {"ALSOFT_DRIVERS=alsa", noCard, "ALSOFT_LOGLEVEL=1"}, 1, true},
        {"null-output", {"ALSOFT_DRIVERS=null"}, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> settings = c.settings;
        settings.push_back("KOVRA_SERVICE=off");
        const ProgramRun result = finish(start(c.name, {"--frames", "2"}, settings));
        EXPECT_EQ(result.exitCode, 0) << result.output;
        EXPECT_EQ(occurrences(result.output, "running without sound"), c.withoutSoundLines) << result.output;
        EXPECT_EQ(occurrences(result.output, "AL lib") > 0, c.libraryLines) << result.output;
        if (!c.libraryLines) {
            EXPECT_EQ(occurrences(result.output, "ALSA lib"), 0u) << result.output;
        }
        EXPECT_EQ(occurrences(result.output, "no OpenAL output"), 0u) << result.output;
    }
}

TEST_F(ProgramRunTest, TheEngineDemoStillRuns) {
    const fs::path picture = folder / "demo.png";
    const ProgramRun result = run("demo", {"--demo", "--frames", "5", "--screenshot", picture.string()});
    EXPECT_EQ(result.exitCode, 0) << result.output;
    EXPECT_TRUE(fs::exists(picture));
}

} // namespace
