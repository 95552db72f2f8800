// The popup through the harness: its parts and layouts for every configuration, touches and keys
// through the real dispatcher (modal, buttons, callbacks run once, the back key), the queue showing one
// popup at a time, and scenes replaced or layers removed with popups queued.
#include "game/shell/KovraPopup.h"
#include "engine/core/EventKeyboard.h"
#include "engine/core/EventListenerKeyboard.h"
#include "engine/core/EventListenerTouch.h"
#include "engine/scene/ActionInstant.h"
#include "engine/scene/Director.h"
#include "engine/scene/EventDispatcher.h"
#include "engine/scene/Label.h"
#include "engine/scene/Layer.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SpriteFrameCache.h"
#include "engine/skeleton/Animation.h"
#include "engine/skeleton/AnimationState.h"
#include "engine/skeleton/SkeletonAnimation.h"
#include "game/shell/AppDelegate.h"
#include "game/shell/DoubleLabel.h"
#include "game/shell/FontCapitals.h"
#include "game/shell/PopupRules.h"
#include "tests/support/AssetTreeWithout.h"
#include "tests/support/GameHarness.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kovra::test {
namespace {

// The tint passed to every popup here; the tests expect the four overlay pieces to take it exactly
// and derive the label colours from it through messageShades and titleShades.
constexpr Color3B kTint{255, 227, 64};
// An opaque screen colour with low red and blue, so the pixel test can tell the light panel from
// the screen and can check that the backdrop dims the green channel without hiding it.
constexpr Color4B kScreenColour{20, 120, 20, 255};

// True only when the sprite shows the frame that the shared cache holds under this name, so the
// sheet carrying the frame must already be loaded, as each fixture's SetUp does.
bool showsFrame(const Sprite* sprite, const char* frame) {
    return sprite->isFrameDisplayed(SpriteFrameCache::getInstance()->getSpriteFrameByName(frame));
}

// Each test starts with a launched game, the s2 sheet in the frame cache and a counting screen
// running as the scene. Popups made through queue sit on that screen unless a test gives another
// layer.
class PopupTest : public GameTest {
protected:
    // The sheet is loaded after launch and before any KovraPopup::create, because create returns
    // null when its panel frame cannot be found (see WithoutItsSheetNoPopupIsMade).
    void SetUp() override {
        game.launch();
        SpriteFrameCache::getInstance()->addSpriteFramesWithFile("s2.plist");
        screen = newScreen();
        game.runNode(screen);
    }

    // A window-sized screen that counts the touches and key events reaching it from under the popups.
    LayerColor* newScreen() {
        LayerColor* layer = LayerColor::create(kScreenColour);
        auto* listener = EventListenerTouchOneByOne::create();
        // Returning true claims every touch that reaches the screen, so touchesBelow counts
        // exactly the touches that no popup swallowed.
        listener->onTouchBegan = [this](Touch*, Event*) {
            ++touchesBelow;
            return true;
        };
        // With scene-graph priority, listeners of nodes drawn on top are asked first, so a popup
        // added above the screen at z 2000 sees each touch before this listener.
        layer->getEventDispatcher()->addEventListenerWithSceneGraphPriority(listener, layer);
        auto* keys = EventListenerKeyboard::create();
        // Both presses and releases are counted, so one pressKey that reaches the screen adds two,
        // as in AShownPopupSwallowsEveryKeyAndAHiddenOneNone.
        keys->onKeyPressed = [this](EventKeyboard::KeyCode, Event*) {
            ++keysBelow;
        };
        keys->onKeyReleased = [this](EventKeyboard::KeyCode, Event*) {
            ++keysBelow;
        };
        layer->getEventDispatcher()->addEventListenerWithSceneGraphPriority(keys, layer);
        return layer;
    }

    // The recipe every screen follows.
    KovraPopup* queue(KovraPopup::ButtonConfig config, Layer* layer = nullptr, CallFunc* first = nullptr,
                      CallFunc* second = nullptr) {
        // Screens build a popup in this order: set both callbacks, fill it with showPopup, hide
        // it, add it to a layer, then hand it to the queue. The queue alone decides when it shows,
        // and it shows at once only if nothing is ahead of it.
        KovraPopup* popup = KovraPopup::create();
        EXPECT_NE(popup, nullptr);
        popup->setCallback(first);
        popup->setCallback2(second);
        popup->showPopup(config, kTint, true, "TITLE", "A message", false, "", "");
        // showPopup makes the popup visible (see
        // WithoutAnIconTheMessageIsCentredInTheTintsShades), so it is hidden again here. Otherwise
        // a popup queued behind another would also show, and it would swallow touches while it
        // waited.
        popup->setVisible(false);
        (layer != nullptr ? layer : screen)->addChild(popup, 2000);
        game.app().addPopupToQueue(popup);
        return popup;
    }

    // Where a button of the popup is on screen.
    static Vec2 onScreen(const KovraPopup* popup, const Sprite* button) {
        // Buttons are children of the popup, which is scaled by 1.15 and centred, so their
        // positions are in popup space. The conversion gives the window point that game.tap needs;
        // tapping the raw position would miss.
        return popup->convertToWorldSpace(button->getPosition());
    }

    // A callback that counts its runs and remembers its target.
    CallFuncN* counting(int& runs) {
        // The counter is captured by reference and must outlive the popup; each test's locals do.
        // lastTarget records the node the action ran on, so a test can check that the callback ran
        // on the popup's parent and not on the popup.
        return CallFuncN::create([this, &runs](Node* target) {
            ++runs;
            lastTarget = target;
        });
    }

    // The queue lives in the app's crossPlat facade, which the facade test shows is made at launch
    // with an empty queue.
    PopupQueue& popupQueue() { return game.app().crossPlat->popupQueue; }

