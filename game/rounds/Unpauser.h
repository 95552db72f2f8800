// The resume countdown of a paused round, and the carrier of its delayed restart or quit: a node the
// round never pauses.
#pragma once

#include "engine/math/Size.h"
#include "engine/scene/Node.h"

class DoubleLabel;
class GameScene;

// A child of the round's holder node, which is a child of the round layer. After the resume press it
// waits 0.25 s, shows "RESUMING IN" 3, 2, 1 at 0.5 s steps and resumes the round; the round's pause
// cancels it, the wait included. Main thread only.
class Unpauser : public kovra::Node {
public:
    static Unpauser* create();
    bool init() override;

    // Binds the label (centred, scale 1.5) and finds the round: the parent of its parent.
    void setup(DoubleLabel* label);

    void beginUnpauseCountdown();
    // The first text, with the pause menu's buttons hidden; then a tick every 0.5 s.
    void beginUnpauseCountdown2();
    void countdownTick(float = 0.0f);
    // Back to idle without resuming: the round was paused again.
    void cancelCountdown();

    int count = 0; // 3, 2, 1 while counting; 0 idle
    DoubleLabel* label = nullptr;
    GameScene* scene = nullptr;
    kovra::Size visibleSize;

private:
    Unpauser() = default;
};
