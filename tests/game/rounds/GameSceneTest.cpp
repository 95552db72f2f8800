// What the round layer offers its figures so far: the floating texts and the thief-item icons.
#include "engine/scene/Label.h"
#include "engine/scene/Sprite.h"
#include "tests/game/rounds/StandInRound.h"

#include <gtest/gtest.h>

#include <vector>

namespace kovra::test {
namespace {

class GameSceneTest : public RoundTest {
protected:
    // The round's floating texts.
    std::vector<DoubleLabel*> floating() const {
        std::vector<DoubleLabel*> labels;
        for (Node* child : round->getChildren()) {
            if (auto* label = dynamic_cast<DoubleLabel*>(child);
                label != nullptr && label != round->scoreLabel) {
                labels.push_back(label);
            }
        }
        return labels;
    }
};

// A floating text starts at the bottom middle, rises to 0.3 of the height and goes after 1.5 s (2 s
// when longer), drawn higher once the round is over.
TEST_F(GameSceneTest, FloatingTextsRiseFadeAndGo) {
    startRound(0);
    const Size size = round->visibleSize;
    struct Case {
        bool longer;
        bool gameOver;
        float seconds;
        int z;
    };
    for (const Case& c : {Case{false, false, 1.5f, 10}, Case{true, true, 2.0f, 20}}) {
        round->gameOver = c.gameOver;
        round->addFloatingLabel("Got 5 coins!", Color3B(253, 203, 0), c.longer);
        ASSERT_EQ(floating().size(), 1u);
        DoubleLabel* label = floating().front();
        EXPECT_EQ(label->mainLabel->getString(), "Got 5 coins!");
        EXPECT_EQ(label->getColor(), Color3B(253, 203, 0));
        EXPECT_EQ(label->getAnchorPoint(), Vec2::ANCHOR_MIDDLE_TOP);
        EXPECT_EQ(label->getPosition(), Vec2(size.width / 2, 0));
        EXPECT_EQ(label->getLocalZOrder(), c.z);
        game.advance(c.seconds - 0.1f);
        EXPECT_NEAR(label->getPositionY(), 0.3f * size.height, 0.01f * size.height);
        EXPECT_LT(label->mainLabel->getOpacity(), 255);
        game.advance(0.15f);
        EXPECT_TRUE(floating().empty());
    }
}

// Each item won shows its icon left of the score line, the next one further left; it pops up to
// 0.7 of the score line's height after 1.25 s.
TEST_F(GameSceneTest, ThiefItemIconsLineUpLeftOfTheScore) {
    startRound(0);
    round->addThiefItemIcon(false);
    round->addThiefItemIcon(true);
    ASSERT_EQ(round->thiefItemIcons.size(), 2u);
    for (Sprite* icon : round->thiefItemIcons) {
        EXPECT_EQ(icon->getParent(), round);
        EXPECT_FLOAT_EQ(icon->getScale(), 0.0f);
        EXPECT_FLOAT_EQ(icon->getPositionY(), round->scoreLabel->getPositionY());
        EXPECT_EQ(icon->getLocalZOrder(), round->scoreLabel->getLocalZOrder());
    }
    game.advance(2.0f);
    const float height = round->scoreLabel->getBoundingBox().size.height;
    Sprite* first = round->thiefItemIcons[0];
    Sprite* second = round->thiefItemIcons[1];
    EXPECT_NEAR(first->getBoundingBox().size.height, 0.7f * height, 0.01f * height);
    const float scoreX = round->scoreLabel->getPositionX();
    const float firstWidth = first->getBoundingBox().size.width;
    const float secondWidth = second->getBoundingBox().size.width;
    EXPECT_NEAR(first->getPositionX(), scoreX - 0.75f * firstWidth, 0.01f);
    EXPECT_NEAR(second->getPositionX(), scoreX - 0.75f * secondWidth - 1.2f * secondWidth, 0.01f);
    EXPECT_NE(game.pixel(first->getPosition()), StandInRound::kBackground);
}

} // namespace
} // namespace kovra::test
