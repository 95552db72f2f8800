// Internet time: the reply's parse, and the request limits against a scripted fetcher.
#include "game/shell/InternetTime.h"

#include "engine/core/MainThreadQueue.h"
#include "tests/support/FakePlatform.h"

#include <gtest/gtest.h>

#include <vector>

namespace kovra::test {
namespace {

// These are the seconds expected for the plain UTC replies in the table below.
constexpr std::int64_t kMarch5Epoch = 1709647629; // 2024-03-05 14:07:09 UTC

struct ParseRow {
    const char* reply;
    std::int64_t seconds;
};

TEST(InternetTimeTest, RepliesParseAsUtcWithTheOffsetsRemoved) {
    // Every reply the parser refuses gives 0: fractional seconds, month 13, hour 24, a date with
    // no time, and text after the time.
    const ParseRow rows[] = {
        {"2024-03-05T14:07:09+00:00", kMarch5Epoch},
        {"2024-03-05T14:07:09+01:00", kMarch5Epoch},
        {"2024-03-05 14:07:09", kMarch5Epoch},
        {"2024-03-05T23:59:59+00:00", 1709683199},
        {"1970-01-01T00:00:00+00:00", 0},
        {"2024-03-05T14:07:09.250+00:00", 0},
        {"2024-03-05T14:07:09+02:00", 0},
        {"2024-13-05T14:07:09+00:00", 0},
        {"2024-03-05T24:07:09+00:00", 0},
        {"garbage", 0},
        {"2024-03-05", 0},
        {"2024-03-05T14:07:09+00:00 and more", 0},
    };
    for (const ParseRow& row : rows) {
        EXPECT_EQ(InternetTime::parseReply(row.reply), row.seconds) << row.reply;
    }
}

class InternetTimeRequestTest : public ::testing::Test {
protected:
    // Completions wait in the shared main-thread queue, so clearing it keeps one test's leftovers
    // from running in the next.
    void TearDown() override { MainThreadQueue::shared().clear(); }

    InternetTime time(const std::string& base = "http://127.0.0.1:47100/") {
        // The clock is injected as a lambda that reads now, so the tests move time by hand instead
        // of waiting.
        return InternetTime(fetch, base, [this] { return now; });
    }
    void drain() { MainThreadQueue::shared().drain(); }

    FakeHttpFetch fetch;
    std::chrono::steady_clock::time_point now{std::chrono::hours(1)};
    std::vector<std::int64_t> results;
    InternetTime::Completion record = [this](std::int64_t seconds) {
        results.push_back(seconds);
    };
};

TEST_F(InternetTimeRequestTest, ARequestGetsTheServicesTimePathAndDeliversOnTheMainThread) {
    InternetTime internet = time();
    EXPECT_TRUE(internet.request(InternetTime::Kind::Save, record));
    // The request URL is the base followed by utc/now.
    ASSERT_EQ(fetch.urls(), std::vector<std::string>{"http://127.0.0.1:47100/utc/now"});
    fetch.answer("2024-03-05T14:07:09+00:00");
    // The answer only queues the completion, and nothing is delivered until the queue is drained.
    EXPECT_TRUE(results.empty()) << "not inside the answer";
    drain();
    EXPECT_EQ(results, std::vector<std::int64_t>{kMarch5Epoch});
    EXPECT_FALSE(internet.inFlight(InternetTime::Kind::Save));
}

TEST_F(InternetTimeRequestTest, OneRequestOfEachKindIsInFlightAndASaveAndACheckMayRunTogether) {
    InternetTime internet = time();
    EXPECT_TRUE(internet.request(InternetTime::Kind::Save, record));
    // A second Save is refused while one is in flight, but a Check has its own slot and starts
    // anyway.
    EXPECT_FALSE(internet.request(InternetTime::Kind::Save, record));
    EXPECT_TRUE(internet.request(InternetTime::Kind::Check, record));
    EXPECT_EQ(fetch.pending(), 2u);
    fetch.answer("2024-03-05T14:07:09+00:00");
    drain();
    EXPECT_TRUE(internet.request(InternetTime::Kind::Save, record)) << "the first one has ended";
}

TEST_F(InternetTimeRequestTest, ChecksStartAtMostEveryThirtySeconds) {
    InternetTime internet = time();
    int started = 0;
    for (int pageChange = 0; pageChange < 10; ++pageChange) {
        // Ten requests two seconds apart cover 18 s, so only the first one starts. Advancing by
        // the whole check interval lets the next one through.
        started += internet.request(InternetTime::Kind::Check, record) ? 1 : 0;
        fetch.answer("2024-03-05T14:07:09+00:00");
        drain();
        now += std::chrono::seconds(2);
    }
    EXPECT_EQ(started, 1);
    now += InternetTime::kCheckInterval;
    EXPECT_TRUE(internet.request(InternetTime::Kind::Check, record));
}

TEST_F(InternetTimeRequestTest, FailuresAndEmptyRepliesDeliverNothingAndUnparsableOnesDeliverZero) {
    InternetTime internet = time();
    internet.request(InternetTime::Kind::Save, record);
    fetch.fail("timed out");
    drain();
    internet.request(InternetTime::Kind::Save, record);
    // An empty reply delivers nothing, the same as a transport failure, while an unparsable one
    // such as "soon" delivers 0.
    fetch.answer("");
    drain();
    EXPECT_TRUE(results.empty());
    internet.request(InternetTime::Kind::Save, record);
    fetch.answer("soon");
    drain();
    EXPECT_EQ(results, std::vector<std::int64_t>{0});
}

TEST_F(InternetTimeRequestTest, WithoutAServiceNothingIsRequested) {
    // An empty base URL means there is no service, so request answers false and nothing is
    // fetched.
    InternetTime internet = time("");
    EXPECT_FALSE(internet.request(InternetTime::Kind::Check, record));
    EXPECT_TRUE(fetch.urls().empty());
}

TEST_F(InternetTimeRequestTest, AReplyAfterTheRequesterIsGoneIsDropped) {
    {
        InternetTime internet = time();
        internet.request(InternetTime::Kind::Save, record);
    }
    fetch.answer("2024-03-05T14:07:09+00:00");
    drain();
    EXPECT_TRUE(results.empty());
}

} // namespace
} // namespace kovra::test
