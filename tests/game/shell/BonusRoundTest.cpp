// The bonus-round timer in the running game: the popups around a bonus round and the growing wait,
// the device-clock check, and the internet-time save and check against a scripted fetcher.
#include "engine/platform/UserDefault.h"
#include "engine/scene/Director.h"
#include "engine/scene/Label.h"
#include "engine/scene/Scene.h"
#include "game/rounds/GameScene.h"
#include "game/shell/AppDelegate.h"
#include "game/shell/BonusSchedule.h"
#include "game/shell/BootClock.h"
#include "game/shell/DoubleLabel.h"
#include "game/shell/KovraPopup.h"
#include "game/shell/SceneTags.h"
#include "tests/support/BonusTimerSave.h"
#include "tests/support/FakePlatform.h"
#include "tests/support/GameHarness.h"
#include "tests/support/LayerPopups.h"
#include "tests/support/RecordingPlayLayer.h"

#include <gtest/gtest.h>

namespace kovra::test {
namespace {

// Stored waits are seconds times this multiple, so 3600 * m stands for an hour.
constexpr int m = kBonusWaitMultiple;
constexpr const char* kMarch5 = "2024-03-05T14:07:09+00:00";
constexpr std::int64_t kMarch5Seconds = 1709647629;

// This is the title and caption read back from one queued popup.
struct QueuedPopup {
    std::string title;
    std::string text; // the large-icon layout shows the message as the caption
};

class BonusRoundTest : public GameTest {
protected:
    void SetUp() override {
        // The lambda reads bootSeconds on every call, so a test moves the clock just by assigning
        // the field.
        setBootClockSource([this] { return timespec{bootSeconds, 0}; });
        // The fake goes in before launch, so the time request sent when the game becomes active is
        // recorded and left waiting.
        fetch = installFake<FakeHttpFetch>(game.app().platform.http);
        // Requests are made under this base, with "/utc/now" added.
        game.app().platform.timeServiceUrl = "http://127.0.0.1:9";
        game.launch();
    }
    // An empty source puts back the normal boot clock, so later tests do not read this destroyed
    // fixture.
    void TearDown() override { setBootClockSource({}); }

    AppDelegate& app() { return game.app(); }
    static UserDefault* store() { return UserDefault::getInstance(); }
    static void setInteger(const char* key, int value) { store()->setIntegerForKey(key, value); }
    static std::string text(const char* key) { return store()->getStringForKey(key); }
    // This is null when the running scene has no front-end layer.
    Node* frontEnd() const { return game.runningScene()->getChildByTag(kFrontEndLayerTag); }

    // The popups added to the layer, in order.
    static std::vector<QueuedPopup> queuedOn(Node* layer) {
        std::vector<QueuedPopup> popups;
        for (const KovraPopup* popup : popupsOn(layer)) {
            popups.push_back(
                {popup->titleLabel->mainLabel->getString(), popup->captionLabel->mainLabel->getString()});
        }
        return popups;
    }
    // A bonus round ended with the wait stored, the given number of rounds played in all.
    void bonusRoundEnded(int combinedRounds, int storedWait) {
        setInteger("l2", combinedRounds);
        setInteger("l3", 0);
        setInteger("st5", storedWait);
    }

