// The test driver's shooting player.
#include "app/native/ShootingBot.h"

#include "engine/scene/Director.h"
#include "game/rounds/BasicEnemy.h"
#include "game/rounds/GameScene.h"

#include <algorithm>

namespace kovra {
namespace {

// An enemy still out after a tap is tapped again no sooner than this.
constexpr double kRetapSeconds = 0.3;

// An enemy counts as out only while it is active, not dying and has hits left; a null slot is
// never out.
bool isOut(const BasicEnemy* enemy) {
    return enemy != nullptr && enemy->active && !enemy->dying && enemy->hitsLeft > 0;
}

} // namespace

Vec2 ShootingBot::panelPoint(int panel) {
    const Director* director = Director::getInstance();
    const Size size = director->getVisibleSize();
    const Vec2 origin = director->getVisibleOrigin();
    // Rows run from top to bottom. Panels 0 to 2 sit in the left column at 20% of the width and 3
    // to 5 in the right column at 80%, and panel % 3 picks the row. For example, panel 4 lands at
    // 0.8 of the width and half the height.
    const float ys[] = {size.height * 5 / 6, size.height / 2, size.height / 6};
    return origin + Vec2(panel < 3 ? 0.2f * size.width : 0.8f * size.width, ys[panel % 3]);
}

void ShootingBot::startRound(GameScene* round) {
    _round = round;
    _now = 0.0;
    _playSeconds = 0.0;
    _outSince.fill(-1.0);
    // A tap time far in the past keeps the retap gap from holding back the first tap on any panel.
    _lastTap.fill(-1e9);
}

void ShootingBot::frame(GameScene* round, double dt) {
    // A new round, or none, resets the clocks before anything else, so the last round's times
    // never carry over.
    if (round != _round) {
        startRound(round);
    }
    if (round == nullptr) {
        return;
    }
    _now += dt;
    // The intro's enemies never fire: its time does not count toward stopping.
    const bool wavesRunning = round->shootingEnabled && !round->introRound && !round->gameOver;
    if (wavesRunning) {
        _playSeconds += dt;
    }
    const bool shooting = round->shootingEnabled && !round->gameOver && _playSeconds < _stopSeconds;
    bool tapped = false;
    // Capping at the enemy count keeps a round with fewer than six enemies from being indexed past
    // its end.
    const int panels = std::min<int>(kPanels, static_cast<int>(round->enemies.size()));
    for (int panel = 0; panel < panels; ++panel) {
        if (!isOut(round->enemies[static_cast<std::size_t>(panel)])) {
            // Clearing the panel's clock makes an enemy that steps out again wait a full reaction
            // time.
            _outSince[panel] = -1.0;
            continue;
        }
        if (_outSince[panel] < 0) {
            _outSince[panel] = _now;
        }
        // With a reaction of 0.5 s and an enemy out at 2.0 s, the first tap comes at 2.5 s. If the
        // enemy is still out, the next tap comes no sooner than 2.8 s.
        const bool due =
            _now - _outSince[panel] >= _reactionSeconds && _now - _lastTap[panel] >= kRetapSeconds;
        // Only the lowest due panel is tapped each frame. The others keep their out times and wait
        // for a later frame.
        if (shooting && due && !tapped) {
            _lastTap[panel] = _now;
            _tap(panelPoint(panel));
            tapped = true;
        }
    }
}

} // namespace kovra
