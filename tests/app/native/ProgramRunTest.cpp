// The program itself, run headless: the same seed, touches and fixed step give the same frames, a
// touches file it cannot replay is refused before any frame, and its command line helps a newcomer.
#include "tests/app/native/ProgramRun.h"
#include "app/native/HostOptions.h"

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
                                  "SIGHUP",
                                  "Exit codes",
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

std::size_t occurrences(const std::string& text, const std::string& part) {
    std::size_t count = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) {
        ++count;
    }
    return count;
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
