// The placeholder first scene, as a player sees and hears it at every frame size.
#include "game/frontend/PlaceholderFrontEnd.h"

#include "engine/scene/Director.h"
#include "engine/scene/Scene.h"
#include "game/shell/SceneTags.h"
#include "tests/support/GameHarness.h"

#include <gtest/gtest.h>

namespace kovra::test {
namespace {

class PlaceholderAtFrame : public GameTestAtFrame {
protected:
    void SetUp() override { game.launch(); }
    Node* layer() const { return game.runningScene()->getChildByTag(kFrontEndLayerTag); }
    Size window() const { return Director::getInstance()->getWinSize(); }
};

// The menu colour fills the window to its corners, the logo stands above the middle, and a tap
// leaves sparks that are gone a second later, with one click.
TEST_P(PlaceholderAtFrame, ShowsTheLogoAndAnswersATapWithSparksAndAClick) {
    const Size size = window();
    for (const Vec2 corner : {Vec2(1, 1), Vec2(size.width - 2, size.height - 2)}) {
        EXPECT_EQ(game.pixel(corner), PlaceholderFrontEnd::kBackground);
    }
    EXPECT_NE(game.pixel(Vec2(size.width / 2, size.height * 0.6f)), PlaceholderFrontEnd::kBackground);

    const Vec2 point(size.width * 0.2f, size.height * 0.25f);
    const ssize_t children = layer()->getChildrenCount();
    game.tap(point);
    EXPECT_EQ(game.audio().effectPlays("buttonClick.caf"), 1);
    EXPECT_EQ(layer()->getChildrenCount(), children + 1);
    EXPECT_NE(game.pixel(point), PlaceholderFrontEnd::kBackground);
    game.advance(1.0f);
    EXPECT_EQ(layer()->getChildrenCount(), children);
    EXPECT_EQ(game.pixel(point), PlaceholderFrontEnd::kBackground);
}

INSTANTIATE_TEST_SUITE_P(FrameSizes, PlaceholderAtFrame, testing::ValuesIn(kAllFrameSizes),
                         FrameSizeTestName());

} // namespace
} // namespace kovra::test
