// The advertising flow against a stand-in play layer: the reward hand-over for every order of the
// clients' reports, the house video and interstitial on the overlay, and no advertising at all.
#include "app/native/AppController.h"
#include "app/native/HouseAdService.h"
#include "app/native/overlay/HouseInterstitial.h"
#include "app/native/overlay/HouseVideo.h"
#include "app/native/overlay/OverlayButton.h"
#include "app/native/overlay/SystemOverlayHost.h"
#include "engine/audio/SimpleAudioEngine.h"
#include "game/rounds/GameScene.h"
#include "game/shell/AppDelegate.h"
#include "game/shell/SceneTags.h"
#include "tests/app/native/OverlayTesting.h"
#include "tests/support/FakePlatform.h"
#include "tests/support/GameHarness.h"
#include "tests/support/RecordingPlayLayer.h"

#include <gtest/gtest.h>

namespace kovra::test {
namespace {

// Shared fixture for the advertising tests. Each runRound call makes a new RecordingPlayLayer the
// running node under kPlayLayerTag and so replaces the round before it; the tests use this to
// leave an offer with a round that has gone.
class AdvertisingTest : public GameTest {
protected:
    RecordingPlayLayer* runRound() {
        auto* round = makeNode<RecordingPlayLayer>();
        game.runNode(round, kPlayLayerTag);
        return round;
    }
    // Returns the overlay view being shown; the tests expect nullptr once a clip or interstitial
    // has been closed, and cast it to tell a HouseVideo from a HouseInterstitial.
    static OverlayView* currentView() { return shownOverlayView(); }
    void tapButton(const std::string& text) { tapOverlayButton(game, text); }
};

// ---- The hand-over, with the clients' reports scripted ----

class RewardHandOverTest : public AdvertisingTest {
protected:
    // The fake must be in platform.ads before launch so the controller uses it from the start; ads
    // keeps a raw pointer to it for scripting reports.
    void SetUp() override {
        ads = installFake<FakeAdService>(game.app().platform.ads);
        game.launch();
    }
    // Parameters come as kind, slot, token, skipped, but the aggregate is filled as kind, slot,
    // skipped, token, so the braces follow AdEvent's field order.
    AdEvent event(AdEvent::Kind kind, AdSlot slot, std::uint64_t token, bool skipped = false) {
        return AdEvent{kind, slot, skipped, token};
    }
    // Every event is emitted before a single step, so the controller handles the whole batch in
    // one frame, in the order given.
    void report(std::initializer_list<AdEvent> events) {
        for (const AdEvent& e : events) {
            ads->emit(e);
        }
        game.step();
    }

