// The game harness itself: frames on the scripted clock, touches that land on their design point at
// every frame size, pixels read back there, sound requests by name, seeds, and a fresh home per test.
#include "tests/support/GameHarness.h"

#include "engine/core/EventListenerTouch.h"
#include "engine/core/RandomHelper.h"
#include "engine/core/Touch.h"
#include "engine/platform/UserDefault.h"
#include "engine/scene/EventDispatcher.h"
#include "engine/scene/Layer.h"
#include "engine/scene/Scene.h"
#include "game/shell/AppDelegate.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace kovra::test {
namespace {

constexpr Color4B kBackdrop(10, 10, 10, 255);
constexpr Color4B kButtonColour(220, 60, 30, 255);
constexpr float kButtonSide = 40.0f;

// Every touch phase a node's listener heard, with its design point.
struct Heard {
    std::string phase;
    Vec2 point;
};

// A square button in a scene over a dark backdrop; its listener claims touches inside it.
class ButtonScene {
public:
    ButtonScene(GameHarness& game, Vec2 centre) : centre(centre) {
        Scene* scene = Scene::create();
        scene->addChild(LayerColor::create(kBackdrop));
        LayerColor* button = LayerColor::create(kButtonColour, kButtonSide, kButtonSide);
        button->setPosition(centre - Vec2(kButtonSide / 2, kButtonSide / 2));
        scene->addChild(button);
        auto* listener = EventListenerTouchOneByOne::create();
        listener->setSwallowTouches(true);
        listener->onTouchBegan = [this](Touch* touch, Event* event) {
            const Node* target = event->getCurrentTarget();
            if (!Rect(Vec2::ZERO, target->getContentSize())
                     .containsPoint(target->convertToNodeSpace(touch->getLocation()))) {
                return false;
            }
            heard.push_back({"began", touch->getLocation()});
            return true;
        };
        listener->onTouchMoved = [this](Touch* touch, Event*) {
            heard.push_back({"moved", touch->getLocation()});
        };
        listener->onTouchEnded = [this](Touch* touch, Event*) {
            heard.push_back({"ended", touch->getLocation()});
        };
        scene->getEventDispatcher()->addEventListenerWithSceneGraphPriority(listener, button);
        game.runScene(scene);
    }

    Vec2 centre;
    std::vector<Heard> heard;
};

// Counts the time its updates were given.
class Ticker : public Node {
public:
    void onEnter() override {
        Node::onEnter();
        scheduleUpdate();
    }
    void update(float dt) override {
        seconds += dt;
        ++updates;
    }

    float seconds = 0.0f;
    int updates = 0;
};

// ---- Touches and pixels at every frame size ----

class HarnessAtFrame : public GameTestAtFrame {};

TEST_P(HarnessAtFrame, TouchesAndPixelsMeetAtTheDesignPoint) {
    const Vec2 centre(GetParam().width * 0.75f, GetParam().height * 0.25f);
    ButtonScene button(game, centre);
    EXPECT_EQ(game.pixel(centre), kButtonColour);
    EXPECT_EQ(game.pixel(centre + Vec2(kButtonSide, 0)), kBackdrop);

    game.tap(centre + Vec2(kButtonSide, kButtonSide));
    EXPECT_TRUE(button.heard.empty());
    game.tap(centre);
    ASSERT_EQ(button.heard.size(), 2u);
    EXPECT_EQ(button.heard[0].phase, "began");
    EXPECT_NEAR(button.heard[0].point.x, centre.x, 0.01f);
    EXPECT_NEAR(button.heard[0].point.y, centre.y, 0.01f);
    EXPECT_EQ(button.heard[1].phase, "ended");
}

INSTANTIATE_TEST_SUITE_P(FrameSizes, HarnessAtFrame, testing::ValuesIn(kAllFrameSizes), FrameSizeTestName());

// ---- Gestures ----

class GameHarnessTest : public GameTest {};

TEST_F(GameHarnessTest, HoldAndDragDeliverEveryPhaseOnTheScriptedClock) {
    const Vec2 centre(300, 200);
    ButtonScene button(game, centre);
    const float start = game.elapsed();
    game.hold(centre, 0.5f);
    EXPECT_NEAR(game.elapsed() - start, 0.5f + kFrameStep, 1e-4f);
    ASSERT_EQ(button.heard.size(), 2u);
    EXPECT_EQ(button.heard[1].phase, "ended");

    button.heard.clear();
    const Vec2 to = centre + Vec2(100, -50);
    game.drag(centre, to, 0.25f);
    ASSERT_EQ(button.heard.size(), 17u); // began, 15 moves, ended
    EXPECT_EQ(button.heard.front().phase, "began");
    EXPECT_EQ(button.heard[1].phase, "moved");
    EXPECT_NEAR(button.heard[15].point.x, to.x, 0.01f);
    EXPECT_NEAR(button.heard[15].point.y, to.y, 0.01f);
    EXPECT_EQ(button.heard.back().phase, "ended");
}

// ---- Time ----

TEST_F(GameHarnessTest, EachStepIsOneFrameOfItsLengthFromTheFirstOn) {
    Ticker* ticker = makeNode<Ticker>();
    game.runNode(ticker);
    EXPECT_EQ(ticker->updates, 0); // the scene entered after that frame's updates
    game.advance(1.0f);
    EXPECT_EQ(ticker->updates, 60);
    EXPECT_NEAR(ticker->seconds, 1.0f, 1e-4f);
    game.step(0.1f);
    EXPECT_NEAR(ticker->seconds, 1.1f, 1e-4f);
}

TEST_F(GameHarnessTest, StepUntilStopsWhenTheConditionHoldsOrAtTheLimit) {
    Ticker* ticker = makeNode<Ticker>();
    game.runNode(ticker);
    EXPECT_TRUE(game.stepUntil([&] { return ticker->updates == 10; }));
    EXPECT_EQ(ticker->updates, 10);
    const float before = game.elapsed();
    EXPECT_FALSE(game.stepUntil([] { return false; }, 0.5f));
    EXPECT_NEAR(game.elapsed() - before, 0.5f, kFrameStep);
}

// ---- Sound, seeds and the home ----

TEST_F(GameHarnessTest, TheAudioLogHearsEffectsByName) {
    game.launch();
    game.audio().clear();
    game.app().playSfx("buttonClick");
    game.app().playSfx("buttonClick");
    game.app().playBGM("store", true);
    EXPECT_EQ(game.audio().effectPlays("buttonClick.caf"), 2);
    EXPECT_EQ(game.audio().musicStarts("store.aifc"), 1);
    EXPECT_EQ(game.audio().effectPlays("buttonShoot.caf"), 0);
}

TEST_F(GameHarnessTest, ASeedRepeatsTheDraws) {
    game.seed(42);
    const int first = RandomHelper::random_int(0, 1000000);
    const int firstC = std::rand();
    game.seed(42);
    EXPECT_EQ(RandomHelper::random_int(0, 1000000), first);
    EXPECT_EQ(std::rand(), firstC);
}

TEST(GameHarnessHome, EachHarnessStartsFromAFreshHomeAndLeavesNothing) {
    std::string firstHome;
    {
        GameHarness game;
        firstHome = game.home();
        UserDefault::getInstance()->setIntegerForKey("c1", 77);
        UserDefault::getInstance()->flush();
    }
    EXPECT_FALSE(std::filesystem::exists(firstHome));
    GameHarness game;
    EXPECT_NE(game.home(), firstHome);
    EXPECT_EQ(UserDefault::getInstance()->getIntegerForKey("c1"), 0);
}

} // namespace
} // namespace kovra::test
