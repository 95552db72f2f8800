// The statistics and credits pages through the harness: the saved values shown exactly, where the
// text is drawn, the wide-screen columns, the credits picture, and the way back to the settings.
#include "game/frontend/ReadOnlyPages.h"

#include "engine/math/AffineTransform.h"
#include "engine/scene/DrawNode.h"
#include "engine/scene/Label.h"
#include "engine/scene/Sprite.h"
#include "tests/game/frontend/FrontEndFixture.h"
#include "tests/support/AssetTreeWithout.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>

namespace kovra::test {
namespace {

// Values for the keys "l1" to "l6", in that order.
struct SavedStats {
    int l1, l2, l3, l4, l5, l6;
};

void saveStats(const SavedStats& stats) {
    const std::pair<const char*, int> keys[] = {{"l1", stats.l1}, {"l2", stats.l2}, {"l3", stats.l3},
                                                {"l4", stats.l4}, {"l5", stats.l5}, {"l6", stats.l6}};
    for (const auto& [key, value] : keys) {
        UserDefault::getInstance()->setIntegerForKey(key, value);
    }
    // Flushes, so the values are written out before a page reads them.
    UserDefault::getInstance()->flush();
}

bool differs(Color4B a, Color4B b) {
    // Alpha is ignored. A pixel counts as changed when its channel differences add up to more than
    // 30; for example, (10,10,10) against (25,25,25) adds up to 45.
    return std::abs(a.r - b.r) + std::abs(a.g - b.g) + std::abs(a.b - b.b) > 30;
}

class ReadOnlyPagesTest : public FrontEndTest {
protected:
    void SetUp() override {
        FrontEndTest::SetUp();
        launch();
    }
    StatsLayer* stats() const { return pageAs<StatsLayer>(); }
    std::vector<std::string> texts(const std::array<DoubleLabel*, kStatsRowCount>& labels) const {
        std::vector<std::string> found;
        for (const DoubleLabel* label : labels) {
            // A missing label shows as "(none)" in the list instead of being dereferenced.
            found.push_back(label != nullptr ? label->mainLabel->getString() : "(none)");
        }
        return found;
    }
    void expectDecorHidden() {
        EXPECT_FALSE(frontEnd()->coinsLabel->isVisible());
        EXPECT_FALSE(frontEnd()->coinIcon->isVisible());
        EXPECT_FALSE(frontEnd()->logo->isVisible());
        EXPECT_FALSE(frontEnd()->logoLines->isVisible());
        // The strips, the logo and the coin counter all stay hidden on these pages.
        for (const Sprite* strip : frontEnd()->strips) {
            EXPECT_FALSE(strip->isVisible());
        }
        for (const StoreItem* tile : storePage()->tiles) {
            EXPECT_FALSE(tile->isVisible());
        }
    }
    // The x range of what the node draws along its middle row: the columns that change when it is
    // hidden.
    std::pair<float, float> drawnSpan(Node* label) {
        // Samples one row at 45% of the node's height, from 20 points left of its box to 20 points
        // right of it. It hides the node and samples again; the columns whose colour changed are
        // where the node draws. The node is shown again before returning.
        const Rect box = label->getBoundingBox();
        const Vec2 origin = storePage()->convertToWorldSpace(box.origin);
        const float y = origin.y + box.size.height * 0.45f;
        const float from = origin.x - 20;
        const float to = origin.x + box.size.width + 20;
        std::vector<Color4B> shown;
        for (float x = from; x <= to; x += 1.0f) {
            shown.push_back(game.pixel({x, y}));
        }
        label->setVisible(false);
        // A step redraws the frame, so the second sampling sees the node hidden.
        game.step();
        // Starts reversed, so a node that changes no pixel returns a span whose end is left of its
        // start.
        float first = to;
        float last = from;
        std::size_t i = 0;
        for (float x = from; x <= to; x += 1.0f, ++i) {
            if (differs(shown[i], game.pixel({x, y}))) {
                first = std::min(first, x);
                last = std::max(last, x);
            }
        }
        label->setVisible(true);
        game.step();
        return {first, last};
    }
};

// ---- Statistics ----

TEST_F(ReadOnlyPagesTest, TheStatisticsPageShowsTheSavedValuesUnderTheirCaptions) {
    saveStats({1234, 56, 7, 3, 2, 98765});
    changeTo(kStateStats);
    ASSERT_NE(stats(), nullptr);
    EXPECT_EQ(texts(stats()->captionLabels),
              (std::vector<std::string>{"Enemies Killed:", "Games Played:", "Online Games:",
                                        "Deaths (Misses):", "Deaths (Total):", "Coins Earned:"}));
    // Deaths (Total) shows 5, the sum of the fourth and fifth saved values, 3 and 2.
    EXPECT_EQ(texts(stats()->valueLabels), (std::vector<std::string>{"1234", "56", "7", "3", "5", "98765"}));
    EXPECT_EQ(analyticsLines("screen").back(), "Stats");
    EXPECT_EQ(stats()->headerLabel->mainLabel->getString(), "STATS");
    for (const DoubleLabel* label : stats()->valueLabels) {
        EXPECT_EQ(label->getColor(), Color3B(245, 114, 42));
        EXPECT_EQ(label->mainLabel->getHorizontalAlignment(), TextHAlignment::RIGHT);
    }
    EXPECT_EQ(stats()->captionLabels[0]->mainLabel->getHorizontalAlignment(), TextHAlignment::LEFT);
}

TEST_F(ReadOnlyPagesTest, TheTotalOfDeathsIsSummedWithoutOverflow) {
    // Two INT_MAX values add up to 4294967294, past the int range, yet the page shows the exact
    // sum.
    saveStats({0, 0, 0, INT_MAX, INT_MAX, 0});
    changeTo(kStateStats);
    EXPECT_EQ(stats()->valueLabels[3]->mainLabel->getString(), "2147483647");
    EXPECT_EQ(stats()->valueLabels[4]->mainLabel->getString(), "4294967294");
    // readStatsRows keeps the sum as a 64-bit value rather than wrapping.
    EXPECT_EQ(readStatsRows()[4].value, 4294967294LL);
}

TEST_F(ReadOnlyPagesTest, CaptionsAreDrawnFromTheLeftColumnAndValuesUpToTheRightOne) {
    saveStats({1234, 56, 7, 3, 2, 98765});
    changeTo(kStateStats);
    // Advancing first lets the page settle before its pixels are sampled.
    game.advance(0.2f);
    const CustomiseBaseLayer* page = storePage();
    const float cw = page->cornerBottomRight->getBoundingBox().size.width;
    // The same inset rule as StatsColumnsTest. An aspect of 16/9, about 1.78, gives 1.5 corner
    // widths; 4/3, about 1.33, gives 0.75.
    const float inset = (app().screenAspect >= 1.7f && app().screenAspect <= 1.8f ? 1.5f : 0.75f) * cw;
    const float left = page->convertToWorldSpace({page->windowLeft + inset, 0}).x;
    const float right = page->convertToWorldSpace({page->windowRight - inset, 0}).x;
    // Glyphs stand a little inside their advance.
    const float slack = 0.15f * page->cornerBottomRight->getBoundingBox().size.height;
    for (std::size_t row = 0; row < kStatsRowCount; ++row) {
        SCOPED_TRACE(row);
        const auto [captionFrom, captionTo] = drawnSpan(stats()->captionLabels[row]);
        const auto [valueFrom, valueTo] = drawnSpan(stats()->valueLabels[row]);
        EXPECT_NEAR(captionFrom, left, slack);
        // A caption draws more than 20 points, so its span is not empty or reversed.
        EXPECT_GT(captionTo, captionFrom + 20);
        EXPECT_NEAR(valueTo, right, slack);
        EXPECT_LT(valueFrom, valueTo - 5);
        EXPECT_LT(captionTo, valueFrom) << "caption and value do not overlap";
    }
    // The longer value draws wider: "98765" against "7".
    const auto [fiveFrom, fiveTo] = drawnSpan(stats()->valueLabels[5]);
    const auto [oneFrom, oneTo] = drawnSpan(stats()->valueLabels[2]);
    // A five-digit value is expected to draw more than three times as wide as a one-digit one.
    EXPECT_GT(fiveTo - fiveFrom, 3 * (oneTo - oneFrom));
}

TEST_F(ReadOnlyPagesTest, BothPagesHideTheDecorAndLeadBackToTheSettings) {
    // Each page is opened from the settings, so its back button can be checked against them.
    for (const int state : {kStateStats, kStateCredits}) {
        SCOPED_TRACE(state);
        changeTo(kStateSettings);
        changeTo(state);
        ASSERT_NE(storePage(), nullptr);
        expectDecorHidden();
        EXPECT_EQ(storePage()->cornerTopLeft->getColor(), Color3B(249, 160, 20));
        // The back button's tag is the state it leads to.
        EXPECT_EQ(storePage()->backButton->getTag(), kStateSettings);
        shoot(storePage()->backButton);
        EXPECT_EQ(frontEnd()->currentState, kStateSettings);
    }
}

// ---- Credits ----

TEST_F(ReadOnlyPagesTest, TheCreditsPictureFillsFourFifthsOfTheWindowInItsMiddle) {
    changeTo(kStateCredits);
    auto* credits = pageAs<CreditsLayer>();
    ASSERT_NE(credits, nullptr);
    ASSERT_NE(credits->picture, nullptr);
    EXPECT_EQ(analyticsLines("screen").back(), "Credits");
    EXPECT_EQ(credits->headerLabel->mainLabel->getString(), "CREDITS");
    EXPECT_NEAR(credits->picture->getBoundingBox().size.height,
                0.8f * (credits->windowTop - credits->windowBottom), 0.5f);
    EXPECT_EQ(credits->picture->getPosition(), Vec2(credits->windowCentreX, credits->windowCentreY));
    game.advance(0.2f);
    const auto [from, to] = drawnSpan(credits->picture);
    // Drawing over half its width shows the picture really appears, not just its node.
    EXPECT_GT(to - from, 0.5f * credits->picture->getBoundingBox().size.width);
}

// The columns stand three quarters of a corner-piece width in, one and a half on a wide screen (aspect
// 1.7 to 1.8).
class StatsColumnsTest : public testing::TestWithParam<FrameSize> {
protected:
    // The statistics page, opened from the title; null when it does not open.
    StatsLayer* openStats() {
        // Null when the front-end layer is missing or of another type.
        auto* menu = dynamic_cast<FrontEndScene*>(game.runningScene()->getChildByTag(kFrontEndLayerTag));
        if (menu == nullptr) {
            return nullptr;
        }
        // Jumps straight from the title to the statistics, without going through the settings.
        menu->changeState(kStateTitle, kStateStats);
        game.advance(kPageChange);
        return dynamic_cast<StatsLayer*>(menu->currentPage);
    }

