// The capitals of the words painted into the buttons and the "new" badge, as the game reads them from
// the generator's record, against the rows the word's letters cover in the drawn frame; the badge's
// letters against its pill; a button without a word, and a tree without the record.
#include "game/shell/ButtonWordCapitals.h"

#include "engine/math/AffineTransform.h"
#include "engine/scene/Director.h"
#include "engine/scene/Sprite.h"
#include "engine/skeleton/RegionAttachment.h"
#include "engine/skeleton/Slot.h"
#include "game/shell/ShootButton.h"
#include "game/shell/TextContrast.h"
#include "tests/support/AssetTreeWithout.h"
#include "tests/support/GameHarness.h"
#include "tools/assetgen/AssetManifest.h"
#include "tools/assetgen/ButtonArt.h"
#include "tools/assetgen/PopupArt.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace kovra::test {
namespace {

// The frame whose art is the master art, drawn one to one: a button at scale 1 shows its word's pixels
// as the generator drew them, its capitals tens of pixels tall.
constexpr FrameSize kFrame = kFrameIpadHd;
// A pixel is a letter's where it is nearer the letters' white than the dark band under them.
constexpr int kLetterShade = 176;
// A row crosses the letters broadly where it holds at least an eighth of the busiest row's pixels.
constexpr int kBroadRow = 8;
// Rows may be lost or gained where the letters' edges are shaded, or a broad overshoot is counted.
constexpr float kRowsTolerance = 2.5f;

// A button at rest, alone in the middle of the screen, at scale 1.
ShootButton* showButton(GameHarness& game, const std::string& file) {
    ShootButton* button = ShootButton::createWithFile(file, "s1.atlas", 1.0f);
    if (button == nullptr) {
        return nullptr;
    }
    const Size frame = Director::getInstance()->getVisibleSize();
    button->setPosition(std::round(frame.width / 2), std::round(frame.height / 2));
    button->update(0.0f);
    game.runNode(button);
    return button;
}

// Part of the frame, in its pixels from the top left.
struct WordArea {
    int left, right, top, bottom;
};

// Where the word's region shows its letters: inside the band, clear of its outline.
WordArea bandInside(const ShootButton* button, float inset) {
    const skSlot* slot = button->findSlot(std::string(kButtonWordSlot));
    const auto* region = reinterpret_cast<const skRegionAttachment*>(slot->attachment);
    float corners[8];
    skRegionAttachment_computeWorldVertices(region, slot->bone, corners);
    const AffineTransform toWorld = button->getNodeToWorldAffineTransform();
    const Vec2 low = PointApplyAffineTransform(Vec2(corners[SK_VERTEX_X1], corners[SK_VERTEX_Y1]), toWorld);
    const Vec2 high = PointApplyAffineTransform(Vec2(corners[SK_VERTEX_X3], corners[SK_VERTEX_Y3]), toWorld);
    const float frameHeight = Director::getInstance()->getVisibleSize().height;
    return {static_cast<int>(low.x + inset), static_cast<int>(high.x - inset),
            static_cast<int>(frameHeight - high.y + inset), static_cast<int>(frameHeight - low.y - inset)};
}

// The rows from the first to the last that cross the letters' strokes broadly: the ends of a round
// letter (C, O, S) overshoot the capitals' lines and the tail of a Q hangs under them, each by a few
// pixels of one letter.
int letterRows(const std::vector<unsigned char>& frame, int frameWidth, const WordArea& area) {
    std::vector<int> letterPixels;
    for (int y = area.top; y < area.bottom; ++y) {
        int count = 0;
        for (int x = area.left; x < area.right; ++x) {
            const unsigned char* pixel = &frame[(static_cast<std::size_t>(y) * frameWidth + x) * 4];
            count += std::min({pixel[0], pixel[1], pixel[2]}) >= kLetterShade ? 1 : 0;
        }
        letterPixels.push_back(count);
    }
    const int busiest =
        letterPixels.empty() ? 0 : *std::max_element(letterPixels.begin(), letterPixels.end());
    const auto broad = [busiest](int count) {
        return count * kBroadRow >= busiest && count > 0;
    };
    const auto first = std::find_if(letterPixels.begin(), letterPixels.end(), broad);
    const auto last = std::find_if(letterPixels.rbegin(), letterPixels.rend(), broad);
    return first == letterPixels.end() ? 0 : static_cast<int>(last.base() - first);
}

class ButtonWordCapitalsTest : public GameTest {
protected:
    ButtonWordCapitalsTest() : GameTest(kFrame) {}

