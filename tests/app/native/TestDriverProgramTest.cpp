// The test driver in the real program, headless: a script plays a single round from the front end to
// its game over through real taps and writes the result; a bad script is refused before any frame; a
// wait that runs out ends the run with the reason in the result.
#include "tests/app/native/ProgramRun.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

namespace {

using namespace kovra::test;
namespace fs = std::filesystem;

class TestDriverProgramTest : public ProgramRunTest {
protected:
    // The program under the script, its result written to result.json in the test's folder.
    ProgramRun runScript(const std::string& name, const std::string& script,
                         std::vector<std::string> options = {}) {
        return runScriptTo(name, script, resultPath(), std::move(options));
    }
    // The same, its result written to the path, and a run still going after two minutes stopped.
    ProgramRun runScriptTo(const std::string& name, const std::string& script, const fs::path& result,
                           std::vector<std::string> options = {}) {
        const fs::path path = write(name + ".driver", script);
        return finishBy(start(name, std::move(options),
                              {"KOVRA_SERVICE=off", "KOVRA_ADS=none", "KOVRA_TEST_DRIVER=" + path.string(),
                               "KOVRA_TEST_RESULT=" + result.string()}),
                        after(std::chrono::seconds(120)));
    }
    fs::path resultPath() const { return folder / "result.json"; }
};

// Escape, the back key, then leaves the panel for the menu, as its BACK would, once it has faded in.
TEST_F(TestDriverProgramTest, TheBotPlaysARoundToGameOverAndWritesTheResult) {
    const ProgramRun run = runScript("round", "timeout 90\n"
                                              "answer no\n"
                                              "wait frontend\n"
                                              "state 13\n"
                                              "wait round\n"
                                              "bot 0.25 5\n"
                                              "settle\n"
                                              "sleep 5\n"
                                              "key escape\n"
                                              "wait frontend\n"
                                              "quit\n");
    ASSERT_EQ(run.exitCode, 0) << run.output;
    const std::string result = readAll(resultPath());
    EXPECT_NE(result.find("\"scene\": \"round\""), std::string::npos) << result;
    EXPECT_NE(result.find("\"error\": \"\""), std::string::npos) << result;
    EXPECT_NE(result.find("\"title\": \"GAME OVER\""), std::string::npos) << result;
    EXPECT_EQ(result.find("\"score\": 0,"), std::string::npos) << "the bot hit nothing\n" << result;
    EXPECT_NE(result.find("\"l8\": 0"), std::string::npos) << result;
    EXPECT_NE(run.output.find("round over in "), std::string::npos) << run.output;
}

// The round loop plays on through every card it meets: answering, the driver closes the rating prompt
// due at the start and the advertisement card shown as every third round is left, as a player would
// once each lets itself be closed, and a tap waits for the panel until nothing stands over it.
TEST_F(TestDriverProgramTest, TheRoundLoopClosesEveryCardItMeetsAndGoesOn) {
    const fs::path home = folder / "home-loop" / "data";
    fs::create_directories(home);
    std::ofstream(home / "rating.ini") << "first_launch=1\nuses=10\n";
    const fs::path script = write("loop.driver", "timeout 90\n"
                                                 "answer no\n"
                                                 "wait frontend\n"
                                                 "state 13\n"
                                                 "wait round\n"
                                                 "bot 0.2 1\n"
                                                 "settle\n"
                                                 "tap 9862/2\n"
                                                 "loop\n");
    const Started run =
        start("loop", {"--fixed-dt", "--size", "480x320"},
              {"KOVRA_SERVICE=off", "KOVRA_ADS=house", "KOVRA_RATING=on",
               "KOVRA_TEST_DRIVER=" + script.string(), "KOVRA_TEST_RESULT=" + resultPath().string()});
    const auto deadline = after(std::chrono::seconds(300));
    // The fourth round begins once the third has been left through the advertisement.
    for (const char* said : {"test driver: closing \"RATE KOVRA 2\"", "test driver: closing \"KOVRA 2\""}) {
        EXPECT_TRUE(waitForOutput(run, said, deadline)) << said << "\n" << readAll(run.output);
    }
    std::string output;
    while (running(run) && std::chrono::steady_clock::now() < deadline &&
           occurrences(output = readAll(run.output), "front-end state 13") < 4) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    EXPECT_EQ(occurrences(output, "front-end state 13"), 4u) << output;
    ::kill(run.pid, SIGTERM);
    const ProgramRun ended = finishBy(run, deadline);
    EXPECT_EQ(ended.exitCode, 0) << ended.output;
    EXPECT_EQ(ended.output.find("gave up"), std::string::npos) << ended.output;
}

TEST_F(TestDriverProgramTest, AMalformedScriptIsRefusedBeforeAnyFrame) {
    const ProgramRun run = runScript("bad", "wait frontend\nstate 99\n", {"--frames", "5"});
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_NE(run.output.find("bad.driver:2: the state \"99\" is not a front-end state from 0 to 16"),
              std::string::npos)
        << run.output;
    EXPECT_EQ(run.output.find("frames="), std::string::npos) << run.output;
    EXPECT_FALSE(fs::exists(resultPath()));
}

// The result is an output like the screenshot: it never replaces a file that is not a result, such as
// the running game's save, whether that is there at the start or made since.
TEST_F(TestDriverProgramTest, TheResultNeverReplacesTheSave) {
    const std::string giveUp = "timeout 1\nwait match\nquit\n";
    const fs::path kept = folder / "home-kept" / "data" / "UserDefault.plist";
    fs::create_directories(kept.parent_path());
    const std::string progress =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n<dict>\n"
        "\t<key>c1</key>\n\t<integer>20</integer>\n</dict>\n</plist>\n";
    std::ofstream(kept, std::ios::binary) << progress;
    const ProgramRun refused = runScriptTo("kept", giveUp, kept);
    EXPECT_EQ(refused.exitCode, 2) << refused.output;
    EXPECT_NE(refused.output.find(kept.string() + ": the file there is not a test driver's result"),
              std::string::npos)
        << refused.output;
    EXPECT_EQ(readAll(kept), progress);

    const fs::path made = folder / "home-made" / "data" / "UserDefault.plist";
    const ProgramRun late = runScriptTo("made", giveUp, made);
    EXPECT_EQ(late.exitCode, 3) << late.output;
    EXPECT_EQ(readAll(made).rfind("<?xml", 0), 0u) << "the game's own save\n" << readAll(made);
}

// A result that cannot be written fails a run that would otherwise succeed.
TEST_F(TestDriverProgramTest, AResultThatCannotBeWrittenFailsTheRun) {
    const fs::path missing = folder / "missing" / "result.json";
    const ProgramRun run = runScriptTo("unwritable",
                                       "timeout 90\nanswer no\nwait frontend\nstate 13\nwait round\n"
                                       "bot 0.25 1\nsettle\nquit\n",
                                       missing);
    EXPECT_EQ(run.exitCode, 1) << run.output;
    EXPECT_NE(run.output.find(missing.string()), std::string::npos) << run.output;
}

// The result goes in whole, through a temporary file of its own: a FIFO, or anything else, where a
// fixed temporary name would be is never opened.
TEST_F(TestDriverProgramTest, TheResultIsWrittenWholeThroughATemporaryFileOfItsOwn) {
    const fs::path fifo = resultPath().string() + ".part";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const ProgramRun run = runScriptTo("fifo", "timeout 1\nwait match\nquit\n", resultPath());
    EXPECT_EQ(run.exitCode, 3) << run.output;
    EXPECT_NE(readAll(resultPath()).find("gave up after 1 s"), std::string::npos) << run.output;
    EXPECT_TRUE(fs::is_fifo(fifo));
}

TEST_F(TestDriverProgramTest, AWaitThatRunsOutEndsTheRunWithTheReason) {
    const ProgramRun run = runScript("late", "timeout 1\nwait match\nquit\n");
    EXPECT_EQ(run.exitCode, 3) << run.output;
    const std::string result = readAll(resultPath());
    EXPECT_NE(result.find("late.driver:2: gave up after 1 s waiting for the match scene"), std::string::npos)
        << result;
    EXPECT_NE(result.find("\"scene\": \"frontend\""), std::string::npos) << result;
}

} // namespace
