// Drawing the last frame again: the picture comes back whole, and no frame goes by for anything else.
#include "engine/scene/Director.h"

#include "engine/core/EventCustom.h"
#include "engine/core/Scheduler.h"
#include "engine/platform/GLFunctions.h"
#include "engine/scene/DrawNode.h"
#include "engine/scene/EventDispatcher.h"
#include "engine/scene/LabelAtlas.h"
#include "engine/scene/Scene.h"
#include "tests/engine/scene/SceneFixture.h"
#include "tests/support/HeadlessGL.h"

#include <gtest/gtest.h>

#include <string>

namespace kovra {
namespace {

class DirectorRedrawTest : public test::SceneFixture {};

bool isRed(Color4B pixel) {
    // Loose limits, so a pixel counts as red without having to be exactly pure red.
    return pixel.r > 200 && pixel.g < 50 && pixel.b < 50;
}

TEST_F(DirectorRedrawTest, TheLastFramesPictureComesBackAndNothingElseMoves) {
    Scene* scene = Scene::create();
    DrawNode* node = DrawNode::create();
    node->drawSegment(Vec2(100, 200), Vec2(200, 200), 5, Color4F::RED);
    scene->addChild(node);
    // Statistics are turned on so the redraw can be shown to bring them back as well as the scene.
    director->setDisplayStats(true);
    runAndDraw(scene);
    int updates = 0;
    int announcements = 0;
    // The per-frame callback and the after-visit and after-draw listeners count anything a normal
    // frame would set off; the redraw must leave all of them at zero.
    director->getScheduler()->schedulePerFrame([&updates](float) { ++updates; }, this, 0, false);
    for (const char* event : {Director::EVENT_AFTER_VISIT, Director::EVENT_AFTER_DRAW}) {
        director->getEventDispatcher()->addCustomEventListener(
            event, [&announcements](EventCustom*) { ++announcements; });
    }
    // The frame count and frame-rate text are taken before the redraw, to show that it neither
    // counts a frame nor updates the label.
    const unsigned frames = director->getTotalFrames();
    const std::string frameRate = director->getFrameRateLabel()->getString();
    // The buffer is cleared and checked blank first, so any red line or statistics seen afterwards
    // can only come from the redraw.
    KV_GL(ClearColor(0, 0, 0, 0));
    KV_GL(Clear(GL_COLOR_BUFFER_BIT));
    ASSERT_FALSE(test::anyPixelLit(0, 0, 60, 96));
    ASSERT_FALSE(isRed(test::readPixel(150, 200)));

    director->redrawFrame();

    EXPECT_TRUE(isRed(test::readPixel(150, 200)));
    EXPECT_TRUE(test::anyPixelLit(0, 0, 60, 96)) << "the statistics are drawn too";
    EXPECT_EQ(director->getTotalFrames(), frames);
    EXPECT_EQ(director->getFrameRateLabel()->getString(), frameRate);
    EXPECT_EQ(updates, 0);
    EXPECT_EQ(announcements, 0);
}

} // namespace
} // namespace kovra
