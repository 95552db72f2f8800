// The game service's developer page: the host's --demo-game service option. Until the front end and
// the round exist, it is where a player reaches the service's views with the mouse.
#pragma once

#include "engine/core/Vector.h"
#include "engine/scene/Layer.h"

#include <string>

class DoubleLabel;

namespace kovra {
class OverlayButton;
class Scene;
} // namespace kovra

// Who is signed in (or why no one is), and buttons the way the game's screens use the service: the
// dashboard (the sign-in view or the status page while signed out), achievements and leaderboards
// (the dashboard while signed out), and a made-up Pistols round that posts its score and
// achievements, grants their items and looks its world rank up as the game-over screen does.
class ServiceDemoScene : public kovra::Layer {
public:
    // A scene holding the page; null when it cannot be built.
    static kovra::Scene* createScene();
    static ServiceDemoScene* create();
    bool init() override;
    void update(float dt) override;

    kovra::OverlayButton* findButton(const std::string& text) const;
    // The lines shown: the player and the last round's world rank.
    std::string getPlayerText() const;
    std::string getRankText() const;

private:
    void addButtons();
    void layOutLines();
    void playRound();
    bool touchBegan(kovra::Vec2 point);
    void touchEnded(kovra::Vec2 point);

    DoubleLabel* _player = nullptr; // child
    DoubleLabel* _rank = nullptr;   // child
    float _linesTop = 0.0f;         // under the title
    kovra::Vector<kovra::OverlayButton*> _buttons;
    kovra::OverlayButton* _pressed = nullptr;
    int _lastScore = -1;    // none before the first round
    std::string _rankShown; // "SIGN IN", "SEARCHING", "ERROR" or the rank
};
