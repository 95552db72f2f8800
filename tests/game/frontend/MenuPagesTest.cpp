// The title and mode-select pages through the harness: their layout on each screen shape (the store's
// button grown, as far as its neighbours leave room, where its word would be too small to read), shots that
// hit and miss, the hidden button, the versus unlock across restarts and the store's "new" tag.
#include "engine/core/EventListenerTouch.h"
#include "engine/platform/GLView.h"
#include "engine/scene/EventDispatcher.h"
#include "engine/scene/Sprite.h"
#include "engine/skeleton/Animation.h"
#include "engine/skeleton/AnimationState.h"
#include "game/frontend/MenuPageLayer.h"
#include "game/frontend/ModeLayer.h"
#include "game/frontend/TitleLayer.h"
#include "game/frontend/WeaponSelectSingleLayer.h"
#include "game/shell/ButtonWordCapitals.h"
#include "game/shell/FontCapitals.h"
#include "game/shell/ShootButton.h"
#include "tests/game/frontend/FrontEndFixture.h"

#include <gtest/gtest.h>

#include <cmath>

namespace kovra::test {
namespace {

// ---- Layout by screen shape ----

struct LayoutCase {
    // The screen size the harness is built with; it also names each instance of the suite.
    FrameSize frame;
    // Expected width of the play button as a share of the logo's width, checked to within 0.01.
    float playShareOfLogo;
    // How many settings-button widths the settings button's centre stands to the right of the
    // logo's left edge.
    float settingsInset;
    bool customiseGrows; // at 0.8 of the play button, its word would be too small to read
};

class MenuLayoutTest : public testing::TestWithParam<LayoutCase> {
protected:
    // GetParam is already set when a parameterised fixture is constructed, so each instance builds
    // its harness at its own frame size.
    GameHarness game{GetParam().frame};
};

TEST_P(MenuLayoutTest, ButtonsSitUnderTheLogoByTheScreensShape) {
    game.launch();
    // The cast gives null if the child with this tag is not a FrontEndScene, and the assertion
    // stops the test there.
    auto* frontEnd = dynamic_cast<FrontEndScene*>(game.runningScene()->getChildByTag(kFrontEndLayerTag));
    ASSERT_NE(frontEnd, nullptr);
    Layer* title = frontEnd->currentPage;
    const Rect logo = frontEnd->logo->getBoundingBox();
    // Each title button is found by a tag equal to the state it leads to.
    const Node* play = title->getChildByTag(kStateModeSelect);
    const Node* settings = title->getChildByTag(kStateSettings);
    const auto* customise = dynamic_cast<const ShootButton*>(title->getChildByTag(kStateCustomiseHome));
    ASSERT_NE(customise, nullptr);
    const float playWidth = play->getBoundingBox().size.width;
    const float settingsWidth = settings->getBoundingBox().size.width;
    EXPECT_NEAR(playWidth / logo.size.width, GetParam().playShareOfLogo, 0.01f);
    // A button's x position is its centre, so adding half its width gives its right edge.
    EXPECT_NEAR(play->getPositionX() + playWidth / 2, logo.getMaxX(), 1.0f)
        << "flush with the logo's right end";
    EXPECT_NEAR(settings->getPositionX(), logo.getMinX() + GetParam().settingsInset * settingsWidth, 1.0f);
    EXPECT_NEAR(settings->getScaleX(), 0.8f * play->getScaleX(), 1e-4f);
    // Its word reads: capitals tall enough and strokes wide enough, one of them just so where it grew.
    const float strokes = wordSize(customise).stroke * Director::getInstance()->getOpenGLView()->getScaleY();
    // The 1e-3 slack lets a word sized exactly at the limit pass despite float rounding.
    EXPECT_GE(capitalPixels(customise), kLeastCapitalPixels - 1e-3f);
    EXPECT_GE(strokes, kLeastStrokePixels - 1e-3f);
    if (GetParam().customiseGrows) {
        // Where the button grew, readableFactor comes out at 1, so the word is exactly at the
        // readable limit and no larger.
        EXPECT_NEAR(readableFactor(customise), 1.0f, 1e-3f);
        EXPECT_GT(customise->getScaleX(), 0.8f * play->getScaleX());
        // As far as its neighbours leave room.
        const Rect box = customise->getBoundingBox();
        // The 0.01 slack lets the grown button touch its neighbours but not overlap them.
        EXPECT_LE(box.getMaxX(), play->getBoundingBox().getMinX() + 0.01f);
        EXPECT_GE(box.getMinX(), settings->getBoundingBox().getMaxX() - 0.01f);
    } else {
        EXPECT_NEAR(customise->getScaleX(), 0.8f * play->getScaleX(), 1e-4f);
    }
    // Midway between the settings button's right edge and the play button's left edge. For
    // example, settings centre 100 and width 40 with play centre 300 and width 80 gives 200 + 10 -
    // 20 = 190, halfway between 120 and 260.
    const float middle = settings->getPositionX() + (play->getPositionX() - settings->getPositionX()) / 2 +
                         settingsWidth / 4 - playWidth / 4;
    EXPECT_NEAR(customise->getPositionX(), middle, 1.0f);
    // The cast gives every element of the braced list the same type, so the list's element type
    // can be deduced.
    for (const Node* button : {play, settings, static_cast<const Node*>(customise)}) {
        // All three buttons share one row at 0.3 of the visible height.
        EXPECT_FLOAT_EQ(button->getPositionY(), 0.3f * frontEnd->visibleSize.height);
    }
}

// Only the SD frame expects the customise button to grow past 0.8 of the play button.
INSTANTIATE_TEST_SUITE_P(Shapes, MenuLayoutTest,
                         testing::Values(LayoutCase{kFrameIpad, 0.3f, 0.75f, false},
                                         LayoutCase{kFrameHd, 0.25f, 1.5f, false},
                                         LayoutCase{kFrameSd, 0.25f, 1.5f, true}),
                         [](const testing::TestParamInfo<LayoutCase>& info) {
                             // Names each instance after its frame, so a failure shows which shape
                             // broke.
                             return frameSizeName(info.param.frame);
                         });

// ---- Shots ----

class MenuPagesTest : public FrontEndTest {
protected:
    // Every test starts on the title page of a launched game.
    void SetUp() override {
        FrontEndTest::SetUp();
        launch();
    }

