// A finished round's panel against the real platform services: its world rank from a kovra-svc on
// loopback, its rewarded video from the house advertisements, and its share panel.
#include "app/native/HouseAdService.h"
#include "app/native/overlay/HouseVideo.h"
#include "app/native/overlay/ShareView.h"
#include "engine/platform/UserDefault.h"
#include "engine/scene/Label.h"
#include "game/rounds/BasicEnemy.h"
#include "game/rounds/GameOverRules.h"
#include "game/rounds/GameScene.h"
#include "game/shell/DoubleLabel.h"
#include "game/shell/KovraPopup.h"
#include "game/shell/SaveFile.h"
#include "game/shell/SaveKeys.h"
#include "game/shell/ShootButton.h"
#include "tests/app/native/LiveService.h"
#include "tests/app/native/OverlayTesting.h"

#include <gtest/gtest.h>

namespace kovra::test {
namespace {

// The board that a finished round's rank is read from; finishRound plays weapon 0.
constexpr const char* kPistols = "kLeaderboardKVWB2Pistols";

// Yields "" when the node is missing or is not a DoubleLabel with a main label, so a missing tag
// makes the comparison fail instead of crashing.
std::string text(const Node* node) {
    const auto* label = dynamic_cast<const DoubleLabel*>(node);
    return label != nullptr && label->mainLabel != nullptr ? label->mainLabel->getString() : "";
}

// The bounding box is in the parent's space, so its midpoint is converted to world space before
// tapping.
void tapNode(GameHarness& game, const Node* node) {
    const Rect box = node->getBoundingBox();
    game.tap(node->getParent()->convertToWorldSpace(Vec2(box.getMidX(), box.getMidY())));
}

// A Pistols round that ends with the score: an enemy steps out and fires. Not the save's first or
// third round, whose popups would take the taps.
GameScene* finishRound(GameHarness& game, int score) {
    // Written before the scene is created so the round starts with four rounds already in the
    // save.
    SaveFile(*UserDefault::getInstance()).setInteger(kSingleRoundsKey, 4);
    AppDelegate& app = game.app();
    app.equipped.weapon = 0;
    app.saveOutfit();
    app.tutorialDue = 0;
    app.isMultiplayer = false;
    game.runScene(GameScene::createScene());
    GameScene* round = GameScene::running();
    // Stopping the round's own schedule and actions leaves only the enemy sent out below to end
    // it, with the score set directly.
    round->unscheduleAllCallbacks();
    round->stopAllActions();
    round->score = score;
    // A short move time brings the enemy out fast; stepUntil gives the round up to 3 seconds of
    // game time to reach game over.
    round->enemies[0]->moveTime = 0.1f;
    round->enemies[0]->sendOut();
    EXPECT_TRUE(game.stepUntil([round] { return round->gameOver; }, 3.0f));
    return round;
}

class GameOverRankServiceTest : public LiveServiceTest {};

TEST_F(GameOverRankServiceTest, TheRankLineShowsThePlacingOnTheService) {
    ASSERT_TRUE(launchSignedIn("Alpha"));
    otherPlayerScores("Bravo", kPistols, 1500);
    otherPlayerScores("Charlie", kPistols, 300);
    GameScene* round = finishRound(game, 900);
    // At 4.9 seconds the rank line still reads "SEARCHING"; after 5.1 seconds the line is polled
    // until it turns to "2", because Bravo's 1500 is above Alpha's 900, and Charlie's 300 is below
    // it.
    game.advance(4.9f);
    EXPECT_EQ(text(round->getChildByTag(kRankValueTag)), "SEARCHING");
    game.advance(0.2f);
    EXPECT_TRUE(waitUntil([&] { return text(round->getChildByTag(kRankValueTag)) == "2"; }))
        << text(round->getChildByTag(kRankValueTag));
    // The client logs a "postScore for" line when a post fails, so none should appear.
    EXPECT_EQ(game.logs().count("postScore for"), 0);
}

TEST_F(GameOverRankServiceTest, AServiceThatGoesAwayShowsSignIn) {
    ASSERT_TRUE(launchSignedIn("Alpha"));
    GameScene* round = finishRound(game, 50);
    // Destroying the server takes the service away; after more than 5 seconds, the rank line asks
    // the signed-out player to sign in.
    server.reset();
    EXPECT_TRUE(waitUntil([this] { return !wrapper().isLoggedIn(); }));
    game.advance(5.2f);
    EXPECT_EQ(text(round->getChildByTag(kRankValueTag)), "SIGN IN");
}

class GameOverHouseVideoTest : public GameTest {
protected:
    static constexpr float kClip = 0.5f;