    FakeAdService* ads = nullptr;
};

// One scripted order of reports for a single offer; watched is the size round->watched must reach
// after one step, and stillDue is whether the controller must still hold a reward then.
struct HandOverRow {
    const char* name;
    std::vector<std::pair<AdEvent::Kind, bool>> events; // kind, skipped
    AdSlot slot;
    std::size_t watched;
    bool stillDue;
};

TEST_F(RewardHandOverTest, EachOrderOfReportsGivesTheRewardOnceOrNotAtAll) {
    using Kind = AdEvent::Kind;
    // For example, in "hidden before completed" the hide comes first and pays nothing, then the
    // completion leaves a reward due: watched 0 and stillDue true.
    const HandOverRow rows[] = {
        {"watched, then hidden",
         {{Kind::VideoCompleted, false}, {Kind::VideoHidden, false}},
         AdSlot::Video0,
         1,
         false},
        {"skipped, then hidden",
         {{Kind::VideoCompleted, true}, {Kind::VideoHidden, false}},
         AdSlot::Video0,
         0,
         false},
        {"zone reward", {{Kind::RewardGranted, false}}, AdSlot::Video1, 1, false},
        {"completed, then dismissed",
         {{Kind::VideoCompleted, false}, {Kind::VideoHidden, false}},
         AdSlot::Video2,
         1,
         false},
        {"hidden before completed",
         {{Kind::VideoHidden, false}, {Kind::VideoCompleted, false}},
         AdSlot::Video0,
         0,
         true},
    };
    // Each row starts a fresh round, so every row reports against a new offer token.
    for (const HandOverRow& row : rows) {
        RecordingPlayLayer* round = runRound();
        for (const auto& [kind, skipped] : row.events) {
            ads->emit(event(kind, row.slot, round->getOfferToken(), skipped));
        }
        game.step();
        EXPECT_EQ(round->watched.size(), row.watched) << row.name;
        EXPECT_EQ(game.controller().isRewardDue(), row.stillDue) << row.name;
        // A trailing hide for the same offer hands over any reward still due, so the next row
        // starts with none; in the "hidden before completed" row this is where the reward is paid.
        ads->emit(event(Kind::VideoHidden, AdSlot::Video0, round->getOfferToken()));
        game.step();
    }
}

TEST_F(RewardHandOverTest, TheRewardWaitsWithoutARoundAndGoesToTheRoundThatMadeTheOffer) {
    RecordingPlayLayer* round = runRound();
    // The retain keeps the round alive after Layer::create replaces it, so the same object can be
    // run again and inspected.
    round->retain();
    const std::uint64_t offer = round->getOfferToken();
    // With a plain layer running there is no play layer to take the reward, so it must stay due.
    game.runNode(Layer::create());
    report({event(AdEvent::Kind::VideoCompleted, AdSlot::Video0, offer),
            event(AdEvent::Kind::VideoHidden, AdSlot::Video0, offer)});
    EXPECT_TRUE(game.controller().isRewardDue());
    round->removeFromParent();
    game.runNode(round, kPlayLayerTag);
    round->release();
    // Once the offering round is back, the next hide hands the waiting reward over. A watched of
    // {false} means one entry that was not skipped.
    report({event(AdEvent::Kind::VideoHidden, AdSlot::Video0, offer)});
    EXPECT_EQ(round->watched, std::vector<bool>{false});
    EXPECT_FALSE(game.controller().isRewardDue());
}

TEST_F(RewardHandOverTest, ARewardForARoundThatHasGoneIsPaidInCoinsToTheNextAndOnlyOnce) {
    // This round is replaced at once by retry, so the offer belongs to a round that has gone.
    const std::uint64_t offer = runRound()->getOfferToken();
    RecordingPlayLayer* retry = runRound();
    const int coins = game.app().coins;
    report({event(AdEvent::Kind::VideoCompleted, AdSlot::Video0, offer),
            event(AdEvent::Kind::VideoHidden, AdSlot::Video0, offer)});
    EXPECT_TRUE(retry->watched.empty()) << "the new round's panel is not touched";
    EXPECT_EQ(game.app().coins, coins + AppController::kVideoRewardCoins);
    // The toast text ties kVideoRewardCoins to 25.
    EXPECT_EQ(SystemOverlayHost::shared()->getToastTexts(), std::vector<std::string>{"Got 25 coins!"});

    // Reporting the same offer again must pay nothing more, and the refusal is logged exactly
    // once.
    report({event(AdEvent::Kind::VideoCompleted, AdSlot::Video0, offer),
            event(AdEvent::Kind::VideoHidden, AdSlot::Video0, offer)});
    EXPECT_EQ(game.app().coins, coins + AppController::kVideoRewardCoins) << "a second reward for one offer";
    EXPECT_EQ(game.logs().count("the offer already paid its reward"), 1);
}

// Two offers' videos finish before either reward is handed over: each offer keeps its own, whichever
// finished first.
TEST_F(RewardHandOverTest, EachOfferHoldsItsOwnDueReward) {
    // The test runs both orders of the two completions, since the hand-over must not depend on
    // which one arrives first.
    for (const bool goneFirst : {true, false}) {
        SCOPED_TRACE(goneFirst ? "the gone round's video first" : "the running round's video first");
        const std::uint64_t gone = runRound()->getOfferToken();
        RecordingPlayLayer* round = runRound();
        const std::uint64_t running = round->getOfferToken();
        const int coins = game.app().coins;
        const AdEvent goneDone = event(AdEvent::Kind::VideoCompleted, AdSlot::Video0, gone);
        const AdEvent runningDone = event(AdEvent::Kind::VideoCompleted, AdSlot::Video2, running);
        // Both completions land in one step before any hide, so two rewards are due at once, one
        // per offer.
        report({goneFirst ? goneDone : runningDone, goneFirst ? runningDone : goneDone});
        EXPECT_TRUE(game.controller().isRewardDue());
        // A single hide for the running offer settles both: the running round records its watch,
        // and the gone round's reward is paid in coins.
        report({event(AdEvent::Kind::VideoHidden, AdSlot::Video2, running)});
        EXPECT_EQ(round->watched, std::vector<bool>{false});
        EXPECT_EQ(game.app().coins, coins + AppController::kVideoRewardCoins) << "the gone round's, in coins";
        EXPECT_FALSE(game.controller().isRewardDue());
    }
}

TEST_F(RewardHandOverTest, TheInterstitialsDismissalLoadsTheNextAndLetsTheRoundGoOn) {
    RecordingPlayLayer* round = runRound();
    // The load count is taken before the dismissal so that only the single reload the dismissal
    // causes is counted.
    const int loads = ads->interstitialLoads;
    report({event(AdEvent::Kind::InterstitialDismissed, AdSlot::Interstitial, round->getOfferToken())});
    EXPECT_EQ(ads->interstitialLoads, loads + 1);
    EXPECT_EQ(round->dismissals, std::vector<int>{0});
    // A later dismissal response must not add a second dismissal to the round.
    game.controller().dismissInterstitialResponse("Main Menu");
    EXPECT_EQ(round->dismissals.size(), 1u);
}

// ---- House advertisements ----

class HouseAdvertisingTest : public AdvertisingTest {
protected:
    // Length of each house clip in seconds. Advancing kClip + 0.1 passes the end, and kClip / 3
    // stays well before it.
    static constexpr float kClip = 0.5f;

