// A round's set-up and flow through the harness: the round start's timeline, the intro round by
// weapon and coin multiplier, the double-coins round, the sounds a round loads, and keys.
#include "engine/scene/Label.h"
#include "engine/scene/Sprite.h"
#include "engine/skeleton/SkeletonAnimation.h"
#include "game/rounds/PlayerCharacter.h"
#include "game/rounds/WaveCreator.h"
#include "game/shell/DoubleLabel.h"
#include "game/shell/SceneTags.h"
#include "game/shell/ShootButton.h"
#include "tests/game/rounds/PlayRound.h"
#include "tests/support/FakePlatform.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace kovra::test {
namespace {

class RoundFlowTest : public PlayRoundTest {};

std::string text(const DoubleLabel* label) {
    return label->mainLabel != nullptr ? label->mainLabel->getString() : "";
}

// "READY?" slides in at 0.1 s, the waves start at 1.6 s and the first enemy goes out a tier's
// interval later, at 2.1 s; each within a frame or two (a timer's first step starts its clock).
TEST_F(RoundFlowTest, TheRoundStartsWithTheBannerThenTheWaves) {
    start();
    EXPECT_FALSE(round->shootingEnabled);
    EXPECT_FALSE(round->introRound);
    const auto seconds = [](int frames) {
        return static_cast<float>(frames) * kFrameStep;
    };
    const int banner = framesUntil([&] { return round->promptLabel->isVisible(); });
    EXPECT_NEAR(seconds(banner), 0.1f, 2.5f * kFrameStep);
    EXPECT_EQ(text(round->promptLabel), "READY?");
    const int waves = banner + framesUntil([&] { return round->shootingEnabled; });
    EXPECT_NEAR(seconds(waves), 1.6f, 3.5f * kFrameStep);
    const int firstOut = waves + framesUntil([&] {
                             return std::any_of(round->enemies.begin(), round->enemies.end(),
                                                [](const BasicEnemy* e) { return e->active; });
                         });
    EXPECT_NEAR(seconds(firstOut), 2.1f, 4.5f * kFrameStep);
    EXPECT_FLOAT_EQ(round->waveCreator->spawnInterval, 0.5f);
    // The banner has slid out past the right edge by then.
    EXPECT_GT(round->promptLabel->getPositionX(), round->visibleSize.width);
}

TEST_F(RoundFlowTest, SetUpReadsTheWeaponAndBuildsTheHud) {
    start({.weapon = 3});
    EXPECT_EQ(round->weaponMode, 3);
    EXPECT_FALSE(round->singleTargetWeapon);
    EXPECT_EQ(round->leaderboardId, "kLeaderboardKVWB2Lazorz");
    EXPECT_EQ(round->bestScoreKey, "s4");
    EXPECT_EQ(round->coinMultiplier, 1);
    EXPECT_EQ(round->enemies.size(), 6u);
    EXPECT_EQ(round->panelAreas.size(), 6u);
    EXPECT_EQ(round->missDecals.size(), 6u);
    EXPECT_EQ(round->reactionTags.size(), 6u);
    EXPECT_EQ(text(round->scoreLabel), "SCORE: 0");
    EXPECT_EQ(round->getParent()->getChildByTag(kPlayLayerTag), round);
    EXPECT_TRUE(round->app->checkSaveOnRead);
    EXPECT_EQ(round->app->currentMusic, -1);
    EXPECT_EQ(game.logs().count("GameScene"), 0);
    EXPECT_EQ(game.logs().count("not found"), 0);
    // Six panels of 45% of the width and a third of the height, the middle tenth belonging to none.
    const Size size = round->visibleSize;
    for (Sprite* area : round->panelAreas) {
        const Rect box = area->getBoundingBox();
        EXPECT_NEAR(box.size.width, 0.45f * size.width, 0.5f);
        EXPECT_NEAR(box.size.height, size.height / 3, 0.5f);
        EXPECT_TRUE(box.getMaxX() <= 0.45f * size.width + 0.5f || box.getMinX() >= 0.55f * size.width - 0.5f);
    }
}

// Multi-target weapons run two stages, single-target ones one; the closing text tells the coins per
// 100 points, doubled in a double-coins round, with the coin over its "C".
TEST_F(RoundFlowTest, TheIntroRoundByWeaponAndCoinMultiplier) {
    struct Row {
        int weapon;
        bool bonus;
        bool twoStages;
        const char* closing;
    };
    for (const Row& row :
         {Row{0, false, true, "100 points = 5  C"}, Row{4, true, true, "100 points = 10  C"},
          Row{1, false, false, "100 points = 5  C"}, Row{2, true, false, "100 points = 10  C"}}) {
        SCOPED_TRACE(row.weapon);
        start({.weapon = row.weapon, .intro = true, .bonus = row.bonus});
        EXPECT_TRUE(round->introRound);
        EXPECT_FALSE(round->scoreLabel->isVisible());
        EXPECT_FALSE(round->missDisplay->marks[0]->isVisible());
        EXPECT_EQ(text(round->promptLabel), "Tap enemies to shoot!");
        EXPECT_TRUE(round->promptLabel->isVisible());
        ASSERT_TRUE(enemy(1)->active);
        game.advance(0.6f);
        shoot(0); // a miss draws a decal and counts nothing
        EXPECT_EQ(round->missDisplay->misses, 0);
        EXPECT_EQ(round->missDecals[0]->getOpacity() > 0, true);
        shoot(1);
        EXPECT_EQ(round->introStage, 1);
        EXPECT_EQ(round->score, 0);
        if (row.twoStages) {
            EXPECT_FALSE(round->promptLabel->isVisible());
            game.advance(0.6f);
            EXPECT_EQ(text(round->promptLabel), "Now shoot both at once!");
            EXPECT_TRUE(enemy(1)->active && enemy(4)->active);
            game.advance(0.6f);
            shootTogether({1, 4});
        }
        EXPECT_EQ(text(round->promptLabel), row.closing);
        const Vec2 coin = round->coinIcon->getPosition();
        EXPECT_GT(coin.x, round->promptLabel->getPositionX());
        EXPECT_NEAR(coin.y, round->promptLabel->getPositionY(),
                    round->promptLabel->getBoundingBox().size.height);
        EXPECT_FLOAT_EQ(round->coinIcon->getScale(), 0.5f);
        EXPECT_EQ(round->kills, 0);
        game.advance(1.6f);
        EXPECT_EQ(text(round->promptLabel), "READY?");
        EXPECT_FALSE(round->introRound);
        game.advance(1.6f);
        EXPECT_TRUE(round->shootingEnabled);
        EXPECT_TRUE(round->scoreLabel->isVisible());
    }
}

// The double-coins round doubles its coins once: the flags are consumed, the restart button is
// dimmed and takes no press, and the next round pays single coins again.
TEST_F(RoundFlowTest, TheDoubleCoinsRoundIsConsumedByOneRound) {
    start({.bonus = true});
    EXPECT_EQ(round->coinMultiplier, 2);
    EXPECT_EQ(round->baseCoinMultiplier, 1);
    EXPECT_FALSE(round->app->bonusRoundDue);
    EXPECT_TRUE(round->app->postBonusPopupDue);
    EXPECT_EQ(round->restartButton->getOpacity(), 20);
    round->localpause();
    game.tap(round->restartButton->getPosition());
    game.advance(0.5f);
    EXPECT_EQ(AppDelegate::findPlayLayer(), round);
    EXPECT_FALSE(round->sceneChangePending);
    round->quitting = false;
    round->restartPressed();
    game.advance(0.5f);
    GameScene* next = GameScene::running();
    ASSERT_NE(next, nullptr);
    ASSERT_NE(next, round);
    EXPECT_EQ(next->coinMultiplier, 1);
}

// Only the round's weapon's shots and enemy sounds are loaded; the misses always.
TEST_F(RoundFlowTest, TheRoundLoadsItsWeaponsSoundsAndLetsTheOthersGo) {
    start({.weapon = 1});
    const auto preloaded = [this](const std::string& name) {
        return game.audio().count(AudioLog::Kind::PreloadEffect, name + ".caf");
    };
    const auto unloaded = [this](const std::string& name) {
        return game.audio().count(AudioLog::Kind::UnloadEffect, name + ".caf");
    };
    for (const char* name :
         {"miss1", "miss4", "paintball1", "paintball3", "enemyFirePaintball", "enemyHitPaintball2"}) {
        EXPECT_EQ(preloaded(name), 1) << name;
    }
    for (const char* name : {"pistols1", "uzi3", "enemyFireLazorz", "enemyHitPistol1", "enemyHitLazorz3"}) {
        EXPECT_EQ(unloaded(name), 1) << name;
        EXPECT_EQ(preloaded(name), 0) << name;
    }
    EXPECT_EQ(game.audio().count(AudioLog::Kind::StopMusic), 1);
}

// Escape does nothing in a running round; going to the background pauses it.
TEST_F(RoundFlowTest, EscapeDoesNothingAndTheBackgroundPauses) {
    start();
    game.advance(2.0f);
    game.pressKey(EventKeyboard::KeyCode::KEY_ESCAPE);
    game.advance(0.2f);
    EXPECT_EQ(AppDelegate::findPlayLayer(), round);
    EXPECT_FALSE(round->paused);
    game.background();
    EXPECT_TRUE(round->paused);
    game.foreground();
    game.advance(1.0f);
    EXPECT_TRUE(round->paused);
    EXPECT_EQ(text(round->centreLabel), "PAUSED");
}

TEST_F(RoundFlowTest, TheRoundReportsItsAnalyticsScreen) {
    auto* analytics = installFake<RecordingAnalytics>(game.app().platform.analytics);
    start();
    EXPECT_NE(std::find(analytics->lines.begin(), analytics->lines.end(), "screen Game Scene Singleplayer"),
              analytics->lines.end());
}

} // namespace
} // namespace kovra::test
