// Internet time end to end: the game's requests through libcurl against a real kovra-svc on an
// ephemeral loopback port, saving and checking; and nothing when the service is gone.
#include "app/native/desktop/CurlHttpFetch.h"
#include "engine/core/MainThreadQueue.h"
#include "game/shell/InternetTime.h"
#include "tests/svc/server/TestClient.h"

#include <gtest/gtest.h>

#include <ctime>
#include <functional>
#include <optional>

namespace kovra::test {
namespace {

using namespace std::chrono_literals;

bool drainUntil(const std::function<bool()>& done) {
    const auto deadline = std::chrono::steady_clock::now() + 5s;
    while (!done() && std::chrono::steady_clock::now() < deadline) {
        MainThreadQueue::shared().drain();
        std::this_thread::sleep_for(5ms);
    }
    return done();
}

class InternetTimeServiceTest : public ::testing::Test {
protected:
    void TearDown() override { MainThreadQueue::shared().clear(); }

    CurlHttpFetch fetch;
};

TEST_F(InternetTimeServiceTest, SavingAndCheckingBothReadTheServicesUtcTime) {
    svc::test::RunningServer server;
    ASSERT_TRUE(server.running());
    InternetTime internet(fetch, "http://127.0.0.1:" + std::to_string(server.port()));
    std::optional<std::int64_t> saved;
    std::optional<std::int64_t> checked;
    ASSERT_TRUE(
        internet.request(InternetTime::Kind::Save, [&saved](std::int64_t seconds) { saved = seconds; }));
    ASSERT_TRUE(
        internet.request(InternetTime::Kind::Check, [&checked](std::int64_t seconds) { checked = seconds; }));
    ASSERT_TRUE(drainUntil([&] { return saved && checked; }));
    const std::int64_t now = std::time(nullptr);
    EXPECT_NEAR(static_cast<double>(*saved), static_cast<double>(now), 2.0);
    EXPECT_NEAR(static_cast<double>(*checked), static_cast<double>(now), 2.0);
}

TEST_F(InternetTimeServiceTest, WithTheServiceGoneNothingArrivesAndTheNextRequestMayStart) {
    std::string address;
    {
        svc::test::RunningServer server;
        address = "http://127.0.0.1:" + std::to_string(server.port());
    }
    InternetTime internet(fetch, address);
    bool arrived = false;
    internet.request(InternetTime::Kind::Save, [&arrived](std::int64_t) { arrived = true; });
    ASSERT_TRUE(drainUntil([&] { return !internet.inFlight(InternetTime::Kind::Save); }));
    EXPECT_FALSE(arrived);
    EXPECT_TRUE(internet.request(InternetTime::Kind::Save, [](std::int64_t) {}));
}

} // namespace
} // namespace kovra::test
