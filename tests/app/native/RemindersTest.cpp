// The controller's side of reminders: the permission read on becoming active (remembered across
// launches; where it cannot be, the player's switch left alone), the two bonus reminders scheduled on
// going to the background, pending reminders cancelled, the alerts panel behind "app-settings:", and a
// delivered reminder's sound.
#include "app/native/AppController.h"
#include "app/native/PlatformState.h"
#include "app/native/overlay/NotificationStatusView.h"
#include "app/native/overlay/OverlayButton.h"
#include "app/native/overlay/SystemOverlayHost.h"
#include "engine/platform/Application.h"
#include "engine/platform/AtomicFile.h"
#include "engine/platform/FileUtils.h"
#include "engine/platform/UserDefault.h"
#include "game/shell/AppDelegate.h"
#include "game/shell/BonusSchedule.h"
#include "game/shell/BootClock.h"
#include "tests/app/native/OverlayTesting.h"
#include "tests/support/BonusTimerSave.h"
#include "tests/support/FakePlatform.h"
#include "tests/support/GameHarness.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <string>

namespace kovra::test {
namespace {

class RemindersTest : public GameTest {
protected:
    void SetUp() override {
        notifications = installFake<FakeNotifications>(game.app().platform.notifications);
    }
    bool alertsKey() const { return UserDefault::getInstance()->getBoolForKey("alerts", false); }
    // The program started again over the same home, the system answering the permission so.
    void relaunch(bool allowed) {
        game.restart();
        notifications = installFake<FakeNotifications>(game.app().platform.notifications);
        notifications->allowed = allowed;
        game.launch();
        game.step();
    }
    static std::string stateFile() {
        return FileUtils::getInstance()->getWritablePath() + std::string(PlatformState::kFileName);
    }
    static void alertsOff() {
        UserDefault::getInstance()->setBoolForKey("alerts", false);
        UserDefault::getInstance()->flush();
    }
    // Every rename onto the state file fails, as on a disk that errs there: the permission cannot be
    // written, even by root.
    static int failingOntoTheState(const char* from, const char* to) {
        if (to == stateFile()) {
            errno = EIO;
            return -1;
        }
        return ::rename(from, to);
    }
    static void stateUnwritable() { setRenameCall(&failingOntoTheState); }
    static void stateWritable() { setRenameCall(nullptr); }
    void TearDown() override { stateWritable(); }

