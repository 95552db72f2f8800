// What runs while the window is minimised: the work the host still does then, and the internet-time
// answer, which waits for the window, because it may announce a bonus round with a popup and a sound.
#include "app/native/AppController.h"
#include "app/native/NativeAppController.h"
#include "engine/platform/UserDefault.h"
#include "engine/scene/Scene.h"
#include "game/shell/AppDelegate.h"
#include "game/shell/BonusSchedule.h"
#include "game/shell/SceneTags.h"
#include "tests/support/FakePlatform.h"
#include "tests/support/GameHarness.h"
#include "tests/support/LayerPopups.h"

#include <gtest/gtest.h>

namespace kovra::test {
namespace {

constexpr const char* kMarch5 = "2024-03-05T14:07:09+00:00";
constexpr std::int64_t kMarch5Seconds = 1709647629;

class HiddenWindowTest : public GameTest {
protected:
    void SetUp() override {
        fetch = installFake<FakeHttpFetch>(game.app().platform.http);
        game.app().platform.timeServiceUrl = "http://127.0.0.1:9";
    }
    // A bonus round ended an hour before the internet time the next check hears.
    static void storeBonusRoundEndedAnHourAgo() {
        UserDefault* store = UserDefault::getInstance();
        store->setIntegerForKey("l7", 1);
        store->setIntegerForKey("st5", 3600 * kBonusWaitMultiple);
        store->setStringForKey("st2", std::to_string(kMarch5Seconds - 3600));
        store->setStringForKey("st4", std::to_string((kMarch5Seconds - 3600) * kBonusCheckMultiple));
    }
    std::size_t popupsOnTheFrontEnd() const {
        return popupsOn(game.runningScene()->getChildByTag(kFrontEndLayerTag)).size();
    }

    FakeHttpFetch* fetch = nullptr;
};

TEST_F(HiddenWindowTest, AnInternetTimeAnswerWhileMinimisedAnnouncesTheBonusRoundOnlyOnceTheWindowIsBack) {
    game.launch();
    storeBonusRoundEndedAnHourAgo();
    ASSERT_EQ(fetch->pending(), 1u) << "becoming active asked the time";
    game.background();
    fetch->answer(kMarch5);
    for (int idle = 0; idle < 3; ++idle) {
        runWorkWhileStopped();
    }
    EXPECT_EQ(game.audio().effectPlays("itemPopup.caf"), 0);
    EXPECT_EQ(popupsOnTheFrontEnd(), 0u);

    game.foreground();
    game.step();
    EXPECT_TRUE(game.app().bonusRoundDue);
    EXPECT_EQ(popupsOnTheFrontEnd(), 1u);
    EXPECT_EQ(game.audio().effectPlays("itemPopup.caf"), 1);
}

// Reminders are due only while the game is in the background: a delivered one still sounds.
TEST_F(HiddenWindowTest, AReminderDeliveredWhileMinimisedStillSounds) {
    auto* notifications = installFake<FakeNotifications>(game.app().platform.notifications);
    game.launch();
    game.background();
    notifications->schedule({{0, "Your 'Double Coins Round' is ready!", "shotgunReload"}});
    notifications->deliverAll();
    runWorkWhileStopped();
    EXPECT_EQ(game.audio().effectPlays("shotgunReload.caf"), 1);
}

} // namespace
} // namespace kovra::test
