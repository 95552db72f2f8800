// Shots through the harness: the 0.02 s window and its targets, hits graded on the timing windows'
// frame edges, points into coins, misses and the third-miss failure, and whole scripted rounds (a
// perfect first wave, a round of misses, the same seed and taps twice).
#include "engine/core/RandomHelper.h"
#include "engine/platform/UserDefault.h"
#include "engine/scene/Label.h"
#include "engine/scene/Sprite.h"
#include "engine/skeleton/Animation.h"
#include "engine/skeleton/SkeletonAnimation.h"
#include "game/rounds/PlayerCharacter.h"
#include "game/rounds/WaveCreator.h"
#include "game/shell/DoubleLabel.h"
#include "tests/game/rounds/PlayRound.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace kovra::test {
namespace {

class ShootingTest : public PlayRoundTest {
protected:
    std::vector<std::string> floatingTexts() const {
        std::vector<std::string> texts;
        for (Node* child : round->getChildren()) {
            const auto* label = dynamic_cast<DoubleLabel*>(child);
            if (label != nullptr && label != round->scoreLabel && label != round->promptLabel &&
                label != round->centreLabel && label->mainLabel != nullptr) {
                texts.push_back(label->mainLabel->getString());
            }
        }
        return texts;
    }
    std::string gradeShown(int tag) const {
        const skTrackEntry* entry = round->reactionTags[static_cast<std::size_t>(tag)]->getCurrent(0);
        return entry != nullptr ? entry->animation->name : "";
    }
};

// The window's targets: one tap, two taps on one panel, two panels, three panels (the last tap
// wins), and a single-target weapon that ignores all but the first.
TEST_F(ShootingTest, TheWindowsTargetsAndGunshots) {
    struct Row {
        int weapon;
        std::vector<int> taps;
        int pose;
        int gunshots;
    };
    const std::vector<Row> rows{{0, {2}, 11, 1},      {0, {3, 3}, 15, 1}, {0, {0, 5}, 5, 2},
                                {0, {0, 3, 5}, 5, 2}, {4, {4, 1}, 9, 2},  {1, {0, 3, 5}, 0, 1},
                                {2, {5, 0}, 20, 1}};
    for (const Row& row : rows) {
        SCOPED_TRACE(::testing::Message() << "weapon " << row.weapon << " taps " << row.taps.size());
        startQuiet({.weapon = row.weapon});
        const char* weapon = row.weapon == 0   ? "pistols"
                             : row.weapon == 1 ? "paintball"
                             : row.weapon == 2 ? "shotgun"
                                               : "uzi";
        game.audio().clear();
        int finger = 0;
        for (int panel : row.taps) {
            game.down(finger++, panelPoint(panel));
        }
        EXPECT_EQ(round->pendingTapCount, 1);
        game.step();
        for (int i = 0; i < finger; ++i) {
            game.up(i, panelPoint(row.taps[static_cast<std::size_t>(i)]));
        }
        ASSERT_TRUE(game.stepUntil([this] { return round->pendingTapCount == 0; }, 0.1f));
        EXPECT_EQ(round->player->currentPose, row.pose);
        EXPECT_EQ(gunshots(weapon), row.gunshots);
        EXPECT_EQ(round->missDisplay->misses, row.gunshots);
        EXPECT_EQ(round->firstTarget, -1);
        EXPECT_EQ(round->secondTarget, -1);
    }
}

// Both enemies of a two-target shot are hit: two grades, the second target's first.
TEST_F(ShootingTest, ATwoTargetShotHitsBothSecondTargetFirst) {
    startQuiet();
    sendOut({1, 4});
    game.advance(0.3f);
    shootTogether({1, 4});
    EXPECT_EQ(round->kills, 2);
    EXPECT_EQ(round->score, 8);
    EXPECT_EQ(round->missDisplay->misses, 0);
    EXPECT_EQ(round->reactionTags[0]->getPosition(), gradeLabelPlace(4, round->visibleSize));
    EXPECT_EQ(round->reactionTags[1]->getPosition(), gradeLabelPlace(1, round->visibleSize));
    EXPECT_EQ(round->reactionTags[0]->getOpacity(), 255);
    EXPECT_EQ(round->nextReactionTag, 2);
    EXPECT_EQ(round->reactionTimes.size(), 2u);
}

// Reactions on the frame edges of the windows: 30 frames out is perfect, 31 great, 42 great, 43
// good, 60 good, 61 ok. The frames from a tap to its resolution are measured first.
TEST_F(ShootingTest, GradesOnTheTimingWindowsEdges) {
    startQuiet();
    const auto shootAfter = [this](int framesBeforeTap) {
        enemy(0)->moveTime = 0.2f;
        enemy(0)->fireDelay = 5.0f;
        enemy(0)->sendOut();
        for (int i = 0; i < framesBeforeTap; ++i) {
            game.step();
        }
        shoot(0);
        game.advance(0.5f);
    };
    shootAfter(0);
    ASSERT_EQ(round->kills, 1);
    const int tapFrames = static_cast<int>(std::lround(round->reactionTimes.back() * 60.0f / 100.0f));
    ASSERT_GT(tapFrames, 0);
    struct Row {
        int frames;
        const char* grade;
        int points;
    };
    int tag = 1;
    for (const Row& row : {Row{30, "perfect", 4}, Row{31, "great", 3}, Row{42, "great", 3},
                           Row{43, "good", 2}, Row{60, "good", 2}, Row{61, "ok", 1}}) {
        SCOPED_TRACE(row.frames);
        const int before = round->score;
        shootAfter(row.frames - tapFrames);
        ASSERT_EQ(round->kills, tag + 1);
        EXPECT_NEAR(round->reactionTimes.back(), static_cast<float>(row.frames) * 100.0f / 60.0f, 0.01f);
        EXPECT_EQ(round->score - before, row.points);
        EXPECT_EQ(gradeShown(tag % 6), row.grade);
        tag += 1;
    }
}

// With uneven frames the grade goes by the time that really passed while the enemy was out: slow
// frames at the shot count once, not once for every frame before them, and slow frames before quick
// ones count in full.
TEST_F(ShootingTest, UnevenFramesGradeTheTimeThatReallyPassed) {
    startQuiet();
    struct Row {
        const char* name;
        std::vector<float> before; // the frames from sending out to the tap
        float atTheShot;           // each frame from the tap until the shot is resolved
        const char* grade;
    };
    const auto frames = [](int count, float seconds) {
        return std::vector<float>(count, seconds);
    };
    std::vector<float> mixed = frames(10, 0.05f);
    mixed.insert(mixed.end(), 10, kFrameStep);
    std::vector<float> quickThenSlow = frames(20, kFrameStep);
    quickThenSlow.insert(quickThenSlow.end(), 5, 0.01f);
    const Row rows[] = {{"quick frames, slow ones at the shot", frames(28, kFrameStep), 0.1f, "great"},
                        {"slow frames, then quick ones", frames(5, 0.2f), kFrameStep, "ok"},
                        {"steady 30 Hz", frames(15, 1.0f / 30.0f), 1.0f / 30.0f, "great"},
                        {"slow, quick, slow", mixed, 0.1f, "good"},
                        {"quick frames, slower ones at the shot", quickThenSlow, 0.05f, "perfect"}};
    int tag = 0;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        enemy(0)->moveTime = 0.2f;
        enemy(0)->fireDelay = 5.0f;
        enemy(0)->sendOut();
        const float sentAt = game.elapsed();
        for (const float seconds : row.before) {
            game.step(seconds);
        }
        game.down(0, panelPoint(0));
        game.step(row.atTheShot);
        game.up(0, panelPoint(0));
        while (round->pendingTapCount != 0 && game.elapsed() - sentAt < 3.0f) {
            game.step(row.atTheShot);
        }
        const float passed = 100.0f * (game.elapsed() - sentAt);
        ASSERT_EQ(round->kills, tag + 1);
        EXPECT_NEAR(round->reactionTimes.back(), passed, 0.1f);
        EXPECT_EQ(gradeShown(tag), row.grade) << round->reactionTimes.back();
        tag += 1;
        game.advance(0.5f);
    }
}

