// A stand-in for the round layer: what the figure and the enemies read of a round, set up the way the
// round sets them up, on a plain background, noting every enemy shot that went off.
#pragma once

#include "engine/scene/Director.h"
#include "engine/scene/Layer.h"
#include "engine/scene/ParticleSystemQuad.h"
#include "engine/scene/SpriteFrameCache.h"
#include "engine/skeleton/Animation.h"
#include "engine/skeleton/SkeletonAnimation.h"
#include "game/rounds/BasicEnemy.h"
#include "game/rounds/GameScene.h"
#include "game/rounds/PlayerCharacter.h"
#include "game/shell/AppDelegate.h"
#include "game/shell/DoubleLabel.h"
#include "game/shell/SceneTags.h"
#include "tests/support/GameHarness.h"

#include <functional>
#include <string>
#include <vector>

namespace kovra::test {

class StandInRound : public GameScene {
public:
    static constexpr Color4B kBackground{20, 20, 20, 255};
    static constexpr Color3B kScoreColour{250, 200, 60};

    bool init() override {
        if (!Layer::init()) {
            return false;
        }
        visibleSize = Director::getInstance()->getVisibleSize();
        coinMultiplier = 1;
        SpriteFrameCache::getInstance()->addSpriteFramesWithFile("s2.plist");
        addChild(LayerColor::create(kBackground), -100);
        scoreLabel = DoubleLabel::create();
        scoreLabel->setup("mainFont.fnt", "mainFontOverlay.fnt");
        scoreLabel->setString("SCORE: 0");
        scoreLabel->setColor(kScoreColour);
        scoreLabel->setPosition(Vec2(visibleSize.width * 0.5f, visibleSize.height * 0.97f));
        addChild(scoreLabel, 10);
        return true;
    }

    // The figure, then the six gunmen given the figure, by the round's own set-up step.
    void populate() { buildFigures(); }

    // What the wave logic does when an enemy changes kind.
    void rebuild(BasicEnemy* enemy, bool thief) {
        for (Node* node : {static_cast<Node*>(enemy->skeleton), static_cast<Node*>(enemy->deathSkeleton),
                           static_cast<Node*>(enemy->hitParticle)}) {
            if (node != nullptr) {
                node->removeFromParent();
            }
        }
        enemy->skeleton = enemy->deathSkeleton = nullptr;
        enemy->hitParticle = nullptr;
        enemy->setupWithPanel(enemy->panel, thief);
    }

    // As the round's game over does: the figure poses no more and knows its killer.
    void enemyFired(BasicEnemy* enemy) override {
        fired.push_back(enemy);
        player->isAlive = false;
        player->killerPanel = enemy->panel;
    }

    std::vector<BasicEnemy*> fired;
};

// Launches the game with a weapon and an outfit equipped and runs a stand-in round with its figure
// and enemies; the sound and log captures start empty.
inline StandInRound* startStandInRound(GameHarness& game, int weaponMode, EquippedItems outfit = {}) {
    game.launch();
    game.seed(7);
    outfit.weapon = weaponMode;
    game.app().equipped = outfit;
    game.app().saveOutfit();
    auto* round = makeNode<StandInRound>();
    game.runNode(round, kPlayLayerTag);
    round->populate();
    game.audio().clear();
    game.logs().clear();
    return round;
}

// The name of the animation playing on track 0, or "" when none.
inline std::string playing(const skel::SkeletonAnimation* figure) {
    const skTrackEntry* entry = figure->getCurrent(0);
    return entry != nullptr ? entry->animation->name : "";
}

// A stand-in round in the game harness.
class RoundTest : public GameTest {
protected:
    void startRound(int weaponMode, EquippedItems outfit = {}) {
        round = startStandInRound(game, weaponMode, outfit);
    }
    // Frames until done() holds; how many were stepped, or -1 when it never held within the limit.
    int framesUntil(const std::function<bool()>& done, int limit = 600) {
        return game.framesUntil(done, limit);
    }

    StandInRound* round = nullptr;
};

} // namespace kovra::test
