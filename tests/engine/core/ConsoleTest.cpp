// The debug console over a real loopback socket: its built-in commands, the listener's rules, the
// hand-over to the main thread and the forwarding of log lines.
#include "engine/core/Console.h"

#include "engine/core/Log.h"
#include "tests/support/ConsoleClient.h"
#include "tests/support/LogCapture.h"

#include <gtest/gtest.h>

#include <sys/socket.h>
#include <unistd.h>

#include <memory>
#include <string>
#include <vector>

namespace kovra {
namespace {

// Each test gets a console listening on port 0, so the system picks a free port, plus one client
// that has already received the "> " prompt. The console is created with new and given up only
// through release().
class ConsoleTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(console->listenOnTCP(0));
        client = std::make_unique<test::ConsoleClient>(console->getListeningPort());
        ASSERT_TRUE(client->connected());
        ASSERT_EQ(client->readUntil("> "), "> ");
    }
    void TearDown() override {
        // The client disconnects before the console is released.
        client.reset();
        console->release();
    }

    // Sends the line and reads up to the expected end of its answer, running main-thread work meanwhile.
    std::string ask(const std::string& line, const std::string& answerEnd) {
        client->send(line + "\n");
        // Commands such as config are answered only when runEngineThreadWork runs, so the wait
        // keeps calling it. Without that, the read would see no answer, as the test at 404 shows.
        return client->readUntil(answerEnd, [this] { console->runEngineThreadWork(); });
    }

    // Declared first, so it is built before the console and torn down after it, catching the
    // console's log output for the whole test.
    test::LogCapture capture;
    Console* console = new Console();
    std::unique_ptr<test::ConsoleClient> client;
};

TEST_F(ConsoleTest, HelpListsTheCommandsByNameWithTheirTabs) {
    // The length 22 includes the literal's terminating NUL, so the expected answer holds that byte
    // right after the header. The commands are listed in name order.
    const std::string expected = std::string("\nAvailable commands:\n", 22) +
                                 "\tconfig\t\t\tPrint the Configuration object\n"
                                 "\tdebugmsg\t\tWhether or not to forward the debug messages on the console. "
                                 "Args: [on | off]\n"
                                 "\texit\t\t\tClose connection to the console\n"
                                 "\thelp\t\t\tPrint this message\n"
                                 "\tversion\t\t\tprint version string \n";
    EXPECT_EQ(ask("help", "print version string \n"), expected);
}

