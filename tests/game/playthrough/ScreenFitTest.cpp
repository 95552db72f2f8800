// The screen-fit check itself, on small screens made for it: each rule fires on the fault it is for
// and keeps quiet on the screen that reads. The texts stand on a dark screen of their own, in the
// game's fonts.
#include "tests/game/playthrough/ScreenFit.h"

#include "engine/platform/GLView.h"
#include "engine/scene/Director.h"
#include "engine/scene/DrawNode.h"
#include "engine/scene/Label.h"
#include "engine/scene/Layer.h"
#include "engine/scene/Sprite.h"
#include "engine/scene/SpriteFrameCache.h"
#include "game/frontend/StoreItem.h"
#include "game/shell/ButtonWordCapitals.h"
#include "game/shell/DoubleLabel.h"
#include "game/shell/FontCapitals.h"
#include "game/shell/KovraPopup.h"
#include "game/shell/ShootButton.h"
#include "tests/support/GameHarness.h"
#include "tests/support/LayoutContents.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

namespace kovra::test {
namespace {

constexpr Color4B kNavy{40, 44, 67, 255}; // the lobby's backdrop
constexpr Color3B kLight{245, 245, 245};
constexpr Color3B kPlayerRed{213, 3, 13}; // the second player's colour in a match
constexpr Color3B kReadableBlue{52, 87, 233};
constexpr Color3B kCyan{104, 242, 255};
constexpr Color3B kDark{24, 24, 32};                   // reads on a store tile's light backing
constexpr Color4F kRuleColour{0.6f, 0.2f, 1.0f, 1.0f}; // the lobby's purple
constexpr float kTallLetters = 30.0f;                  // capitals' pixels, well over the least
constexpr float kTinyLetters = 6.0f;
constexpr float kOutlineOfSmallFace = 10.0f; // capitals' pixels of an outline whose face stands under 9
constexpr float kHeldLetters = 10.0f;        // small enough to lie inside a store tile with room
constexpr float kRuleRadius = 1.5f;          // points: a rule thinner than the tall letters' capitals

class ScreenFitTest : public GameTestAtFrame {
public:
    void SetUp() override {
        game.launch();
        SpriteFrameCache::getInstance()->addSpriteFramesWithFile("s2.plist");
        screen = LayerColor::create(kNavy);
        game.runNode(screen);
        const Size visible = Director::getInstance()->getVisibleSize();
        middle = Vec2(visible.width / 2, visible.height / 2);
    }

    // "HH" in the game's fonts, its capitals about that many pixels of the frame tall, its face in the
    // colour, anchored at its bottom left; under the parent given, else on the screen.
    DoubleLabel* addText(Vec2 position, float capitalPixels, Color3B face = kLight, Node* parent = nullptr,
                         int z = 1) {
        DoubleLabel* label = DoubleLabel::create();
        EXPECT_TRUE(label->setup("mainFont.fnt", "mainFontOverlay.fnt"));
        label->setString("HH");
        label->setColor(face);
        label->overlayLabel->setColor(face);
        label->setAnchorPoint(Vec2::ANCHOR_BOTTOM_LEFT);
        label->setPosition(position);
        (parent != nullptr ? parent : screen)->addChild(label, z);
        sizeCapitals(label, label->mainLabel, capitalPixels);
        return label;
    }

    // "Hl" in the face font alone, as the lobby draws its names.
    Label* addFaceText(Vec2 position, float capitalPixels) {
        Label* label = Label::createWithBMFont("mainFontOverlay.fnt", "Hl");
        label->setColor(kLight);
        label->setAnchorPoint(Vec2::ANCHOR_BOTTOM_LEFT);
        label->setPosition(position);
        screen->addChild(label, 1);
        sizeCapitals(label, label, capitalPixels);
        return label;
    }

    // The text whose letters the label draws, scaled so that its capitals stand that many pixels tall.
    static void sizeCapitals(Node* text, const Label* letters, float capitalPixels) {
        const float capitals = LayoutContents::capitalHeight(shownText(letters));
        text->setScale(capitals > 0.0f ? capitalPixels / pixelsPerPoint() / capitals : 1.0f);
    }

    // A rule across the screen, its middle at the height given, drawn at the z given.
    void addRule(float y, float radius, int z) {
        DrawNode* rule = DrawNode::create();
        rule->drawSegment(Vec2(0.0f, y), Vec2(2 * middle.x, y), radius, kRuleColour);
        screen->addChild(rule, z);
    }

