// The round layer's waves: the tier step every second, the spawn attempts, sending enemies out as
// gunmen or thieves, and the pause between waves.
#include "engine/core/RandomHelper.h"
#include "engine/scene/Node.h"
#include "engine/scene/ParticleSystemQuad.h"
#include "engine/scene/Sprite.h"
#include "engine/skeleton/SkeletonAnimation.h"
#include "game/rounds/BasicEnemy.h"
#include "game/rounds/GameScene.h"
#include "game/rounds/MissDisplay.h"
#include "game/rounds/RoundRules.h"
#include "game/rounds/WaveCreator.h"
#include "game/shell/DoubleLabel.h"

#include <algorithm>

using namespace kovra;

// A round lost to the third miss, or over, keeps shooting off through later waves.
void GameScene::setupWave(float) {
    // The score line and the miss marks are shown again at the start of each wave.
    scoreLabel->setVisible(true);
    for (Sprite* mark : missDisplay->marks) {
        mark->setVisible(true);
    }
    // Shooting comes back on only if the round has neither failed by misses nor ended.
    shootingEnabled = !failedByMisses && !gameOver;
    unschedule(schedule_selector(GameScene::setupWave));
    // The tier is set at once, then re-read every kTierStepSeconds from the kills so far.
    buildWave();
    schedule(schedule_selector(GameScene::buildWave), kTierStepSeconds);
}

void GameScene::buildWave(float) {
    // The tier's values go to the wave creator and to every enemy, idle or out.
    const Tier& tier = tierFor(kills);
    waveCreator->spawnInterval = tier.spawnInterval;
    waveCreator->doubleSpawnPercent = tier.doubleSpawnPercent;
    waveCreator->moveTime = tier.moveTime;
    waveCreator->fireDelay = tier.fireDelay;
    waveCreator->extraThieves = tier.extraThieves;
    waveCreator->thiefPercent = tier.thiefPercent;
    for (BasicEnemy* enemy : enemies) {
        enemy->moveTime = tier.moveTime;
        enemy->fireDelay = tier.fireDelay;
    }
    tierExtraThieves = tier.extraThieves;
    // The thief cap is the allowance earned by points plus the tier's extra thieves.
    maxThieves = thiefAllowance + tier.extraThieves;
    // Restarting the spawn timer at each tier step also resets the time until the next spawn.
    unschedule(schedule_selector(GameScene::spawnEnemy));
    schedule(schedule_selector(GameScene::spawnEnemy), tier.spawnInterval);
}

namespace {

bool anyIdle(const std::vector<BasicEnemy*>& enemies) {
    return std::any_of(enemies.begin(), enemies.end(),
                       [](const BasicEnemy* enemy) { return !enemy->active; });
}

// The wave logic's rebuild of an enemy that changes kind: its figures and particle go, new ones come.
void rebuildEnemy(BasicEnemy* enemy, bool thief) {
    // The old figures and particle leave their parents, and the pointers are cleared before
    // setupWithPanel builds them again.
    for (Node* node : {static_cast<Node*>(enemy->skeleton), static_cast<Node*>(enemy->deathSkeleton),
                       static_cast<Node*>(enemy->hitParticle)}) {
        if (node != nullptr) {
            node->removeFromParent();
        }
    }
    enemy->skeleton = nullptr;
    enemy->deathSkeleton = nullptr;
    enemy->hitParticle = nullptr;
    enemy->setupWithPanel(enemy->panel, thief);
}

} // namespace

void GameScene::spawnEnemy(float) {
    // The double spawn is rolled first. The second attempt does nothing if the first took the last
    // idle enemy.
    const bool twice = random(1, 100) <= waveCreator->doubleSpawnPercent;
    buildAndSpawnEnemy();
    if (twice) {
        buildAndSpawnEnemy();
    }
}

void GameScene::buildAndSpawnEnemy() {
    // With no idle enemy, nothing is sent and spawnsLeft is not counted down.
    if (!anyIdle(enemies)) {
        return;
    }
    BasicEnemy* enemy = nullptr;
    // Random picks repeat until an idle enemy comes up. anyIdle guarantees one exists.
    do {
        enemy = enemies[static_cast<std::size_t>(random(0, static_cast<int>(enemies.size()) - 1))];
    } while (enemy->active);
    const int roll = random(1, 100);
    // An enemy goes out as a thief only under the cap, when the roll is at most thiefPercent, and
    // never in a match.
    const bool thief =
        thievesSpawned < maxThieves && static_cast<float>(roll) <= waveCreator->thiefPercent && !isMatch;
    if (thief) {
        thievesSpawned += 1;
    }
    // Figures are rebuilt only when the enemy changes between gunman and thief.
    if (enemy->isThief != thief) {
        rebuildEnemy(enemy, thief);
    }
    enemy->sendOut();
    waveCreator->spawnsLeft -= 1;
    if (waveCreator->spawnsLeft > 0) {
        return;
    }
    // The next wave's size comes from the current wave number before it is counted up. Tier steps
    // and spawning stop, and the next wave starts after a pause between one and two times
    // kWavePauseSeconds.
    waveCreator->spawnsLeft = nextWaveSize(waveCreator->waveNumber);
    waveCreator->waveNumber += 1;
    unschedule(schedule_selector(GameScene::buildWave));
    unschedule(schedule_selector(GameScene::spawnEnemy));
    scheduleOnce(schedule_selector(GameScene::setupWave), kWavePauseSeconds + kWavePauseSeconds * rand_0_1());
}