TEST_F(ConsoleTest, CommandsAnswerWithTheirExactTexts) {
    struct Case {
        const char* line;
        const char* answer;
    };
    // debugmsg with no argument, or with one that is neither on nor off, only reports the current
    // state. Surrounding blanks and \r are dropped, and an empty line gets just a new prompt. An
    // unknown command is quoted by its name alone, without its arguments.
    const Case cases[] = {
        {"version", "kovra 1.0.0\n"},
        {"debugmsg", "Debug message is: off\n"},
        {"debugmsg x", "Debug message is: off\n"},
        {"  version  \r", "kovra 1.0.0\n"},
        {"", "> "},
        {"nosuch arg", "Unknown command: 'nosuch'. Type 'help' for the list of commands.\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        EXPECT_EQ(ask(c.line, c.answer), c.answer);
    }
}

TEST_F(ConsoleTest, ConfigIsPrintedFromTheMainThreadFollowedByThePrompt) {
    client->send("config\n");
    // Nothing comes while the main thread runs no console work.
    EXPECT_EQ(client->readFor(std::chrono::milliseconds(200)), "");
    const std::string answer = client->readUntil("> ", [this] { console->runEngineThreadWork(); });
    EXPECT_NE(answer.find("kovra.engine.version"), std::string::npos);
    // The answer produced on the main thread ends with a fresh prompt.
    EXPECT_EQ(answer.substr(answer.size() - 2), "> ");
}

TEST_F(ConsoleTest, ForwardedLogLinesReachTheClientOnlyWhileDebugMessagesAreOn) {
    ask("debugmsg on", "");
    // Changing the state gives no fixed answer, so the change is confirmed by asking.
    ASSERT_EQ(ask("debugmsg", "\n"), "Debug message is: on\n");
    // Routes every log call into the console. It is cleared at 423, before TearDown releases the
    // console.
    setLogForwarder([this](const char* text) { console->log(text); });
    log("a line for the console");
    // The client receives the line with a trailing newline that the logged text did not have.
    EXPECT_EQ(client->readUntil("console\n"), "a line for the console\n");
    ask("debugmsg off", "");
    ASSERT_EQ(ask("debugmsg", "\n"), "Debug message is: off\n");
    log("a line nobody hears");
    EXPECT_EQ(client->readFor(std::chrono::milliseconds(200)), "");
    setLogForwarder(nullptr);
}

TEST_F(ConsoleTest, ExitClosesTheConnectionAndOthersStillWork) {
    // A second client shows that exit ends only the connection that sent it.
    test::ConsoleClient other(console->getListeningPort());
    ASSERT_EQ(other.readUntil("> "), "> ");
    client->send("exit\n");
    EXPECT_TRUE(client->closedByConsole());
    other.send("version\n");
    EXPECT_EQ(other.readUntil("\n"), "kovra 1.0.0\n");
}

TEST_F(ConsoleTest, AnOverlongLineIsRefusedAndTheNextLineWorks) {
    // The message at 439 fixes kMaxLineLength at 6291456 bytes. The refused text runs up to the
    // newline, and after it "version" is read as a fresh line.
    client->send(std::string(Console::kMaxLineLength + 10, 'x'));
    client->send("\nversion\n");
    const std::string answer = client->readUntil("kovra 1.0.0\n");
    EXPECT_EQ(answer, "console: line longer than 6291456 bytes, ignored\nkovra 1.0.0\n");
}

TEST_F(ConsoleTest, ClientsBeyondTheLimitAreTurnedAway) {
    std::vector<std::unique_ptr<test::ConsoleClient>> others;
    // The loop starts at 1 because the fixture's client already holds one of the kMaxClients
    // places. The next connection gets a notice and is closed.
    for (std::size_t i = 1; i < Console::kMaxClients; ++i) {
        others.push_back(std::make_unique<test::ConsoleClient>(console->getListeningPort()));
        ASSERT_EQ(others.back()->readUntil("> "), "> ");
    }
    test::ConsoleClient turnedAway(console->getListeningPort());
    EXPECT_EQ(turnedAway.readUntil("\n"), "console: too many clients, try again later\n");
    EXPECT_TRUE(turnedAway.closedByConsole());
}

TEST_F(ConsoleTest, StoppingClosesEveryClient) {
    // Stopping ends listening and also closes the fixture's open connection.
    console->stop();
    EXPECT_FALSE(console->isRunning());
    EXPECT_TRUE(client->closedByConsole());
}

// ---- without a listener ----

TEST(ConsoleListenTest, OnlyNumericAddressesAreBoundAndLoopbackIsTheDefault) {
    test::LogCapture capture;
    auto* console = new Console();
    // Hostnames are not resolved. Malformed addresses, an empty string and an address with a
    // trailing space are all refused.
    for (const char* address : {"localhost", "999.1.1.1", "", "127.0.0.1 "}) {
        SCOPED_TRACE(address);
        EXPECT_FALSE(console->listenOnTCP(0, address));
    }
    // 70000 is above the largest TCP port, 65535.
    EXPECT_FALSE(console->listenOnTCP(70000));
    EXPECT_TRUE(console->listenOnTCP(0, "::1"));
    test::ConsoleClient client(console->getListeningPort(), true);
    EXPECT_EQ(client.readUntil("> "), "> ");
    // A second listen while already listening fails. After stop it works again, and the default
    // address is IPv4 loopback, as the log line shows.
    EXPECT_FALSE(console->listenOnTCP(0));
    console->stop();
    EXPECT_TRUE(console->listenOnTCP(0));
    EXPECT_EQ(capture.count("listening on 127.0.0.1 port"), 1);
    console->stop();
    // IPv4's loopback written as an IPv6 address is loopback all the same.
    EXPECT_TRUE(console->listenOnTCP(0, "::ffff:127.0.0.1"));
    EXPECT_EQ(capture.count("other machines"), 0);
    console->stop();
    EXPECT_TRUE(console->listenOnTCP(0, "::ffff:0.0.0.0"));
    EXPECT_EQ(capture.count("other machines"), 1);
    console->release();
}

TEST(ConsoleLogTest, PendingLogLinesAreBoundedAndTheLossIsSaid) {
    auto* console = new Console();
    // Lines logged while forwarding is off are not queued at all.
    console->log("not kept while forwarding is off\n");
    EXPECT_TRUE(console->takePendingLogLines().empty());
    console->setForwardingDebug(true);
    for (std::size_t i = 0; i < Console::kMaxPendingLogLines + 5; ++i) {
        console->log(("line " + std::to_string(i) + "\n").c_str());
    }
    const std::vector<std::string> lines = console->takePendingLogLines();
    ASSERT_EQ(lines.size(), Console::kMaxPendingLogLines + 1);
    EXPECT_EQ(lines.front(), "console: 5 log lines dropped\n");
    EXPECT_EQ(lines[1], "line 5\n");
    EXPECT_TRUE(console->takePendingLogLines().empty());
    console->release();
}

TEST(ConsoleWorkTest, WorkForTheMainThreadIsBoundedAndAnswersOnItsOwnCopyOfTheSocket) {
    int pair[2];
    // A connected socket pair: pair[0] is handed to the console as the client's descriptor, and
    // pair[1] reads what is written to it.
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, pair), 0);
    auto* console = new Console();
    int ran = 0;
    for (std::size_t i = 0; i < Console::kMaxPendingWork; ++i) {
        ASSERT_TRUE(console->performInEngineThread(pair[0], [&ran](int) { ++ran; }));
    }
    // The queue holds kMaxPendingWork items, and the next one is refused. The refusal notice is
    // written to pair[0] at once, which is why 522 finds it later.
    EXPECT_FALSE(console->performInEngineThread(pair[0], [&ran](int) { ++ran; }));
    console->runEngineThreadWork();
    EXPECT_EQ(ran, static_cast<int>(Console::kMaxPendingWork));

    // The client's own descriptor may close before the work runs; the answer still goes out.
    ASSERT_TRUE(
        console->performInEngineThread(pair[0], [](int fd) { console::mydprintf(fd, "late %d\n", 7); }));
    // Closing pair[0] before the work runs shows that the console writes through its own copy of
    // the descriptor, so "late 7" still arrives.
    close(pair[0]);
    console->runEngineThreadWork();
    char answer[256] = {};
    // One read is enough because both short messages are already waiting in the socket.
    const ssize_t got = read(pair[1], answer, sizeof answer - 1);
    const std::string text(answer, got > 0 ? static_cast<std::size_t>(got) : 0);
    EXPECT_NE(text.find("console: too many commands waiting, try again later\n"), std::string::npos);
    EXPECT_NE(text.find("late 7\n"), std::string::npos);
    close(pair[1]);
    console->release();
}

TEST(ConsoleOutputTest, SendingToAClosedPeerDoesNotKillTheProcess) {
    int pair[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, pair), 0);
    // On POSIX, writing to a socket whose peer is closed raises SIGPIPE unless it is suppressed.
    // The test passes simply by surviving the call.
    close(pair[1]);
    console::mydprintf(pair[0], "nobody %s\n", "listens");
    close(pair[0]);
    SUCCEED();
}

TEST(ConsoleOutputTest, OutputIsCutAt16385Characters) {
    int pair[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, pair), 0);
    const std::string longText(20000, 'a');
    console::mydprintf(pair[0], "%s", longText.c_str());
    // Closing the writer lets the loop below end at end-of-file.
    close(pair[0]);
    std::string received;
    char chunk[4096];
    ssize_t got;
    while ((got = read(pair[1], chunk, sizeof chunk)) > 0) {
        received.append(chunk, static_cast<std::size_t>(got));
    }
    close(pair[1]);
    EXPECT_EQ(received.size(), 16385u);
}

} // namespace
} // namespace kovra