    GameHarness game{GetParam()};
};

TEST_P(StatsColumnsTest, TheColumnsStandThreeQuartersOfAPieceInOrOneAndAHalfOnAWideScreen) {
    game.launch();
    StatsLayer* page = openStats();
    ASSERT_NE(page, nullptr);
    // The frame's own aspect, worked out independently of the app's value.
    const float aspect = static_cast<float>(GetParam().width) / static_cast<float>(GetParam().height);
    const float pieces = aspect >= 1.7f && aspect <= 1.8f ? 1.5f : 0.75f;
    const float cw = page->cornerBottomRight->getBoundingBox().size.width;
    for (std::size_t row = 0; row < kStatsRowCount; ++row) {
        // Positions are in the page's own space, so they are compared directly with its window
        // edges.
        EXPECT_FLOAT_EQ(page->captionLabels[row]->getPositionX(), page->windowLeft + pieces * cw);
        EXPECT_FLOAT_EQ(page->valueLabels[row]->getPositionX(), page->windowRight - pieces * cw);
    }
}

INSTANTIATE_TEST_SUITE_P(WideAndNot, StatsColumnsTest, testing::Values(kFrameHd, kFrameIpad, kFrameSd),
                         FrameSizeTestName());

// The box of a label's printed letters, in world points.
Rect inkOf(const DoubleLabel* pair) {
    // Builds the box from the label's letters instead of its bounding box. It uses only valid,
    // non-space letters, takes each letter's quad as reaching down from its position by its
    // height, and maps the quads into world points. It gives an empty rectangle when there is no
    // such letter.
    Label* label = pair->mainLabel;
    Rect ink;
    // The loop ends when getLetterInfo returns null.
    for (int i = 0; const Label::LetterInfo* letter = label->getLetterInfo(i); ++i) {
        if (letter->def.validDefinition && letter->def.letterCharUTF16 != u' ') {
            const Rect quad(letter->position.x, letter->position.y - letter->contentSize.height,
                            letter->contentSize.width, letter->contentSize.height);
            const Rect box = RectApplyAffineTransform(quad, label->getNodeToWorldAffineTransform());
            // The first box is taken as it is, because a union with the empty starting rectangle
            // would stretch the box to the origin.
            ink = ink.size.width > 0.0f ? ink.unionWithRect(box) : box;
        }
    }
    return ink;
}

// With the values of a long-time player, a caption and its value stand apart as words do, at least
// the width of a space of our font (a third of the letters' printed height).
TEST_P(StatsColumnsTest, ThreeDigitValuesStandASpaceFromTheirCaptions) {
    game.launch();
    saveStats({888, 345, 123, 456, 321, 999});
    StatsLayer* page = openStats();
    ASSERT_NE(page, nullptr);
    for (std::size_t row = 0; row < kStatsRowCount; ++row) {
        const Rect caption = inkOf(page->captionLabels[row]);
        const Rect value = inkOf(page->valueLabels[row]);
        // The gap must be at least a third of the value's printed height.
        EXPECT_GE(value.getMinX() - caption.getMaxX(), value.size.height / 3) << "row " << row;
    }
}

// At every frame size, with the values of a long-time player, each caption and value keeps at least
// three quarters of its printed height from the window's side lines (its border takes the outer fifth
// of a corner piece), about the room the rows keep from one another.
class StatsRoomTest : public StatsColumnsTest {};

TEST_P(StatsRoomTest, TheRowsKeepRoomFromTheWindowsSides) {
    game.launch();
    saveStats({888, 345, 123, 456, 321, 999});
    StatsLayer* page = openStats();
    ASSERT_NE(page, nullptr);
    // One step draws the page before the letters' positions are read.
    game.step();
    // The window's border takes the outer fifth of a corner piece, so the room is measured from
    // inside it.
    const float border = 0.2f * page->cornerBottomRight->getBoundingBox().size.width;
    const float left = page->convertToWorldSpace({page->windowLeft + border, 0}).x;
    const float right = page->convertToWorldSpace({page->windowRight - border, 0}).x;
    for (std::size_t row = 0; row < kStatsRowCount; ++row) {
        const Rect caption = inkOf(page->captionLabels[row]);
        const Rect value = inkOf(page->valueLabels[row]);
        // For example, a caption whose letters print 20 points tall must start at least 15 points
        // inside the border.
        EXPECT_GE(caption.getMinX() - left, 0.75f * caption.size.height) << "row " << row;
        EXPECT_GE(right - value.getMaxX(), 0.75f * value.size.height) << "row " << row;
    }
}

INSTANTIATE_TEST_SUITE_P(FrameSizes, StatsRoomTest, testing::ValuesIn(kAllFrameSizes), FrameSizeTestName());

class CreditsWithoutPictureTest : public testing::Test {};

TEST_F(CreditsWithoutPictureTest, AMissingPictureIsLoggedAndThePageStillWorks) {
    // Removes the credits picture from all four asset folders, so no frame size can load it.
    AssetTreeWithout assets(GameHarness::generatedAssetRoot(), {"sd/credits.png", "hd/credits.png",
                                                                "sixplus/credits.png", "ipadhd/credits.png"});
    GameHarness harness(kFrameHd, assets.root());
    harness.launch();
    Scene* scene = harness.runningScene();
    auto* menu = dynamic_cast<FrontEndScene*>(scene->getChildByTag(kFrontEndLayerTag));
    ASSERT_NE(menu, nullptr);
    menu->changeState(kStateTitle, kStateCredits);
    harness.advance(kPageChange);
    auto* credits = dynamic_cast<CreditsLayer*>(menu->currentPage);
    ASSERT_NE(credits, nullptr);
    // With no picture to load, the page leaves its picture null instead of failing.
    EXPECT_EQ(credits->picture, nullptr);
    // At least one log line mentions the missing file.
    EXPECT_GE(harness.logs().count("credits.png"), 1);
    harness.tap(onScreen(credits->backButton));
    harness.advance(kPageChange);
    // Though the page was opened from the title, its back button still leads to the settings.
    EXPECT_EQ(menu->currentState, kStateSettings);
}

} // namespace
} // namespace kovra::test