    void SetUp() override {
        // Providers 0, 1 and 2 make all three video slots ready.
        game.app().platform.ads = std::make_unique<HouseAdService>(std::set<int>{0, 1, 2}, kClip);
        game.launch();
        round = runRound();
        // Non-zero volumes let the tests see the mute while a clip plays and the restore after it
        // closes.
        audio()->setBackgroundMusicVolume(0.8f);
        audio()->setEffectsVolume(0.6f);
    }
    static KovraAudio::SimpleAudioEngine* audio() { return KovraAudio::SimpleAudioEngine::getInstance(); }
    AdService& ads() { return *game.app().platform.ads; }
    // Asserts that the service accepts the show, steps one frame so the overlay appears, and
    // checks that the overlay is a HouseVideo.
    void showVideo(AdSlot slot) {
        ASSERT_TRUE(ads().show(slot, round->getOfferToken()));
        game.step();
        ASSERT_NE(dynamic_cast<HouseVideo*>(currentView()), nullptr);
    }

    RecordingPlayLayer* round = nullptr;
};

TEST_F(HouseAdvertisingTest, AClipWatchedToTheEndRewardsItsRoundOnceWhenClosed) {
    for (const AdSlot slot : {AdSlot::Video0, AdSlot::Video2}) {
        round = runRound(); // one reward per offer, so each video is offered by a round of its own
        showVideo(slot);
        // While one clip shows, another slot reports that it is not ready.
        EXPECT_FALSE(ads().isReady(AdSlot::Video1)) << "one at a time";
        EXPECT_EQ(audio()->getBackgroundMusicVolume(), 0.0f);
        EXPECT_EQ(audio()->getEffectsVolume(), 0.0f);
        game.advance(kClip + 0.1f);
        auto* video = dynamic_cast<HouseVideo*>(currentView());
        ASSERT_NE(video, nullptr);
        EXPECT_TRUE(video->isFinished());
        EXPECT_TRUE(round->watched.empty()) << "the reward comes with the closing";
        tapButton(HouseVideo::kCloseEarned);
        game.step();
        EXPECT_EQ(round->watched, std::vector<bool>{false});
        EXPECT_EQ(currentView(), nullptr);
        EXPECT_FLOAT_EQ(audio()->getBackgroundMusicVolume(), 0.8f);
        EXPECT_FLOAT_EQ(audio()->getEffectsVolume(), 0.6f);
    }
}

// The zone slot rewards at the clip's end without being closed. Escape then closes it, and watched
// stays at one entry, so closing pays nothing more.
TEST_F(HouseAdvertisingTest, TheZoneClipRewardsAtItsEndWhileItStillShows) {
    showVideo(AdSlot::Video1);
    game.advance(kClip + 0.1f);
    EXPECT_EQ(round->watched, std::vector<bool>{false});
    EXPECT_NE(currentView(), nullptr);
    game.pressKey(EventKeyboard::KeyCode::KEY_ESCAPE);
    game.step();
    EXPECT_EQ(round->watched.size(), 1u);
}

TEST_F(HouseAdvertisingTest, ClosingEarlyRewardsNothing) {
    const int coins = game.app().coins;
    // All three clips are offered by the same round and closed a third of the way in.
    for (const AdSlot slot : {AdSlot::Video0, AdSlot::Video1, AdSlot::Video2}) {
        showVideo(slot);
        game.advance(kClip / 3);
        tapButton(HouseVideo::kClose);
        game.step();
    }
    EXPECT_TRUE(round->watched.empty());
    EXPECT_EQ(game.app().coins, coins);
    EXPECT_FALSE(game.controller().isRewardDue());
    EXPECT_FLOAT_EQ(audio()->getBackgroundMusicVolume(), 0.8f);
}

// Showing the clip first and then running a new round replaces the offering round while its clip
// plays. The retain keeps the old round so its watched list can still be read.
TEST_F(HouseAdvertisingTest, ARoundReplacedDuringTheClipLeavesItsRewardInCoins) {
    showVideo(AdSlot::Video0);
    round->retain();
    RecordingPlayLayer* retry = runRound();
    const int coins = game.app().coins;
    game.advance(kClip + 0.1f);
    tapButton(HouseVideo::kCloseEarned);
    game.step();
    EXPECT_TRUE(round->watched.empty());
    round->release();
    EXPECT_TRUE(retry->watched.empty());
    // 25 coins is the same reward as kVideoRewardCoins.
    EXPECT_EQ(game.app().coins, coins + 25);
    EXPECT_EQ(SystemOverlayHost::shared()->getToastTexts(), std::vector<std::string>{"Got 25 coins!"});
}

TEST_F(HouseAdvertisingTest, TheInterstitialHoldsTheScreenForTwoSecondsThenLetsTheRoundGoOn) {
    AppController& controller = game.controller();
    ASSERT_TRUE(controller.hasAdmobInterstitial());
    controller.showAdmobInterstitial();
    game.step();
    ASSERT_NE(dynamic_cast<HouseInterstitial*>(currentView()), nullptr);
    EXPECT_FALSE(controller.hasAdmobInterstitial());
    // Escape is pressed before the close delay has run out, and after one second the view must
    // still be there.
    game.pressKey(EventKeyboard::KeyCode::KEY_ESCAPE);
    game.advance(1.0f);
    EXPECT_NE(currentView(), nullptr) << "not closable yet";
    // The clock is now at 1 second plus kCloseDelay, past the delay, so the close button works.
    game.advance(HouseInterstitial::kCloseDelay);
    tapButton(HouseInterstitial::kClose);
    game.step();
    EXPECT_EQ(currentView(), nullptr);
    EXPECT_EQ(round->dismissals, std::vector<int>{0});
    EXPECT_TRUE(controller.hasAdmobInterstitial()) << "the next one is loaded";
}

TEST_F(HouseAdvertisingTest, OnlyTheConfiguredProvidersAreReady) {
    // With providers {0, 2}, Video1 is neither ready nor shown for any token (7 here).
    HouseAdService someProviders(std::set<int>{0, 2}, kClip);
    EXPECT_TRUE(someProviders.isReady(AdSlot::Video0));
    EXPECT_FALSE(someProviders.isReady(AdSlot::Video1));
    EXPECT_FALSE(someProviders.show(AdSlot::Video1, 7));
    EXPECT_TRUE(someProviders.isReady(AdSlot::Video2));
}

TEST(NoAdvertisingTest, NothingIsEverReady) {
    GameHarness game;
    // NullAdService is installed before launch, so the controller never has an interstitial
    // either.
    game.app().platform.ads = std::make_unique<NullAdService>();
    game.launch();
    EXPECT_FALSE(game.controller().hasAdmobInterstitial());
    for (const AdSlot slot : {AdSlot::Video0, AdSlot::Video1, AdSlot::Video2}) {
        EXPECT_FALSE(game.app().platform.ads->isReady(slot));
    }
}

} // namespace
} // namespace kovra::test
