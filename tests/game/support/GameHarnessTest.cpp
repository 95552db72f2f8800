// The game harness itself: frames on the scripted clock, touches that land on their design point at
// every frame size, pixels read back there, the lazily drawn frame against frames drawn at every step,
// sound requests by name, seeds, and a fresh home per test.
#include "tests/support/GameHarness.h"

#include "engine/core/EventListenerTouch.h"
#include "engine/core/RandomHelper.h"
#include "engine/core/Touch.h"
#include "engine/platform/UserDefault.h"
#include "engine/scene/EventDispatcher.h"
#include "engine/scene/Layer.h"
#include "engine/scene/Scene.h"
#include "engine/scene/Sprite.h"
#include "game/rounds/BasicEnemy.h"
#include "game/rounds/GameScene.h"
#include "game/rounds/RoundRules.h"
#include "game/shell/AppDelegate.h"
#include "game/shell/WeaponModes.h"
#include "tests/support/PixelProbes.h"

#include <gtest/gtest.h>

#include <algorithm>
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

// ---- The lazily drawn frame ----

Vec2 middleOfPanel(const GameScene* round, int panel) {
    const Rect box = worldBox(round->panelAreas[static_cast<std::size_t>(panel)]);
    return {box.getMidX(), box.getMidY()};
}

// The panel of the first enemy that passes the test, or -1.
template <class Test> int firstPanel(const GameScene* round, Test test) {
    const auto found = std::find_if(round->enemies.begin(), round->enemies.end(), test);
    return found != round->enemies.end() ? (*found)->panel : -1;
}

using Frame = std::vector<unsigned char>;

// A busy round in the Lazorz: the hardest tier's waves keep the panels full, each enemy is shot with a
// tap once it has stood half a second (beams, hits, deaths, grade labels, the score) and two taps miss
// (crosses). The frames are the one looked at after the first miss, mid-round, and the one the last
// step left. Both ways play it on the same seed and clock.
std::vector<Frame> busyRoundFrames(bool everyStepInFull) {
    constexpr float kSeconds = 5.0f; // the first wave comes 1.6 s in
    constexpr float kShotAfterFrames = 30.0f;
    constexpr std::array<float, 2> kMissesAt{2.5f, 3.5f}; // seconds in; a third miss would end the shooting
    constexpr int kHardestTierKills = kTiers[kTiers.size() - 2].mostKills + 1;
    GameHarness game;
    if (everyStepInFull) {
        game.drawEveryStepInFull();
    }
    game.launch();
    game.seed(7);
    game.app().equipped.weapon = weapons::kLazorz;
    game.app().tutorialDue = 0;
    game.runScene(GameScene::createScene());
    GameScene* round = GameScene::running();
    round->kills = kHardestTierKills;
    std::vector<Frame> frames;
    const float start = game.elapsed();
    std::size_t misses = 0;
    while (game.elapsed() - start < kSeconds) {
        const int standing = firstPanel(round, [](const BasicEnemy* enemy) {
            return enemy->active && !enemy->dying && enemy->frameCount >= kShotAfterFrames;
        });
        const int idle = firstPanel(round, [](const BasicEnemy* enemy) { return !enemy->active; });
        if (standing >= 0) {
            game.tap(middleOfPanel(round, standing));
        } else if (idle >= 0 && misses < kMissesAt.size() && game.elapsed() - start >= kMissesAt[misses]) {
            game.tap(middleOfPanel(round, idle));
            if (++misses == 1) {
                frames.push_back(game.frame());
            }
        } else {
            game.step();
        }
    }
    EXPECT_FALSE(round->gameOver);
    EXPECT_EQ(misses, kMissesAt.size());
    EXPECT_GE(round->kills, kHardestTierKills + 4) << "shots hit";
    frames.push_back(game.frame());
    return frames;
}

std::size_t differingPixels(const Frame& a, const Frame& b) {
    std::size_t differing = 0;
    for (std::size_t byte = 0; byte + 4 <= a.size(); byte += 4) {
        differing += std::equal(a.begin() + byte, a.begin() + byte + 4, b.begin() + byte) ? 0 : 1;
    }
    return differing;
}

// Steps draw into a one-pixel target and a frame is drawn again whole when looked at: it must be the
// frame that drawing every step in full comes to, pixel for pixel.
TEST(GameHarnessLazyDrawing, TheFramesOfABusyRoundLookedAtAreTheOnesEveryStepDrawnInFullComesTo) {
    const std::vector<Frame> lazy = busyRoundFrames(false);
    const std::vector<Frame> full = busyRoundFrames(true);
    ASSERT_EQ(lazy.size(), 2u);
    ASSERT_EQ(full.size(), 2u);
    for (const std::size_t frame : {0u, 1u}) {
        SCOPED_TRACE(frame == 0 ? "mid-round" : "at the end");
        ASSERT_EQ(lazy[frame].size(), full[frame].size());
        EXPECT_EQ(differingPixels(lazy[frame], full[frame]), 0u) << "pixels that differ";
    }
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

// What a round came to: its score and each hit's reaction time.
struct RoundOutcome {
    int score = 0;
    std::vector<float> reactions;
    bool operator==(const RoundOutcome&) const = default;
};

// A new harness plays a round of the Pistols from launch, on no seed of its own: each enemy is shot
// with a tap once it has stood a third of a second, one shot a frame, for ten seconds.
RoundOutcome roundInANewHarness() {
    constexpr float kSeconds = 10.0f;
    constexpr float kShotAfterFrames = 20.0f;
    GameHarness game;
    game.launch();
    game.app().tutorialDue = 0;
    game.runScene(GameScene::createScene());
    GameScene* round = GameScene::running();
    const float start = game.elapsed();
    while (game.elapsed() - start < kSeconds) {
        const int standing = firstPanel(round, [](const BasicEnemy* enemy) {
            return enemy->active && !enemy->dying && enemy->frameCount >= kShotAfterFrames;
        });
        standing >= 0 ? game.tap(middleOfPanel(round, standing)) : game.step();
    }
    EXPECT_GE(round->kills, 3) << "shots hit";
    return {round->score, round->reactionTimes};
}

std::string describe(const RoundOutcome& outcome) {
    std::string text = std::to_string(outcome.score) + " points, reactions";
    for (const float reaction : outcome.reactions) {
        text += " " + std::to_string(reaction);
    }
    return text;
}

// Each harness starts from the same seed, whatever drew from the random engine before it: the same
// touches at the same moments meet the same enemies, for the same score and reaction times.
TEST(GameHarnessSeeds, EachHarnessPlaysTheSameRoundForTheSameTouches) {
    const RoundOutcome first = roundInANewHarness();
    RandomHelper::random_int(0, 1000);
    const RoundOutcome second = roundInANewHarness();
    EXPECT_EQ(second, first) << describe(second) << " after " << describe(first);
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