// Every 100 points pay 5 coins times the multiplier, with their text and sound; 2001 points bring the
// first extra thief, then every 1000.
TEST_F(ShootingTest, PointsIntoCoinsAndThieves) {
    for (const bool bonus : {false, true}) {
        SCOPED_TRACE(bonus);
        startQuiet({.bonus = bonus});
        game.audio().clear();
        const int coins = game.app().coins;
        round->addToScore(99);
        EXPECT_EQ(round->roundCoins, 0);
        round->addToScore(1);
        const int award = bonus ? 10 : 5;
        EXPECT_EQ(round->roundCoins, award);
        EXPECT_EQ(game.app().coins, coins + award);
        EXPECT_EQ(game.audio().effectPlays("coinsAwarded.caf"), 1);
        EXPECT_EQ(floatingTexts(), std::vector<std::string>{"Got " + std::to_string(award) + " coins!"});
        EXPECT_EQ(round->scoreLabel->mainLabel->getString(), "SCORE: 100");
    }
    struct Step {
        int points;
        int allowance;
    };
    startQuiet();
    for (const Step& step : {Step{2000, 0}, Step{1, 1}, Step{999, 1}, Step{1, 2}, Step{1000, 3}}) {
        round->addToScore(step.points);
        EXPECT_EQ(round->thiefAllowance, step.allowance) << round->score;
    }
}

