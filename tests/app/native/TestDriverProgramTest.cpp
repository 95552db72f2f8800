// The test driver in the real program, headless: a script plays a single round from the front end to
// its game over through real taps and writes the result; a bad script is refused before any frame; a
// wait that runs out ends the run with the reason in the result.
#include "tests/app/native/ProgramRun.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace {

using namespace kovra::test;
namespace fs = std::filesystem;

class TestDriverProgramTest : public ProgramRunTest {
protected:
    // The program under the script, its result written to result.json in the test's folder.
    ProgramRun runScript(const std::string& name, const std::string& script,
                         std::vector<std::string> options = {}) {
        const fs::path path = write(name + ".driver", script);
        return finish(start(name, std::move(options),
                            {"KOVRA_SERVICE=off", "KOVRA_ADS=none", "KOVRA_TEST_DRIVER=" + path.string(),
                             "KOVRA_TEST_RESULT=" + resultPath().string()}));
    }
    fs::path resultPath() const { return folder / "result.json"; }
};

TEST_F(TestDriverProgramTest, TheBotPlaysARoundToGameOverAndWritesTheResult) {
    const ProgramRun run = runScript("round", "timeout 90\n"
                                              "answer no\n"
                                              "wait frontend\n"
                                              "state 13\n"
                                              "wait round\n"
                                              "bot 0.25 5\n"
                                              "settle\n"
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

TEST_F(TestDriverProgramTest, AMalformedScriptIsRefusedBeforeAnyFrame) {
    const ProgramRun run = runScript("bad", "wait frontend\nstate 99\n", {"--frames", "5"});
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_NE(run.output.find("bad.driver:2: the state \"99\" is not a front-end state from 0 to 16"),
              std::string::npos)
        << run.output;
    EXPECT_EQ(run.output.find("frames="), std::string::npos) << run.output;
    EXPECT_FALSE(fs::exists(resultPath()));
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