    FakeNotifications* notifications = nullptr;
};

TEST_F(RemindersTest, BecomingActiveReadsThePermissionAndSwitchesAlertsOnOnce) {
    game.launch();
    game.step();
    EXPECT_TRUE(game.app().alertsPermitted);
    EXPECT_TRUE(alertsKey());
    EXPECT_EQ(game.logs().count("Notifications Enabled ios 8"), 1);

    UserDefault::getInstance()->setBoolForKey("alerts", false);
    game.foreground();
    game.step();
    EXPECT_FALSE(alertsKey()) << "switched on only when the permission is first seen";

    notifications->allowed = false;
    game.foreground();
    game.step();
    EXPECT_FALSE(game.app().alertsPermitted);
    EXPECT_EQ(game.logs().count("Notifications not Enabled ios 8"), 1);
}

struct RelaunchRow {
    const char* name;
    bool allowedBefore;
    bool allowedAfter;
    bool alertsAfter;
};

// The player turned alerts off; the next launch turns them on again only for a permission refused
// before and granted now.
TEST_F(RemindersTest, AlertsTurnedOffStayOffAtTheNextLaunchUnlessThePermissionIsNewlyGranted) {
    const RelaunchRow rows[] = {
        {"granted, then granted", true, true, false},
        {"refused, then granted", false, true, true},
        {"granted, then refused", true, false, false},
        {"refused, then refused", false, false, false},
    };
    for (const RelaunchRow& row : rows) {
        SCOPED_TRACE(row.name);
        relaunch(row.allowedBefore);
        EXPECT_EQ(game.app().alertsPermitted, row.allowedBefore);
        UserDefault::getInstance()->setBoolForKey("alerts", false);
        UserDefault::getInstance()->flush();
        relaunch(row.allowedAfter);
        EXPECT_EQ(game.app().alertsPermitted, row.allowedAfter);
        EXPECT_EQ(alertsKey(), row.alertsAfter);
    }
}

// A read-only data folder: the permission cannot be kept, so each launch would see it as new.
TEST_F(RemindersTest, APermissionThatCannotBeKeptLeavesThePlayersSwitchAsItIs) {
    alertsOff();
    stateUnwritable();
    for (const int launch : {1, 2}) {
        SCOPED_TRACE(launch);
        relaunch(true);
        EXPECT_TRUE(game.app().alertsPermitted);
        EXPECT_FALSE(alertsKey());
        EXPECT_EQ(game.logs().count(stateFile()), launch) << "one line a launch";
    }
}

struct GrantRow {
    const char* name;
    bool refusedFirst;    // refused at launch, granted at a later look; else granted at launch, first seen
    bool firstWriteFails; // the grant is kept only at the look after
};

// A permission granted after a refusal, or seen for the first time, switches alerts on once it is kept,
// whether by its first write or a later one; the next launch knows it, and the player's "off" stays off.
TEST_F(RemindersTest, ANewlyGrantedPermissionSwitchesAlertsOnWhicheverWriteKeepsIt) {
    const GrantRow rows[] = {
        {"first seen, kept at once", false, false},
        {"first seen, kept at the next look", false, true},
        {"granted after a refusal, kept at once", true, false},
        {"granted after a refusal, kept at the next look", true, true},
    };
    for (const GrantRow& row : rows) {
        SCOPED_TRACE(row.name);
        std::filesystem::remove_all(stateFile());
        alertsOff();
        if (row.refusedFirst) {
            relaunch(false);
        }
        if (row.firstWriteFails) {
            stateUnwritable();
        }
        if (row.refusedFirst) {
            notifications->allowed = true;
            game.foreground();
            game.step();
        } else {
            relaunch(true);
        }
        EXPECT_EQ(alertsKey(), !row.firstWriteFails) << "on once the grant is kept";
        stateWritable();
        game.foreground();
        game.step();
        EXPECT_TRUE(alertsKey());
        EXPECT_TRUE(PlatformState(stateFile()).alertsPermitted());
        alertsOff();
        relaunch(true);
        EXPECT_FALSE(alertsKey()) << "the player's off stays off";
    }
}

TEST_F(RemindersTest, BecomingActiveCancelsPendingReminders) {
    game.launch();
    notifications->schedule({{3600, "Your 'Double Coins Round' is ready!", "shotgunReload"}});
    const int cancels = notifications->cancels;
    game.foreground();
    EXPECT_EQ(notifications->cancels, cancels + 1);
    EXPECT_FALSE(notifications->hasPending());
    game.foreground();
    EXPECT_EQ(notifications->cancels, cancels + 1) << "nothing pending, nothing cancelled";
}

TEST_F(RemindersTest, ADeliveredReminderPlaysItsSoundInTheGame) {
    game.launch();
    notifications->schedule({{0, "Your 'Double Coins Round' is ready!", "shotgunReload"}});
    notifications->deliverAll();
    game.step();
    EXPECT_EQ(game.audio().effectPlays("shotgunReload.caf"), 1);
}

TEST_F(RemindersTest, TheSettingsAddressOpensTheAlertsPanelWhichLooksAgain) {
    notifications->allowed = false;
    game.launch();
    game.step();
    ASSERT_TRUE(Application::getInstance()->openURL("app-settings:"));
    game.step();
    auto* panel = dynamic_cast<NotificationStatusView*>(SystemOverlayHost::shared()->getCurrentView());
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->getTexts(), std::vector<std::string>{"denied by the test"});
    notifications->allowed = true;
    const int checks = notifications->permissionChecks;
    tapOverlayButton(game, "CHECK AGAIN", panel);
    game.step();
    EXPECT_EQ(notifications->permissionChecks, checks + 1);
    EXPECT_TRUE(game.app().alertsPermitted);
    EXPECT_EQ(panel->getTexts(), std::vector<std::string>{"Reminders can be shown."});
}

struct BeginRow {
    bool alertsOn;
    bool permitted;
    bool due;
    bool announced;
};

TEST_F(RemindersTest, GoingToTheBackgroundSchedulesTheTwoRemindersOnlyWhenAllowedAndNotDue) {
    constexpr int kWait = 3600;
    setBootClockSource([] { return timespec{5000 + 600, 0}; });
    game.launch();
    storeBonusRoundEnd(5000, kWait);
    UserDefault* store = UserDefault::getInstance();
    const BeginRow rows[] = {
        {true, true, false, false}, {false, true, false, false}, {true, false, false, false},
        {true, true, true, false},  {true, true, false, true},
    };
    for (const BeginRow& row : rows) {
        notifications->scheduled.clear();
        store->setBoolForKey("alerts", row.alertsOn);
        game.app().alertsPermitted = row.permitted;
        game.app().bonusRoundDue = row.due;
        game.app().preBonusPopupShown = row.announced;
        game.background();
        const bool schedules = row.alertsOn && row.permitted && !row.due && !row.announced;
        ASSERT_EQ(notifications->scheduled.size(), schedules ? 2u : 0u);
        if (schedules) {
            EXPECT_EQ(notifications->scheduled[0].secondsFromNow, kWait - 600);
            EXPECT_EQ(notifications->scheduled[0].text, "Your 'Double Coins Round' is ready!");
            EXPECT_EQ(notifications->scheduled[1].secondsFromNow, kWait - 600 + 172800);
            EXPECT_EQ(notifications->scheduled[1].text, "Don't forget your 'Double Coins Round'!");
            EXPECT_EQ(notifications->scheduled[1].sound, "shotgunReload");
        }
        game.app().applicationWillEnterForeground();
    }
    setBootClockSource({});
}

TEST_F(RemindersTest, NoReminderIsSetWhileNoBonusRoundHasEnded) {
    game.launch();
    UserDefault::getInstance()->setBoolForKey("alerts", true);
    game.app().alertsPermitted = true;
    game.background();
    EXPECT_TRUE(notifications->scheduled.empty()) << "not 317 years ahead";
}

TEST_F(RemindersTest, ThePermissionAnswerIsLogged) {
    game.launch();
    game.controller().didRegisterUserNotificationSettings(true);
    game.controller().didRegisterUserNotificationSettings(false);
    EXPECT_EQ(game.logs().count("Yuuuuup"), 1);
    EXPECT_EQ(game.logs().count("Nuuuuup"), 1);
}

} // namespace
} // namespace kovra::test
