// The libcurl fetcher against a responder on 127.0.0.1: replies, limits, failures, and internet time
// end to end.
#include "app/native/desktop/CurlHttpFetch.h"

#include "engine/core/MainThreadQueue.h"
#include "game/shell/InternetTime.h"
#include "tests/support/LoopbackHttpResponder.h"
#include "tests/support/WaitUntil.h"

#include <gtest/gtest.h>

#include <optional>

namespace kovra::test {
namespace {

using namespace std::chrono_literals;

// Limits no transfer on loopback reaches, however busy the machine; and limits short enough for a test
// to see a reply held back past them.
constexpr CurlHttpFetch::Limits kPatientLimits{kPatience, 2 * kPatience, 64};
// The third value, 64, is the byte cap that the /at-cap body meets exactly and the /over-cap body
// passes by one. The quick limits keep the same cap, so only the first two values differ from the
// patient ones.
constexpr CurlHttpFetch::Limits kQuickLimits{500ms, 1000ms, 64};

// Each test gets its own responder. TearDown empties the shared main-thread queue so that a reply
// still waiting there, whose callback captures a finished test's locals by reference, is never run
// later.
class CurlHttpFetchTest : public ::testing::Test {
protected:
    void TearDown() override { MainThreadQueue::shared().clear(); }

    // Drains the main-thread queue until the result came.
    HttpResult fetch(CurlHttpFetch& fetcher, const std::string& url) {
        // The result stays empty until the callback runs on the main thread. When the wait fails,
        // value_or hands back a default HttpResult, so the caller's checks fail instead of the
        // test throwing.
        std::optional<HttpResult> result;
        fetcher.get(url, [&result](const HttpResult& reply) { result = reply; });
        EXPECT_TRUE(drainUntil([&result] { return result.has_value(); })) << "no result for " << url;
        return result.value_or(HttpResult{});
    }

