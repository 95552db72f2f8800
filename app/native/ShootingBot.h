// The test driver's player: taps the panel of each enemy that has stepped out, a set reaction time after
// it appeared, until a set time of the round's waves has passed; then it lets the next shot go off.
#pragma once

#include "engine/math/Vec2.h"

#include <array>
#include <functional>

class GameScene;

namespace kovra {

class ShootingBot {
public:
    // `tap` makes one tap at a design point through the host's touch path.
    ShootingBot(double reactionSeconds, double stopSeconds, std::function<void(Vec2)> tap)
        : _reactionSeconds(reactionSeconds), _stopSeconds(stopSeconds), _tap(std::move(tap)) {}

    // One frame of the round on screen (null: none) after dt seconds of play time; at most one tap.
    void frame(GameScene* round, double dt);

    // Inside the panel's touch area, away from its edges.
    static Vec2 panelPoint(int panel);

private:
    static constexpr int kPanels = 6;

    void startRound(GameScene* round);

    double _reactionSeconds;
    double _stopSeconds;
    std::function<void(Vec2)> _tap;
    const GameScene* _round = nullptr;       // compared only, never used: the round met last frame
    double _now = 0.0;                       // seconds of this round on screen
    double _playSeconds = 0.0;               // of its waves
    std::array<double, kPanels> _outSince{}; // when the panel's enemy stepped out; negative: not out
    std::array<double, kPanels> _lastTap{};  // when its panel was last tapped
};

} // namespace kovra
