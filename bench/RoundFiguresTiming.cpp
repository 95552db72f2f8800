// CPU per frame of a round's figures: the player's figure and 12 enemies on the six panels (two
// thieves among them) in each weapon, stepping out, being shot every tenth of a second with their
// deaths and effects, the figure posing at them. Headless at 1136×640 on the game's asset tree
// (KOVRA_ASSETS). Per frame it times the update (the figures' timers, actions and animations, and
// the shots that drive them) and the drawing's CPU work (visit and the renderer's submission; the
// software rasteriser's work is left to the swap, outside the timing). Prints one line per weapon and
// "update_us_per_frame=… us_per_frame=…", the medians over the weapons; --tiny times a few frames.
#include "bench/GameBench.h"
#include "engine/core/RandomHelper.h"
#include "engine/platform/linux/Allocator.h"
#include "engine/scene/Director.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SpriteFrameCache.h"
#include "game/rounds/BasicEnemy.h"
#include "game/rounds/GameScene.h"
#include "game/rounds/PlayerCharacter.h"
#include "game/shell/AppDelegate.h"
#include "game/shell/SceneTags.h"
#include "game/shell/WeaponModes.h"

#include <cstdio>
#include <cstring>
#include <new>
#include <string>
#include <vector>

namespace kovra {
namespace {

using bench::Clock;
using bench::FrameClock;
using bench::median;

constexpr int kWidth = 1136;
constexpr int kHeight = 640;
constexpr int kEnemies = 12;
constexpr int kThieves = 2;
constexpr int kFramesPerShot = 6;
constexpr int kFramesPerPose = 10;
constexpr int kWarmUpFrames = 60;
constexpr float kStep = 1.0f / 60.0f;

// The round layer with nothing of its own: the figures' stand.
class FigureStand : public GameScene {
public:
    bool init() override { return Layer::init(); }
    static FigureStand* create() {
        auto* stand = new (std::nothrow) FigureStand();
        if (stand != nullptr && stand->init()) {
            stand->autorelease();
            return stand;
        }
        delete stand;
        return nullptr;
    }
};

// Builds the stand with the player's figure and the enemies in the equipped weapon.
FigureStand* buildStand() {
    SpriteFrameCache::getInstance()->addSpriteFramesWithFile("s2.plist");
    FigureStand* stand = FigureStand::create();
    stand->visibleSize = Director::getInstance()->getVisibleSize();
    stand->coinMultiplier = 1;
    stand->player = PlayerCharacter::create();
    stand->addChild(stand->player);
    stand->player->setup();
    for (int i = 0; i < kEnemies; ++i) {
        BasicEnemy* enemy = BasicEnemy::create();
        stand->addChild(enemy);
        enemy->setupWithPanel(i % 6, i < kThieves);
        enemy->player = stand->player;
        enemy->moveTime = 0.3f;
        stand->enemies.push_back(enemy);
    }
    stand->player->enemies = stand->enemies;
    return stand;
}

// What a round does to the figures in a frame: sends idle enemies out, shoots one now and then and
// poses at it.
void drive(FigureStand* stand, int frame) {
    for (BasicEnemy* enemy : stand->enemies) {
        if (!enemy->active) {
            enemy->sendOut();
        }
    }
    if (frame % kFramesPerShot == 0) {
        BasicEnemy* target = stand->enemies[static_cast<std::size_t>(frame / kFramesPerShot) % kEnemies];
        target->hasBeenHit();
    }
    if (frame % kFramesPerPose == 0) {
        stand->player->playAnimation(random(0, 20));
    }
}

struct Timing {
    double updateUs;
    double drawUs;
};

Timing timeWeapon(AppDelegate& app, FrameClock& clock, int weapon, int frames) {
    app.equipped.weapon = weapon;
    app.saveOutfit();
    Director* director = Director::getInstance();
    FigureStand* stand = buildStand();
    Scene* scene = Scene::create();
    scene->addChild(stand, 0, kPlayLayerTag);
    director->replaceScene(scene);
    std::vector<double> update;
    std::vector<double> draw;
    for (int frame = 1; frame <= kWarmUpFrames + frames; ++frame) {
        clock.advance(kStep);
        const Clock::time_point start = Clock::now();
        drive(stand, frame);
        director->mainLoop();
        if (frame > kWarmUpFrames) {
            update.push_back(bench::microseconds(start, clock.afterUpdate));
            draw.push_back(bench::microseconds(clock.afterUpdate, clock.afterDraw));
        }
    }
    return {median(update), median(draw)};
}

int timeWeapons(AppDelegate& app, FrameClock& clock, int frames) {
    std::vector<double> updates;
    std::vector<double> totals;
    for (int weapon = 0; weapon < 5; ++weapon) {
        const Timing timing = timeWeapon(app, clock, weapon, frames);
        std::printf("weapon=%s update_us_per_frame=%.1f draw_us_per_frame=%.1f us_per_frame=%.1f\n",
                    weaponModeName(weapon, true, false).c_str(), timing.updateUs, timing.drawUs,
                    timing.updateUs + timing.drawUs);
        updates.push_back(timing.updateUs);
        totals.push_back(timing.updateUs + timing.drawUs);
    }
    std::printf("figures=1 enemies=%d update_us_per_frame=%.1f us_per_frame=%.1f\n", kEnemies,
                median(updates), median(totals));
    return Director::getInstance()->getRunningScene() != nullptr ? 0 : 1;
}

} // namespace
} // namespace kovra

int main(int argc, char** argv) {
    kovra::tuneAllocatorForFrames();
    const bool tiny = argc > 1 && std::strcmp(argv[1], "--tiny") == 0;
    return kovra::bench::runGame(kovra::kWidth, kovra::kHeight, "RoundFiguresTiming",
                                 [tiny](AppDelegate& app, kovra::bench::FrameClock& clock) {
                                     return kovra::timeWeapons(app, clock, tiny ? 10 : 600);
                                 });
}