    // The text as the check sees it; an empty one when the screen does not show it.
    static ScreenContents::Text shownText(const Node* letters) {
        const ScreenContents shown = ScreenContents::ofScreen(false);
        for (const ScreenContents::Text& text : shown.texts()) {
            if (text.node == letters) {
                return text;
            }
        }
        return {};
    }

    // The box of its printed letters (a double label's are its first label's).
    static Rect lettersOf(const Node* text) {
        const auto* pair = dynamic_cast<const DoubleLabel*>(text);
        return shownText(pair != nullptr ? pair->mainLabel : text).box;
    }

    static float pixelsPerPoint() { return Director::getInstance()->getOpenGLView()->getScaleY(); }

    // A second "HH" like the first, moved so that the gap between their letters is that share of
    // their height, beside it or under it.
    void addTwin(const DoubleLabel* first, float gapShare, bool below) {
        const Rect box = lettersOf(first);
        const float gap = gapShare * box.size.height;
        const Vec2 step = below ? Vec2(0.0f, -(box.size.height + gap)) : Vec2(box.size.width + gap, 0.0f);
        addText(first->getPosition() + step, kTallLetters);
    }

    // "HH" held by a store tile in the middle of the screen (its own price taken away), centred across
    // it, the top of its letters that share of their height under the tile's bottom edge (negative: up
    // into the tile).
    void addHeldText(float topUnderEdge, Color3B face) {
        StoreItem* tile = StoreItem::create();
        ASSERT_NE(tile, nullptr);
        tile->priceLabel->setVisible(false);
        tile->setPosition(middle);
        screen->addChild(tile, 1);
        DoubleLabel* text = addText(Vec2::ZERO, kHeldLetters, face, tile);
        const Rect letters = lettersOf(text);
        const Rect edge = tile->getBoundingBox();
        const Vec2 bottomLeft(edge.getMidX() - letters.size.width / 2,
                              edge.getMinY() - (1.0f + topUnderEdge) * letters.size.height);
        text->setPosition(text->getPosition() + bottomLeft - letters.origin);
    }

    // A back button in the middle of the screen, its word's capitals that many pixels of the frame tall.
    ShootButton* addButton(float capitalPixels) {
        ShootButton* button = ShootButton::createWithFile("backButton.json", "s1.atlas", 1.0f);
        EXPECT_NE(button, nullptr);
        button->idleAnimation = "back";
        button->update(0.0f);
        button->setPosition(middle);
        screen->addChild(button, 1);
        const float atRest = ::capitalPixels(button);
        EXPECT_GT(atRest, 0.0f);
        button->setScale(capitalPixels / atRest);
        button->update(0.0f);
        return button;
    }

    // A back button with its "new" badge lit, the badge's word's capitals that many pixels tall.
    Sprite* addBadge(float capitalPixels) {
        ShootButton* button = addButton(12.0f);
        button->createNewLabel();
        Sprite* badge = button->newLabel;
        EXPECT_NE(badge, nullptr);
        if (badge == nullptr) {
            return nullptr;
        }
        badge->setVisible(true);
        const float atScale = wordSize(badge, kNewBadgeFrame).capitals * pixelsPerPoint();
        EXPECT_GT(atScale, 0.0f);
        badge->setScale(badge->getScaleX() * capitalPixels / std::max(atScale, 1.0f));
        return badge;
    }

    // A badge as above with "HH" over it, the bottom of its letters that share of their height above
    // the badge's top.
    void addTextOverBadge(float gapShare) {
        const Sprite* badge = addBadge(12.0f);
        ASSERT_NE(badge, nullptr);
        DoubleLabel* text = addText(Vec2::ZERO, kTallLetters);
        const Rect letters = lettersOf(text);
        const Rect top = badge->getBoundingBox();
        const Vec2 bottomLeft(top.getMidX() - letters.size.width / 2,
                              top.getMaxY() + gapShare * letters.size.height);
        text->setPosition(text->getPosition() + bottomLeft - letters.origin);
    }

    KovraPopup* addPopup(Color3B tint) {
        KovraPopup* popup = KovraPopup::create();
        EXPECT_NE(popup, nullptr);
        popup->showPopup(KovraPopup::Ok, tint, false, "TITLE", "A message", false, "", "");
        screen->addChild(popup, 2000);
        return popup;
    }

    std::vector<std::string> faults() {
        game.step();
        return screenFitFaults();
    }

