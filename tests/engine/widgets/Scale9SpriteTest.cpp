// Scale9Sprite: where the image is cut and how the slices are placed and scaled, trimming and caps
// larger than the image, switching nine-slicing, flips, and the drawn pixels of an upright and a
// rotated sheet frame stretched to a new size.
#include "engine/widgets/Scale9Sprite.h"

#include "engine/scene/Sprite.h"
#include "engine/scene/SpriteFrameCache.h"
#include "tests/engine/widgets/PanelSheet.h"
#include "tests/engine/widgets/WidgetFixture.h"
#include "tests/support/HeadlessGL.h"
#include "tests/support/LogCapture.h"

#include <gtest/gtest.h>

#include <cmath>

namespace kovra::ui {
namespace {

using Slice = Scale9Sprite::Slice;

// Each of the four components may differ by up to 1e-3, so rects built from fractional thirds such
// as 40 / 3 still match despite float rounding.
void expectRect(const Rect& actual, const Rect& expected) {
    EXPECT_NEAR(actual.origin.x, expected.origin.x, 1e-3f);
    EXPECT_NEAR(actual.origin.y, expected.origin.y, 1e-3f);
    EXPECT_NEAR(actual.size.width, expected.size.width, 1e-3f);
    EXPECT_NEAR(actual.size.height, expected.size.height, 1e-3f);
}

// Compares both coordinates with the same 1e-3 tolerance that expectRect uses.
void expectPoint(const Vec2& actual, const Vec2& expected) {
    EXPECT_NEAR(actual.x, expected.x, 1e-3f);
    EXPECT_NEAR(actual.y, expected.y, 1e-3f);
}

// SetUp runs the base fixture first and then adds the panel frames to the shared cache, so every
// test can create sprites by frame name.
class Scale9SpriteTest : public test::WidgetFixture {
protected:
    void SetUp() override {
        test::WidgetFixture::SetUp();
        test::addPanelSheet();
    }

