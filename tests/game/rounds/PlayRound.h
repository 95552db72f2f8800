// A real round in the game harness: started as the front end starts one, with helpers to tap
// panels, wait for the round's moments and send enemies out by hand.
#pragma once

#include "engine/scene/Director.h"
#include "engine/scene/Label.h"
#include "engine/scene/Scene.h"
#include "engine/scene/Sprite.h"
#include "engine/skeleton/SkeletonAnimation.h"
#include "game/rounds/BasicEnemy.h"
#include "game/rounds/GameScene.h"
#include "game/rounds/MissDisplay.h"
#include "game/rounds/PlayerCharacter.h"
#include "game/rounds/RoundRules.h"
#include "game/shell/AppDelegate.h"
#include "game/shell/DoubleLabel.h"
#include "game/shell/SceneTags.h"
#include "tests/support/GameHarness.h"

#include <gtest/gtest.h>

#include <functional>
#include <initializer_list>
#include <string>

namespace kovra::test {

struct RoundStart {
    int weapon = 0;
    bool intro = false;
    bool bonus = false; // a double-coins round is due
};

class PlayRoundTest : public GameTest {
protected:
    explicit PlayRoundTest(FrameSize frame = kFrameHd) : GameTest(frame) {}

    // Launches the game and starts a round as the front end does; the captures start empty.
    GameScene* start(RoundStart how = {}) {
        if (!launched) {
            game.launch();
            launched = true;
        }
        game.seed(7);
        AppDelegate& app = game.app();
        app.equipped.weapon = how.weapon;
        app.saveOutfit();
        app.tutorialDue = how.intro ? 1 : 0;
        app.bonusRoundDue = how.bonus;
        app.isMultiplayer = false;
        game.audio().clear();
        game.logs().clear();
        game.runScene(GameScene::createScene());
        round = GameScene::running();
        return round;
    }

    // A round whose banner and waves are stopped, shooting on: enemies go out only by hand.
    GameScene* startQuiet(RoundStart how = {}) {
        start(how);
        quieten();
        return round;
    }
    // The round running now, its banner and waves stopped, shooting on.
    void quieten() {
        round = GameScene::running();
        round->unscheduleAllCallbacks();
        round->stopAllActions();
        round->shootingEnabled = true;
    }

    // Inside the panel's touch area, away from its edges.
    Vec2 panelPoint(int panel) const {
        const Size size = Director::getInstance()->getVisibleSize();
        const float ys[] = {size.height * 5 / 6, size.height / 2, size.height / 6};
        return {panel < 3 ? 0.2f * size.width : 0.8f * size.width, ys[panel % 3]};
    }
    BasicEnemy* enemy(int panel) const { return round->enemies[static_cast<std::size_t>(panel)]; }

    void sendOut(std::initializer_list<int> panels, float moveTime = 0.2f) {
        for (int panel : panels) {
            enemy(panel)->moveTime = moveTime;
            enemy(panel)->sendOut();
        }
    }
    // A tap on the panel, then frames until its shot is resolved.
    void shoot(int panel) {
        game.tap(panelPoint(panel));
        game.stepUntil([this] { return round->pendingTapCount == 0; }, 0.2f);
    }
    // Taps on the panels in one frame (one finger each), then frames until the shot is resolved.
    void shootTogether(std::initializer_list<int> panels) {
        int finger = 0;
        for (int panel : panels) {
            game.down(finger++, panelPoint(panel));
        }
        game.step();
        finger = 0;
        for (int panel : panels) {
            game.up(finger++, panelPoint(panel));
        }
        game.stepUntil([this] { return round->pendingTapCount == 0; }, 0.2f);
    }
    // Frames until done() holds; how many, or -1 within the limit.
    int framesUntil(const std::function<bool()>& done, int limit = 600) {
        return game.framesUntil(done, limit);
    }
    int gunshots(const char* weapon) {
        int count = 0;
        for (int k = 1; k <= 3; ++k) {
            count += game.audio().effectPlays(std::string(weapon) + std::to_string(k) + ".caf");
        }
        return count;
    }

    GameScene* round = nullptr;
    bool launched = false;
};

} // namespace kovra::test
