// Reminders kept by the game: the file channel, the denied channel, the pending list on disk.
#include "app/native/desktop/LocalNotifications.h"

#include "engine/core/MainThreadQueue.h"
#include "tests/support/TemporaryFolder.h"
#include "tests/support/WaitUntil.h"

#include <gtest/gtest.h>

#include <fstream>
#include <optional>
#include <sstream>

namespace kovra::test {
namespace {

constexpr std::time_t kJan31Of2025 = 1738326896; // 2025-01-31T12:34:56Z: long past
constexpr std::time_t kJan31Of2035 = 2053859696; // 2035-01-31T12:34:56Z: still to come

std::string readNotes(const std::filesystem::path& path) {
    std::ifstream file(path);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

class LocalNotificationsTest : public ::testing::Test {
protected:
    void TearDown() override { MainThreadQueue::shared().clear(); }

    // Reminders are set from the given "now"; they fall due by the real clock.
    std::unique_ptr<LocalNotifications> make(std::unique_ptr<NotificationChannel> channel,
                                             std::time_t now = kJan31Of2035) {
        // The clock callback returns the fixed "now" as a JobThread::Clock time on every call.
        return std::make_unique<LocalNotifications>(std::move(channel), reminders().string(),
                                                    [now] { return JobThread::Clock::from_time_t(now); });
    }
    std::filesystem::path reminders() const { return home.path() / "reminders.json"; }
    std::filesystem::path log() const { return home.path() / "notifications.log"; }

    TemporaryFolder home{"kovra-notify"};
};

TEST_F(LocalNotificationsTest, PendingRemindersAreListedOnDiskUntilCancelled) {
    auto notifications = make(std::make_unique<FileNotificationChannel>(log().string()));
    // Offsets are in seconds from "now". Worked example: 12:34:56 plus 3600 is 13:34:56 the same
    // day, and plus another 172800 (two days) is 2035-02-02T13:34:56Z. The third field does not
    // appear in the saved list.
    notifications->schedule({{3600, "Your 'Double Coins Round' is ready!", "shotgunReload"},
                             {3600 + 172800, "Don't forget your 'Double Coins Round'!", "shotgunReload"}});
    EXPECT_TRUE(notifications->hasPending());
    EXPECT_EQ(readNotes(reminders()),
              "{\"reminders\":[{\"at\":\"2035-01-31T13:34:56Z\",\"text\":\"Your 'Double Coins "
              "Round' is ready!\"},{\"at\":\"2035-02-02T13:34:56Z\",\"text\":\"Don't forget "
              "your 'Double Coins Round'!\"}]}\n");
    notifications->cancelAll();
    EXPECT_FALSE(notifications->hasPending());
    // Cancelling every reminder removes the file instead of leaving an empty list.
    EXPECT_FALSE(std::filesystem::exists(reminders()));
}

TEST_F(LocalNotificationsTest, TheFileChannelIsAlwaysPermittedAndWritesEachDueReminder) {
    // Here "now" is in 2025, so an offset of 0 is already long past by the real clock.
    auto notifications = make(std::make_unique<FileNotificationChannel>(log().string()), kJan31Of2025);
    std::optional<bool> answer;
    notifications->requestPermission([&answer](bool allowed) { answer = allowed; });
    // The permission answer comes through the main-thread queue, so the queue must be drained
    // before the answer is seen.
    ASSERT_TRUE(drainUntil([&] { return answer.has_value(); }));
    EXPECT_TRUE(*answer);
    EXPECT_TRUE(notifications->permitted());
    std::vector<std::string> heard;
    notifications->setDeliveryListener(
        [&heard](const Reminder& reminder) { heard.push_back(reminder.text); });
    // Set from a "now" long past, the reminder is due at once.
    notifications->schedule({{0, "now", ""}});
    ASSERT_TRUE(drainUntil([&] { return !heard.empty(); }));
    // Each due reminder is logged as a UTC time ending in Z, a space, and the text.
    EXPECT_NE(readNotes(log()).find("Z now\n"), std::string::npos);
}

TEST_F(LocalNotificationsTest, TheDeniedChannelIsNeverPermittedAndSaysWhy) {
    auto notifications = make(std::make_unique<DeniedNotificationChannel>());
    std::optional<bool> answer;
    notifications->checkPermission([&answer](bool allowed) { answer = allowed; });
    ASSERT_TRUE(drainUntil([&] { return answer.has_value(); }));
    EXPECT_FALSE(*answer);
    EXPECT_FALSE(notifications->permitted());
    // The denied channel gives a fixed reason naming the KOVRA_NOTIFY setting.
    EXPECT_EQ(notifications->unavailableReason(),
              "Alerts are turned off in the game's settings (KOVRA_NOTIFY).");
}

TEST_F(LocalNotificationsTest, AnAnswerForANotifierThatIsGoneIsDropped) {
    bool answered = false;
    {
        auto notifications = make(std::make_unique<FileNotificationChannel>(log().string()));
        notifications->checkPermission([&answered](bool) { answered = true; });
        // The test waits until the answer is posted but does not drain the queue, so the answer is
        // still waiting when the notifier is destroyed.
        ASSERT_TRUE(waitUntil([] { return MainThreadQueue::shared().hasWaiting(); }))
            << "no answer was posted";
    }
    MainThreadQueue::shared().drain();
    // Draining after the destruction runs the posted answer, and it must not reach the callback.
    EXPECT_FALSE(answered);
}

} // namespace
} // namespace kovra::test
