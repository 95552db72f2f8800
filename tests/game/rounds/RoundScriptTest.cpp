// Whole rounds scripted through the harness with a fixed seed: a perfect first wave, a round lost to
// misses, the same seed and taps giving the same round twice, and the waves and thieves over a long
// run.
#include "engine/core/RandomHelper.h"
#include "game/rounds/WaveCreator.h"
#include "tests/game/rounds/PlayRound.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace kovra::test {
namespace {

class RoundScriptTest : public PlayRoundTest {
protected:
    // The panel of an enemy out and still to be shot, or -1.
    int targetPanel() const {
        for (int panel = 0; panel < 6; ++panel) {
            const BasicEnemy* e = round->enemies[static_cast<std::size_t>(panel)];
            if (e->active && !e->dying && e->hitsLeft > 0) {
                return panel;
            }
        }
        return -1;
    }
    // Shoots every enemy as soon as it is out until the kills reach the count; the coins its thieves
    // dropped.
    int playPerfectly(int kills) {
        int thiefCoins = 0;
        while (round->kills < kills && game.elapsed() < 120.0f && !round->gameOver) {
            const int panel = round->pendingTapCount == 0 ? targetPanel() : -1;
            if (panel < 0) {
                game.step();
                continue;
            }
            const BasicEnemy* e = enemy(panel);
            const bool thief = e->isThief;
            shoot(panel);
            if (thief && e->thiefReward == 0) {
                thiefCoins += 5;
            }
        }
        return thiefCoins;
    }
    bool roundOver() { return game.app().lastRoundResult.has_value(); }
};

// Every enemy of the first 25 kills shot in its window: 4 points each, 5 coins at 100 points, the
// tier of 11 to 25 kills; then an enemy gets its shot off and the result is recorded as it stood.
TEST_F(RoundScriptTest, APerfectFirstWave) {
    start();
    const int thiefCoins = playPerfectly(25);
    ASSERT_EQ(round->kills, 25);
    EXPECT_EQ(round->score, 100);
    EXPECT_EQ(round->roundCoins, 5 + thiefCoins);
    EXPECT_EQ(round->missDisplay->misses, 0);
    EXPECT_TRUE(std::all_of(round->reactionTimes.begin(), round->reactionTimes.end(),
                            [](float r) { return r <= 50.0f; }));
    game.advance(1.1f);
    EXPECT_FLOAT_EQ(round->waveCreator->spawnInterval, 0.46f);
    EXPECT_EQ(round->maxThieves, 1);
    ASSERT_TRUE(game.stepUntil([&] { return roundOver(); }, 15.0f));
    const RoundResult& result = *game.app().lastRoundResult;
    EXPECT_EQ(result.score, 100);
    EXPECT_EQ(result.kills, 25);
    EXPECT_EQ(result.coins, 5 + thiefCoins);
    EXPECT_FALSE(result.failedByMisses);
    EXPECT_EQ(result.reactionTimes.size(), 25u);
}

// Three taps on empty panels: the third miss stops shooting; the round ends when the next enemy
// fires, recorded as lost to misses with nothing scored.
TEST_F(RoundScriptTest, ARoundOfMisses) {
    start({.weapon = 4});
    ASSERT_TRUE(game.stepUntil([&] { return round->shootingEnabled; }, 3.0f));
    for (int miss = 0; miss < 3; ++miss) {
        const auto idle = std::find_if(round->enemies.begin(), round->enemies.end(),
                                       [](const BasicEnemy* e) { return !e->active; });
        ASSERT_NE(idle, round->enemies.end());
        shoot((*idle)->panel);
    }
    EXPECT_TRUE(round->failedByMisses);
    ASSERT_TRUE(game.stepUntil([&] { return roundOver(); }, 15.0f));
    const RoundResult& result = *game.app().lastRoundResult;
    EXPECT_TRUE(result.failedByMisses);
    EXPECT_EQ(result.score, 0);
    EXPECT_EQ(result.kills, 0);
    EXPECT_EQ(result.weaponMode, 4);
}

// The same seed and taps at the same frames give the same round.
TEST_F(RoundScriptTest, TheSameSeedAndTapsGiveTheSameRound) {
    std::vector<RoundResult> results;
    for (int run = 0; run < 2; ++run) {
        if (run == 1) {
            game.restart();
            launched = false;
        }
        start();
        for (int i = 0; i < 40 && !round->gameOver; ++i) {
            game.advance(0.2f);
            game.tap(panelPoint((i * 5) % 6));
        }
        ASSERT_TRUE(game.stepUntil([&] { return roundOver(); }, 20.0f));
        results.push_back(*game.app().lastRoundResult);
    }
    EXPECT_EQ(results[0].score, results[1].score);
    EXPECT_EQ(results[0].kills, results[1].kills);
    EXPECT_EQ(results[0].reactionTimes, results[1].reactionTimes);
    EXPECT_EQ(results[0].failedByMisses, results[1].failedByMisses);
}

// Over a long run of spawn attempts (kills and points growing): waves of 25, 50 and 100, never
// more thieves than allowed, none before 11 kills, and every attempt with all six out counts nothing.
TEST_F(RoundScriptTest, WavesAndThievesOverALongRun) {
    startQuiet();
    for (BasicEnemy* e : round->enemies) {
        e->moveTime = 0.01f;
    }
    std::vector<int> sizes;
    int spawned = 0;
    for (int attempt = 0; attempt < 2000; ++attempt) {
        round->kills = attempt / 10;
        if (attempt % 5 == 0) {
            round->addToScore(37);
            round->buildWave();
        }
        const int wave = round->waveCreator->waveNumber;
        const int before = round->waveCreator->spawnsLeft;
        const int thieves = round->thievesSpawned;
        round->buildAndSpawnEnemy();
        ASSERT_LE(round->thievesSpawned, round->maxThieves);
        if (round->kills <= 10) {
            ASSERT_EQ(round->thievesSpawned, thieves);
        }
        ++spawned;
        if (round->waveCreator->waveNumber != wave) {
            sizes.push_back(spawned);
            spawned = 0;
            EXPECT_EQ(round->waveCreator->spawnsLeft, wave == 1 ? 50 : 100);
        } else {
            ASSERT_EQ(round->waveCreator->spawnsLeft, before - 1);
        }
        for (BasicEnemy* e : round->enemies) {
            e->reset();
        }
    }
    ASSERT_GE(sizes.size(), 3u);
    EXPECT_EQ(sizes[0], 25);
    EXPECT_EQ(sizes[1], 50);
    EXPECT_EQ(sizes[2], 100);
    EXPECT_GT(round->thievesSpawned, 0);
    // All six out: an attempt sends none and counts none.
    round->unscheduleAllCallbacks();
    for (BasicEnemy* e : round->enemies) {
        e->active = true;
    }
    const int left = round->waveCreator->spawnsLeft;
    round->spawnEnemy();
    EXPECT_EQ(round->waveCreator->spawnsLeft, left);
}

// The pause between waves lies within [1, 2) s.
TEST_F(RoundScriptTest, ThePauseBetweenWaves) {
    for (std::uint32_t seed : {3u, 11u, 29u}) {
        SCOPED_TRACE(seed);
        startQuiet();
        RandomHelper::seedForTesting(seed);
        round->waveCreator->spawnsLeft = 1;
        round->buildAndSpawnEnemy();
        round->shootingEnabled = false;
        const int frames = framesUntil([&] { return round->shootingEnabled; }, 200);
        const float seconds = static_cast<float>(frames) * kFrameStep;
        EXPECT_GE(seconds, 1.0f - kFrameStep);
        EXPECT_LT(seconds, 2.0f + 2.0f * kFrameStep);
        for (BasicEnemy* e : round->enemies) {
            e->unscheduleAllCallbacks();
            e->reset();
        }
    }
}

// A match never sends a thief, whatever the rolls.
TEST_F(RoundScriptTest, AMatchSendsNoThieves) {
    startQuiet();
    round->isMatch = true;
    round->kills = 200;
    round->thiefAllowance = 50;
    round->buildWave();
    round->unscheduleAllCallbacks();
    for (int attempt = 0; attempt < 300; ++attempt) {
        round->buildAndSpawnEnemy();
        for (BasicEnemy* e : round->enemies) {
            EXPECT_FALSE(e->isThief);
            e->unscheduleAllCallbacks();
            e->reset();
        }
    }
    EXPECT_EQ(round->thievesSpawned, 0);
}

} // namespace
} // namespace kovra::test