    void SetUp() override {
        // The house advertisements get the set {0, 1, 2} and a clip half a second long; the
        // counters below are set before the round ends so that the earn-coins button is offered,
        // which the ASSERT_NE confirms.
        game.app().platform.ads = std::make_unique<HouseAdService>(std::set<int>{0, 1, 2}, kClip);
        game.launch();
        game.app().roundsSinceVideoOffer = 4;
        game.app().scoreSinceVideoOffer = 751;
        round = finishRound(game, 10);
        game.advance(3.8f);
        ASSERT_NE(round->getChildByTag(kEarnCoinsTag), nullptr);
        // The balance is recorded before the tap so each test can compare against it.
        coins = game.app().coins;
        tapNode(game, round->getChildByTag(kEarnCoinsTag));
        game.step();
        ASSERT_NE(dynamic_cast<HouseVideo*>(shownOverlayView()), nullptr);
    }

    GameScene* round = nullptr;
    int coins = 0;
};

TEST_F(GameOverHouseVideoTest, AWatchedClipAddsItsCoinsToTheBalanceAndTheCoinLine) {
    // Waiting past the clip's length lets the earned close button pay out: 25 coins reach both the
    // balance and the round's coin line ("C 25"), and the offer is hidden.
    game.advance(kClip + 0.1f);
    tapOverlayButton(game, HouseVideo::kCloseEarned);
    game.advance(0.2f);
    EXPECT_EQ(game.app().coins, coins + 25);
    EXPECT_EQ(text(round->getChildByTag(kCoinLineTag)), "C " + std::to_string(round->roundCoins));
    EXPECT_EQ(round->roundCoins, 25);
    EXPECT_FALSE(round->getChildByTag(kEarnCoinsTag)->isVisible());
}

TEST_F(GameOverHouseVideoTest, AClipClosedEarlyAddsNothing) {
    // Closing at a third of the clip pays nothing and leaves the offer visible.
    game.advance(kClip / 3);
    tapOverlayButton(game, HouseVideo::kClose);
    game.advance(0.2f);
    EXPECT_EQ(game.app().coins, coins);
    EXPECT_EQ(round->roundCoins, 0);
    EXPECT_TRUE(round->getChildByTag(kEarnCoinsTag)->isVisible());
}

// The share popup's OK opens the share panel over the round with the saved picture.
TEST(GameOverShareTest, OkOpensTheSharePanelWithThePicture) {
    GameHarness game;
    game.launch();
    GameScene* round = finishRound(game, 250);
    game.advance(3.8f);
    // The popup is found by its tag after 0.3 seconds; the share panel it opens is checked one
    // step after OK is tapped.
    tapNode(game, round->shareButton);
    game.advance(0.3f);
    auto* popup = dynamic_cast<KovraPopup*>(round->getChildByTag(kSharePopupTag));
    ASSERT_NE(popup, nullptr);
    ASSERT_TRUE(popup->isVisible());
    tapNode(game, popup->okButton);
    game.step();
    auto* view = dynamic_cast<ShareView*>(shownOverlayView());
    ASSERT_NE(view, nullptr);
    EXPECT_TRUE(view->hasPicture());
}

} // namespace
} // namespace kovra::test