    long bootSeconds = 1000;
    FakeHttpFetch* fetch = nullptr;
};

// A row gives the state before a bonus round ends, the wait stored after it, the message shown,
// and whether a "SET ALERT?" popup follows.
struct ProgressionRow {
    int combinedRounds;
    int storedWait;
    int nextStoredWait;
    const char* message;
    bool setAlert;
};

// With 3 rounds played, an 8-hour wait drops back to an hour and an alert is offered. With 10
// rounds the wait doubles each time, from 1 to 2 to 4 to 8 hours, and then stays at 8. A stored
// 100 is off the schedule: it reads as 8 hours and is written back unchanged.
TEST_F(BonusRoundTest, ABonusRoundsEndCountsItStoresTheClocksAndGrowsTheWait) {
    const ProgressionRow rows[] = {
        {3, 28800 * m, 3600 * m, "Next double coins\nround in 1 hour.", true},
        {10, 3600 * m, 7200 * m, "Next double coins\nround in 2 hours.", false},
        {10, 7200 * m, 14400 * m, "Next double coins\nround in 4 hours.", false},
        {10, 28800 * m, 28800 * m, "Next double coins\nround in 8 hours.", false},
        {10, 100, 100, "Next double coins\nround in 8 hours.", false},
    };
    int bonusRounds = 0;
    for (const ProgressionRow& row : rows) {
        // Each row gets a fresh front-end layer, so popups from earlier rows are not counted.
        game.runNode(Layer::create(), kFrontEndLayerTag);
        bonusRoundEnded(row.combinedRounds, row.storedWait);
        // The flag is set first so the test can check that the ending clears it.
        app().preBonusPopupShown = true;
        // Counting plays beforehand lets each row expect exactly one more.
        const int coinSounds = game.audio().effectPlays("coinsAwarded.caf");
        app().showPostBonusRoundPopup(frontEnd());
        // "l7" goes up by one for each ended bonus round.
        EXPECT_EQ(store()->getIntegerForKey("l7"), ++bonusRounds);
        EXPECT_EQ(store()->getIntegerForKey("st5"), row.nextStoredWait) << row.message;
        EXPECT_FALSE(app().preBonusPopupShown);
        std::vector<QueuedPopup> popups = queuedOn(frontEnd());
        ASSERT_EQ(popups.size(), row.setAlert ? 2u : 1u) << row.message;
        EXPECT_EQ(popups[0].title, "BONUS ROUND OVER!");
        EXPECT_EQ(popups[0].text, row.message);
        if (row.setAlert) {
            EXPECT_EQ(popups[1].title, "SET ALERT?");
            EXPECT_EQ(popups[1].text, "Get a reminder for\nyour next bonus!");
        }
        EXPECT_EQ(game.audio().effectPlays("coinsAwarded.caf"), coinSounds + 1);
    }
}

TEST_F(BonusRoundTest, SaveTimeStoresTheBootClockWithItsCheckAndTheInternetTime) {
    bootSeconds = 123456;
    app().saveTime();
    EXPECT_EQ(text("st1"), "123456");
    // The check copy is the boot seconds times kBonusCheckMultiple.
    EXPECT_EQ(text("st3"), std::to_string(123456 * kBonusCheckMultiple));
    // Saving also asks the time service for the current UTC time.
    EXPECT_EQ(fetch->urls().back(), "http://127.0.0.1:9/utc/now");
    // The launch's check waits first in the fetcher; the save is answered second.
    fetch->fail();
    fetch->answer(kMarch5);
    game.step();
    EXPECT_EQ(text("st2"), std::to_string(kMarch5Seconds));
    // The check copy of a 2024 time is too large for 32 bits, so it must be written as a 64-bit
    // value.
    EXPECT_EQ(text("st4"), std::to_string(kMarch5Seconds * kBonusCheckMultiple)) << "beyond 32 bits";
    EXPECT_EQ(app().getSavedInternetTime(), kMarch5Seconds);
    // With the check copy no longer matching "st2", the saved time reads as 0.
    store()->setStringForKey("st4", "1");
    EXPECT_EQ(app().getSavedInternetTime(), 0) << "a tampered pair";
}

TEST_F(BonusRoundTest, WithNoBonusRoundEndedTheTimerAnswersTheSentinelAndAsksTheInternet) {
    ASSERT_EQ(fetch->urls().size(), 1u) << "becoming active checked the timer";
    // With no bonus round ended, no wait is stored, so the sentinel comes back and no round is
    // due.
    EXPECT_EQ(app().timeUntilBonus(), kNoBonusTime);
    EXPECT_FALSE(app().bonusRoundDue);
}

// The round ended at boot second 5000 with an hour's wait. At 5600, 600 seconds have passed,
// leaving 3000. A boot clock below 5000 means a restart, so time counts from zero: 3600 - 100 =
// 3500.
TEST_F(BonusRoundTest, TheWaitRunsOnTheBootClockAndAfterARestartFromZero) {
    storeBonusRoundEnd(5000, 3600);
    bootSeconds = 5000 + 600;
    EXPECT_EQ(app().timeUntilBonus(), 3000);
    bootSeconds = 100; // restarted since
    EXPECT_EQ(app().timeUntilBonus(), 3500);
    EXPECT_FALSE(app().bonusRoundDue);
    // A check copy that does not match makes the stored end unreadable.
    store()->setStringForKey("st3", "1");
    EXPECT_EQ(app().timeUntilBonus(), kNoBonusTime) << "a tampered pair";
}

TEST_F(BonusRoundTest, AnEndedWaitMakesTheRoundDueAndAnnouncesItOnceOnTheFrontEnd) {
    storeBonusRoundEnd(5000, 3600);
    // Exactly the full wait has passed, so 0 seconds remain and the round becomes due.
    bootSeconds = 5000 + 3600;
    EXPECT_EQ(app().timeUntilBonus(), 0);
    EXPECT_TRUE(app().bonusRoundDue);
    EXPECT_TRUE(app().preBonusPopupShown);
    const std::vector<QueuedPopup> popups = queuedOn(frontEnd());
    ASSERT_EQ(popups.size(), 1u);
    EXPECT_EQ(popups[0].title, "DOUBLE COINS ROUND!");
    EXPECT_EQ(popups[0].text, "Next round you'll earn\ndouble coins!");
    EXPECT_EQ(game.audio().effectPlays("itemPopup.caf"), 1);
    // Asking again while the round is already due must not queue a second announcement.
    app().timeUntilBonus();
    EXPECT_EQ(queuedOn(frontEnd()).size(), 1u) << "once per due round";
}

// While a round is playing, the announcement is held back and the shown-flag stays false. Once the
// round reports game over, the announcement is queued on the round's layer.
TEST_F(BonusRoundTest, ARoundShowsTheAnnouncementOnlyOnceItIsOver) {
    auto* round = makeNode<RecordingPlayLayer>();
    game.runNode(round, kPlayLayerTag);
    app().enableBonusRound();
    EXPECT_TRUE(app().bonusRoundDue);
    EXPECT_TRUE(queuedOn(round).empty());
    EXPECT_FALSE(app().preBonusPopupShown);
    round->gameOver = true;
    app().enableBonusRound();
    EXPECT_EQ(queuedOn(round).size(), 1u);
}

struct CheckRow {
    const char* name;
    std::int64_t savedTime; // "st2"; its check copy matches
    const char* reply;
    bool due;
};

class InternetCheckTest : public BonusRoundTest, public ::testing::WithParamInterface<CheckRow> {};

// The check that becoming active started is answered.
TEST_P(InternetCheckTest, MakesTheRoundDueWhenTheWaitSinceTheSavedEndIsOver) {
    // One bonus round counted and an hour's wait make the check compare the fetched time with the
    // saved end.
    setInteger("l7", 1);
    setInteger("st5", 3600 * m);
    store()->setStringForKey("st2", std::to_string(GetParam().savedTime));
    store()->setStringForKey("st4", std::to_string(GetParam().savedTime * kBonusCheckMultiple));
    // The single waiting request is the one sent when the game became active at launch.
    ASSERT_EQ(fetch->pending(), 1u);
    fetch->answer(GetParam().reply);
    game.step();
    EXPECT_EQ(app().bonusRoundDue, GetParam().due);
}

// Ending 3599 seconds before the reply is one second short, and 3600 is exactly due. No saved
// time, or a reply that cannot be read, leaves the round not due.
INSTANTIATE_TEST_SUITE_P(
    Replies, InternetCheckTest,
    ::testing::Values(CheckRow{"AnHourBefore", kMarch5Seconds - 3599, kMarch5, false},
                      CheckRow{"TheWaitIsOver", kMarch5Seconds - 3600, kMarch5, true},
                      CheckRow{"NoSavedTime", 0, kMarch5, false},
                      CheckRow{"AnUnreadableReply", kMarch5Seconds - 7200, "soon", false}),
    [](const ::testing::TestParamInfo<CheckRow>& info) { return std::string(info.param.name); });

} // namespace
} // namespace kovra::test