    LayerColor* screen = nullptr;
    int touchesBelow = 0;
    // Key presses and releases that reached the screen, counted separately; used to prove a shown
    // popup swallows every key.
    int keysBelow = 0; // presses and releases
    // The node the most recent counting callback ran on; null until one runs.
    Node* lastTarget = nullptr;
};

// ---- Parts and layout ----

TEST_F(PopupTest, ANewPopupIsHiddenLargeAndCentredWithItsParts) {
    KovraPopup* popup = KovraPopup::create();
    ASSERT_NE(popup, nullptr);
    EXPECT_FALSE(popup->isVisible());
    // The scale is set at create, before showPopup. sharePopupWithSprite later sets it to 1.3.
    EXPECT_FLOAT_EQ(popup->getScaleX(), 1.15f);
    const Size visible = game.app().winSize;
    EXPECT_EQ(popup->getPosition(), Vec2(visible.width / 2, visible.height / 2));
    EXPECT_TRUE(showsFrame(popup, "POPUPbase.png"));
    // create fills the title with placeholder text; showPopup replaces it (HELLO below).
    EXPECT_EQ(popup->titleLabel->mainLabel->getString(), "TEST MESSAGE");
    EXPECT_EQ(popup->messageLabel->getColor(), Color3B::BLACK);
    EXPECT_FLOAT_EQ(popup->messageLabel->getScaleX(), 0.5f);
    EXPECT_EQ(popup->backdrop->getLocalZOrder(), -1);
    EXPECT_EQ(Color4B(popup->backdrop->getColor(), popup->backdrop->getOpacity()), Color4B(0, 0, 0, 70));
    EXPECT_EQ(popup->overlayPieces.size(), 4u);
    EXPECT_FLOAT_EQ(popup->overlayPieces[1]->getRotation(), 180.0f);
    // The margins scale with the panel: a 400 by 300 panel gives marginX 4 and marginY 9.
    EXPECT_FLOAT_EQ(popup->marginX, 0.01f * popup->getContentSize().width);
    EXPECT_FLOAT_EQ(popup->marginY, 0.03f * popup->getContentSize().height);
    EXPECT_EQ(popup->okButton->getPosition(), popup->buttonLeft);
    EXPECT_EQ(popup->noButton->getPosition(), popup->buttonRight);
    // The centre slot is midway between the two side slots; configurations with one button use it
    // instead of buttonLeft.
    EXPECT_FLOAT_EQ((popup->buttonLeft + popup->buttonRight).x / 2, popup->buttonCentre.x);
    EXPECT_FLOAT_EQ(popup->icon->getScaleX(), 0.75f);
    EXPECT_EQ(popup->iconBorder->getColor(), Color3B(39, 199, 214));
    // A new popup holds no callback and no touch listener, and it plays no sound, until these are
    // set.
    EXPECT_EQ(popup->callback, nullptr);
    EXPECT_EQ(popup->touchListener, nullptr);
    EXPECT_FALSE(popup->playsSound);
}

TEST_F(PopupTest, WithoutAnIconTheMessageIsCentredInTheTintsShades) {
    KovraPopup* popup = KovraPopup::create();
    // A 40-character message with no icon; the check below on scale 0.5 shows that length alone
    // shrinks nothing here.
    popup->showPopup(KovraPopup::Ok, kTint, false, "HELLO", std::string(40, 'x'), false, "", "caption");
    EXPECT_TRUE(popup->isVisible());
    EXPECT_FALSE(popup->backdrop->isVisible());
    // Every one of the four overlay pieces takes the tint as given.
    for (const Sprite* piece : popup->overlayPieces) {
        EXPECT_EQ(piece->getColor(), kTint);
    }
    // The yellow vanishes on the body: the message's face takes the shade of it that reads there.
    for (const DoubleLabel* label : {popup->messageLabel, popup->captionLabel}) {
        EXPECT_EQ(label->mainLabel->getColor(), messageShades(kTint).outline);
        EXPECT_EQ(label->overlayLabel->getColor(), messageShades(kTint).face);
    }
    // The yellow band is too light for white: the title's face is a deep yellow, outlined in white.
    EXPECT_EQ(popup->titleLabel->overlayLabel->getColor(), titleShades(kTint).face);
    EXPECT_EQ(popup->titleLabel->mainLabel->getColor(), Color3B::WHITE);
    EXPECT_EQ(popup->titleLabel->mainLabel->getString(), "HELLO");
    EXPECT_FALSE(popup->captionLabel->isVisible());
    EXPECT_FALSE(popup->icon->isVisible());
    EXPECT_FALSE(popup->iconBacking->isVisible());
    EXPECT_EQ(popup->messageLabel->getAnchorPoint(), Vec2::ANCHOR_MIDDLE);
    EXPECT_FLOAT_EQ(popup->messageLabel->getScaleX(), 0.5f) << "long messages shrink only beside an icon";
    const Size panel = popup->getContentSize();
    // Centred, then nudged by a full marginX to the right and half a marginY up. With a 400 by 300
    // panel the message stands at (200 + 4, 150 + 4.5) = (204, 154.5).
    EXPECT_EQ(popup->messageLabel->getPosition(),
              Vec2(panel.width / 2 + popup->marginX, panel.height / 2 + popup->marginY / 2));
}

TEST_F(PopupTest, BesideAnIconLongTextsShrinkFromTheScaleTheyHad) {
    struct Case {
        std::string message;
        std::string caption;
        float messageScale;
        float captionScale;
    };
    // Each shrink is a factor of the start scale 0.5, read from the cases: a 29-character message
    // goes to 0.45 (×0.9), while the two-line message keeps 0.5 though its string is longer. A
    // 16-character caption keeps 0.5, but 17 gives 0.375 (×0.75), 21 gives 0.3 (×0.6) and 31 gives
    // 0.275 (×0.55).
    const std::vector<Case> cases{
        {std::string(29, 'm'), std::string(16, 'c'), 0.45f, 0.5f},
        {"Two\nlines of a message long enough", std::string(17, 'c'), 0.5f, 0.375f},
        {"short", std::string(21, 'c'), 0.5f, 0.3f},
        {"short", std::string(31, 'c'), 0.5f, 0.275f},
    };
    for (const Case& c : cases) {
        KovraPopup* popup = KovraPopup::create();
        popup->showPopup(KovraPopup::Ok, kTint, true, "T", c.message, true, "hats/ICONHATtopHat.png",
                         c.caption);
        EXPECT_FLOAT_EQ(popup->messageLabel->getScaleX(), c.messageScale) << c.message;
        EXPECT_FLOAT_EQ(popup->captionLabel->getScaleX(), c.captionScale) << c.caption;
        EXPECT_TRUE(popup->captionLabel->isVisible());
        EXPECT_EQ(popup->captionLabel->mainLabel->getString(), c.caption);
        EXPECT_EQ(popup->messageLabel->getAnchorPoint(), Vec2::ANCHOR_MIDDLE_TOP);
        EXPECT_TRUE(showsFrame(popup->icon, "hats/ICONHATtopHat.png"));
        EXPECT_TRUE(popup->iconBorder->isVisible());
    }
    // An icon the sheet lacks leaves the placeholder in place.
    KovraPopup* unknown = KovraPopup::create();
    unknown->showPopup(KovraPopup::Ok, kTint, true, "T", "M", true, "hats/ICONHATnoSuchHat.png", "C");
    EXPECT_TRUE(showsFrame(unknown->icon, "hats/ICONHATcrown.png"));
    EXPECT_EQ(game.logs().count("hats/ICONHATnoSuchHat.png"), 1);
    // A scale the caller set first is kept and shrunk from.
    KovraPopup* popup = KovraPopup::create();
    // A scale set before showPopup is the base: 30 characters apply the same ×0.9 as the
    // 29-character case, so 0.35 becomes 0.315.
    popup->messageLabel->setScale(0.35f);
    popup->showPopup(KovraPopup::Ok, kTint, true, "T", std::string(30, 'm'), true, "alertsIcon.png", "c");
    EXPECT_FLOAT_EQ(popup->messageLabel->getScaleX(), 0.315f);
}

// A message beside an icon too long for one line breaks into lines that stay between the panel's
// side lines, under the caption.
TEST_F(PopupTest, BesideAnIconALongMessageBreaksBetweenTheSideLines) {
    KovraPopup* popup = KovraPopup::create();
    popup->showPopup(KovraPopup::Ok, kTint, true, "T", "Scored 1500 points with the Lazorz in a single round",
                     true, "hats/ICONHATtopHat.png", "LAZORPLATE");
    // overlayPieces[2] and [3] are the left and right side lines, so the message must lie strictly
    // inside them. It must also sit wholly below the caption's bottom edge.
    const Rect message = popup->messageLabel->getBoundingBox();
    EXPECT_GT(message.getMinX(), popup->overlayPieces[2]->getBoundingBox().getMaxX());
    EXPECT_LT(message.getMaxX(), popup->overlayPieces[3]->getBoundingBox().getMinX());
    EXPECT_LT(message.getMaxY(), popup->captionLabel->getBoundingBox().getMinY());
    // Passing the bounds alone could mean the message was shrunk onto one line; needing more than
    // one line shows that it broke instead.
    EXPECT_GT(popup->messageLabel->mainLabel->getStringNumLines(), 1) << "the message keeps to one line";
}

// A screen sets its own scale for a long message (the weapon vote's 0.4): it holds where the message
// reads; on a small frame the message stands at the least a player reads instead, still centred, and a
// line then too wide for the panel breaks between its side lines.
class PopupMessageScaleTest : public GameTestAtFrame {
protected:
    // The same start as PopupTest, but the screen has no listeners, because only layout is checked
    // here.
    void SetUp() override {
        game.launch();
        SpriteFrameCache::getInstance()->addSpriteFramesWithFile("s2.plist");
        screen = LayerColor::create(kScreenColour);
        game.runNode(screen);
    }

