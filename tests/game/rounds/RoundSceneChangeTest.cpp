// Leaving a round through the harness: restart and quit after their 0.25 s wait, the interstitial on
// every third change through the advertising back end, touches during a change, and the round's end
// through an enemy's shot with its result recorded.
#include "engine/scene/Scene.h"
#include "game/shell/ShootButton.h"
#include "tests/game/rounds/PlayRound.h"
#include "tests/support/FakePlatform.h"

#include <gtest/gtest.h>

#include <vector>

namespace kovra::test {
namespace {

class RoundSceneChangeTest : public PlayRoundTest {
protected:
    // Pauses the running round and presses the menu's button; the round that was pressed.
    GameScene* press(bool quit) {
        GameScene* current = GameScene::running();
        current->localpause();
        game.tap((quit ? current->backButton : current->restartButton)->getPosition());
        return current;
    }
    bool onStartScene() const {
        const Scene* scene = game.runningScene();
        return scene != nullptr && scene->getChildByTag(kPlayLayerTag) == nullptr;
    }
};

// Restart builds a fresh round with the same weapon after 0.25 s; quit goes back to the start scene;
// a restart or quit while paused resumes the sounds first.
TEST_F(RoundSceneChangeTest, RestartAndQuitAfterTheirWait) {
    start({.weapon = 2});
    game.advance(1.0f);
    GameScene* first = press(false);
    EXPECT_TRUE(first->sceneChangePending);
    game.advance(0.2f);
    EXPECT_EQ(AppDelegate::findPlayLayer(), first);
    game.advance(0.15f);
    GameScene* second = GameScene::running();
    ASSERT_NE(second, nullptr);
    EXPECT_NE(second, first);
    EXPECT_EQ(second->weaponMode, 2);
    EXPECT_FALSE(second->paused);
    EXPECT_EQ(game.audio().count(AudioLog::Kind::ResumeAllEffects) >= 2, true);
    game.advance(1.0f);
    press(true);
    game.advance(0.4f);
    EXPECT_TRUE(onStartScene());
    EXPECT_EQ(game.app().sceneChangeCount, 2);
}

// Counting from the stored count, the change that finds it at 2 or more shows a loaded interstitial
// and sets it to 0; the round changes when the ad is dismissed. With none loaded the count grows.
TEST_F(RoundSceneChangeTest, TheInterstitialComesWithEveryThirdChange) {
    struct Row {
        int startCount;
        bool loaded;
        int adAtChange; // 1-based; 0 none
    };
    for (const Row& row : {Row{0, true, 3}, Row{-1, true, 4}, Row{0, false, 0}}) {
        SCOPED_TRACE(::testing::Message() << row.startCount << (row.loaded ? " loaded" : " none"));
        GameHarness& harness = game;
        harness.restart();
        launched = false;
        auto* ads = installFake<FakeAdService>(harness.app().platform.ads);
        ads->setReady(AdSlot::Interstitial, row.loaded);
        start();
        game.app().sceneChangeCount = row.startCount;
        for (int change = 1; change <= 4; ++change) {
            SCOPED_TRACE(change);
            GameScene* pressed = press(false);
            game.advance(0.35f);
            if (change == row.adAtChange) {
                ASSERT_EQ(ads->shows.size(), 1u);
                EXPECT_EQ(ads->shows[0].offerToken, pressed->getOfferToken());
                EXPECT_EQ(game.app().sceneChangeCount, 0);
                EXPECT_EQ(AppDelegate::findPlayLayer(), pressed);
                // A second press while the ad shows changes nothing.
                game.tap(pressed->restartButton->getPosition());
                game.advance(0.35f);
                EXPECT_EQ(ads->shows.size(), 1u);
                ads->emit({AdEvent::Kind::InterstitialDismissed, AdSlot::Interstitial, false,
                           pressed->getOfferToken()});
                game.step();
                game.step();
            } else {
                const bool afterAd = row.adAtChange != 0 && change > row.adAtChange;
                EXPECT_EQ(game.app().sceneChangeCount,
                          afterAd ? change - row.adAtChange : row.startCount + change);
            }
            EXPECT_NE(AppDelegate::findPlayLayer(), pressed);
        }
        EXPECT_EQ(ads->shows.size(), row.adAtChange != 0 ? 1u : 0u);
    }
}

// A dismissal nobody waits for is ignored; a touch during a change is dropped; a finger held across
// the change and lifted after it reaches nothing that is gone.
TEST_F(RoundSceneChangeTest, NothingReachesARoundThatIsGoing) {
    start();
    game.advance(2.5f);
    GameScene* first = GameScene::running();
    first->didDismissAd(0);
    EXPECT_EQ(game.logs().count("no change of scene waiting"), 1);
    EXPECT_EQ(AppDelegate::findPlayLayer(), first);
    game.down(3, panelPoint(4));
    press(false);
    // The finger's shot waits, frozen with the round; a tap now is no part of it.
    game.tap(panelPoint(0));
    EXPECT_EQ(first->firstTarget, 4);
    EXPECT_EQ(first->secondTarget, -1);
    game.tap(first->backButton->getPosition());
    EXPECT_FALSE(first->quitting);
    game.advance(0.4f);
    EXPECT_NE(AppDelegate::findPlayLayer(), first);
    game.move(3, panelPoint(4) + Vec2(5, 5));
    game.up(3, panelPoint(4));
    game.advance(0.1f);
    EXPECT_NE(AppDelegate::findPlayLayer(), nullptr);
}

// The round ends when an enemy's shot goes off: the other enemies freeze, the enemy's shot sounds,
// the figure dies, the result is recorded, and the round stays on screen under its game-over panel.
TEST_F(RoundSceneChangeTest, AnEnemysShotEndsTheRound) {
    startQuiet({.weapon = 1});
    round->addToScore(12);
    sendOut({0, 5});
    game.audio().clear();
    ASSERT_TRUE(game.stepUntil([&] { return round->gameOver; }, 3.0f));
    EXPECT_FALSE(round->shootingEnabled);
    EXPECT_FALSE(round->pauseButton->isVisible());
    EXPECT_FALSE(round->player->isAlive);
    EXPECT_EQ(game.audio().effectPlays("enemyFirePaintball.caf"), 1);
    EXPECT_EQ(game.audio().effectPlays("enemyHitPaintball1.caf"), 1);
    EXPECT_EQ(game.app().roundsSinceMenu, 1);
    round->localpause();
    EXPECT_FALSE(round->paused);
    ASSERT_TRUE(game.app().lastRoundResult.has_value());
    EXPECT_EQ(game.app().lastRoundResult->score, 12);
    EXPECT_EQ(game.app().lastRoundResult->weaponMode, 1);
    EXPECT_FALSE(game.app().lastRoundResult->failedByMisses);
    EXPECT_EQ(game.logs().count("round over in Paintball: score 12"), 1);
    game.advance(3.5f);
    EXPECT_FALSE(onStartScene());
    EXPECT_EQ(AppDelegate::findPlayLayer(), round);
}

} // namespace
} // namespace kovra::test
