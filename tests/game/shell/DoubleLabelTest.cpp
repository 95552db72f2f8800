// The double label: what reaches both labels, what only the main one, what is read from it, fonts
// that cannot be loaded, and the text drawn.
#include "game/shell/DoubleLabel.h"
#include "engine/scene/Label.h"
#include "engine/scene/Layer.h"
#include "tests/support/GameHarness.h"

#include <gtest/gtest.h>

namespace kovra::test {
namespace {

// These are the two fonts the fixture passes to setup.
constexpr const char* kFont = "mainFont.fnt";
constexpr const char* kOverlayFont = "mainFontOverlay.fnt";

class DoubleLabelTest : public GameTest {
protected:
    void SetUp() override {
        game.launch();
        label = DoubleLabel::create();
        ASSERT_NE(label, nullptr);
        // Setup fails when a font cannot be loaded, so the tests stop here instead of running on
        // an empty label.
        ASSERT_TRUE(label->setup(kFont, kOverlayFont));
    }

    DoubleLabel* label = nullptr;
};

// A new label reads "0". The overlay is added after the main label, so it draws over it.
TEST_F(DoubleLabelTest, AFreshLabelShowsZeroInBothFontsOverlayOnTop) {
    EXPECT_EQ(label->mainLabel->getString(), "0");
    EXPECT_EQ(label->overlayLabel->getString(), "0");
    EXPECT_EQ(label->mainLabel->getBMFontFilePath().find(kFont) != std::string::npos, true);
    EXPECT_EQ(label->overlayLabel->getBMFontFilePath().find(kOverlayFont) != std::string::npos, true);
    ASSERT_EQ(label->getChildrenCount(), 2);
    EXPECT_EQ(label->getChildren().at(0), label->mainLabel);
    EXPECT_EQ(label->getChildren().at(1), label->overlayLabel);
    EXPECT_TRUE(label->mainLabel->isOpacityModifyRGB());
    EXPECT_TRUE(label->overlayLabel->isOpacityModifyRGB());
}

// Each setter is passed on to both labels. The node itself stays at the origin with scale 1 and
// stays visible, so its own transform is not applied on top of the labels' transforms.
TEST_F(DoubleLabelTest, SettersReachBothLabelsAndTheNodeStaysAtTheOrigin) {
    label->setString("HELLO");
    label->setScale(0.5f);
    label->setPosition(Vec2(100, 200));
    // Setting X alone keeps the Y of 200 set just before.
    label->setPositionX(120);
    label->setAnchorPoint(Vec2::ANCHOR_TOP_LEFT);
    label->setOpacity(128);
    label->setVisible(false);
    for (const Label* part : {label->mainLabel, label->overlayLabel}) {
        EXPECT_EQ(part->getString(), "HELLO");
        EXPECT_FLOAT_EQ(part->getScaleX(), 0.5f);
        EXPECT_EQ(part->getPosition(), Vec2(120, 200));
        EXPECT_EQ(part->getAnchorPoint(), Vec2::ANCHOR_TOP_LEFT);
        EXPECT_EQ(part->getOpacity(), 128);
        EXPECT_FALSE(part->isVisible());
    }
    EXPECT_EQ(label->Node::getPosition(), Vec2::ZERO);
    EXPECT_FLOAT_EQ(label->Node::getScaleX(), 1.0f);
    EXPECT_TRUE(label->Node::isVisible());
}

// The overlay keeps the colour it was given, so setColor tints only the main label, and getColor
// reads from it.
TEST_F(DoubleLabelTest, TheColourTintsTheMainLabelOnly) {
    label->overlayLabel->setColor(Color3B(255, 227, 64));
    label->setColor(Color3B(168, 144, 1));
    EXPECT_EQ(label->mainLabel->getColor(), Color3B(168, 144, 1));
    EXPECT_EQ(label->overlayLabel->getColor(), Color3B(255, 227, 64));
    EXPECT_EQ(label->getColor(), Color3B(168, 144, 1));
}

TEST_F(DoubleLabelTest, ReadingsComeFromTheMainLabel) {
    label->setString("WIDE TEXT");
    label->setPosition(300, 100);
    // Scaling only the main label makes the two labels' readings differ. That shows which label
    // each getter reads from.
    label->mainLabel->setScale(2.0f); // the two told apart
    EXPECT_FLOAT_EQ(label->getScaleX(), 2.0f);
    EXPECT_FLOAT_EQ(label->getScaleY(), 2.0f);
    EXPECT_EQ(label->getContentSize(), label->mainLabel->getContentSize());
    EXPECT_EQ(label->getBoundingBox(), label->mainLabel->getBoundingBox());
    // The boxes differ because only the main label is at scale 2.
    EXPECT_NE(label->getBoundingBox(), label->overlayLabel->getBoundingBox());
    EXPECT_FLOAT_EQ(label->getPositionX(), 300.0f);
    EXPECT_FLOAT_EQ(label->getPositionY(), 100.0f);
    // Hiding just the main label is enough to make the whole label report hidden.
    label->mainLabel->setVisible(false);
    EXPECT_FALSE(label->isVisible());
}

// When the main font fails, mainLabel stays null and no children are added. Each setter still
// returns without adding anything, and running the node must not fail.
TEST_F(DoubleLabelTest, AFontThatCannotBeLoadedLeavesAnEmptyLabelThatTakesEveryCall) {
    DoubleLabel* broken = DoubleLabel::create();
    EXPECT_FALSE(broken->setup("missingFont.fnt", kOverlayFont));
    EXPECT_EQ(game.logs().count("missingFont.fnt"), 2); // the engine's line and the label's
    EXPECT_EQ(broken->mainLabel, nullptr);
    broken->setString("X");
    broken->setPosition(Vec2(5, 5));
    broken->setVisible(false);
    broken->setColor(Color3B::RED);
    EXPECT_EQ(broken->getChildrenCount(), 0);
    EXPECT_EQ(broken->getPosition(), Vec2::ZERO);
    game.runNode(broken);
}

// The red text is drawn over a black layer, and every second pixel along the box's middle row is
// sampled. More than 5 lit samples count as text drawn.
TEST_F(DoubleLabelTest, TheTextIsDrawnAndHidingItHidesBothLabels) {
    Layer* layer = LayerColor::create(Color4B(0, 0, 0, 255));
    label->setString("MMMM");
    label->setPosition(Vec2(568, 320));
    label->setColor(Color3B(255, 0, 0));
    layer->addChild(label);
    game.runNode(layer);
    const Rect box = label->getBoundingBox();
    int lit = 0;
    for (float x = box.getMinX(); x < box.getMaxX(); x += 2) {
        const Color4B pixel = game.pixel(Vec2(x, box.getMidY()));
        lit += pixel.r > 40 || pixel.g > 40 || pixel.b > 40 ? 1 : 0;
    }
    EXPECT_GT(lit, 5);
    label->setVisible(false);
    // A step redraws the frame, so the pixels read below reflect the hidden label.
    game.step();
    for (float x = box.getMinX(); x < box.getMaxX(); x += 2) {
        EXPECT_EQ(game.pixel(Vec2(x, box.getMidY())), Color4B(0, 0, 0, 255)) << x;
    }
}

} // namespace
} // namespace kovra::test
