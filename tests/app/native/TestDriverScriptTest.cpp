// The test driver's script: what each command reads, every way a script is refused (file, line and
// problem named), and the result file's form.
#include "app/native/TestDriverScript.h"
#include "app/native/TestDriverResult.h"

#include <gtest/gtest.h>

#include <string>

namespace kovra {
namespace {

using Kind = DriverCommand::Kind;

TEST(TestDriverScript, ReadsEveryCommandSkippingCommentsAndBlankLines) {
    std::string error;
    const auto script =
        parseDriverScript("# a match\r\n\ntimeout 45\nresult /tmp/r.json\nwait match\n"
                          "state 14\ntap 9862/1\npopup ok NOT LOGGED IN\nanswer off\n"
                          "answer no\nbot 0.15 25\nsettle\nsleep 1.5\nkey escape\nloop\nquit\n",
                          "play.txt", error);
    ASSERT_TRUE(script) << error;
    const std::vector<DriverCommand>& commands = script->commands;
    // Sixteen lines, less the comment and the blank line, leave fourteen commands, one for each
    // remaining line.
    ASSERT_EQ(commands.size(), 14u);
    EXPECT_EQ(commands[0].kind, Kind::Timeout);
    EXPECT_EQ(commands[0].line, 3);
    EXPECT_DOUBLE_EQ(commands[0].seconds, 45.0);
    EXPECT_EQ(commands[1].text, "/tmp/r.json");
    EXPECT_EQ(commands[2].scene, DriverScene::Match);
    // state keeps its argument as a whole number in number, not in seconds.
    EXPECT_EQ(commands[3].number, 14);
    // The tap path "9862/1" is split at the slash into whole-number tags, kept in order.
    EXPECT_EQ(commands[4].tags, (std::vector<int>{9862, 1}));
    EXPECT_EQ(commands[5].button, DriverButton::Ok);
    // Everything after popup's button word is kept as one text, inner spaces included.
    EXPECT_EQ(commands[5].text, "NOT LOGGED IN");
    // "answer off" leaves button empty, as distinct from Ok or No, so the optional tests false.
    EXPECT_FALSE(commands[6].button);
    EXPECT_EQ(commands[7].button, DriverButton::No);
    // bot's first number goes to seconds and its second to stopSeconds, so one command carries
    // both.
    EXPECT_DOUBLE_EQ(commands[8].seconds, 0.15);
    EXPECT_DOUBLE_EQ(commands[8].stopSeconds, 25.0);
    EXPECT_EQ(commands[9].kind, Kind::Settle);
    EXPECT_DOUBLE_EQ(commands[10].seconds, 1.5);
    EXPECT_EQ(commands[11].kind, Kind::Key);
    EXPECT_EQ(commands[12].kind, Kind::Loop);
    EXPECT_EQ(commands[13].kind, Kind::Quit);
    EXPECT_EQ(commands[13].line, 16);
}

TEST(TestDriverScript, AMalformedScriptIsRefusedNamingTheFileLineAndProblem) {
    struct Case {
        std::string text;
        std::string error;
    };
    // Each expected error is compared whole. A problem with the script as a whole names only the
    // file, while a problem on one line is "file:line: problem". Argument counts read "1 argument"
    // in the singular and "0 arguments" otherwise. Seconds must lie from 0 to 3600, so -1, nan and
    // 4000 are all refused. popup takes only ok or no, while answer also takes off.
    const Case cases[] = {
        {"", "play.txt: the script holds no command"},
        {"# only a comment\n\n", "play.txt: the script holds no command"},
        {"wait round\njump 3\n", "play.txt:2: unknown command \"jump\""},
        {"wait\n", "play.txt:1: expected wait frontend|round|match, found 0 arguments"},
        {"wait lobby\n", "play.txt:1: unknown scene \"lobby\" (frontend, round or match)"},
        {"settle now\n", "play.txt:1: expected settle, found 1 argument"},
        {"bot 0.2\n", "play.txt:1: expected bot REACTION STOP, found 1 argument"},
        {"bot 0.2 -1\n", "play.txt:1: \"-1\" is not a number of seconds from 0 to 3600"},
        {"bot nan 5\n", "play.txt:1: \"nan\" is not a number of seconds from 0 to 3600"},
        {"timeout 4000\n", "play.txt:1: \"4000\" is not a number of seconds from 0 to 3600"},
        {"state 17\n", "play.txt:1: the state \"17\" is not a front-end state from 0 to 16"},
        {"state two\n", "play.txt:1: the state \"two\" is not a front-end state from 0 to 16"},
        {"tap 9862/\n", "play.txt:1: \"9862/\" is not a path of whole-number tags such as 9862/1"},
        {"tap a/b\n", "play.txt:1: \"a/b\" is not a path of whole-number tags such as 9862/1"},
        {"popup maybe\n", "play.txt:1: unknown button \"maybe\" (ok or no)"},
        {"popup off\n", "play.txt:1: unknown button \"off\" (ok or no)"},
        {"answer yes\n", "play.txt:1: unknown button \"yes\" (ok, no or off)"},
        {"result\n", "play.txt:1: expected result PATH, found 0 arguments"},
        {"key enter\n", "play.txt:1: unknown key \"enter\" (escape)"},
        {"key\n", "play.txt:1: expected key escape, found 0 arguments"},
    };
    for (const Case& c : cases) {
        std::string error;
        // Streaming the expected text onto a failure names the row that failed.
        EXPECT_FALSE(parseDriverScript(c.text, "play.txt", error)) << c.error;
        EXPECT_EQ(error, c.error);
    }
}

// A missing path reports the system's error text after "cannot be read:". /dev/zero exists but is
// a device whose reads never reach end of file, so it must be refused by its type before any read.
TEST(TestDriverScript, AFileThatCannotBeReadIsRefused) {
    for (const std::pair<const char*, const char*>& c :
         {std::pair{"/nonexistent/play.txt", "cannot be read: No such file or directory"},
          std::pair{"/dev/zero", "is not a regular file"}}) {
        std::string error;
        EXPECT_FALSE(readDriverScript(c.first, error));
        EXPECT_EQ(error, std::string(c.first) + ": " + c.second);
    }
}

TEST(TestDriverResult, AMatchResultCarriesTheStandingAndEscapesTexts) {
    DriverResult result;
    result.scene = "match";
    result.score = 412;
    result.title = "VS OVER";
    // This count is larger than 32 bits can hold, so finding its exact digits shows it is printed
    // whole.
    result.countdownBeganMs = 1765600000123;
    // The saves are given as l8 then c1 but must print in key order, c1 first.
    result.saves = {{"l8", 1}, {"c1", 30}};
    MatchStanding standing;
    standing.resultSettled = true;
    standing.place = 1;
    standing.figures.push_back({"localplayer", "Al\"pha\n", {}, 2});
    standing.lines.push_back({"p0123456789ab", "Bravo", 7, 9, false});
    result.match = standing;
    const std::string text = formatDriverResult(result);
    EXPECT_NE(text.find("\"countdownBeganMs\": 1765600000123"), std::string::npos) << text;
    EXPECT_NE(text.find("\"saves\": {\"c1\": 30, \"l8\": 1}"), std::string::npos) << text;
    EXPECT_NE(text.find("\"alias\": \"Al\\\"pha\\u000a\""), std::string::npos) << text;
    EXPECT_NE(text.find("\"bestScore\": 9, \"alive\": false"), std::string::npos) << text;
    EXPECT_NE(text.find("\"place\": 1"), std::string::npos) << text;
}

// A default result leaves the countdown and the match unset. Both must print as JSON null, not as
// 0 and not left out.
TEST(TestDriverResult, ARoundResultHasNoMatchAndNoCountdown) {
    DriverResult result;
    result.scene = "round";
    const std::string text = formatDriverResult(result);
    EXPECT_NE(text.find("\"countdownBeganMs\": null"), std::string::npos) << text;
    EXPECT_NE(text.find("\"match\": null"), std::string::npos) << text;
}

} // namespace
} // namespace kovra
