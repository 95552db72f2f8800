// Touches recorded while the game runs replay to the same game, frame for frame: what a listener
// hears in the replay is what it heard when they were recorded.
#include "app/native/TouchRecorder.h"
#include "app/native/TouchReplay.h"
#include "app/native/TouchScript.h"
#include "engine/core/EventListenerTouch.h"
#include "engine/core/Touch.h"
#include "engine/scene/Director.h"
#include "engine/scene/EventDispatcher.h"
#include "engine/scene/Scene.h"
#include "tests/support/GameHarness.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace kovra::test {
namespace {

// One touch phase a listener heard, and the frame it came before.
struct Heard {
    unsigned frame;
    int id;
    std::string phase;
    Vec2 point;
};

// Every touch phase a window-sized listener heard.
class Listening {
public:
    explicit Listening(GameHarness& game) {
        Scene* scene = Scene::create();
        Node* area = Node::create();
        area->setContentSize(Director::getInstance()->getWinSize());
        scene->addChild(area);
        auto* listener = EventListenerTouchOneByOne::create();
        listener->onTouchBegan = [this](Touch* touch, Event*) {
            return note("began", touch);
        };
        listener->onTouchMoved = [this](Touch* touch, Event*) {
            note("moved", touch);
        };
        listener->onTouchEnded = [this](Touch* touch, Event*) {
            note("ended", touch);
        };
        scene->getEventDispatcher()->addEventListenerWithSceneGraphPriority(listener, area);
        game.runScene(scene);
    }

    std::vector<Heard> heard;

private:
    bool note(const char* phase, const Touch* touch) {
        heard.push_back(
            {Director::getInstance()->getTotalFrames(), touch->getId(), phase, touch->getLocation()});
        return true;
    }
};

TEST(TouchRecording, ARecordingReplaysFrameForFrame) {
    const std::string file = (std::filesystem::temp_directory_path() / "kovra-touches-test.txt").string();
    std::vector<Heard> recorded;
    {
        GameHarness game;
        Listening listening(game);
        TouchRecorder recorder(file);
        ASSERT_TRUE(recorder.isOpen());
        game.tap({100, 100});
        game.advance(0.1f);
        game.down(1, {200, 300});
        game.drag({400, 400}, {500, 350}, 0.1f);
        game.up(1, {210, 290});
        game.step();
        recorded = listening.heard;
    }
    std::string error;
    auto records = readTouchScript(file, error);
    std::filesystem::remove(file);
    ASSERT_TRUE(records) << error;
    ASSERT_EQ(records->size(), recorded.size());

    GameHarness game;
    Listening listening(game);
    TouchReplay replay(std::move(*records));
    for (int frame = 0; frame < 40; ++frame) {
        replay.deliver(Director::getInstance()->getTotalFrames());
        game.step();
    }
    // The same phases in the same frames, at the same points but for the rounding of one more trip
    // from design points to pixels and back.
    ASSERT_EQ(listening.heard.size(), recorded.size());
    for (std::size_t i = 0; i < recorded.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(listening.heard[i].frame, recorded[i].frame);
        EXPECT_EQ(listening.heard[i].id, recorded[i].id);
        EXPECT_EQ(listening.heard[i].phase, recorded[i].phase);
        EXPECT_NEAR(listening.heard[i].point.x, recorded[i].point.x, 0.01f);
        EXPECT_NEAR(listening.heard[i].point.y, recorded[i].point.y, 0.01f);
    }
}

} // namespace
} // namespace kovra::test
