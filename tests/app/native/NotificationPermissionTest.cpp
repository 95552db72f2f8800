// The controller's side of reminders: the permission read on becoming active, pending reminders
// cancelled, the alerts panel behind "app-settings:", and a delivered reminder's sound.
#include "app/native/AppController.h"
#include "app/native/overlay/NotificationStatusView.h"
#include "app/native/overlay/OverlayButton.h"
#include "app/native/overlay/SystemOverlayHost.h"
#include "engine/platform/Application.h"
#include "engine/platform/UserDefault.h"
#include "game/shell/AppDelegate.h"
#include "tests/support/FakePlatform.h"
#include "tests/support/GameHarness.h"

#include <gtest/gtest.h>

namespace kovra::test {
namespace {

class NotificationPermissionTest : public GameTest {
protected:
    // The fake is installed before any test launches the game, so the controller uses it from the
    // start; the platform owns it, and the test only borrows the pointer.
    void SetUp() override {
        auto fake = std::make_unique<FakeNotifications>();
        notifications = fake.get();
        game.app().platform.notifications = std::move(fake);
    }
    // Reads the stored "alerts" flag, which is false when it was never written.
    bool alertsKey() const { return UserDefault::getInstance()->getBoolForKey("alerts", false); }

    FakeNotifications* notifications = nullptr;
};

TEST_F(NotificationPermissionTest, BecomingActiveReadsThePermissionAndSwitchesAlertsOnOnce) {
    game.launch();
    game.step();
    EXPECT_TRUE(game.app().alertsPermitted);
    EXPECT_TRUE(alertsKey());
    EXPECT_EQ(game.logs().count("Notifications Enabled ios 8"), 1);

    // Clearing the flag and becoming active again shows that it is switched on only the first time
    // the permission is seen, not on every activation.
    UserDefault::getInstance()->setBoolForKey("alerts", false);
    game.foreground();
    game.step();
    EXPECT_FALSE(alertsKey()) << "switched on only when the permission is first seen";

    // Once the fake denies permission, the next activation reads the new answer and logs the other
    // line.
    notifications->allowed = false;
    game.foreground();
    game.step();
    EXPECT_FALSE(game.app().alertsPermitted);
    EXPECT_EQ(game.logs().count("Notifications not Enabled ios 8"), 1);
}

TEST_F(NotificationPermissionTest, BecomingActiveCancelsPendingReminders) {
    game.launch();
    notifications->schedule({{3600, "Your 'Double Coins Round' is ready!", "shotgunReload"}});
    // The count is taken after launch, so any cancel done during launch does not count.
    const int cancels = notifications->cancels;
    game.foreground();
    EXPECT_EQ(notifications->cancels, cancels + 1);
    EXPECT_FALSE(notifications->hasPending());
    // With nothing pending, a second activation cancels nothing.
    game.foreground();
    EXPECT_EQ(notifications->cancels, cancels + 1) << "nothing pending, nothing cancelled";
}

TEST_F(NotificationPermissionTest, ADeliveredReminderPlaysItsSoundInTheGame) {
    game.launch();
    notifications->schedule({{0, "Your 'Double Coins Round' is ready!", "shotgunReload"}});
    notifications->deliverAll();
    game.step();
    EXPECT_EQ(game.audio().effectPlays("shotgunReload.caf"), 1);
}

TEST_F(NotificationPermissionTest, TheSettingsAddressOpensTheAlertsPanelWhichLooksAgain) {
    notifications->allowed = false;
    game.launch();
    game.step();
    // openURL takes the settings address; the panel appears after the next frame.
    ASSERT_TRUE(Application::getInstance()->openURL("app-settings:"));
    game.step();
    auto* panel = dynamic_cast<NotificationStatusView*>(SystemOverlayHost::shared()->getCurrentView());
    ASSERT_NE(panel, nullptr);
    // "denied by the test" is the reason the fake gives when permission is off.
    EXPECT_EQ(panel->getTexts(), std::vector<std::string>{"denied by the test"});
    notifications->allowed = true;
    const int checks = notifications->permissionChecks;
    // CHECK AGAIN asks the fake once more. With permission now allowed, it updates both the app's
    // flag and the panel's text.
    game.tap(panel->findButton("CHECK AGAIN")->worldCentre());
    game.step();
    EXPECT_EQ(notifications->permissionChecks, checks + 1);
    EXPECT_TRUE(game.app().alertsPermitted);
    EXPECT_EQ(panel->getTexts(), std::vector<std::string>{"Reminders can be shown."});
}

TEST_F(NotificationPermissionTest, ThePermissionAnswerIsLogged) {
    game.launch();
    // Each answer is passed to the controller directly, and each must log its own line exactly
    // once.
    game.controller().didRegisterUserNotificationSettings(true);
    game.controller().didRegisterUserNotificationSettings(false);
    EXPECT_EQ(game.logs().count("Yuuuuup"), 1);
    EXPECT_EQ(game.logs().count("Nuuuuup"), 1);
}

} // namespace
} // namespace kovra::test
