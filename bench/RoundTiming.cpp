// CPU per frame of a whole round at its hardest: the round layer with its HUD, figure, six enemies,
// grade labels and miss decals, at the last difficulty tier (spawns every 0.3 s, 40% doubles), each
// enemy shot through the round's own shot resolution just before its shot would go off (1.4 s out),
// so that the panels stay as full as the tier makes them. Headless at 1136×640 on the game's asset
// tree (KOVRA_ASSETS), fixed 60 Hz steps, in each weapon. Prints per weapon, then the medians over
// the weapons: cpu_ms_per_frame= (the update and the draw's CPU work: visit and the renderer's
// submission) and frame_ms= (the whole frame with GL: the swap, then the software rasteriser's work
// waited for), with the mean number of enemies out, and rss_mb= (the most memory the process held
// resident from its start to the last weapon's round). --tiny times a few frames.
#include "bench/GameBench.h"
#include "bench/ProcessMemory.h"
#include "engine/platform/GLFunctions.h"
#include "engine/platform/linux/Allocator.h"
#include "engine/scene/Director.h"
#include "engine/scene/Scene.h"
#include "game/rounds/BasicEnemy.h"
#include "game/rounds/GameScene.h"
#include "game/shell/AppDelegate.h"
#include "game/shell/WeaponModes.h"

#include <cstdio>
#include <cstring>
#include <vector>

namespace kovra {
namespace {

using bench::Clock;
using bench::FrameClock;
using bench::median;

constexpr int kWidth = 1136;
constexpr int kHeight = 640;
constexpr int kHardestTierKills = 151;
constexpr float kShotAfterFrames = 84.0f; // 1.4 s out, just before its shot goes off at 1.58 s
constexpr int kWarmUpFrames = 180;
constexpr float kStep = 1.0f / 60.0f;

struct Timing {
    double cpuMs;
    double frameMs;
    double enemiesOut;
};

// What a quick player does: the oldest enemy that has stood long enough is shot.
void shootOne(GameScene* round) {
    if (round->pendingTapCount != 0) {
        return;
    }
    for (BasicEnemy* enemy : round->enemies) {
        if (enemy->active && !enemy->dying && enemy->frameCount >= kShotAfterFrames) {
            round->firstTarget = enemy->panel;
            round->pendingTapCount = 1;
            round->lockTouch();
            return;
        }
    }
}

int enemiesOut(const GameScene* round) {
    int out = 0;
    for (const BasicEnemy* enemy : round->enemies) {
        out += enemy->active ? 1 : 0;
    }
    return out;
}

Timing timeWeapon(AppDelegate& app, FrameClock& clock, int weapon, int frames) {
    app.equipped.weapon = weapon;
    app.tutorialDue = 0;
    Director* director = Director::getInstance();
    director->replaceScene(GameScene::createScene());
    std::vector<double> cpu;
    std::vector<double> whole;
    double out = 0.0;
    for (int frame = 1; frame <= kWarmUpFrames + frames; ++frame) {
        GameScene* round = GameScene::running();
        if (round != nullptr) {
            round->kills = kHardestTierKills;
            shootOne(round);
        }
        clock.advance(kStep);
        const Clock::time_point start = Clock::now();
        director->mainLoop();
        KV_GL(Finish());
        const Clock::time_point end = Clock::now();
        if (frame > kWarmUpFrames && round != nullptr) {
            cpu.push_back(bench::microseconds(start, clock.afterDraw) / 1000.0);
            whole.push_back(bench::microseconds(start, end) / 1000.0);
            out += enemiesOut(round);
        }
    }
    return {median(cpu), median(whole), out / frames};
}

int timeWeapons(AppDelegate& app, FrameClock& clock, int frames) {
    std::vector<double> cpu;
    std::vector<double> whole;
    for (int weapon = 0; weapon < 5; ++weapon) {
        const Timing timing = timeWeapon(app, clock, weapon, frames);
        std::printf("weapon=%s enemies_out=%.2f cpu_ms_per_frame=%.3f frame_ms=%.3f\n",
                    weaponModeName(weapon, true, false).c_str(), timing.enemiesOut, timing.cpuMs,
                    timing.frameMs);
        cpu.push_back(timing.cpuMs);
        whole.push_back(timing.frameMs);
    }
    std::printf("round tier=hardest size=%dx%d cpu_ms_per_frame=%.3f frame_ms=%.3f rss_mb=%.1f\n", kWidth,
                kHeight, median(cpu), median(whole), bench::peakResidentMb());
    const GameScene* round = GameScene::running();
    if (round == nullptr || round->gameOver) {
        std::fprintf(stderr, "RoundTiming: the round ended while it was timed\n");
        return 1;
    }
    return 0;
}

} // namespace
} // namespace kovra

int main(int argc, char** argv) {
    kovra::tuneAllocatorForFrames();
    const bool tiny = argc > 1 && std::strcmp(argv[1], "--tiny") == 0;
    return kovra::bench::runGame(kovra::kWidth, kovra::kHeight, "RoundTiming",
                                 [tiny](AppDelegate& app, kovra::bench::FrameClock& clock) {
                                     return kovra::timeWeapons(app, clock, tiny ? 10 : 600);
                                 });
}
