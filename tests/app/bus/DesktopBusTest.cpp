// The session-bus back ends against services the test owns on the private bus of dbus-run-session:
// reminders as desktop notifications, and addresses through the desktop portal.
#include "app/native/desktop/DesktopNotificationChannel.h"
#include "app/native/desktop/LocalNotifications.h"
#include "app/native/desktop/PortalUrlLauncher.h"
#include "engine/core/MainThreadQueue.h"
#include "tests/app/bus/FakeBusServices.h"
#include "tests/support/TemporaryFolder.h"
#include "tests/support/WaitUntil.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <optional>

namespace kovra::test {
namespace {

class DesktopBusTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Never on the user's own bus: the test binary owns names there.
        if (std::getenv("KOVRA_PRIVATE_BUS") == nullptr) {
            GTEST_SKIP() << "runs under dbus-run-session (ctest sets KOVRA_PRIVATE_BUS)";
        }
    }
    // Empties the shared main-thread queue so that work queued during one test is not left for the
    // next.
    void TearDown() override { MainThreadQueue::shared().clear(); }

    // Builds notifications over the desktop channel, with the reminder store in the temporary
    // home. It returns only after the permission check has answered, so permitted() and
    // unavailableReason() show whether a notification server was on the bus at that moment.
    std::unique_ptr<LocalNotifications> desktopNotifications() {
        auto notifications = std::make_unique<LocalNotifications>(
            std::make_unique<DesktopNotificationChannel>(), (home.path() / "reminders.json").string());
        std::optional<bool> checked;
        // The callback writes into a local, so drainUntil must see it set before this function
        // returns and the local goes away.
        notifications->checkPermission([&checked](bool allowed) { checked = allowed; });
        EXPECT_TRUE(drainUntil([&] { return checked.has_value(); }));
        return notifications;
    }

    TemporaryFolder home{"kovra-bus"};
};

TEST_F(DesktopBusTest, AlertsArePermittedOnlyWhileANotificationServerIsOnTheBus) {
    std::unique_ptr<LocalNotifications> without = desktopNotifications();
    EXPECT_FALSE(without->permitted());
    EXPECT_EQ(without->unavailableReason(), "No notification server runs on the session bus.");

    // The server is registered only after the first check. The second LocalNotifications then
    // checks again with the server present, so one test sees both answers.
    FakeNotificationServer server;
    ASSERT_TRUE(server.ok());
    std::unique_ptr<LocalNotifications> with = desktopNotifications();
    EXPECT_TRUE(with->permitted());
    EXPECT_EQ(with->unavailableReason(), "");
}

TEST_F(DesktopBusTest, ADueReminderIsSentAsANotificationAndTheGameHearsOfIt) {
    FakeNotificationServer server;
    ASSERT_TRUE(server.ok());
    std::unique_ptr<LocalNotifications> notifications = desktopNotifications();
    std::vector<std::string> heard;
    notifications->setDeliveryListener(
        [&heard](const Reminder& reminder) { heard.push_back(reminder.sound); });
    // Two reminders, due in 0 and in 172800 (two days, by the test's own message). Only the first
    // is due, so exactly one notice reaches the server and the second stays pending until
    // cancelAll.
    notifications->schedule({{0, "Your 'Double Coins Round' is ready!", "shotgunReload"},
                             {172800, "Don't forget your 'Double Coins Round'!", "shotgunReload"}});
    ASSERT_TRUE(drainUntil([&] { return !heard.empty(); }));
    const std::vector<FakeNotificationServer::Notice> notices = server.notices();
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_EQ(notices[0].appName, "Kovra 2");
    EXPECT_EQ(notices[0].summary, "Kovra 2");
    EXPECT_EQ(notices[0].body, "Your 'Double Coins Round' is ready!");
    // In the notifications spec, an expiry of -1 leaves the timeout to the server's default.
    EXPECT_EQ(notices[0].expiry, -1);
    // The listener hears the reminder's sound name, not its text.
    EXPECT_EQ(heard, std::vector<std::string>{"shotgunReload"});
    EXPECT_TRUE(notifications->hasPending()) << "the second reminder waits two days";
    notifications->cancelAll();
    EXPECT_FALSE(notifications->hasPending());
}

// The capabilities a fake server advertises, and the body it must then receive for the same
// reminder text.
struct MarkupRow {
    std::vector<std::string> capabilities;
    std::string body;
};