    // The popup is added straight to the screen without the queue, so it stays visible from
    // showPopup on.
    KovraPopup* showWithMessage(const std::string& message) {
        KovraPopup* popup = KovraPopup::create();
        EXPECT_NE(popup, nullptr);
        popup->showPopup(KovraPopup::TwoOptions, kTint, true, "CAST YOUR VOTE!", message, false, "", "");
        screen->addChild(popup, 2000);
        return popup;
    }

    LayerColor* screen = nullptr;
};

TEST_P(PopupMessageScaleTest, AScreensScaleForTheMessageKeepsItReadableAndBetweenTheSideLines) {
    constexpr float kScale = 0.4f;
    // One message with its own line breaks, and one long single line that must be broken to fit
    // between the side lines.
    for (const std::string message :
         {"Which weapon would\nyou like to see next?\n\n1: AK-47\n2: Ninja Stars",
          "Which weapon would you like to see next? The AK-47 or the Ninja Stars?"}) {
        SCOPED_TRACE(message);
        KovraPopup* popup = showWithMessage(message);
        // The centre is taken before any scaling so the test can prove setMessageScale keeps the
        // message centred on the same point.
        const Vec2 centre = popup->messageLabel->getPosition();
        popup->messageLabel->setScale(kScale);
        // Whether the screen's scale alone would reach the least readable capital height at this
        // frame size; setMessageScale may raise the scale only when it would not.
        const bool readsAtTheScale = capitalPixels(popup->messageLabel) >= kLeastCapitalPixels;
        popup->setMessageScale(kScale);
        // The 1e-3 allows for float rounding when the scale is raised exactly to the least
        // readable size.
        EXPECT_GE(capitalPixels(popup->messageLabel), kLeastCapitalPixels - 1e-3f);
        if (readsAtTheScale) {
            EXPECT_FLOAT_EQ(popup->messageLabel->getScaleX(), kScale);
        }
        const Rect box = popup->messageLabel->getBoundingBox();
        EXPECT_GT(box.getMinX(), popup->overlayPieces[2]->getBoundingBox().getMaxX());
        EXPECT_LT(box.getMaxX(), popup->overlayPieces[3]->getBoundingBox().getMinX());
        EXPECT_NEAR(box.getMidX(), centre.x, 1.0f);
        EXPECT_NEAR(box.getMidY(), centre.y, 1.0f);
        // Removing the popup means the next message is measured on a screen without a leftover
        // popup.
        popup->removeFromParent();
    }
}

// The same checks run at the HD and SD frame sizes.
INSTANTIATE_TEST_SUITE_P(FrameSizes, PopupMessageScaleTest, testing::Values(kFrameHd, kFrameSd),
                         FrameSizeTestName());

// The buttons one configuration should show, the frame each shows, and whether the single ok
// button takes the centre slot.
struct ConfigCase {
    KovraPopup::ButtonConfig config;
    bool okShown;
    bool noShown;
    const char* okFrame;
    const char* noFrame;
    bool centred;
};

// Ok, OkAction and LargeIconOk put their single button at buttonCentre. Every other configuration
// that shows ok puts it at buttonLeft, and a shown no button always goes to buttonRight. Only the
// Hourglass configuration creates an hourglass.
TEST_F(PopupTest, EachConfigurationShowsItsButtonsWithTheirFramesAndPlaces) {
    const std::vector<ConfigCase> cases{
        {KovraPopup::Ok, true, false, "POPUPokButton.png", "", true},
        {KovraPopup::OkNo, true, true, "POPUPokButton.png", "POPUPnoButton.png", false},
        {KovraPopup::OkAction, true, false, "POPUPokButton.png", "", true},
        {KovraPopup::Hourglass, false, false, "", "", false},
        {KovraPopup::TwoOptions, true, true, "POPUPoption1Button.png", "POPUPoption2Button.png", false},
        {KovraPopup::NoButtons, false, false, "", "", false},
        {KovraPopup::LargeIconOk, true, false, "POPUPokButton.png", "", true},
        {KovraPopup::LargeIconOkNo, true, true, "POPUPokButton.png", "POPUPnoButton.png", false},
        {KovraPopup::OkNoLogIn, true, true, "POPUPokButton.png", "POPUPnoButton.png", false},
        {KovraPopup::OkNoQuit, true, true, "POPUPokButton.png", "POPUPnoButton.png", false},
    };
    for (const ConfigCase& c : cases) {
        // The configuration's number labels each failure, so the failing case can be found.
        SCOPED_TRACE(static_cast<int>(c.config));
        KovraPopup* popup = KovraPopup::create();
        popup->showPopup(c.config, kTint, true, "T", "M", false, "bonusRoundIcon.png", "");
        EXPECT_EQ(popup->okButton->isVisible(), c.okShown);
        EXPECT_EQ(popup->noButton->isVisible(), c.noShown);
        if (c.okShown) {
            EXPECT_TRUE(showsFrame(popup->okButton, c.okFrame));
            EXPECT_EQ(popup->okButton->getPosition(), c.centred ? popup->buttonCentre : popup->buttonLeft);
        }
        if (c.noShown) {
            EXPECT_TRUE(showsFrame(popup->noButton, c.noFrame));
            EXPECT_EQ(popup->noButton->getPosition(), popup->buttonRight);
        }
        EXPECT_EQ(popup->hourglass != nullptr, c.config == KovraPopup::Hourglass);
    }
}

TEST_F(PopupTest, TheHourglassTurnsInThePanelAtHalfItsHeight) {
    KovraPopup* popup = KovraPopup::create();
    popup->showPopup(KovraPopup::Hourglass, kTint, true, "PLEASE WAIT", "", false, "", "");
    ASSERT_NE(popup->hourglass, nullptr);
    EXPECT_EQ(popup->hourglass->getParent(), popup);
    EXPECT_EQ(popup->hourglass->getLocalZOrder(), popup->icon->getLocalZOrder());
    // Track 0 must be playing the looping animation named hourglass.
    const skTrackEntry* entry = popup->hourglass->getCurrent(0);
    ASSERT_NE(entry, nullptr);
    EXPECT_STREQ(entry->animation->name, "hourglass");
    EXPECT_TRUE(entry->loop);
    // The hourglass's drawn height is half the panel's content height, to within one pixel.
    EXPECT_NEAR(popup->hourglass->getBoundingBox().size.height, popup->getContentSize().height / 2, 1.0f);
}

TEST_F(PopupTest, TheLargeIconLayoutShowsTheMessageAsTheCaption) {
    KovraPopup* popup = KovraPopup::create();
    // Purchase mode is set before showPopup here, the order these large-icon screens use.
    popup->setPurchaseMode();
    popup->showPopup(KovraPopup::LargeIconOk, kTint, true, "DOUBLE COINS ROUND!",
                     "Next round you'll earn\ndouble coins!", false, "bonusRoundIcon.png", "");
    EXPECT_TRUE(popup->icon->isVisible());
    EXPECT_FALSE(popup->iconBorder->isVisible());
    EXPECT_FALSE(popup->iconBacking->isVisible());
    // LargeIconOk draws the icon at 1.5 and LargeIconOkNo at 1.3 (checked below). The message
    // moves into the caption label at 0.45.
    EXPECT_FLOAT_EQ(popup->icon->getScaleX(), 1.5f);
    EXPECT_TRUE(showsFrame(popup->icon, "bonusRoundIcon.png"));
    EXPECT_FALSE(popup->messageLabel->isVisible());
    EXPECT_TRUE(popup->captionLabel->isVisible());
    EXPECT_EQ(popup->captionLabel->mainLabel->getString(), "Next round you'll earn\ndouble coins!");
    EXPECT_FLOAT_EQ(popup->captionLabel->getScaleX(), 0.45f);
    EXPECT_FLOAT_EQ(popup->titleLabel->getScaleX(), 0.45f);
    // The icon was raised by a fifth of its height above where the purchase layout put it.
    KovraPopup* reference = KovraPopup::create();
    reference->setPurchaseMode();
    reference->icon->setSpriteFrame("bonusRoundIcon.png");
    reference->icon->setScale(1.5f);
    EXPECT_NEAR(popup->icon->getPositionY(),
                reference->icon->getPositionY() + 0.2f * reference->icon->getBoundingBox().size.height,
                0.01f);

    KovraPopup* alerts = KovraPopup::create();
    alerts->setPurchaseMode();
    alerts->showPopup(KovraPopup::LargeIconOkNo, kTint, true, "SET ALERT?", "Get a reminder", false,
                      "alertsIcon.png", "");
    EXPECT_FLOAT_EQ(alerts->icon->getScaleX(), 1.3f);
}

// The game's large-icon popups at every frame size: a message of two lines grows upwards from its
// place, and the icon over it stands clear of it, and both between the title and button bands.
class LargeIconPopupTest : public GameTestAtFrame {};

// For each game popup at each frame size, four things must hold. The caption, which carries the
// message, ends below the icon. The icon ends below the top band, overlayPieces[0]. The caption
// starts above the bottom band, overlayPieces[1]. The icon is not shrunk below half the caption's
// height.
TEST_P(LargeIconPopupTest, TheIconStandsClearOfTheMessageBetweenTheBands) {
    game.launch();
    SpriteFrameCache::getInstance()->addSpriteFramesWithFile("s2.plist");
    struct Case {
        const char* title;
        const char* message;
        const char* icon;
    };
    for (const Case& c :
         {Case{"VERSUS UNLOCKED!", "Try some multiplayer!\nTake on the world!",
               "header buttons/HEADERmulti.png"},
          Case{"DOUBLE COINS ROUND!", "Next round you'll earn\ndouble coins!", "bonusRoundIcon.png"},
          Case{"ROUND COMPLETE!", "Play again now for\na special reward!", "playAgainIcon.png"},
          Case{"SET ALERT?", "Get a reminder for\nyour next bonus!", "alertsIcon.png"}}) {
        KovraPopup* popup = KovraPopup::create();
        ASSERT_NE(popup, nullptr);
        popup->setPurchaseMode();
        popup->showPopup(KovraPopup::LargeIconOkNo, kTint, true, c.title, c.message, false, c.icon, "");
        const Rect icon = popup->icon->getBoundingBox();
        const Rect message = popup->captionLabel->getBoundingBox();
        EXPECT_LE(message.getMaxY(), icon.getMinY()) << c.title;
        EXPECT_LE(icon.getMaxY(), popup->overlayPieces[0]->getBoundingBox().getMinY()) << c.title;
        EXPECT_GE(message.getMinY(), popup->overlayPieces[1]->getBoundingBox().getMaxY()) << c.title;
        EXPECT_GT(icon.size.height, 0.5f * message.size.height) << c.title << ": the icon still shows";
    }
}

// Runs for every frame size the harness lists.
INSTANTIATE_TEST_SUITE_P(FrameSizes, LargeIconPopupTest, testing::ValuesIn(kAllFrameSizes),
                         FrameSizeTestName());

// Here showPopup comes first and setPurchaseMode afterwards, so the test can measure the icon's
// move from where showPopup placed it.
TEST_F(PopupTest, ThePurchaseLayoutMovesTheIconAndHidesTheMessage) {
    KovraPopup* popup = KovraPopup::create();
    popup->showPopup(KovraPopup::OkNo, kTint, true, "BUY ITEM?", "Purchasing", true, "hats/ICONHATcrown.png",
                     "CROWN");
    const float iconY = popup->icon->getPositionY();
    popup->setPurchaseMode();
    EXPECT_FLOAT_EQ(popup->icon->getScaleX(), 1.1f);
    EXPECT_FLOAT_EQ(popup->iconBorder->getScaleX(), 1.1f);
    EXPECT_FLOAT_EQ(popup->iconBacking->getScaleX(), 1.1f);
    const float borderHeight = popup->iconBorder->getBoundingBox().size.height;
    // The icon drops by 0.18 of the scaled border height. The caption goes 0.835 border heights
    // below the icon: with a 100-pixel border, that is 18 pixels lower and 83.5 pixels under it.
    EXPECT_FLOAT_EQ(popup->icon->getPositionY(), iconY - 0.18f * borderHeight);
    EXPECT_EQ(popup->iconBorder->getPosition(), popup->icon->getPosition());
    EXPECT_EQ(popup->iconBacking->getPosition(), popup->icon->getPosition());
    EXPECT_FLOAT_EQ(popup->captionLabel->getPositionY(), popup->icon->getPositionY() - 0.835f * borderHeight);
    EXPECT_FALSE(popup->messageLabel->isVisible());
}

// 95 % of the room between the panel's side lines: their inner edges stay in sight beside it.
TEST_F(PopupTest, ASharedPictureFillsTheRoomBetweenThePanelsSideLines) {
    KovraPopup* popup = KovraPopup::create();
    Sprite* picture = Sprite::createWithSpriteFrameName("sharePicBorder.png");
    ASSERT_NE(picture, nullptr);
    // The picture becomes a child of the popup at z 100. It must lie strictly inside the side
    // lines and fill more than 90 % of the room between them, and the popup itself grows to scale
    // 1.3.
    popup->sharePopupWithSprite(picture);
    EXPECT_EQ(picture->getParent(), popup);
    EXPECT_EQ(picture->getLocalZOrder(), 100);
    const Rect shown = picture->getBoundingBox();
    const float left = popup->overlayPieces[2]->getBoundingBox().getMaxX();
    const float right = popup->overlayPieces[3]->getBoundingBox().getMinX();
    EXPECT_GT(shown.getMinX(), left);
    EXPECT_LT(shown.getMaxX(), right);
    EXPECT_GT(shown.size.width, 0.9f * (right - left));
    EXPECT_FLOAT_EQ(popup->getScaleX(), 1.3f);
    // A null picture is turned down with one log line.
    popup->sharePopupWithSprite(nullptr);
    EXPECT_EQ(game.logs().count("no picture to share"), 1);
}

TEST_F(PopupTest, AShownPopupDrawsItsPanelOverADimmedScreen) {
    queue(KovraPopup::Ok);
    // One step lets the queued popup draw.
    game.step();
    const Size window = game.app().winSize;
    const Color4B corner = game.pixel({2, 2});
    // The corner is outside the panel, so only the backdrop is over it; the green must fall
    // between 60 and 120.
    EXPECT_LT(corner.g, kScreenColour.g) << "the backdrop dims the screen";
    EXPECT_GT(corner.g, kScreenColour.g / 2);
    // A point 30 pixels above the window centre lies on the panel; the screen's own red and blue
    // are 20, so values over 150 can only come from the panel.
    const Color4B middle = game.pixel({window.width / 2, window.height / 2 + 30});
    EXPECT_GT(middle.r, 150) << "the light panel";
    EXPECT_GT(middle.b, 150);
}

// ---- Missing art ----

TEST(PopupWithoutArt, WithoutItsSheetNoPopupIsMade) {
    // The asset tree lacks the HD s2 sheet, so create finds no panel frame, returns null and logs
    // the reason once.
    const AssetTreeWithout assets(GameHarness::generatedAssetRoot(), {"hd/s2.plist"});
    GameHarness game(kFrameHd, assets.root());
    game.launch();
    EXPECT_EQ(KovraPopup::create(), nullptr);
    EXPECT_EQ(game.logs().count("no popup without its panel POPUPbase.png"), 1);
}

TEST(PopupWithoutArt, WithoutAFontNoPopupIsMade) {
    const AssetTreeWithout assets(GameHarness::generatedAssetRoot(), {"hd/mainFontOverlay.fnt"});
    GameHarness game(kFrameHd, assets.root());
    game.launch();
    // The sheet is loaded here by hand because these tests have no fixture; only the font is
    // missing, so create fails on another part.
    SpriteFrameCache::getInstance()->addSpriteFramesWithFile("s2.plist");
    EXPECT_EQ(KovraPopup::create(), nullptr);
    EXPECT_EQ(game.logs().count("a part of the popup is missing"), 1);
}

TEST(PopupWithoutArt, WithoutTheHourglassThePopupStillWaits) {
    const AssetTreeWithout assets(GameHarness::generatedAssetRoot(), {"json/hourglass.json"});
    GameHarness game(kFrameHd, assets.root());
    game.launch();
    SpriteFrameCache::getInstance()->addSpriteFramesWithFile("s2.plist");
    KovraPopup* popup = KovraPopup::create();
    ASSERT_NE(popup, nullptr);
    // Without the hourglass skeleton the popup still shows, with no hourglass, and logs once.
    popup->showPopup(KovraPopup::Hourglass, kTint, true, "WAIT", "", false, "", "");
    EXPECT_TRUE(popup->isVisible());
    EXPECT_EQ(popup->hourglass, nullptr);
    EXPECT_EQ(game.logs().count("no hourglass without hourglass.json"), 1);
}

// ---- Touches ----

TEST_F(PopupTest, OkRunsTheCallbackOnceOnTheParentThenTheTapCloses) {
    int runs = 0;
    int secondRuns = 0;
    // OkNo with two counting callbacks; only the first may run for ok.
    KovraPopup* popup = queue(KovraPopup::OkNo, nullptr, counting(runs), counting(secondRuns));
    ASSERT_TRUE(popup->isVisible());
    // The extra retain keeps the popup alive after it leaves the screen, so its state and its
    // reference count can be checked afterwards.
    popup->retain();
    const Vec2 ok = onScreen(popup, popup->okButton);
    game.tap(ok);
    // The second tap hits the same point after the first press, when the popup is no longer
    // answering; it must reach the screen.
    game.tap(ok);
    // Removal waits about a tenth of a second after the press, so 0.2 s is enough for the popup to
    // be gone.
    game.advance(0.2f);
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(secondRuns, 0);
    // The callback runs on the screen, the popup's parent, and then the popup drops it.
    EXPECT_EQ(lastTarget, screen);
    EXPECT_EQ(popup->callback, nullptr);
    EXPECT_FALSE(popup->isVisible());
    EXPECT_EQ(popup->getParent(), nullptr) << "removed a tenth of a second after the press";
    EXPECT_EQ(touchesBelow, 1) << "the second tap found no popup and reached the screen";
    EXPECT_EQ(game.audio().effectPlays("buttonClick.caf"), 1);
    EXPECT_TRUE(popupQueue().empty());
    // Only this test's retain is left, so the queue and the screen hold no reference.
    EXPECT_EQ(popup->getReferenceCount(), 1u);
    popup->release();
}

TEST_F(PopupTest, NoClosesWithoutTheCallbackAndTheSecondOptionRunsTheSecond) {
    int runs = 0;
    // The no button closes OkNo without running the first callback.
    KovraPopup* popup = queue(KovraPopup::OkNo, nullptr, counting(runs));
    game.tap(onScreen(popup, popup->noButton));
    game.advance(0.2f);
    EXPECT_EQ(runs, 0);
    EXPECT_EQ(screen->getChildrenCount(), 0) << "the popup is gone";

    int first = 0;
    int second = 0;
    // The earlier popup is gone, so this one shows at once. In TwoOptions the right button is the
    // second option and runs only the second callback.
    KovraPopup* vote = queue(KovraPopup::TwoOptions, nullptr, counting(first), counting(second));
    game.tap(onScreen(vote, vote->noButton));
    game.advance(0.2f);
    EXPECT_EQ(first, 0);
    EXPECT_EQ(second, 1);
}

TEST_F(PopupTest, AMissingCallbackJustCloses) {
    // An OkAction popup with no callbacks closes on ok, leaving the queue empty and the screen
    // bare.
    KovraPopup* popup = queue(KovraPopup::OkAction);
    game.tap(onScreen(popup, popup->okButton));
    game.advance(0.2f);
    EXPECT_TRUE(popupQueue().empty());
    EXPECT_EQ(screen->getChildrenCount(), 0);
}

TEST_F(PopupTest, AVisiblePopupSwallowsEveryTouchAndAHiddenOneNone) {
    KovraPopup* popup = queue(KovraPopup::Ok);
    // Taps near a corner and far from the panel, and a 0.3 s hold, are all swallowed while the
    // popup shows.
    game.tap({10, 10});
    game.tap({568, 500});
    game.hold({300, 320}, 0.3f);
    EXPECT_EQ(touchesBelow, 0);
    EXPECT_TRUE(popup->isVisible());
    // Hiding the popup without closing it is enough to let touches through.
    popup->setVisible(false);
    game.tap({10, 10});
    EXPECT_EQ(touchesBelow, 1);
}

TEST_F(PopupTest, AnHourglassPopupHasNothingToPressAndStaysUntilClosed) {
    KovraPopup* popup = queue(KovraPopup::Hourglass);
    // Taps where buttons would stand do nothing on an hourglass popup, and it stays shown after
    // two seconds.
    game.tap(popup->convertToWorldSpace(popup->buttonCentre));
    game.tap(popup->convertToWorldSpace(popup->buttonLeft));
    game.advance(2.0f);
    EXPECT_TRUE(popup->isVisible());
    EXPECT_EQ(touchesBelow, 0);
    // Only closePopup removes it: after the removal delay the screen is bare and the queue empty.
    popup->closePopup();
    game.advance(0.2f);
    EXPECT_EQ(screen->getChildrenCount(), 0);
    EXPECT_TRUE(popupQueue().empty());
}

// Callbacks that were never run are released with the popup.
TEST_F(PopupTest, CallbacksAreReleasedOnceWhateverHappens) {
    CallFunc* kept = CallFunc::create([] {});
    CallFunc* replaced = CallFunc::create([] {});
    kept->retain();
    replaced->retain();
    {
        KovraPopup* popup = KovraPopup::create();
        // The count rises to 3: this test's retain, the autorelease pool's and the popup's.
        popup->setCallback(replaced);
        EXPECT_EQ(replaced->getReferenceCount(), 3u); // ours, the pool's, the popup's
        // Setting another callback releases the old one, so replaced falls to 2. kept is then held
        // in both slots.
        popup->setCallback(kept);
        popup->setCallback2(kept);
        EXPECT_EQ(replaced->getReferenceCount(), 2u);
    }
    // The popup never got a parent, so draining the pool on this step destroys it. Both counts
    // fall back to this test's own reference, which means each reference the popup took, kept's
    // two included, was released once.
    game.step();
    EXPECT_EQ(kept->getReferenceCount(), 1u);
    EXPECT_EQ(replaced->getReferenceCount(), 1u);
    kept->release();
    replaced->release();
}

// ---- Keys ----

struct BackKeyCase {
    KovraPopup::ButtonConfig config;
    int firstRuns;
    int secondRuns;
    bool closes;
};

TEST_F(PopupTest, TheBackKeyPressesTheCancelButtonElseTheOnlyOneAndReachesNothingBelow) {
    // The back key acts on each configuration in one of three ways. Ok, OkNo, LargeIconOk,
    // OkNoLogIn and OkNoQuit close without a callback. OkAction runs the first callback and
    // LargeIconOkNo the second, and both close. Hourglass, TwoOptions and NoButtons stay open.
    const BackKeyCase cases[] = {
        {KovraPopup::Ok, 0, 0, true},          {KovraPopup::OkNo, 0, 0, true},
        {KovraPopup::OkAction, 1, 0, true},    {KovraPopup::Hourglass, 0, 0, false},
        {KovraPopup::TwoOptions, 0, 0, false}, {KovraPopup::NoButtons, 0, 0, false},
        {KovraPopup::LargeIconOk, 0, 0, true}, {KovraPopup::LargeIconOkNo, 0, 1, true},
        {KovraPopup::OkNoLogIn, 0, 0, true},   {KovraPopup::OkNoQuit, 0, 0, true},
    };
    for (const BackKeyCase& c : cases) {
        // Escape and the platform back key must behave the same.
        for (const EventKeyboard::KeyCode key :
             {EventKeyboard::KeyCode::KEY_ESCAPE, EventKeyboard::KeyCode::KEY_BACK}) {
            SCOPED_TRACE(static_cast<int>(c.config));
            int first = 0;
            int second = 0;
            KovraPopup* popup = queue(c.config, nullptr, counting(first), counting(second));
            game.pressKey(key);
            game.advance(0.2f);
            EXPECT_EQ(first, c.firstRuns);
            EXPECT_EQ(second, c.secondRuns);
            EXPECT_EQ(screen->getChildrenCount(), c.closes ? 0 : 1);
            // keysBelow is never reset, so it must stay 0 across all twenty runs: no key reaches
            // the screen in any case.
            EXPECT_EQ(keysBelow, 0);
            // A popup that stays is closed by hand, so the next case's popup is first in the queue
            // and shows at once.
            if (!c.closes) {
                EXPECT_TRUE(popup->isVisible());
                popup->closePopup();
                game.advance(0.2f);
            }
        }
    }
}

TEST_F(PopupTest, AShownPopupSwallowsEveryKeyAndAHiddenOneNone) {
    KovraPopup* popup = queue(KovraPopup::OkNo);
    // Keys other than back are swallowed too, while the popup shows.
    game.pressKey(EventKeyboard::KeyCode::KEY_A);
    game.pressKey(EventKeyboard::KeyCode::KEY_ENTER);
    EXPECT_EQ(keysBelow, 0);
    EXPECT_TRUE(popup->isVisible());
    popup->setVisible(false);
    // Once the popup is hidden, Escape reaches the screen as a press and a release (two counts),
    // and the popup is not closed.
    game.pressKey(EventKeyboard::KeyCode::KEY_ESCAPE);
    EXPECT_EQ(keysBelow, 2);
    EXPECT_EQ(screen->getChildrenCount(), 1) << "a hidden popup is not answered";
}

TEST_F(PopupTest, OneBackKeyAnswersOnePopupOfTheQueue) {
    KovraPopup* first = queue(KovraPopup::Ok);
    KovraPopup* second = queue(KovraPopup::Ok);
    // One pressKey sends a press and a release. The first popup closes and the second shows, but
    // that same release must not close the second.
    game.pressKey(EventKeyboard::KeyCode::KEY_ESCAPE);
    EXPECT_FALSE(first->isVisible());
    EXPECT_TRUE(second->isVisible()) << "the release that closed the first is not the second's";
    game.pressKey(EventKeyboard::KeyCode::KEY_ESCAPE);
    game.advance(0.2f);
    EXPECT_TRUE(popupQueue().empty());
    EXPECT_EQ(keysBelow, 0);
}

// ---- The queue ----

TEST_F(PopupTest, QueuedPopupsShowOneAtATimeInOrder) {
    KovraPopup* first = queue(KovraPopup::Ok);
    KovraPopup* second = queue(KovraPopup::Ok);
    // Set before the popup shows, so the queue plays itemPopup.caf when it reveals it.
    second->playsSound = true;
    EXPECT_TRUE(first->isVisible());
    EXPECT_FALSE(second->isVisible());
    EXPECT_EQ(popupQueue().size(), 2u);
    // The next popup shows at the press itself, before the first is removed, so no advance is
    // needed first.
    game.tap(onScreen(first, first->okButton));
    EXPECT_TRUE(second->isVisible());
    EXPECT_EQ(game.audio().effectPlays("itemPopup.caf"), 1);
    game.tap(onScreen(second, second->okButton));
    game.advance(0.2f);
    EXPECT_TRUE(popupQueue().empty());
    EXPECT_EQ(screen->getChildrenCount(), 0);
    EXPECT_EQ(touchesBelow, 0);
}

TEST_F(PopupTest, TheQueueRefusesAPopupWithoutAParentOrQueuedTwice) {
    // This popup has no parent; it, a null pointer and a popup already queued are each offered,
    // and only the one queued through queue stays in the queue.
    KovraPopup* loose = KovraPopup::create();
    loose->showPopup(KovraPopup::Ok, kTint, true, "T", "M", false, "", "");
    game.app().addPopupToQueue(loose);
    game.app().addPopupToQueue(nullptr);
    KovraPopup* queued = queue(KovraPopup::Ok);
    game.app().addPopupToQueue(queued);
    EXPECT_EQ(popupQueue().size(), 1u);
    // The log must hold the word refused exactly twice across these three offers.
    EXPECT_EQ(game.logs().count("refused"), 2);
}

// The old scene's popups leave the queue with it, freeing nothing twice; the new scene's popup, queued
// before the old ones left, shows once its scene starts.
TEST_F(PopupTest, ReplacingTheSceneWithPopupsQueuedBlocksNoLaterPopup) {
    KovraPopup* first = queue(KovraPopup::Ok);
    // Two popups on the old screen; the second waits behind the first.
    queue(KovraPopup::OkNo);
    ASSERT_TRUE(first->isVisible());
    Scene* next = Scene::create();
    LayerColor* nextScreen = newScreen();
    next->addChild(nextScreen);
    // The new scene's popup is queued behind the old ones while its scene is not yet running, so
    // it stays hidden.
    KovraPopup* waiting = queue(KovraPopup::Ok, nextScreen);
    EXPECT_FALSE(waiting->isVisible());
    game.runScene(next);
    // After the switch only the new popup is left in the queue, and it shows.
    game.advance(0.1f);
    EXPECT_EQ(popupQueue().size(), 1u);
    EXPECT_TRUE(waiting->isVisible());
    game.tap(onScreen(waiting, waiting->okButton));
    game.advance(0.2f);
    EXPECT_TRUE(popupQueue().empty());
    // And a popup queued later shows at once.
    KovraPopup* later = queue(KovraPopup::Ok, nextScreen);
    EXPECT_TRUE(later->isVisible());
    EXPECT_EQ(touchesBelow, 0);
}

// Two scenes replaced in one frame: the first never runs, so its popup never enters or leaves the
// scene; it leaves the queue when that scene is dropped, and the second scene's popup shows.
TEST_F(PopupTest, APopupOnASceneReplacedBeforeItRanBlocksNoLaterPopup) {
    // Wraps a screen in a new scene so that two scenes can be replaced in the same frame.
    const auto sceneWith = [](LayerColor* layer) {
        Scene* scene = Scene::create();
        scene->addChild(layer);
        return scene;
    };
    LayerColor* neverRun = newScreen();
    LayerColor* shown = newScreen();
    Director::getInstance()->replaceScene(sceneWith(neverRun));
    // Queued on a scene that is replaced before it ever runs.
    queue(KovraPopup::Ok, neverRun);
    Director::getInstance()->replaceScene(sceneWith(shown));
    KovraPopup* later = queue(KovraPopup::Ok, shown);
    // One step drops the first scene; its popup leaves the queue, and the second scene's popup
    // shows.
    game.step();
    EXPECT_EQ(popupQueue().size(), 1u);
    EXPECT_TRUE(later->isVisible());
    game.tap(onScreen(later, later->okButton));
    game.advance(0.2f);
    EXPECT_TRUE(popupQueue().empty());
    EXPECT_EQ(touchesBelow, 0);
}

TEST_F(PopupTest, ReplacingTheSceneLeavesAnEmptyQueueForTheNextScreen) {
    queue(KovraPopup::Ok);
    queue(KovraPopup::Ok);
    LayerColor* nextScreen = newScreen();
    // runNode replaces the scene, taking both queued popups' screen with it.
    game.runNode(nextScreen);
    game.advance(0.5f);
    EXPECT_TRUE(popupQueue().empty());
    KovraPopup* popup = queue(KovraPopup::Ok, nextScreen);
    // The queue is empty by then, so the next screen's first popup shows at once.
    EXPECT_TRUE(popup->isVisible());
}

// A page taken off the screen with its popup showing lets the next screen's popup show.
TEST_F(PopupTest, APageRemovedWithItsPopupShowingLetsTheNextOneShow) {
    Layer* page = Layer::create();
    screen->addChild(page);
    // The popup on the page shows; the one on the screen waits behind it.
    queue(KovraPopup::Ok, page);
    KovraPopup* other = queue(KovraPopup::Ok);
    EXPECT_FALSE(other->isVisible());
    // Removing the page with cleanup takes its popup out of the queue at once, and the waiting
    // popup shows without any step.
    screen->removeChild(page, true);
    EXPECT_TRUE(other->isVisible());
    EXPECT_EQ(popupQueue().size(), 1u);
}

// ---- The facade ----

TEST(PlatformFacade, IsMadeAtStartUpWithAnEmptyQueueAndADrawnVideoNetwork) {
    std::vector<int> drawn;
    // Each seed launches a fresh game; the facade must exist at start-up with an empty queue.
    for (std::uint32_t seed = 0; seed < 12; ++seed) {
        GameHarness game;
        game.seed(seed);
        game.launch();
        ASSERT_NE(game.app().crossPlat, nullptr);
        EXPECT_TRUE(game.app().crossPlat->popupQueue.empty());
        drawn.push_back(game.app().crossPlat->videoProvider);
    }
    // Every drawn provider lies between 0 and 2.
    for (const int provider : drawn) {
        EXPECT_GE(provider, 0);
        EXPECT_LE(provider, 2);
    }
    // Across the twelve seeds each of 0, 1 and 2 must be drawn at least once.
    for (const int provider : {0, 1, 2}) {
        EXPECT_NE(std::ranges::count(drawn, provider), 0) << provider;
    }
}

} // namespace
} // namespace kovra::test