    // Each route maps a path to its canned reply. A path that is not listed, such as /missing, is
    // answered with 404. /moved carries a Location header, and the limits test expects it to fail
    // as a 302, so the fetcher does not follow redirects.
    LoopbackHttpResponder responder{{
        {"/utc/now", {.body = "2024-03-05T14:07:09+00:00"}},
        {"/at-cap", {.body = std::string(64, 'x')}},
        {"/over-cap", {.body = std::string(65, 'x')}},
        {"/slow", {.body = "late", .delay = 10min}}, // held back until the responder goes
        {"/moved", {.status = 302, .headers = "Location: /utc/now\r\n"}},
    }};
};

TEST_F(CurlHttpFetchTest, AReplyArrivesOnTheMainThreadNotInsideTheCall) {
    CurlHttpFetch fetcher(kPatientLimits);
    bool arrived = false;
    fetcher.get(responder.baseUrl() + "/utc/now", [&arrived](const HttpResult&) { arrived = true; });
    // Nothing has drained the main-thread queue yet, so arrived could only be true if get ran the
    // callback inside the call.
    EXPECT_FALSE(arrived);
    const HttpResult result = fetch(fetcher, responder.baseUrl() + "/utc/now");
    EXPECT_TRUE(result.ok) << result.error;
    EXPECT_EQ(result.status, 200);
    EXPECT_EQ(result.body, "2024-03-05T14:07:09+00:00");
}

struct LimitRow {
    const char* path;
    CurlHttpFetch::Limits limits;
    bool ok;
    const char* error;
};

// Each row gives a path, the limits to use, the expected ok and a piece of text the error must
// contain. "imed out" matches both "timed out" and "Timed out".
TEST_F(CurlHttpFetchTest, RepliesBeyondTheLimitsFail) {
    const LimitRow rows[] = {
        {"/at-cap", kPatientLimits, true, ""},
        {"/over-cap", kPatientLimits, false, "longer than 64 bytes"},
        {"/moved", kPatientLimits, false, "HTTP status 302"},
        {"/missing", kPatientLimits, false, "HTTP status 404"},
        {"/slow", kQuickLimits, false, "imed out"},
    };
    for (const LimitRow& row : rows) {
        // A fresh fetcher is built for each row because the limits are fixed when the fetcher is
        // constructed.
        CurlHttpFetch fetcher(row.limits);
        const HttpResult result = fetch(fetcher, responder.baseUrl() + row.path);
        EXPECT_EQ(result.ok, row.ok) << row.path << ": " << result.error;
        // For the /at-cap row the expected text is empty, and find("") returns 0, so this check
        // always passes for a success.
        EXPECT_NE(result.error.find(row.error), std::string::npos) << row.path << ": " << result.error;
        // Every failing row must come back with an empty body.
        EXPECT_TRUE(row.ok || result.body.empty()) << row.path;
    }
}

TEST_F(CurlHttpFetchTest, OtherSchemesAndClosedPortsFail) {
    CurlHttpFetch fetcher(kPatientLimits);
    // Only an http URL to a listening port can succeed: the file and ftp schemes fail, and so does
    // port 1 on loopback, where nothing listens.
    EXPECT_FALSE(fetch(fetcher, "file:///etc/passwd").ok);
    EXPECT_FALSE(fetch(fetcher, "ftp://127.0.0.1/").ok);
    EXPECT_FALSE(fetch(fetcher, "http://127.0.0.1:1/utc/now").ok);
}

TEST_F(CurlHttpFetchTest, WithoutLibcurlEveryRequestFailsSayingSo) {
    // The second argument names the library to load. A name that cannot be loaded must make the
    // fetcher fail requests, not crash.
    CurlHttpFetch fetcher(kPatientLimits, "libkovra-no-such-curl.so.4");
    // Two requests show that the failure, and its message, repeat after the first attempt.
    for (int request = 0; request < 2; ++request) {
        const HttpResult result = fetch(fetcher, responder.baseUrl() + "/utc/now");
        EXPECT_FALSE(result.ok);
        // rfind with position 0 returns 0 only when the error starts with this text.
        EXPECT_EQ(
            result.error.rfind("libcurl is unavailable: libkovra-no-such-curl.so.4 cannot be loaded", 0), 0u)
            << result.error;
        EXPECT_TRUE(result.body.empty());
    }
}

TEST_F(CurlHttpFetchTest, DestroyingTheFetcherAbandonsARequestInFlight) {
    bool arrived = false;
    const auto start = std::chrono::steady_clock::now();
    {
        CurlHttpFetch fetcher(kPatientLimits);
        // The responder holds this reply back longer than the fetcher lives.
        fetcher.get(responder.baseUrl() + "/slow", [&arrived](const HttpResult&) { arrived = true; });
        // The test waits until the responder has seen the request, so the fetcher is destroyed
        // mid-transfer rather than before anything was sent.
        ASSERT_TRUE(waitUntil([this] { return responder.requestCount() == 1; })) << "the request never came";
    }
    // Any reply the destroyed fetcher might have queued runs here, and its callback must not.
    MainThreadQueue::shared().drain();
    EXPECT_FALSE(arrived);
    // /slow is held back for ten minutes, so finishing well under kPatience shows that destruction
    // cut the transfer short.
    EXPECT_LT(std::chrono::steady_clock::now() - start, kPatience)
        << "the transfer is aborted, not waited for";
}

// Two InternetTime objects share one fetcher. The absent one pushes negated seconds, so any value
// it delivered would show up as a second, negative entry.
TEST_F(CurlHttpFetchTest, InternetTimeEndToEndAndWithNoServerNothingArrives) {
    CurlHttpFetch fetcher(kPatientLimits);
    std::vector<std::int64_t> times;
    InternetTime served(fetcher, responder.baseUrl());
    served.request(InternetTime::Kind::Save, [&times](std::int64_t seconds) { times.push_back(seconds); });
    InternetTime absent(fetcher, "http://127.0.0.1:1");
    absent.request(InternetTime::Kind::Check, [&times](std::int64_t seconds) { times.push_back(-seconds); });
    EXPECT_TRUE(drainUntil([&] {
        return !served.inFlight(InternetTime::Kind::Save) && !absent.inFlight(InternetTime::Kind::Check);
    }));
    // The one value expected is the served /utc/now time in seconds. The request to the closed
    // port must add nothing.
    EXPECT_EQ(times, std::vector<std::int64_t>{1709647629});
}

} // namespace
} // namespace kovra::test
