// The round layer's end: an enemy's shot ends the round, the other enemies freeze and the figure dies
// in its weapon's way; the game-over panel follows (GameSceneGameOver.cpp).
#include "engine/core/RandomHelper.h"
#include "engine/scene/ActionInterval.h"
#include "engine/scene/ParticleSystemQuad.h"
#include "engine/skeleton/SkeletonAnimation.h"
#include "engine/skeleton/Slot.h"
#include "game/rounds/BasicEnemy.h"
#include "game/rounds/BoneEffects.h"
#include "game/rounds/EnemyRules.h"
#include "game/rounds/GameScene.h"
#include "game/rounds/PlayerCharacter.h"
#include "game/rounds/RoundNames.h"
#include "game/rounds/RoundRules.h"
#include "game/shell/AppDelegate.h"
#include "game/shell/GameCenterIos.h"
#include "game/shell/WeaponModes.h"

#include <string>

using namespace kovra;

namespace {

using namespace kovra::weapons;

constexpr int kDeathParticleZ = -10;
constexpr int kPaintDeathParticleZ = 2;
constexpr float kUziParticleSeconds = 0.05f;
constexpr float kEnemyFadeSeconds = 0.5f;

} // namespace

// Ends the round only once: gameOver is checked first and set here, so any later enemy shot
// returns at once. Scene actions and callbacks stop, shooting is disabled, and the score is posted
// before the other enemies freeze, the figure dies and the game-over panel shows.
void GameScene::enemyFired(BasicEnemy* enemy) {
    if (gameOver || enemy == nullptr) {
        return;
    }
    stopAllActions();
    unscheduleAllCallbacks();
    shootingEnabled = false;
    gameOver = true;
    pauseButton->setVisible(false);
    app->roundsSinceMenu += 1;
    GameCenterIos::shared()->postScore(leaderboardId, score);
    freezeOtherEnemies(enemy);
    app->playSfx(std::string(weaponRoundInfo(weaponMode).enemyFire).c_str());
    if (weaponMode == kPaintball) {
        app->playSfx("enemyHitPaintball1");
    } else if (weaponMode == kLazorz) {
        app->playSfx("enemyHitLazorz1");
    }
    playFigureDeath(enemy->panel);
    showGameOver();
}

// Every enemy except the shooter stops its actions on both skeletons, loses its animation tracks
// and fades to transparent over half a second. Its own scheduled callbacks are also removed.
void GameScene::freezeOtherEnemies(const BasicEnemy* shooter) {
    for (BasicEnemy* enemy : enemies) {
        if (enemy == shooter) {
            continue;
        }
        for (skel::SkeletonAnimation* figure : {enemy->skeleton, enemy->deathSkeleton}) {
            if (figure != nullptr) {
                figure->stopAllActions();
                figure->clearTracks();
                figure->runAction(FadeTo::create(kEnemyFadeSeconds, 0));
            }
        }
        enemy->unscheduleAllCallbacks();
    }
}

// With Lazorz the enemy's beam brings the death itself.
void GameScene::playFigureDeath(int killerPanel) {
    // isAlive and killerPanel are set for every weapon before the Lazorz return, so code that
    // reads them sees the death even when the beam plays it.
    player->isAlive = false;
    player->killerPanel = killerPanel;
    if (player->weaponMode == kLazorz) {
        return;
    }
    player->playDeathAnimation(killerPanel);
    // Uzi resets its particle count and runs one update at once. It then repeats every 0.05
    // seconds alongside a per-frame multiParticleUpdate, and never reaches the single death
    // particle below.
    if (player->weaponMode == kUzi) {
        player->uziParticleCount = 0;
        player->uziDeathUpdate();
        player->schedule(schedule_selector(PlayerCharacter::uziDeathUpdate), kUziParticleSeconds);
        player->schedule(schedule_selector(PlayerCharacter::multiParticleUpdate));
        return;
    }
    // Shotgun picks "B" for a killer panel of 3 or higher and "E" below it, so panel 4 gives "B".
    // Other weapons take the opposite letter from PlayerCharacter.
    const std::string letter = player->weaponMode == kShotgun
                                   ? std::string(killerPanel >= 3 ? "B" : "E")
                                   : PlayerCharacter::getOppositeLetterAppendage(killerPanel);
    const int z = player->weaponMode == kPaintball ? kPaintDeathParticleZ : kDeathParticleZ;
    ParticleSystemQuad* particle =
        addParticle(player, weaponParticleFile(player->weaponMode, letter), app->resourceScale, z);
    // Without a particle, no deathParticle is stored and no position update is scheduled.
    if (particle == nullptr) {
        return;
    }
    if (player->weaponMode == kPaintball) {
        // One random paint colour tints the decal slot and the particle's start and end colours
        // alike. Each channel is scaled to 0–1, so 255 becomes 1.0.
        const Color3B paint =
            kPaintColours[static_cast<std::size_t>(random(0, int(kPaintColours.size()) - 1))];
        if (skSlot* decal = player->currentFigure->findSlot("shot decal")) {
            decal->r = paint.r / 255.0f;
            decal->g = paint.g / 255.0f;
            decal->b = paint.b / 255.0f;
        }
        const Color4F colour(paint.r / 255.0f, paint.g / 255.0f, paint.b / 255.0f, 1.0f);
        particle->setStartColor(colour);
        particle->setEndColor(colour);
    }
    // Stored and placed at once, then kept in place every frame.
    player->deathParticle = particle;
    player->particlePosUpdate();
    player->schedule(schedule_selector(PlayerCharacter::particlePosUpdate));
}
