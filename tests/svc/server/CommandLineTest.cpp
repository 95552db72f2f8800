// The service's command line: values, refusals, and the stricter limits off loopback.
#include "svc/server/CommandLine.h"

#include <gtest/gtest.h>

namespace kovra::svc {
namespace {

// The IPv6 listen address is written in brackets, "[::1]:0", and port 0 is accepted. The other
// options give values that differ from their defaults, so each assertion shows that its own option
// was read.
TEST(CommandLine, ReadsEveryOption) {
    const CommandLine line = parseCommandLine({"--listen",
                                               "[::1]:0",
                                               "--port-file",
                                               "/tmp/p",
                                               "--data",
                                               "/tmp/d",
                                               "--idle-exit",
                                               "600",
                                               "--registration",
                                               "closed",
                                               "--allow-reset",
                                               "--fill-window-ms",
                                               "0",
                                               "--match-timeout-ms",
                                               "1000",
                                               "--silent-timeout-ms",
                                               "500",
                                               "--sign-in-deadline-ms",
                                               "200",
                                               "--max-sessions",
                                               "9",
                                               "--max-waiting",
                                               "99",
                                               "--quiet"});
    // ASSERT rather than EXPECT: an empty error is the only sign the parse succeeded, and the
    // config of a refused line is not worth checking.
    ASSERT_EQ(line.error, "");
    // The brackets around the IPv6 literal are stripped; only the host is kept.
    EXPECT_EQ(line.config.listenHost, "::1");
    EXPECT_EQ(line.config.listenPort, 0);
    EXPECT_EQ(line.config.portFile, "/tmp/p");
    EXPECT_EQ(line.config.dataDir, "/tmp/d");
    EXPECT_EQ(line.config.idleExitSeconds, 600);
    // "closed" is one accepted value of --registration; "maybe" is refused in the next test.
    EXPECT_FALSE(line.config.registrationOpen);
    EXPECT_TRUE(line.config.allowReset);
    EXPECT_EQ(line.config.fillWindowMs, 0);
    EXPECT_EQ(line.config.matchTimeoutMs, 1000);
    EXPECT_EQ(line.config.silentTimeoutMs, 500);
    EXPECT_EQ(line.config.signInDeadlineMs, 200);
    EXPECT_EQ(line.config.maxSessions, 9u);
    EXPECT_EQ(line.config.maxWaiting, 99u);
    // --quiet takes no value and turns off logging to stderr.
    EXPECT_FALSE(line.config.logToStderr);
}

TEST(CommandLine, RefusesWhatItCannotDoSafely) {
    const char* refused[][2] = {
        {"--listen", "0.0.0.0:47100"},   {"--listen", "localhost:47100"},
        {"--listen", "127.0.0.1:99999"}, {"--idle-exit", "-1"},
        {"--registration", "maybe"},     {"--tls-cert", "cert.pem"},
        {"--max-sessions", "0"},         {"--unknown", "x"},
    };
    for (const auto& arguments : refused) {
        // The streamed pair names which case failed, since the loop shares one assertion.
        EXPECT_NE(parseCommandLine({arguments[0], arguments[1]}).error, "")
            << arguments[0] << " " << arguments[1];
    }
    // An option that needs a value but ends the line is refused rather than read as empty.
    EXPECT_NE(parseCommandLine({"--data"}).error, "") << "a value is missing";
    // --help is reported through its own flag.
    EXPECT_TRUE(parseCommandLine({"--help"}).help);
}

// Listening on every interface needs --insecure-lan, and the per-address limits then tighten: 16
// seats per address instead of the loopback default of 64, and 5 new players an hour.
TEST(CommandLine, OffLoopbackOnlyOnPurposeAndWithTighterLimits) {
    const CommandLine lan = parseCommandLine({"--listen", "0.0.0.0:47100", "--insecure-lan"});
    ASSERT_EQ(lan.error, "");
    EXPECT_EQ(lan.config.limits.seatsPerAddress, 16);
    EXPECT_EQ(lan.config.limits.newPlayersPerHour, 5);
    const CommandLine local = parseCommandLine({});
    EXPECT_EQ(local.config.listenHost, "127.0.0.1");
    EXPECT_EQ(local.config.listenPort, 47100);
    EXPECT_EQ(local.config.limits.seatsPerAddress, 64);
}

// The cases fit a quarter of the seats, capped at 64 (10 off loopback) and never below 1. For
// example, 100 seats give 25, 10000 give 64, 2 give 1 rather than 0, and LAN with 40 gives 10.
// --bench-limits lifts the cap to 1000000.
TEST(CommandLine, NoAddressHoldsMoreThanAQuarterOfTheSeats) {
    const struct Case {
        std::vector<std::string> arguments;
        int perAddress;
    } cases[] = {
        {{}, 64},
        {{"--max-sessions", "100"}, 25},
        {{"--max-sessions", "10000"}, 64},
        {{"--max-sessions", "2"}, 1},
        {{"--listen", "0.0.0.0:47100", "--insecure-lan", "--max-sessions", "40"}, 10},
        {{"--bench-limits", "--max-sessions", "100"}, 1000000},
    };
    for (const Case& c : cases) {
        const CommandLine line = parseCommandLine(c.arguments);
        ASSERT_EQ(line.error, "");
        EXPECT_EQ(line.config.limits.seatsPerAddress, c.perAddress) << ::testing::PrintToString(c.arguments);
    }
}

// The cases fit one writer per 2500 seats, at most 4 and at most half the cores. For example,
// 10000 seats on 6 cores give min(4, 3) = 3, 2499 seats give 0, and 1 core gives 0 whatever the
// seats.
TEST(CommandLine, WriterThreadsFollowTheSeatsAndTheCores) {
    const struct Case {
        std::size_t maxSessions;
        int cores;
        int writers;
    } cases[] = {
        {256, 8, 0},   {2499, 8, 0},  {2500, 8, 1},    {5000, 8, 2},
        {10000, 8, 4}, {10000, 6, 3}, {100000, 64, 4}, {10000, 1, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(defaultWriteThreads(c.maxSessions, c.cores), c.writers)
            << c.maxSessions << " seats on " << c.cores << " cores";
    }
}

TEST(CommandLine, WriterThreadsGivenWinOverTheDefault) {
    EXPECT_EQ(parseCommandLine({}).config.writeThreads, 0);
    // An explicit 0 is kept even where 10000 seats would otherwise derive writers from the cores.
    EXPECT_EQ(parseCommandLine({"--max-sessions", "10000", "--write-threads", "0"}).config.writeThreads, 0);
    EXPECT_EQ(parseCommandLine({"--write-threads", "2"}).config.writeThreads, 2);
    // Only a lower bound is checked, since the derived count depends on the cores of the machine
    // running the test.
    EXPECT_GE(parseCommandLine({"--max-sessions", "10000"}).config.writeThreads, 0);
}

} // namespace
} // namespace kovra::svc
