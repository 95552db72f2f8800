// The director's overlay root: drawn above the running scene, touched before it, kept when scenes are
// replaced, purged with the director.
#include "engine/core/EventListenerTouch.h"
#include "engine/scene/ActionInterval.h"
#include "engine/scene/EventDispatcher.h"
#include "engine/scene/Layer.h"
#include "tests/engine/scene/SceneFixture.h"
#include "tests/support/HeadlessGL.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kovra {
namespace {

constexpr Color4B kSceneColour(200, 40, 40, 255);
constexpr Color4B kOverlayColour(40, 60, 220, 255);

class OverlayRootTest : public test::SceneFixture {
protected:
    // A swallowing listener on a window-sized node that notes who took each touch.
    Node* addTouchTaker(Node* parent, const std::string& name) {
        Node* node = Node::create();
        node->setContentSize(director->getWinSize());
        parent->addChild(node);
        auto* listener = EventListenerTouchOneByOne::create();
        listener->setSwallowTouches(true);
        listener->onTouchBegan = [this, name](Touch*, Event*) {
            takers.push_back(name);
            return true;
        };
        director->getEventDispatcher()->addEventListenerWithSceneGraphPriority(listener, node);
        return node;
    }

    void touchCentre() {
        const intptr_t ids[1] = {1};
        const float xs[1] = {test::kHeadlessGLWidth / 2.0f};
        const float ys[1] = {test::kHeadlessGLHeight / 2.0f};
        director->getOpenGLView()->handleTouchesBegin(1, ids, xs, ys);
        director->getOpenGLView()->handleTouchesEnd(1, ids, xs, ys);
    }

    std::vector<std::string> takers;
};

TEST_F(OverlayRootTest, IsDrawnAboveTheRunningSceneOnlyWhereItHasNodes) {
    show(LayerColor::create(kSceneColour));
    director->getOverlayRoot()->addChild(LayerColor::create(kOverlayColour, 64, 64));
    frame();
    EXPECT_EQ(test::readPixel(10, 10), kOverlayColour);
    EXPECT_EQ(test::readPixel(200, 200), kSceneColour);
}

TEST_F(OverlayRootTest, TakesTouchesBeforeTheScene) {
    Scene* scene = Scene::create();
    // Added last to the scene and drawn on top of it, yet still below the overlay.
    addTouchTaker(scene, "scene");
    runAndDraw(scene);
    addTouchTaker(director->getOverlayRoot(), "overlay");
    touchCentre();
    EXPECT_EQ(takers, std::vector<std::string>{"overlay"});
}

TEST_F(OverlayRootTest, StaysWhenTheSceneIsReplaced) {
    show(LayerColor::create(kSceneColour));
    Node* panel = LayerColor::create(kOverlayColour, 64, 64);
    director->getOverlayRoot()->addChild(panel);
    panel->runAction(RepeatForever::create(DelayTime::create(1.0f)));
    show(LayerColor::create(kSceneColour));
    frame();
    EXPECT_TRUE(panel->isRunning());
    EXPECT_EQ(panel->getNumberOfRunningActions(), 1);
    EXPECT_EQ(test::readPixel(10, 10), kOverlayColour);
    addTouchTaker(director->getRunningScene(), "scene");
    addTouchTaker(director->getOverlayRoot(), "overlay");
    touchCentre();
    EXPECT_EQ(takers, std::vector<std::string>{"overlay"});
}

TEST_F(OverlayRootTest, WorksWithoutARunningScene) {
    director->startAnimation();
    director->getOverlayRoot()->addChild(LayerColor::create(kOverlayColour, 64, 64));
    frame();
    frame();
    EXPECT_EQ(test::readPixel(10, 10), kOverlayColour);
    addTouchTaker(director->getOverlayRoot(), "overlay");
    touchCentre();
    EXPECT_EQ(takers, std::vector<std::string>{"overlay"});
}

TEST_F(OverlayRootTest, IsCleanedUpWhenTheDirectorIsPurged) {
    show(LayerColor::create(kSceneColour));
    Node* panel = Node::create();
    panel->retain();
    director->getOverlayRoot()->addChild(panel);
    EXPECT_NE(director->existingOverlayRoot(), nullptr);
    director->end();
    director->mainLoop();
    PoolManager::getInstance()->getCurrentPool()->clear();
    EXPECT_FALSE(panel->isRunning());
    // The overlay is gone, and with it its hold on the panel.
    EXPECT_EQ(panel->getReferenceCount(), 1u);
    panel->release();
    // The fixture's teardown purges a new director of its own.
    director = Director::getInstance();
    director->setOpenGLView(test::FixedGLView::create(test::kHeadlessGLWidth, test::kHeadlessGLHeight));
}

} // namespace
} // namespace kovra
