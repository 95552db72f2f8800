// The program itself, run headless: the same seed, touches and fixed step give the same frames, and a
// touches file it cannot replay is refused before any frame.
#include "tests/support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <spawn.h>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <vector>

extern char** environ;

namespace {

namespace fs = std::filesystem;

struct ProgramRun {
    int exitCode = -1;
    std::string output; // standard output and error together
};

std::string readAll(const fs::path& path) {
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

// A temporary folder for the runs of one test: a home per run, the touches file and the pictures.
class ProgramRunTest : public ::testing::Test {
protected:
    fs::path write(const std::string& name, const std::string& text) const {
        std::ofstream(folder / name, std::ios::binary) << text;
        return folder / name;
    }

    // The program with the options, in a fresh home, headless, on the generated assets.
    ProgramRun run(const std::string& name, std::vector<std::string> options) const {
        const fs::path home = folder / ("home-" + name);
        fs::create_directories(home);
        std::vector<std::string> environment{"KOVRA_HOME=" + home.string(),
                                             "KOVRA_ASSETS=" KOVRA_GENERATED_ASSETS, "ALSOFT_DRIVERS=null",
                                             "LSAN_OPTIONS=detect_leaks=0"};
        for (char** variable = environ; *variable != nullptr; ++variable) {
            const std::string entry = *variable;
            if (entry.rfind("KOVRA_", 0) != 0 && entry.rfind("ALSOFT_", 0) != 0 &&
                entry.rfind("LSAN_", 0) != 0) {
                environment.push_back(entry);
            }
        }
        options.insert(options.begin(), {KOVRA_PROGRAM, "--headless"});
        const fs::path output = folder / (name + ".out");
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        posix_spawn_file_actions_adddup2(&actions, 1, 2);
        std::vector<char*> argv;
        for (std::string& option : options) {
            argv.push_back(option.data());
        }
        argv.push_back(nullptr);
        std::vector<char*> envp;
        for (std::string& entry : environment) {
            envp.push_back(entry.data());
        }
        envp.push_back(nullptr);
        ProgramRun result;
        pid_t child = 0;
        if (posix_spawn(&child, KOVRA_PROGRAM, &actions, nullptr, argv.data(), envp.data()) == 0) {
            int status = 0;
            ::waitpid(child, &status, 0);
            result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        }
        posix_spawn_file_actions_destroy(&actions);
        result.output = readAll(output);
        return result;
    }

    kovra::test::TemporaryFolder temporary{"kovra-program"};
    const fs::path& folder = temporary.path();
};

constexpr const char* kTaps = "kovra-touches 1\n"
                              "4 down 0 300 200\n"
                              "5 up 0 300 200\n"
                              "8 down 0 700 450\n"
                              "9 move 0 720 440\n"
                              "10 up 0 720 440\n";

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
    // The sparks of the taps are drawn from the random engine.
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

TEST_F(ProgramRunTest, TheEngineDemoStillRuns) {
    const fs::path picture = folder / "demo.png";
    const ProgramRun result = run("demo", {"--demo", "--frames", "5", "--screenshot", picture.string()});
    EXPECT_EQ(result.exitCode, 0) << result.output;
    EXPECT_TRUE(fs::exists(picture));
}

} // namespace