TEST_F(DesktopBusTest, TextIsNeverReadAsMarkup) {
    // With body-markup advertised, the text is escaped so the server shows it literally: "<"
    // becomes "&lt;", ">" becomes "&gt;" and "&" becomes "&amp;". Without that capability, the
    // text goes unchanged.
    const MarkupRow rows[] = {
        {{"body", "body-markup"}, "Coins &lt;b&gt;&amp;&lt;/b&gt; more"},
        {{"body"}, "Coins <b>&</b> more"},
    };
    for (const MarkupRow& row : rows) {
        // Each row gets a fresh server, destroyed at the end of its iteration, so each row's
        // LocalNotifications sees only that row's capabilities.
        FakeNotificationServer server(row.capabilities);
        ASSERT_TRUE(server.ok());
        std::unique_ptr<LocalNotifications> notifications = desktopNotifications();
        bool heard = false;
        notifications->setDeliveryListener([&heard](const Reminder&) { heard = true; });
        notifications->schedule({{0, "Coins <b>&</b> more", ""}});
        ASSERT_TRUE(drainUntil([&] { return heard; }));
        ASSERT_EQ(server.notices().size(), 1u);
        EXPECT_EQ(server.notices()[0].body, row.body);
    }
}

TEST_F(DesktopBusTest, WithoutAServerTheAutomaticChannelWritesTheFile) {
    const std::string log = (home.path() / "notifications.log").string();
    // No server is on the bus here, so the automatic channel falls back from the desktop channel
    // to the file one.
    LocalNotifications notifications(
        std::make_unique<AutoNotificationChannel>(std::make_unique<DesktopNotificationChannel>(),
                                                  std::make_unique<FileNotificationChannel>(log)),
        (home.path() / "reminders.json").string());
    bool heard = false;
    notifications.setDeliveryListener([&heard](const Reminder&) { heard = true; });
    // A negative delay is already past due and is still delivered.
    notifications.schedule({{-5, "Your 'Double Coins Round' is ready!", ""}});
    ASSERT_TRUE(drainUntil([&] { return heard; }));
    std::ifstream file(log);
    std::string line;
    std::getline(file, line);
    // Only checks that the reminder text follows "Z " somewhere on the first line; the rest of the
    // line is not checked.
    EXPECT_NE(line.find("Z Your 'Double Coins Round' is ready!"), std::string::npos) << line;
    // With the file channel behind it, the automatic channel reports permission even though no
    // notification server runs.
    EXPECT_TRUE(notifications.permitted());
}

TEST_F(DesktopBusTest, ThePortalGetsTheExactAddress) {
    FakePortal portal;
    ASSERT_TRUE(portal.ok());
    int fallbacks = 0;
    // The fallback counts its calls; with the portal answering, it must never run.
    PortalUrlLauncher launcher([&fallbacks](const std::string&) { return ++fallbacks > 0; });
    std::optional<bool> opened;
    const std::string url = "https://kovra.games/?from=game&v=2";
    launcher.open(url, [&opened](bool answer) { opened = answer; });
    ASSERT_TRUE(drainUntil([&] { return opened.has_value(); }));
    EXPECT_TRUE(*opened);
    // The portal receives the address unchanged, query string included.
    EXPECT_EQ(portal.uris(), std::vector<std::string>{url});
    EXPECT_EQ(fallbacks, 0);
}

TEST_F(DesktopBusTest, WithoutAPortalTheFallbackIsTriedAndItsAnswerGivenBack) {
    // Runs with both answers of the fallback, to show the launcher passes back whatever the
    // fallback returned rather than a fixed value.
    for (const bool fallbackOpens : {true, false}) {
        std::vector<std::string> tried;
        // No FakePortal exists in this test, so the launcher must turn to the fallback, and call
        // it exactly once with the same address.
        PortalUrlLauncher launcher([&](const std::string& url) {
            tried.push_back(url);
            return fallbackOpens;
        });
        std::optional<bool> opened;
        launcher.open("https://kovra.games/", [&opened](bool answer) { opened = answer; });
        ASSERT_TRUE(drainUntil([&] { return opened.has_value(); }));
        EXPECT_EQ(*opened, fallbackOpens);
        EXPECT_EQ(tried, std::vector<std::string>{"https://kovra.games/"});
    }
}

} // namespace
} // namespace kovra::test
