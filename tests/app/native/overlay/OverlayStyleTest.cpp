// The system views' text: sized by the window at every frame size, whatever the content scale.
#include "app/native/overlay/OverlayStyle.h"

#include "engine/scene/Director.h"
#include "game/shell/DoubleLabel.h"
#include "game/shell/FontCapitals.h"
#include "tests/support/GameHarness.h"

#include <gtest/gtest.h>

namespace kovra::test {
namespace {

class OverlayStyleTest : public GameTestAtFrame {};

// A line stands its share of the window high on the screen, on frames drawn at a content scale of
// 0.75 and 1.18 as on the others, or higher where its face would stand under the floor there.
TEST_P(OverlayStyleTest, ALineStandsItsShareOfTheWindowHigh) {
    game.launch();
    const float window = Director::getInstance()->getWinSize().height;
    for (const float share : {overlay::kTitleHeight, overlay::kTextHeight, overlay::kSmallTextHeight}) {
        DoubleLabel* label = overlay::makeLabel("ONE LINE", share);
        ASSERT_NE(label, nullptr);
        const float height = label->getContentSize().height * label->getScaleY();
        EXPECT_GE(capitalPixels(label), kLeastCapitalPixels - 0.01f) << share;
        if (overlay::readableShare(share) == share) {
            EXPECT_NEAR(height, share * window, 0.5f) << share;
        } else {
            EXPECT_NEAR(capitalPixels(label), kLeastCapitalPixels, 0.01f) << share;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(FrameSizes, OverlayStyleTest, testing::ValuesIn(kAllFrameSizes),
                         FrameSizeTestName());

} // namespace
} // namespace kovra::test
