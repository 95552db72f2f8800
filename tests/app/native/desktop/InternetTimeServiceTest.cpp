// Internet time end to end: the game's requests through libcurl against a real kovra-svc on an
// ephemeral loopback port, saving and checking; and nothing when the service is gone.
#include "app/native/desktop/CurlHttpFetch.h"
#include "engine/core/MainThreadQueue.h"
#include "game/shell/InternetTime.h"
#include "tests/support/WaitUntil.h"
#include "tests/svc/server/TestClient.h"

#include <gtest/gtest.h>

#include <ctime>
#include <optional>

namespace kovra::test {
namespace {

class InternetTimeServiceTest : public ::testing::Test {
protected:
    // The fetcher uses its default limits. TearDown clears any queued callbacks that capture a
    // finished test's locals.
    void TearDown() override { MainThreadQueue::shared().clear(); }

    CurlHttpFetch fetch;
};

TEST_F(InternetTimeServiceTest, SavingAndCheckingBothReadTheServicesUtcTime) {
    svc::test::RunningServer server;
    ASSERT_TRUE(server.running());
    InternetTime internet(fetch, "http://127.0.0.1:" + std::to_string(server.port()));
    std::optional<std::int64_t> saved;
    std::optional<std::int64_t> checked;
    // asked and answered bracket the service's replies in whole seconds of the local clock, which
    // the service on loopback shares.
    const std::int64_t asked = std::time(nullptr);
    ASSERT_TRUE(
        internet.request(InternetTime::Kind::Save, [&saved](std::int64_t seconds) { saved = seconds; }));
    // Both kinds can be in flight at once; request returns true when it starts one.
    ASSERT_TRUE(
        internet.request(InternetTime::Kind::Check, [&checked](std::int64_t seconds) { checked = seconds; }));
    ASSERT_TRUE(drainUntil([&] { return saved && checked; }));
    const std::int64_t answered = std::time(nullptr);
    for (const std::int64_t time : {*saved, *checked}) {
        EXPECT_GE(time, asked);
        EXPECT_LE(time, answered);
    }
}

TEST_F(InternetTimeServiceTest, WithTheServiceGoneNothingArrivesAndTheNextRequestMayStart) {
    std::string address;
    {
        svc::test::RunningServer server;
        // The address is kept, but the server stops when its scope ends, so the port is closed by
        // the time of the request.
        address = "http://127.0.0.1:" + std::to_string(server.port());
    }
    InternetTime internet(fetch, address);
    bool arrived = false;
    internet.request(InternetTime::Kind::Save, [&arrived](std::int64_t) { arrived = true; });
    // A failed request must still clear its in-flight mark, or the request at the end would be
    // refused.
    ASSERT_TRUE(drainUntil([&] { return !internet.inFlight(InternetTime::Kind::Save); }));
    EXPECT_FALSE(arrived);
    EXPECT_TRUE(internet.request(InternetTime::Kind::Save, [](std::int64_t) {}));
}

} // namespace
} // namespace kovra::test
