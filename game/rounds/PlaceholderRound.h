// The round until the round itself is built: it shows the chosen weapon on the dressed figure, ends
// on a tap as a round's game over counts it (and pays a fixed 100 coins), and goes back to the menu
// on the next.
#pragma once

#include "game/rounds/GameScene.h"

class DoubleLabel;

namespace kovra {
class Event;
class Touch;
} // namespace kovra

// Made by createSinglePlayerRound from the application object's outfit and flags. Main thread only.
class PlaceholderRound : public GameScene {
public:
    static PlaceholderRound* create();
    bool init() override;
    bool onTouchBegan(kovra::Touch* touch, kovra::Event* event) override;

    // What the round was started with.
    int weaponMode = 0;
    bool isMatch = false;
    bool tutorialDue = false;
    bool roundOver = false;

private:
    PlaceholderRound() = default;

    void addFigure();
    DoubleLabel* addText(const char* text, float heightShare, float yShare);
    // Game over: the single-player round is counted, as a round's game over does, and paid.
    void endRound();
    void returnToMenu();

    DoubleLabel* title = nullptr;
    DoubleLabel* hint = nullptr;
};