    LayerColor* screen = nullptr; // navy, as the lobby's backdrop
    Vec2 middle;
};

struct Case {
    const char* name;
    std::function<void(ScreenFitTest&)> build; // on the empty screen
    const char* fault; // a piece of the one fault expected; null when the screen reads
};

const std::vector<Case>& cases() {
    static const std::vector<Case> table{
        {"texts side by side a space apart",
         [](ScreenFitTest& t) { t.addTwin(t.addText(t.middle, kTallLetters), 0.4f, false); }, nullptr},
        {"texts side by side closer",
         [](ScreenFitTest& t) { t.addTwin(t.addText(t.middle, kTallLetters), 0.2f, false); },
         "touch side by side"},
        {"texts one above the other a third apart",
         [](ScreenFitTest& t) { t.addTwin(t.addText(t.middle, kTallLetters), 0.4f, true); }, nullptr},
        {"texts one above the other closer",
         [](ScreenFitTest& t) { t.addTwin(t.addText(t.middle, kTallLetters), 0.2f, true); },
         "touch one above the other"},
        {"a text inside its tile with room", [](ScreenFitTest& t) { t.addHeldText(-1.5f, kDark); }, nullptr},
        {"a text across its tile's edge", [](ScreenFitTest& t) { t.addHeldText(-0.5f, kLight); },
         "crosses the edge of a store tile"},
        {"a text wholly under its tile with room", [](ScreenFitTest& t) { t.addHeldText(0.5f, kLight); },
         nullptr},
        {"a text under its tile too close to it", [](ScreenFitTest& t) { t.addHeldText(0.15f, kLight); },
         "keeps less than"},
        {"a text tall enough", [](ScreenFitTest& t) { t.addText(t.middle, 9.5f); }, nullptr},
        {"a text too small to read", [](ScreenFitTest& t) { t.addText(t.middle, kTinyLetters); },
         "pixels tall"},
        // The face font's cells hold the room for accents and an outline: a line 9 pixels high
        // draws capitals of about 7.
        {"a text whose line is tall enough but whose capitals are not",
         [](ScreenFitTest& t) {
             Label* text = t.addFaceText(t.middle, 8.0f);
             EXPECT_GE(t.lettersOf(text).size.height * ScreenFitTest::pixelsPerPoint(), 10.0f);
         },
         "has capitals"},
        // The outline stands around the face: a double label is read by its face's capitals.
        {"a text whose outline is tall enough but whose face is not",
         [](ScreenFitTest& t) {
             DoubleLabel* text = t.addText(t.middle, kTallLetters);
             text->setScale(text->getScaleX() * kOutlineOfSmallFace / capitalPixels(text->mainLabel));
             EXPECT_LT(capitalPixels(text), 9.0f);
         },
         "has capitals"},
        {"a button whose word is tall enough", [](ScreenFitTest& t) { t.addButton(9.5f); }, nullptr},
        {"a button whose word is too small to read", [](ScreenFitTest& t) { t.addButton(kTinyLetters); },
         "the word of the button \"back\" at"},
        {"a button's band by the window's edge",
         [](ScreenFitTest& t) {
             ShootButton* button = t.addButton(12.0f);
             button->setPositionX(button->getPositionX() - wordBand(button)->getMinX() + 1.0f);
         },
         "the word of the button \"back\" at"},
        {"a badge whose word reads", [](ScreenFitTest& t) { t.addBadge(9.5f); }, nullptr},
        {"a badge whose word is too small to read", [](ScreenFitTest& t) { t.addBadge(kTinyLetters); },
         "the word of the \"new\" badge"},
        {"a badge moved off its button",
         [](ScreenFitTest& t) {
             Sprite* badge = t.addBadge(12.0f);
             ASSERT_NE(badge, nullptr);
             badge->setPosition(Vec2(t.middle.x, 1.8f * t.middle.y));
         },
         "stands off what it marks"},
        {"a caption over a badge with room", [](ScreenFitTest& t) { t.addTextOverBadge(0.5f); }, nullptr},
        {"a caption just over a badge", [](ScreenFitTest& t) { t.addTextOverBadge(0.02f); }, "badge at"},
        {"a rule under a text with room",
         [](ScreenFitTest& t) {
             const Rect letters = t.lettersOf(t.addText(t.middle, kTallLetters));
             t.addRule(letters.getMinY() - 0.5f * letters.size.height, kRuleRadius, 2);
         },
         nullptr},
        {"a rule just under a text",
         [](ScreenFitTest& t) {
             const Rect letters = t.lettersOf(t.addText(t.middle, kTallLetters));
             t.addRule(letters.getMinY() - 0.1f * letters.size.height, kRuleRadius, 2);
         },
         "keeps less than"},
        {"a rule through the letters of a text drawn over it without an outline",
         [](ScreenFitTest& t) {
             const Rect letters = t.lettersOf(t.addFaceText(t.middle, kTallLetters));
             t.addRule(letters.getMidY(), kRuleRadius, 0);
         },
         "lies across a line drawn by a draw node"},
        {"a title set on its rule, its outline around the letters",
         [](ScreenFitTest& t) {
             const Rect letters = t.lettersOf(t.addText(t.middle, kTallLetters));
             t.addRule(letters.getMidY(), kRuleRadius, 0);
         },
         nullptr},
        {"a rule drawn over a title",
         [](ScreenFitTest& t) {
             const Rect letters = t.lettersOf(t.addText(t.middle, kTallLetters));
             t.addRule(letters.getMidY(), kRuleRadius, 2);
         },
         "lies across"},
        {"a band as thick as the capitals under a text",
         [](ScreenFitTest& t) {
             const Rect letters = t.lettersOf(t.addText(t.middle, kTallLetters));
             t.addRule(letters.getMidY(), letters.size.height, 0);
         },
         nullptr},
        {"a sprite stretched into a line across a text",
         [](ScreenFitTest& t) {
             const Rect letters = t.lettersOf(t.addText(t.middle, kTallLetters));
             Sprite* line = Sprite::createWithSpriteFrameName("POPUPoverlayLine.png");
             ASSERT_NE(line, nullptr);
             line->setScaleX(4 * letters.size.width / line->getContentSize().width);
             line->setScaleY(2 * kRuleRadius / line->getContentSize().height);
             line->setPosition(Vec2(letters.getMidX(), letters.getMidY()));
             t.screen->addChild(line, 2);
         },
         "lies across a sprite stretched into a line"},
        {"a face too close to its ground",
         [](ScreenFitTest& t) { t.addText(t.middle, kTallLetters, kPlayerRed); }, "stands out"},
        {"a faded caption of a control not open yet",
         [](ScreenFitTest& t) { t.addText(t.middle, kTallLetters, kPlayerRed)->setOpacity(20); }, nullptr},
        {"a text by the window's edge",
         [](ScreenFitTest& t) {
             DoubleLabel* text = t.addText(t.middle, kTallLetters);
             text->setPositionX(text->getPositionX() - t.lettersOf(text).getMinX() + 2.0f);
         },
         "from the edge of the visible area"},
        {"a popup whose message reads", [](ScreenFitTest& t) { t.addPopup(kReadableBlue); }, nullptr},
        {"a popup's message in its tint on its light body",
         [](ScreenFitTest& t) { t.addPopup(kCyan)->messageLabel->overlayLabel->setColor(kCyan); },
         "label \"A message\""},
        {"a popup's text across its side line",
         [](ScreenFitTest& t) {
             KovraPopup* popup = t.addPopup(kReadableBlue);
             t.addText(Vec2(0.0f, popup->getContentSize().height / 2), 12.0f, kReadableBlue, popup);
         },
         "inside the popup"},
        {"a small text wholly under a popup's panel",
         [](ScreenFitTest& t) {
             t.addPopup(kReadableBlue);
             t.addText(t.middle - Vec2(0.0f, 10.0f), kTinyLetters);
         },
         nullptr},
        {"a small text partly out from under a popup's panel",
         [](ScreenFitTest& t) {
             KovraPopup* popup = t.addPopup(kReadableBlue);
             const float left = popup->getBoundingBox().getMinX();
             t.addText(Vec2(left - 4.0f, t.middle.y), kTinyLetters);
         },
         "pixels tall"},
    };
    return table;
}

TEST_P(ScreenFitTest, EachRuleFiresOnItsFaultAndOnlyThere) {
    for (const Case& row : cases()) {
        SCOPED_TRACE(row.name);
        screen->removeAllChildren();
        row.build(*this);
        const std::vector<std::string> found = faults();
        if (row.fault == nullptr) {
            EXPECT_EQ(found, std::vector<std::string>{});
            continue;
        }
        EXPECT_TRUE(std::any_of(found.begin(), found.end(), [&row](const std::string& fault) {
            return fault.find(row.fault) != std::string::npos;
        })) << testing::PrintToString(found);
    }
}

// The 1:1 and the smallest frames: the least size is counted in the frame's pixels.
INSTANTIATE_TEST_SUITE_P(FrameSizes, ScreenFitTest, testing::Values(kFrameHd, kFrameSd), FrameSizeTestName());

} // namespace
} // namespace kovra::test