    // A window-sized listener under the pages that counts the touches they leave.
    void listenUnderThePages() {
        Layer* below = Layer::create();
        auto* listener = EventListenerTouchOneByOne::create();
        listener->onTouchBegan = [this](Touch*, Event*) {
            ++touchesBelow;
            return true;
        };
        below->getEventDispatcher()->addEventListenerWithSceneGraphPriority(listener, below);
        // At z-order -3000 the layer sits below the pages, so it only hears touches they do not
        // claim. Its onTouchBegan returns true, so it claims each touch it gets and counts it
        // once.
        frontEnd()->addChild(below, -3000);
    }

    // A point just outside the button's hit circle, to its right.
    static Vec2 justOutside(const Node* button) {
        // The radius is taken as half the bounding width. Rounding up and adding one point keeps
        // the point a full point outside the circle even when the width is fractional.
        return onScreen(button) + Vec2(std::ceil(button->getBoundingBox().size.width / 2) + 1, 0);
    }

    // Touches that reached the listener added by listenUnderThePages.
    int touchesBelow = 0;
};

TEST_F(MenuPagesTest, AHitPlaysTheShotAndLeadsToTheButtonsPage) {
    ShootButton* customise = button(kStateCustomiseHome);
    // Clearing the audio first keeps the launch's own sounds out of the counts below.
    game.audio().clear();
    game.tap(onScreen(customise));
    // Track 0 of the button's skeleton is expected to be playing the "shot" animation straight
    // after the tap.
    EXPECT_STREQ(customise->getCurrent(0)->animation->name, "shot");
    EXPECT_EQ(game.audio().effectPlays("buttonShoot.caf"), 1);
    EXPECT_EQ(game.audio().effectPlays("buttonClick.caf"), 1);
    // The page does not change on the tap itself; it only changes once kPageChange has passed.
    EXPECT_TRUE(frontEnd()->changePending);
    game.advance(kPageChange);
    EXPECT_EQ(frontEnd()->currentState, kStateCustomiseHome);
}

TEST_F(MenuPagesTest, AMissIsLeftToTheListenersBelow) {
    listenUnderThePages();
    game.tap(justOutside(button(kStateModeSelect)));
    game.advance(kPageChange);
    // Exactly one touch fell through, and the state stays on the title, so the button neither took
    // the miss nor swallowed it.
    EXPECT_EQ(touchesBelow, 1);
    EXPECT_EQ(frontEnd()->currentState, kStateTitle);
    EXPECT_EQ(game.audio().effectPlays("buttonShoot.caf"), 0);
}

TEST_F(MenuPagesTest, TwoShotsWithinAQuarterSecondBothPlayAndTheFirstPageWins) {
    game.tap(onScreen(button(kStateSettings)));
    game.tap(onScreen(button(kStateCustomiseHome)));
    // Both taps land before any page change, so both play the shot sound.
    EXPECT_EQ(game.audio().effectPlays("buttonShoot.caf"), 2);
    game.advance(kPageChange);
    // The settings button was hit first, so its page is the one that opens.
    EXPECT_EQ(frontEnd()->currentState, kStateSettings);
}

TEST_F(MenuPagesTest, AHiddenModeButtonCannotBeShot) {
    // With "l2" at 1 the play button leads to mode select, which the test below shows does not
    // happen without it.
    saveInteger("l2", 1);
    changeTo(kStateModeSelect);
    // Dismisses the versus-unlocked popup that the first visit raises, so it cannot catch the tap.
    pressPopup();
    listenUnderThePages();
    ShootButton* versus = button(kStateWeaponSelectMulti);
    versus->setVisible(false);
    game.tap(onScreen(versus));
    game.advance(kPageChange);
    // The hidden button's spot passes the tap down to the listener, and the page stays where it
    // was.
    EXPECT_EQ(touchesBelow, 1);
    EXPECT_EQ(frontEnd()->currentState, kStateModeSelect);
    // A visible neighbour on the same page still answers a shot.
    shoot(button(kStateWeaponSelectSingle));
    EXPECT_EQ(frontEnd()->currentState, kStateWeaponSelectSingle);
}

TEST_F(MenuPagesTest, TheModePageDressesTheFigureInTheSavedOutfit) {
    saveInteger("l2", 1);
    app().equipped.hat = 4;
    changeTo(kStateModeSelect);
    // Equipped hat 4 is expected to show as the attachment "HATcrown" on the figure's "hat" slot.
    EXPECT_EQ(attachmentIn(frontEnd()->figure, "hat"), "HATcrown");
    EXPECT_EQ(screens().back(), "Mode Select");
}

// ---- Versus unlocked ----

TEST_F(MenuPagesTest, TheFirstVisitToModeSelectUnlocksVersusOnceForGood) {
    saveInteger("l2", 1);
    changeTo(kStateModeSelect);
    // The first visit raises exactly one popup, with this title.
    ASSERT_EQ(popupTitles(), std::vector<std::string>{"VERSUS UNLOCKED!"});
    const KovraPopup* popup = popups().front();
    EXPECT_EQ(popup->captionLabel->mainLabel->getString(), "Try some multiplayer!\nTake on the world!");
    EXPECT_TRUE(popup->icon->isVisible());
    // The unlock is written to UserDefault at once, before the popup is answered.
    EXPECT_TRUE(UserDefault::getInstance()->getBoolForKey("multiUnlocked", false));
    pressPopup();
    changeTo(kStateTitle);
    changeTo(kStateModeSelect);
    EXPECT_TRUE(popups().empty());
    // After a relaunch the popup still does not return, so the unlock lasts through the saved
    // "multiUnlocked" flag.
    relaunch();
    changeTo(kStateModeSelect);
    EXPECT_EQ(frontEnd()->currentState, kStateModeSelect);
    EXPECT_TRUE(popups().empty());
}

// Before the first round the play button leads straight to the weapons, and no versus is unlocked.
TEST_F(MenuPagesTest, BeforeTheFirstRoundPlayLeadsToTheWeapons) {
    // Without "l2" saved, the state is still reported as mode select, but the page shown is the
    // single-player weapons page.
    shoot(button(kStateModeSelect));
    EXPECT_EQ(frontEnd()->currentState, kStateModeSelect);
    EXPECT_NE(pageAs<WeaponSelectSingleLayer>(), nullptr);
    EXPECT_TRUE(popups().empty());
    EXPECT_FALSE(UserDefault::getInstance()->getBoolForKey("multiUnlocked", false));
    // That page's back button returns straight to the title.
    shoot(storePage()->backButton);
    EXPECT_EQ(frontEnd()->currentState, kStateTitle);
}

// ---- The store's "new" tag ----

TEST_F(MenuPagesTest, TheStoreButtonBlinksNewWhileAClothingItemIsUnseen) {
    // Each case puts one mask value into one slot of newItemMasks and says whether the tag should
    // blink.
    struct Case {
        std::size_t maskSlot;
        int mask;
        bool tagged;
    };
    // Slot 6 with a nonzero mask still expects no tag, so not every slot marks an item as unseen.
    const Case cases[] = {{0, 0, false}, {4, 2, true}, {6, 8, false}, {2, 1, true}};
    for (const Case& c : cases) {
        // Clearing every slot first leaves only this case's slot set.
        app().newItemMasks = {};
        app().newItemMasks[c.maskSlot] = c.mask;
        changeTo(kStateTitle);
        const Sprite* tag = button(kStateCustomiseHome)->newLabel;
        ASSERT_NE(tag, nullptr);
        // Blinking is detected as at least one running action on the tag.
        EXPECT_EQ(tag->getNumberOfRunningActions() > 0, c.tagged) << c.maskSlot << ": blinking";
        if (!c.tagged) {
            EXPECT_FALSE(tag->isVisible()) << c.maskSlot;
        }
    }
}

} // namespace
} // namespace kovra::test