    // EXPECT_NE records a failure but does not stop the test, so the caller still receives the
    // pointer even when it is null.
    static Scale9Sprite* panel(const char* name, const Rect& capInsets = Rect::ZERO) {
        Scale9Sprite* sprite = Scale9Sprite::createWithSpriteFrameName(name, capInsets);
        EXPECT_NE(sprite, nullptr);
        return sprite;
    }
};

// A 30-wide image with zero insets is cut into thirds of 10. At 100 × 50 the stretched parts must
// fill 100 − 20 = 80 and 50 − 20 = 30, giving scales of 80 / 10 = 8 and 30 / 10 = 3, and the
// centre sits at half the size, (50, 25).
TEST_F(Scale9SpriteTest, ZeroInsetsCutTheImageInThirdsAndTheCentreStretches) {
    Scale9Sprite* sprite = panel("panel");
    expectRect(sprite->getSlice(Slice::TOP_LEFT)->getTextureRect(), Rect(0, 0, 10, 10));
    expectRect(sprite->getSlice(Slice::CENTRE)->getTextureRect(), Rect(10, 10, 10, 10));
    expectRect(sprite->getSlice(Slice::BOTTOM_RIGHT)->getTextureRect(), Rect(20, 20, 10, 10));
    EXPECT_EQ(sprite->getContentSize(), Size(30, 30));
    EXPECT_EQ(sprite->getProtectedChildren().size(), 9);

    sprite->setPreferredSize(Size(100, 50));
    // Called before positions and scales are read, as every test here does after changing the size
    // or insets.
    sprite->sortAllProtectedChildren();
    const Sprite* centre = sprite->getSlice(Slice::CENTRE);
    EXPECT_FLOAT_EQ(centre->getScaleX(), 8.0f);
    EXPECT_FLOAT_EQ(centre->getScaleY(), 3.0f);
    expectPoint(centre->getPosition(), Vec2(50, 25));
    // The corners keep 10 × 10 and sit flush with the node's corners.
    const Sprite* bottomLeft = sprite->getSlice(Slice::BOTTOM_LEFT);
    // With anchor (1, 1) at (10, 10), the corner's top-right point is at (10, 10), so it covers
    // 0..10 on both axes.
    expectPoint(bottomLeft->getPosition(), Vec2(10, 10));
    EXPECT_EQ(bottomLeft->getAnchorPoint(), Vec2(1, 1));
    EXPECT_FLOAT_EQ(bottomLeft->getScaleX(), 1.0f);
    const Sprite* topRight = sprite->getSlice(Slice::TOP_RIGHT);
    // With anchor (0, 0) at (90, 40), the top-right corner covers 90..100 by 40..50, ending at the
    // node's 100 × 50 corner.
    expectPoint(topRight->getPosition(), Vec2(90, 40));
    EXPECT_EQ(topRight->getAnchorPoint(), Vec2(0, 0));
    EXPECT_FLOAT_EQ(sprite->getSlice(Slice::TOP)->getScaleX(), 8.0f);
    EXPECT_FLOAT_EQ(sprite->getSlice(Slice::LEFT)->getScaleY(), 3.0f);
}

// Insets (5, 5, 20, 20) on a 30 × 30 image leave 30 − 25 = 5 on the right and bottom. The
// preferred size of 60 × 40 survives the change of insets.
TEST_F(Scale9SpriteTest, CapInsetsSetTheCapsFromEachEdge) {
    Scale9Sprite* sprite = panel("panel");
    sprite->setPreferredSize(Size(60, 40));
    sprite->setCapInsets(Rect(5, 5, 20, 20));
    EXPECT_EQ(sprite->getContentSize(), Size(60, 40)) << "the size is kept";
    EXPECT_FLOAT_EQ(sprite->getInsetLeft(), 5.0f);
    EXPECT_FLOAT_EQ(sprite->getInsetTop(), 5.0f);
    EXPECT_FLOAT_EQ(sprite->getInsetRight(), 5.0f);
    EXPECT_FLOAT_EQ(sprite->getInsetBottom(), 5.0f);
    expectRect(sprite->getSlice(Slice::TOP_LEFT)->getTextureRect(), Rect(0, 0, 5, 5));
    expectRect(sprite->getSlice(Slice::CENTRE)->getTextureRect(), Rect(5, 5, 20, 20));
    expectRect(sprite->getSlice(Slice::BOTTOM_RIGHT)->getTextureRect(), Rect(25, 25, 5, 5));
}

// Thirds are taken of the untrimmed 40, about 13.33 each, and then shifted by 5 into texture
// space. The top-left slice is 13.33 − 5 ≈ 8.33 wide. The bottom-right slice starts at 26.67 − 5 ≈
// 21.67 and is clipped at the texture's edge of 30, so it is about 8.33 wide.
TEST_F(Scale9SpriteTest, ATrimmedFrameIsCutInItsUntrimmedSizeAndClippedToWhatIsThere) {
    // 40 × 40 trimmed to 30 × 30 about its centre: a trim shift of (5, 5).
    Scale9Sprite* sprite = panel("panel-trimmed");
    EXPECT_EQ(sprite->getContentSize(), Size(40, 40));
    const float third = 40.0f / 3.0f;
    expectRect(sprite->getSlice(Slice::TOP_LEFT)->getTextureRect(), Rect(0, 0, third - 5, third - 5));
    expectRect(sprite->getSlice(Slice::CENTRE)->getTextureRect(), Rect(third - 5, third - 5, third, third));
    expectRect(sprite->getSlice(Slice::BOTTOM_RIGHT)->getTextureRect(),
               Rect(2 * third - 5, 2 * third - 5, 30 - (2 * third - 5), 30 - (2 * third - 5)));

    // Caps larger than the image switch the clipping off: the corner reaches into the margin.
    sprite->setCapInsets(Rect(5, 5, 40, 40));
    // The source span 0..5 shifted by −5 becomes −5..0, a rect that lies wholly outside the stored
    // pixels.
    expectRect(sprite->getSlice(Slice::TOP_LEFT)->getTextureRect(), Rect(-5, -5, 5, 5));
}

// At 20 × 20 there is no room left after the two 10-wide corners, so the stretch room of 20 − 20 =
// 0 gives every stretched slice a scale of 0, and both corners meet at (10, 10).
TEST_F(Scale9SpriteTest, DegenerateSizesScaleToZeroNeverToInfinity) {
    Scale9Sprite* sprite = panel("panel");
    sprite->setPreferredSize(Size(20, 20)); // exactly the two corners
    sprite->sortAllProtectedChildren();
    EXPECT_FLOAT_EQ(sprite->getSlice(Slice::CENTRE)->getScaleX(), 0.0f);
    EXPECT_FLOAT_EQ(sprite->getSlice(Slice::CENTRE)->getScaleY(), 0.0f);
    expectPoint(sprite->getSlice(Slice::BOTTOM_LEFT)->getPosition(), Vec2(10, 10));
    expectPoint(sprite->getSlice(Slice::TOP_RIGHT)->getPosition(), Vec2(10, 10));

    // No centre at all: only the corners are cut, and the stretch scale is 0, not a division by
    // zero that would put the corners at NaN.
    sprite->setCapInsets(Rect(15, 15, 0, 0));
    sprite->setPreferredSize(Size(80, 80));
    sprite->sortAllProtectedChildren();
    // With a zero-sized centre, the edges and the centre have no source area. Only the four 15 ×
    // 15 corners remain as slices.
    EXPECT_EQ(sprite->getProtectedChildren().size(), 4);
    EXPECT_EQ(sprite->getSlice(Slice::CENTRE), nullptr);
    EXPECT_EQ(sprite->getSlice(Slice::LEFT), nullptr);
    // The top-right corner sits at (15, 15), right after the 15-wide bottom-left corner, and not
    // at 80 − 15 = 65.
    expectPoint(sprite->getSlice(Slice::TOP_RIGHT)->getPosition(), Vec2(15, 15));
}

// With nine-slicing off, the whole sprite takes the node's anchor and is placed at anchor ×
// content size: (0, 1) × (30, 30) = (0, 30).
TEST_F(Scale9SpriteTest, SwitchingNineSlicingDrawsTheWholeImageOrTheSlices) {
    Scale9Sprite* sprite = panel("panel");
    sprite->setAnchorPoint(Vec2(0.5f, 0.5f));
    sprite->setScale9Enabled(false);
    EXPECT_TRUE(sprite->getProtectedChildren().empty());
    EXPECT_EQ(sprite->getSlice(Slice::CENTRE), nullptr);
    sprite->setAnchorPoint(Vec2(0, 1));
    sprite->sortAllProtectedChildren();
    EXPECT_EQ(sprite->getSprite()->getAnchorPoint(), Vec2(0, 1));
    expectPoint(sprite->getSprite()->getPosition(), Vec2(0, 30));
    sprite->setScale9Enabled(true);
    EXPECT_EQ(sprite->getProtectedChildren().size(), 9);
}

// While nine-slicing is on, a flip negates the node's own scale and unflipping restores it. Once
// it is off, the flip goes to the inner sprite and the node's scale stays at 2.
TEST_F(Scale9SpriteTest, FlippingTurnsTheScaleAndUnflippingTurnsItBack) {
    Scale9Sprite* sprite = panel("panel");
    sprite->setScale(2.0f);
    sprite->setFlippedX(true);
    EXPECT_FLOAT_EQ(sprite->getScaleX(), -2.0f);
    sprite->setFlippedX(false);
    EXPECT_FLOAT_EQ(sprite->getScaleX(), 2.0f);
    sprite->setFlippedY(true);
    sprite->setFlippedY(false);
    EXPECT_FLOAT_EQ(sprite->getScaleY(), 2.0f);
    EXPECT_FALSE(sprite->isFlippedY());

    sprite->setScale9Enabled(false);
    sprite->setFlippedX(true);
    EXPECT_TRUE(sprite->getSprite()->isFlippedX());
    EXPECT_FLOAT_EQ(sprite->getScaleX(), 2.0f);
}

// Creating from a missing file or frame returns null. An empty sprite whose file fails to load
// keeps no inner sprite, and the log names the file at least once.
TEST_F(Scale9SpriteTest, AMissingImageIsReportedAndLeavesNothing) {
    test::LogCapture log;
    EXPECT_EQ(Scale9Sprite::create("no-such-panel.png"), nullptr);
    EXPECT_EQ(Scale9Sprite::createWithSpriteFrameName("no-such-frame"), nullptr);
    Scale9Sprite* empty = Scale9Sprite::create();
    ASSERT_NE(empty, nullptr);
    EXPECT_FALSE(empty->initWithFile("no-such-panel.png"));
    EXPECT_EQ(empty->getSprite(), nullptr);
    EXPECT_GE(log.count("no-such-panel.png"), 1);
}

// At (20, 20) and 90 × 60, the node covers x 20..110 and y 20..80. Probes at 23 and 106 fall in
// the 10-wide corners, and 65 or 50 fall in the stretched middle.
TEST_F(Scale9SpriteTest, UprightAndRotatedFramesDrawTheSameStretchedPanel) {
    // Both stretched to 90 × 60, side by side: corners 10 × 10, edges and centre stretched.
    for (const char* name : {"panel", "panel-rotated"}) {
        SCOPED_TRACE(name);
        Scale9Sprite* sprite = panel(name);
        sprite->setAnchorPoint(Vec2::ZERO);
        sprite->setPosition(Vec2(20, 20));
        sprite->setPreferredSize(Size(90, 60));
        show(sprite);
        // Each probe pairs a window point with the image cell whose colour is expected there.
        struct Probe {
            int x;
            int y;
            int row;
            int column;
        };
        // Design points with the origin at the bottom left; rows of the image count from the top.
        const Probe probes[] = {
            {23, 23, 2, 0}, {106, 23, 2, 2}, {23, 76, 0, 0}, {106, 76, 0, 2}, {65, 50, 1, 1},
            {23, 50, 1, 0}, {106, 50, 1, 2}, {65, 23, 2, 1}, {65, 76, 0, 1},
        };
        for (const Probe& probe : probes) {
            SCOPED_TRACE(testing::Message() << probe.x << ", " << probe.y);
            EXPECT_EQ(test::readPixel(probe.x, probe.y), test::panelCell(probe.row, probe.column));
        }
        // (15, 15) lies below and left of the node's corner at (20, 20), so it must keep the
        // opaque black clear colour.
        EXPECT_EQ(test::readPixel(15, 15), Color4B(0, 0, 0, 255)) << "outside stays clear";
    }
}

} // namespace
} // namespace kovra::ui
