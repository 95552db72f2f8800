// What the game relies on of scene changes: no running scene before the first frame, a replacement
// taking over at the next frame, and the old scene cleaned up (timers, actions and listeners stop)
// and released.
#include "engine/core/EventListenerTouch.h"
#include "engine/scene/ActionInterval.h"
#include "engine/scene/Director.h"
#include "engine/scene/EventDispatcher.h"
#include "engine/scene/Scene.h"
#include "tests/support/GameHarness.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace kovra::test {
namespace {

// A scene whose one node ticks, runs an action and listens; it notes its own end.
class ProbeScene : public Scene {
public:
    static ProbeScene* create(std::vector<std::string>* deleted, const std::string& name) {
        auto* scene = new ProbeScene(deleted, name);
        scene->init();
        scene->autorelease();
        return scene;
    }
    ~ProbeScene() override { _deleted->push_back(_name); }

    bool init() override {
        Scene::init();
        worker = Node::create();
        addChild(worker);
        worker->runAction(RepeatForever::create(DelayTime::create(1.0f)));
        listener = EventListenerTouchOneByOne::create();
        listener->onTouchBegan = [this](Touch*, Event*) {
            return ++touches > 0;
        };
        getEventDispatcher()->addEventListenerWithSceneGraphPriority(listener, worker);
        return true;
    }

    Node* worker = nullptr;
    EventListenerTouchOneByOne* listener = nullptr;
    int touches = 0;

private:
    ProbeScene(std::vector<std::string>* deleted, std::string name)
        : _deleted(deleted), _name(std::move(name)) {}

    std::vector<std::string>* _deleted;
    std::string _name;
};

class SceneContract : public ::testing::Test {
protected:
    Director* director() { return Director::getInstance(); }

    std::vector<std::string> deleted; // outlives the harness, which deletes the last scene
    GameHarness game;
};

TEST_F(SceneContract, AReplacementTakesOverAtTheNextFrameAndTheOldSceneIsCleanedUpAndReleased) {
    EXPECT_EQ(director()->getRunningScene(), nullptr);
    ProbeScene* first = ProbeScene::create(&deleted, "first");
    director()->runWithScene(first);
    EXPECT_EQ(director()->getRunningScene(), nullptr);
    game.step();
    ASSERT_EQ(director()->getRunningScene(), first);

    ProbeScene* second = ProbeScene::create(&deleted, "second");
    first->retain(); // kept to look at after it leaves
    director()->replaceScene(second);
    EXPECT_EQ(director()->getRunningScene(), first);
    game.step();
    EXPECT_EQ(director()->getRunningScene(), second);
    EXPECT_FALSE(first->isRunning());
    EXPECT_EQ(first->worker->getNumberOfRunningActions(), 0);
    game.tap({100, 100});
    EXPECT_EQ(first->touches, 0);
    EXPECT_EQ(second->touches, 1);
    EXPECT_TRUE(deleted.empty());
    first->release();
    EXPECT_EQ(deleted, std::vector<std::string>{"first"});
}

// The first replacement, with nothing running, runs the scene.
TEST_F(SceneContract, ReplacingWithNothingRunningRunsTheScene) {
    ProbeScene* only = ProbeScene::create(&deleted, "only");
    director()->replaceScene(only);
    game.step();
    EXPECT_EQ(director()->getRunningScene(), only);
}

} // namespace
} // namespace kovra::test