// A thief's drop books coins (5 times the multiplier), an item or a rare item.
TEST_F(ShootingTest, ThievesDrops) {
    startQuiet({.bonus = true});
    round->killedThief(0);
    EXPECT_EQ(round->roundCoins, 10);
    round->killedThief(1);
    round->killedThief(2);
    round->killedThief(7);
    EXPECT_EQ(round->itemsWon, 1);
    EXPECT_EQ(round->rareItemsWon, 1);
    EXPECT_EQ(round->roundCoins, 10);
}

// A save that fails its check takes no coins: the round counts none and announces none.
TEST_F(ShootingTest, CoinsTheSaveRefusedAreNotCounted) {
    startQuiet();
    game.app().checkSaveOnRead = true;
    UserDefault::getInstance()->setIntegerForKey("c1", 100000);
    round->addToScore(100);
    EXPECT_EQ(round->roundCoins, 0);
    EXPECT_TRUE(floatingTexts().empty());
}

// Three misses fill the marks left to right and stop shooting with one "FAIL!" text; a wave boundary
// after it leaves shooting off, and later taps are swallowed without effect.
TEST_F(ShootingTest, TheThirdMissFailsOnceAndStaysFailed) {
    startQuiet();
    for (int panel : {0, 2, 4}) {
        shoot(panel);
    }
    EXPECT_EQ(round->missDisplay->misses, 3);
    EXPECT_TRUE(round->failedByMisses);
    EXPECT_FALSE(round->shootingEnabled);
    EXPECT_EQ(floatingTexts(), std::vector<std::string>{"FAIL! Too many misses!"});
    const skTrackEntry* pose = round->player->currentFigure->getCurrent(0);
    ASSERT_NE(pose, nullptr);
    const std::string queued = pose->next != nullptr ? pose->next->animation->name : pose->animation->name;
    EXPECT_TRUE(queued.starts_with("dishonor")) << queued;
    round->setupWave();
    EXPECT_FALSE(round->shootingEnabled);
    round->unscheduleAllCallbacks();
    sendOut({3});
    game.advance(0.3f);
    shoot(3);
    EXPECT_TRUE(enemy(3)->active);
    EXPECT_EQ(round->score, 0);
    EXPECT_EQ(round->missDisplay->misses, 3);
    EXPECT_EQ(floatingTexts(), std::vector<std::string>{"FAIL! Too many misses!"});
}

// A Lazorz gunman shot once dies 0.05 s later; a second shot in that time misses.
TEST_F(ShootingTest, ALazorzGunmanDiesOnce) {
    startQuiet({.weapon = 3});
    sendOut({2});
    game.advance(0.3f);
    shoot(2);
    ASSERT_EQ(round->kills, 1);
    ASSERT_TRUE(enemy(2)->dying);
    round->firstTarget = 2;
    round->pendingTapCount = 1;
    round->lockTouch();
    EXPECT_EQ(round->kills, 1);
    EXPECT_EQ(round->score, 4);
    EXPECT_EQ(round->missDisplay->misses, 1);
}

} // namespace
} // namespace kovra::test
