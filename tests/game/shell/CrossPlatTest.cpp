// The platform facade over scripted services: analytics pass through, video readiness in the
// networks' order, the zone video for the running round, and the alerts switch with its permission.
#include "game/shell/CrossPlat.h"

#include "engine/platform/UserDefault.h"
#include "engine/scene/Scene.h"
#include "game/rounds/GameScene.h"
#include "game/shell/AppDelegate.h"
#include "game/shell/KovraPopup.h"
#include "game/shell/SceneTags.h"
#include "tests/support/FakePlatform.h"
#include "tests/support/GameHarness.h"
#include "tests/support/RecordingPlayLayer.h"

#include <gtest/gtest.h>

namespace kovra::test {
namespace {

// The fakes are installed before launch, so the game starts with them in place.
class CrossPlatTest : public GameTest {
protected:
    void SetUp() override {
        ads = installFake<FakeAdService>(game.app().platform.ads);
        analytics = installFake<RecordingAnalytics>(game.app().platform.analytics);
        notifications = installFake<FakeNotifications>(game.app().platform.notifications);
        game.launch();
    }
    CrossPlat& crossPlat() { return *game.app().crossPlat; }
    // An unset key reads as alerts off.
    static bool alertsKey() { return UserDefault::getInstance()->getBoolForKey("alerts", false); }

    FakeAdService* ads = nullptr;
    RecordingAnalytics* analytics = nullptr;
    FakeNotifications* notifications = nullptr;
};

TEST_F(CrossPlatTest, AnalyticsGoToTheSinkWithMissingTextsEmpty) {
    analytics->lines.clear(); // the title page's screen
    // A null category or screen name is sent as an empty field. Hence "Vote/WeaponVote//0" and
    // "screen " below.
    crossPlat().setAnalyticsScreen("Title");
    crossPlat().sendAnalyticsEvent("StorePurchase", "FreeCoins", "Facebook", 25);
    crossPlat().sendAnalyticsEvent("Vote", "WeaponVote", nullptr, 0);
    crossPlat().setAnalyticsScreen(nullptr);
    EXPECT_EQ(analytics->lines,
              (std::vector<std::string>{"screen Title", "event StorePurchase/FreeCoins/Facebook/25",
                                        "event Vote/WeaponVote//0", "screen "}));
}

// A row lists the ad slots that report ready and whether a video should be offered.
struct ReadyRow {
    std::vector<AdSlot> ready;
    bool hasVideo;
};

TEST_F(CrossPlatTest, AVideoIsOnOfferWhenAnyNetworkHasOne) {
    const ReadyRow rows[] = {
        {{}, false},
        {{AdSlot::Video0}, true},
        {{AdSlot::Video1}, true},
        {{AdSlot::Video2}, true},
        {{AdSlot::Interstitial}, false},
    };
    for (const ReadyRow& row : rows) {
        // Every slot is set each time, ready or not, so no readiness carries over from an earlier
        // row.
        for (const AdSlot slot : {AdSlot::Interstitial, AdSlot::Video0, AdSlot::Video1, AdSlot::Video2}) {
            ads->setReady(slot, std::find(row.ready.begin(), row.ready.end(), slot) != row.ready.end());
        }
        // Any one of the three video slots being ready is enough, and an interstitial alone is
        // not.
        EXPECT_EQ(crossPlat().hasVideoAd(), row.hasVideo) << row.ready.size();
    }
}

TEST_F(CrossPlatTest, TheZoneVideoPlaysOnlyWhenReadyAndForTheRunningRoundsOffer) {
    // With nothing ready, no video plays.
    EXPECT_FALSE(crossPlat().showVideoAdAdColony());
    ads->setReady(AdSlot::Video1, true);
    auto* round = makeNode<RecordingPlayLayer>();
    game.runNode(round, kPlayLayerTag);
    EXPECT_TRUE(crossPlat().showVideoAdAdColony());
    ASSERT_EQ(ads->shows.size(), 1u);
    // The video goes to Video1 and carries the offer token of the round tagged as the play layer.
    EXPECT_EQ(ads->shows[0].slot, AdSlot::Video1);
    EXPECT_EQ(ads->shows[0].offerToken, round->getOfferToken());
}

TEST_F(CrossPlatTest, AlertsOffIsWrittenWithoutAskingAndOnAsksFirst) {
    const int requests = notifications->permissionRequests;
    // Switching alerts off writes the key without any permission request.
    crossPlat().setAlertsOn(false);
    EXPECT_FALSE(alertsKey());
    EXPECT_EQ(notifications->permissionRequests, requests);
    // Switching alerts on asks for permission once and writes the key as on.
    crossPlat().setAlertsOn(true);
    EXPECT_TRUE(alertsKey());
    EXPECT_EQ(notifications->permissionRequests, requests + 1);
    // The fake's answer to the permission request arrives on the next step.
    game.step();
    EXPECT_EQ(game.logs().count("Yuuuuup"), 1) << "the answer reaches the native controller";
}

// The bonus round's "SET ALERT?" popup switches alerts on with OK and off with NO.
TEST_F(CrossPlatTest, TheSetAlertPopupsButtonsSwitchAlerts) {
    // Each pass runs a new front-end layer and plays one answer: OK first, then NO.
    for (const bool ok : {true, false}) {
        Scene* scene = game.runNode(Layer::create(), kFrontEndLayerTag);
        Node* frontEnd = scene->getChildByTag(kFrontEndLayerTag);
        // With one round played, the bonus-over popup is followed by the alert offer.
        UserDefault::getInstance()->setIntegerForKey("l2", 1);
        game.app().showPostBonusRoundPopup(frontEnd);
        // The front of the queue is the bonus-over popup, and tapping its OK brings the alert
        // popup forward.
        KovraPopup* over = game.app().crossPlat->popupQueue.front();
        ASSERT_NE(over, nullptr);
        game.tap(over->okButton->convertToWorldSpaceAR(Vec2::ZERO));
        // Advancing 0.2 seconds lets the next popup show before it is tapped.
        game.advance(0.2f);
        KovraPopup* alert = game.app().crossPlat->popupQueue.front();
        ASSERT_NE(alert, nullptr);
        ASSERT_TRUE(alert->isVisible());
        game.tap((ok ? alert->okButton : alert->noButton)->convertToWorldSpaceAR(Vec2::ZERO));
        EXPECT_EQ(alertsKey(), ok);
    }
}

} // namespace
} // namespace kovra::test