    void SetUp() override { game.launch(); }
};

TEST_F(ButtonWordCapitalsTest, EveryWordsCapitalsAreTheRowsItsLettersCoverOnTheScreen) {
    int words = 0;
    for (const assetgen::ButtonInfo& info : assetgen::buttonSkeletons()) {
        const assetgen::ButtonLook* look = assetgen::findButtonLook(info.idleAnimation);
        ASSERT_NE(look, nullptr) << info.file;
        if (look->word.empty()) {
            continue;
        }
        SCOPED_TRACE(look->word);
        ++words;
        ShootButton* button = showButton(game, std::string(info.file));
        ASSERT_NE(button, nullptr);
        ASSERT_TRUE(showsWord(button));
        // The band's outline is 8 of the box's 240 units.
        const float outline = 8.0f * button->getScaleY() + 1.0f;
        const float capitals = capitalPixels(button);
        const int rows = letterRows(game.frame(), kFrame.width, bandInside(button, outline));
        EXPECT_GT(capitals, 15.0f);
        EXPECT_NEAR(static_cast<float>(rows), capitals, kRowsTolerance);
    }
    EXPECT_EQ(words, 11);
}

TEST_F(ButtonWordCapitalsTest, TheBadgesCapitalsAreTheRowsItsLettersCoverOnTheScreen) {
    Sprite* badge = Sprite::createWithSpriteFrameName(std::string(kNewBadgeFrame));
    ASSERT_NE(badge, nullptr);
    const Size frame = Director::getInstance()->getVisibleSize();
    badge->setPosition(std::round(frame.width / 2), std::round(frame.height / 2));
    game.runNode(badge);
    const Rect box = badge->getBoundingBox();
    const WordArea inside{static_cast<int>(box.getMinX()), static_cast<int>(box.getMaxX()),
                          static_cast<int>(frame.height - box.getMaxY()),
                          static_cast<int>(frame.height - box.getMinY())};
    const float capitals = wordSize(badge, kNewBadgeFrame).capitals;
    EXPECT_GT(capitals, 15.0f);
    EXPECT_NEAR(static_cast<float>(letterRows(game.frame(), kFrame.width, inside)), capitals, kRowsTolerance);
}

// White on the pill as small text must stand, not grey on red.
TEST(NewBadgeTest, ItsLettersStandOutFromItsPill) {
    const assetgen::BadgeWord badge = assetgen::newTagWord();
    const auto byte = [](float channel) {
        return static_cast<uint8_t>(std::lround(channel * 255.0f));
    };
    const auto colour = [&](const assetgen::Rgba& c) {
        return Color3B(byte(c.r), byte(c.g), byte(c.b));
    };
    EXPECT_GE(contrastRatio(colour(badge.face), colour(badge.ground)), kLeastSmallTextContrast);
}

TEST_F(ButtonWordCapitalsTest, AButtonWithoutAWordHasNoCapitals) {
    ShootButton* button = showButton(game, "settingsButton.json");
    ASSERT_NE(button, nullptr);
    EXPECT_FALSE(showsWord(button));
    EXPECT_EQ(wordCapitalHeight(button), 0.0f);
    EXPECT_EQ(readableFactor(button), 0.0f);
}

// The words' size is unknown, and said once; the buttons still show.
TEST(ButtonWordCapitalsWithoutRecordTest, AButtonShowsItsWordOfUnknownSize) {
    AssetTreeWithout assets(GameHarness::generatedAssetRoot(), {"common/" + std::string(kPaintedWordsFile)});
    GameHarness game(kFrameHd, assets.root());
    game.launch();
    for (const char* file : {"backButton.json", "shareiOSButton.json"}) {
        ShootButton* button = showButton(game, file);
        ASSERT_NE(button, nullptr);
        EXPECT_TRUE(showsWord(button));
        EXPECT_EQ(wordCapitalHeight(button), 0.0f);
        EXPECT_EQ(readableFactor(button), 0.0f);
    }
    EXPECT_EQ(game.logs().count("no record of the buttons' words"), 1);
}

} // namespace
} // namespace kovra::test
