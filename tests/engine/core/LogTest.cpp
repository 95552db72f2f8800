// Logging: formatting, the 16380-character cut, the standard output and the capture sink.
#include "engine/core/Log.h"

#include "tests/support/LogCapture.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>
#include <unistd.h>
#include <utility>
#include <vector>

namespace kovra {
namespace {

constexpr std::size_t kLongest = 16380;

class LogTest : public ::testing::Test {
protected:
    test::LogCapture capture;
};

// Runs body with the standard output redirected into a pipe and returns what it printed.
std::string captureStdout(const std::function<void()>& body) {
    int fds[2];
    EXPECT_EQ(pipe(fds), 0);
    fflush(stdout);
    const int saved = dup(STDOUT_FILENO);
    dup2(fds[1], STDOUT_FILENO);
    close(fds[1]);
    body();
    fflush(stdout);
    dup2(saved, STDOUT_FILENO);
    close(saved);
    std::string out;
    char chunk[4096];
    ssize_t got;
    while ((got = read(fds[0], chunk, sizeof chunk)) > 0) {
        out.append(chunk, static_cast<std::size_t>(got));
    }
    close(fds[0]);
    return out;
}

TEST_F(LogTest, SinkReceivesTheFormattedLineWithItsBreak) {
    log("%s has %d lives", "hero", 3);
    ASSERT_EQ(capture.lines().size(), 1u);
    EXPECT_EQ(capture.lines()[0], "hero has 3 lives\n");
}

// A value from outside (a size typed with a line break, a folder's name with an escape sequence) never
// breaks a line in two nor reaches the terminal as a command: each control character is written as an
// escape, UTF-8's C1 controls too, and everything else as it is.
TEST_F(LogTest, ControlCharactersAreWrittenAsEscapesInOneLine) {
    using namespace std::string_literals;
    const std::pair<std::string, std::string> cases[] = {
        {"800\nx480", "800\\nx480"},
        {"a\tb\rc", "a\\tb\\rc"},
        {"\x1b]0;title\x07\x1b[2J", "\\x1b]0;title\\x07\\x1b[2J"},
        {"nul\0and del\x7f"s, "nul\\x00and del\\x7f"},
        {"csi \xc2\x9b"
         "2J",
         "csi \\u009b2J"},
        {"caf\xc3\xa9 \xc2\xa0 \\n", "caf\xc3\xa9 \xc2\xa0 \\n"},
    };
    for (const auto& [text, written] : cases) {
        SCOPED_TRACE(written);
        EXPECT_EQ(oneLine(text), written);
        if (text.find('\0') == std::string::npos) {
            capture.clear();
            log("size %s refused", text.c_str());
            EXPECT_EQ(capture.lines(), std::vector<std::string>{"size " + written + " refused\n"});
        }
    }
}

TEST_F(LogTest, CutsTheMessageAt16380Characters) {
    struct Case {
        std::size_t length;
        std::size_t kept;
    };
    const Case cases[] = {{0, 0}, {kLongest, kLongest}, {kLongest + 1, kLongest}, {20000, kLongest}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.length);
        capture.clear();
        log("%s", std::string(c.length, 'x').c_str());
        ASSERT_EQ(capture.lines().size(), 1u);
        EXPECT_EQ(capture.lines()[0], std::string(c.kept, 'x') + "\n");
    }
}

TEST_F(LogTest, PrintsWithPrefixOnStandardOutputUnlessASinkTakesTheLines) {
    const std::string message(20000, 'y');
    const std::string printed = captureStdout([&] {
        LogSink capturing = setLogSink(nullptr);
        log("%s", message.c_str());
        setLogSink(std::move(capturing));
    });
    EXPECT_EQ(printed, "kovra: " + std::string(kLongest, 'y') + "\n");
    EXPECT_TRUE(capture.lines().empty());

    EXPECT_EQ(captureStdout([&] { log("%s", message.c_str()); }), "");
    EXPECT_EQ(capture.lines().size(), 1u);
}

TEST_F(LogTest, SetLogSinkReturnsThePreviousSink) {
    int calls = 0;
    LogSink mine = [&calls](const char*) {
        ++calls;
    };
    LogSink capturing = setLogSink(mine);
    LogSink returned = setLogSink(nullptr);
    ASSERT_TRUE(returned);
    returned("x");
    EXPECT_EQ(calls, 1);
    log("nobody listens");
    EXPECT_EQ(calls, 1);
    EXPECT_TRUE(capture.lines().empty());

    // Putting the returned sink back restores it.
    setLogSink(std::move(capturing));
    log("heard again");
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(capture.count("heard again"), 1);
}

} // namespace
} // namespace kovra
