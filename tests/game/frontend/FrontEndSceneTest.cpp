// The front end's page machine through the harness: every state, the actions, refusals and the
// debounce, start pages, the bonus check on each change, the decor, the coin counter and the strips.
#include "game/frontend/FrontEndScene.h"

#include "engine/core/EventKeyboard.h"
#include "engine/scene/DrawNode.h"
#include "engine/scene/Sprite.h"
#include "game/frontend/CustomiseClothingLayer.h"
#include "game/frontend/CustomiseHomeLayer.h"
#include "game/frontend/CustomiseIAPLayer.h"
#include "game/frontend/ModeLayer.h"
#include "game/frontend/ReadOnlyPages.h"
#include "game/frontend/SettingsLayer.h"
#include "game/frontend/TitleLayer.h"
#include "game/frontend/WeaponSelectSingleLayer.h"
#include "game/rounds/GameScene.h"
#include "game/rounds/MultiScene.h"
#include "game/shell/BootClock.h"
#include "tests/game/frontend/FrontEndFixture.h"
#include "tests/support/BonusTimerSave.h"
#include "tests/support/MatchFakes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <typeinfo>

namespace kovra::test {
namespace {

// A game launched onto the title page; the tests drive the page machine from there.
class PageMachineTest : public FrontEndTest {
protected:
    void SetUp() override {
        FrontEndTest::SetUp();
        launch();
    }

    // A new front end over the running one, opening on the start page, entered and drawn.
    void openFrontEndOn(int startPage) {
        // `createScene` reads the start page from the app, and one step enters and draws the new
        // scene. The start-page test shows the value is reset to the title afterwards.
        app().frontEndStartPage = startPage;
        Director::getInstance()->replaceScene(FrontEndScene::createScene());
        game.step();
    }

    // The back button's tag on any page: the store pages' back button, the mode page's tag-0 button.
    int backTag() const {
        // Store pages report their back button's tag. Other pages count as having a back only if
        // they hold a button tagged with the title state, which the title state's value of 0 in
        // the cases below matches. Without either the result is -1.
        if (const CustomiseBaseLayer* store = storePage()) {
            return store->backButton->getTag();
        }
        return button(kStateTitle) != nullptr ? kStateTitle : -1;
    }
};

// ---- Opening ----

TEST_F(PageMachineTest, OpensOnTheTitleWithTheMenuDecorAndTheTitleTrack) {
    FrontEndScene* menu = frontEnd();
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(menu->currentState, kStateTitle);
    ASSERT_NE(pageAs<TitleLayer>(), nullptr);
    // The page sits at z -2, behind the front end's other children.
    EXPECT_EQ(page()->getLocalZOrder(), -2);
    EXPECT_FALSE(menu->changePending);
    EXPECT_TRUE(menu->logo->isVisible());
    EXPECT_TRUE(menu->logoLines->isVisible());
    // On the title the coin counter and its icon are hidden, while the logo, its lines and every
    // strip are shown.
    EXPECT_FALSE(menu->coinsLabel->isVisible());
    EXPECT_FALSE(menu->coinIcon->isVisible());
    EXPECT_TRUE(
        std::all_of(menu->strips.begin(), menu->strips.end(), [](Sprite* s) { return s->isVisible(); }));
    EXPECT_EQ(app().frontEndStartPage, kStateTitle);
    EXPECT_EQ(app().tutorialDue, 1);
    EXPECT_EQ(app().roundsSinceMenu, 0);
    EXPECT_EQ(game.audio().musicStarts("title.aifc"), 1);
    EXPECT_EQ(screens(), std::vector<std::string>{"Title"});

    // The red lines above and below the logo, across the whole width.
    const float offset = 0.65f * menu->logo->getBoundingBox().size.height;
    for (const float y : {menu->logo->getPositionY() + offset, menu->logo->getPositionY() - offset}) {
        for (const float x : {2.0f, menu->visibleSize.width / 3, menu->visibleSize.width - 2}) {
            const Color4B line = game.pixel({x, y});
            EXPECT_GT(line.r, 200) << x << "," << y;
            EXPECT_LT(line.g, 40) << x << "," << y;
        }
    }
}

// ---- Every state ----

struct PageCase {
    // The state requested from the machine.
    int state;
    int roundsPlayed; // "l2"
    // The page's exact dynamic type, compared with `typeid` so that a subclass does not pass.
    const std::type_info* page;
    // `currentState` after the change. This can differ from the requested state while the shown
    // page also differs: mode select with no rounds builds the single weapon page and stays state
    // 1.
    int shownState;
    int backTag; // -1: no back button
    // Among the cases only the customise home and the coins page switch to the store track.
    int music;   // currentMusic after the change: 0 title, 1 store
};

class PageStateTest : public PageMachineTest, public testing::WithParamInterface<PageCase> {};

TEST_P(PageStateTest, BuildsThePageWithItsBackTargetAndMusic) {
    const PageCase& c = GetParam();
    // Signing in first stops the match page from being refused. The rounds value is saved before
    // the change because it decides the page built.
    signIn();
    saveInteger("l2", c.roundsPlayed);
    changeTo(c.state);
    const Layer* shown = page();
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(typeid(*shown), *c.page);
    EXPECT_EQ(frontEnd()->currentState, c.shownState);
    EXPECT_EQ(backTag(), c.backTag);
    EXPECT_EQ(app().currentMusic, c.music);
    EXPECT_FALSE(frontEnd()->changePending);
    // Exactly one page-type child must remain, so the previous page has to be removed when the new
    // one is built.
    int pages = 0;
    for (Node* child : frontEnd()->getChildren()) {
        pages += dynamic_cast<TitleLayer*>(child) != nullptr || dynamic_cast<ModeLayer*>(child) != nullptr ||
                 dynamic_cast<CustomiseBaseLayer*>(child) != nullptr;
    }
    EXPECT_EQ(pages, 1);
}

// The cases show that the single weapon page's back leads to state 0 with no rounds and to state 1
// with three, that the customising sub-pages return to state 4, and that credits and stats return
// to 12.
INSTANTIATE_TEST_SUITE_P(
    States, PageStateTest,
    testing::Values(PageCase{kStateTitle, 1, &typeid(TitleLayer), 0, -1, 0},
                    PageCase{kStateModeSelect, 1, &typeid(ModeLayer), 1, 0, 0},
                    PageCase{kStateModeSelect, 0, &typeid(WeaponSelectSingleLayer), 1, 0, 0},
                    PageCase{kStateWeaponSelectSingle, 0, &typeid(WeaponSelectSingleLayer), 2, 0, 0},
                    PageCase{kStateWeaponSelectSingle, 3, &typeid(WeaponSelectSingleLayer), 2, 1, 0},
                    PageCase{kStateWeaponSelectMulti, 3, &typeid(WeaponSelectMultiLayer), 3, 1, 0},
                    PageCase{kStateCustomiseHome, 0, &typeid(CustomiseHomeLayer), 4, 0, 1},
                    PageCase{kStateCustomiseHair, 0, &typeid(CustomiseHairLayer), 5, 4, 0},
                    PageCase{kStateCustomiseHats, 0, &typeid(CustomiseHatsLayer), 6, 4, 0},
                    PageCase{kStateCustomiseTorso, 0, &typeid(CustomiseTorsoLayer), 7, 4, 0},
                    PageCase{kStateCustomiseShoes, 0, &typeid(CustomiseShoesLayer), 8, 4, 0},
                    PageCase{kStateCustomiseGlasses, 0, &typeid(CustomiseGlassesLayer), 9, 4, 0},
                    PageCase{kStateCustomiseFace, 0, &typeid(CustomiseFaceLayer), 10, 4, 0},
                    PageCase{kStateGetCoins, 0, &typeid(CustomiseIAPLayer), 11, 4, 1},
                    PageCase{kStateSettings, 0, &typeid(SettingsLayer), 12, 0, 0},
                    PageCase{kStateCredits, 0, &typeid(CreditsLayer), 15, 12, 0},
                    PageCase{kStateStats, 0, &typeid(StatsLayer), 16, 12, 0}),
    [](const testing::TestParamInfo<PageCase>& info) {
        // Names such as "State1Rounds0". The two mode-select cases differ only by rounds, which
        // keeps the names unique.
        return "State" + std::to_string(info.param.state) + "Rounds" +
               std::to_string(info.param.roundsPlayed);
    });

// ---- Refusals and actions ----

TEST_F(PageMachineTest, SignedOutTheMatchPagesAndMatchesShowTheLogInPopupAndKeepThePage) {
    // Signed out, both the match page and a match are refused, so the title stays and the popup
    // appears above everything at z 2000. Pressing NO removes the popup without showing the
    // service's views or hosting anything.
    for (const int state : {kStateWeaponSelectMulti, kStateStartMultiplayer}) {
        changeTo(state);
        EXPECT_EQ(frontEnd()->currentState, kStateTitle);
        EXPECT_NE(pageAs<TitleLayer>(), nullptr);
        EXPECT_FALSE(frontEnd()->changePending);
        ASSERT_EQ(popups().size(), 1u) << state;
        const KovraPopup* popup = popups().front();
        EXPECT_TRUE(popup->isVisible());
        EXPECT_EQ(popup->getLocalZOrder(), 2000);
        EXPECT_EQ(popup->titleLabel->mainLabel->getString(), "NOT LOGGED IN");
        EXPECT_EQ(popup->messageLabel->mainLabel->getString(), "Log in to\nKovra Online?");
        EXPECT_TRUE(popup->noButton->isVisible());
        pressPopup(false);
        EXPECT_TRUE(popups().empty());
    }
    EXPECT_TRUE(gameServiceViews->shown.empty());
    EXPECT_EQ(services().matchesHosted, 0);
}

TEST_F(PageMachineTest, TheLogInPopupOpensTheDashboardWhereThePlayerSignsIn) {
    // With the fake service prepared by `askForName`, YES on the log-in popup asks for the
    // "sign-in" view. Once signed in, the same change goes through.
    gameService->askForName();
    game.step();
    changeTo(kStateWeaponSelectMulti);
    pressPopup();
    EXPECT_EQ(gameServiceViews->shown, std::vector<std::string>{"sign-in"});
    signIn();
    changeTo(kStateWeaponSelectMulti);
    EXPECT_NE(pageAs<WeaponSelectMultiLayer>(), nullptr);
}

TEST_F(PageMachineTest, SignedInAMatchIsHostedAndCancellingItLeavesAUsableFrontEnd) {
    auto* matchmaker = installFake<RecordingMatchmakerViews>(app().platform.matchmakerViews);
    signIn();
    changeTo(kStateStartMultiplayer);
    EXPECT_EQ(services().matchesHosted, 1);
    // The lobby scene is built while the fake matchmaker is still up, within at most a second of
    // steps. Cancelling and two steps return to a front end on the match page that still takes
    // changes.
    ASSERT_TRUE(game.stepUntil(
        [] { return dynamic_cast<MultiScene*>(AppDelegate::findPlayLayer()) != nullptr; }, 1.0f))
        << "the lobby opens behind the matchmaker";
    matchmaker->cancel();
    game.step();
    game.step();
    ASSERT_NE(frontEnd(), nullptr);
    EXPECT_EQ(frontEnd()->currentState, kStateWeaponSelectMulti);
    changeTo(kStateCustomiseHome);
    EXPECT_EQ(frontEnd()->currentState, kStateCustomiseHome);
}

TEST_F(PageMachineTest, ARoundReplacesTheSceneWithThePlayLayerAndNoSecondStarts) {
    // Set beforehand to show that starting a single round clears it.
    app().isMultiplayer = true;
    FrontEndScene* menu = frontEnd();
    menu->changeState(kStateWeaponSelectSingle, kStateStartSinglePlayer);
    game.advance(0.25f);
    // A second request 0.25 s into the first, while the change is still pending, must not start
    // another round.
    menu->changeState(kStateWeaponSelectSingle, kStateStartSinglePlayer);
    EXPECT_TRUE(menu->changePending) << "stays set until the scene goes";
    game.step();
    ASSERT_NE(game.runningScene(), nullptr);
    auto* round = dynamic_cast<GameScene*>(game.runningScene()->getChildByTag(kPlayLayerTag));
    ASSERT_NE(round, nullptr);
    EXPECT_EQ(round->getLocalZOrder(), 0);
    EXPECT_FALSE(app().isMultiplayer);
    EXPECT_FALSE(round->isMatch);
    // The front end is gone once the round's scene replaces it.
    EXPECT_EQ(frontEnd(), nullptr);
}

TEST_F(PageMachineTest, AStateOutsideTheTableIsLoggedAndChangesNothing) {
    // Both values are outside the states the cases above cover. Each is logged once with the state
    // it came from, 0, and the machine stays settled on the title.
    for (const int state : {-1, 17}) {
        changeTo(state);
        EXPECT_EQ(game.logs().count("ChangeState error: fromScene: 0 toScene: " + std::to_string(state)), 1);
        EXPECT_EQ(frontEnd()->currentState, kStateTitle);
        EXPECT_NE(pageAs<TitleLayer>(), nullptr);
        EXPECT_FALSE(frontEnd()->changePending);
    }
}

TEST_F(PageMachineTest, ChangesWaitAQuarterSecondAndTheFirstRequestWins) {
    FrontEndScene* menu = frontEnd();
    // Timeline: home is requested at 0 s and settings at 0.1 s. At 0.2 s nothing has changed, at
    // 0.3 s the page is home, and at 0.8 s it is still home, because the settings request was
    // dropped rather than queued.
    menu->changeState(kStateTitle, kStateCustomiseHome);
    game.advance(0.1f);
    menu->changeState(kStateTitle, kStateSettings);
    game.advance(0.1f);
    EXPECT_EQ(menu->currentState, kStateTitle) << "not before 0.25 s";
    EXPECT_EQ(menu->targetState, kStateCustomiseHome);
    game.advance(0.1f);
    EXPECT_EQ(menu->currentState, kStateCustomiseHome);
    game.advance(0.5f);
    EXPECT_EQ(menu->currentState, kStateCustomiseHome) << "the dropped request never runs";
}

// ---- Start pages ----

TEST_F(PageMachineTest, AFrontEndOpensOnItsStartPageAndClearsIt) {
    // Signing in lets the match page open. Each new front end opens on its start page and resets
    // the app's start page to the title.
    signIn();
    for (const int start : {kStateCustomiseHome, kStateWeaponSelectMulti, kStateTitle}) {
        openFrontEndOn(start);
        EXPECT_EQ(frontEnd()->currentState, start);
        EXPECT_NE(page(), nullptr);
        EXPECT_EQ(app().frontEndStartPage, kStateTitle);
        EXPECT_FALSE(frontEnd()->changePending);
    }
}

// After a match failed because the sign-in was lost, the front end opens on the match page: signed out
// it falls back to the title and still says why.
TEST_F(PageMachineTest, OpeningOnTheMatchPageSignedOutFallsBackToTheTitleWithThePopup) {
    openFrontEndOn(kStateWeaponSelectMulti);
    EXPECT_EQ(frontEnd()->currentState, kStateTitle);
    EXPECT_NE(pageAs<TitleLayer>(), nullptr);
    EXPECT_EQ(popupTitles(), std::vector<std::string>{"NOT LOGGED IN"});
    // While the log-in popup is up, the title's buttons do nothing; after NO the same tap changes
    // the page.
    shoot(button(kStateCustomiseHome));
    EXPECT_EQ(frontEnd()->currentState, kStateTitle) << "the popup is modal";
    pressPopup(false);
    shoot(button(kStateCustomiseHome));
    EXPECT_EQ(frontEnd()->currentState, kStateCustomiseHome);
}

// ---- The bonus check ----

class BonusCheckTest : public PageMachineTest {
protected:
    void SetUp() override {
        // The clock source is installed before the parent launches, so the launch already reads
        // the fake clock. The lambda reads `bootSeconds` at each call, so a test moves time by
        // assigning to it.
        setBootClockSource([this] { return timespec{bootSeconds, 0}; });
        PageMachineTest::SetUp();
    }
    void TearDown() override {
        // Putting the default source back keeps the fake clock out of later tests.
        setBootClockSource({});
        PageMachineTest::TearDown();
    }
    int popupsTitled(const std::string& title) const {
        const std::vector<std::string> titles = popupTitles();
        return static_cast<int>(std::count(titles.begin(), titles.end(), title));
    }

    long bootSeconds = 5000;
};

TEST_F(BonusCheckTest, APageChangeAfterTheWaitMakesTheBonusRoundDueAndAnnouncesItOnce) {
    // With the bonus stored at 5000 s with a 3600 s wait, one second short of the end is not due.
    // Exactly 5000+3600 makes it due and announces it on that change.
    storeBonusRoundEnd(5000, 3600);
    bootSeconds = 5000 + 3599;
    changeTo(kStateCustomiseHome);
    EXPECT_FALSE(app().bonusRoundDue);
    EXPECT_EQ(popupsTitled("DOUBLE COINS ROUND!"), 0);
    bootSeconds = 5000 + 3600;
    changeTo(kStateCustomiseHats);
    EXPECT_TRUE(app().bonusRoundDue);
    ASSERT_EQ(popupsTitled("DOUBLE COINS ROUND!"), 1);
    EXPECT_TRUE(popups().front()->isVisible());
    pressPopup();
    // After the announcement is pressed, further changes must not announce the same due round
    // again.
    changeTo(kStateCustomiseHome);
    changeTo(kStateTitle);
    EXPECT_EQ(popupsTitled("DOUBLE COINS ROUND!"), 0) << "announced once per due round";
}

TEST_F(BonusCheckTest, ADueBonusRoundIsAnnouncedOnTheNextPageOnly) {
    app().bonusRoundDue = true;
    // A refused change builds no page, so it does not announce. The count is still 1 after two
    // real changes, which shows the announcement is not added a second time.
    changeTo(-1);
    EXPECT_EQ(popupsTitled("DOUBLE COINS ROUND!"), 0) << "no page was built";
    changeTo(kStateCustomiseHome);
    changeTo(kStateCustomiseHats);
    EXPECT_EQ(popupsTitled("DOUBLE COINS ROUND!"), 1);
}

TEST_F(BonusCheckTest, AFrontEndAfterABonusRoundClosesItOnce) {
    // A front end opened with this flag set shows the closing popup once, adds 1 under "l7" and
    // clears the flag. The next front end shows nothing and leaves "l7" unchanged.
    app().postBonusPopupDue = true;
    openFrontEndOn(kStateTitle);
    EXPECT_EQ(popupsTitled("BONUS ROUND OVER!"), 1);
    EXPECT_TRUE(popups().front()->isVisible());
    EXPECT_EQ(savedInteger("l7"), 1) << "the bonus round is counted";
    EXPECT_FALSE(app().postBonusPopupDue);
    openFrontEndOn(kStateTitle);
    EXPECT_EQ(popupsTitled("BONUS ROUND OVER!"), 0);
    EXPECT_EQ(savedInteger("l7"), 1);
}

// A round that ends when the wait is over leaves for the store: the announcement shows on the new front
// end, not on the round being replaced.
TEST_F(BonusCheckTest, TheAnnouncementOfARoundEndedAfterTheWaitShowsOnTheNewFrontEnd) {
    storeBonusRoundEnd(5000, 3600);
    // 4000 s after the stored start is past the 3600 s wait. The round is marked over and run as
    // the play layer before the new front end replaces it.
    bootSeconds = 5000 + 4000;
    app().bonusRoundDue = false;
    GameScene* round = GameScene::create();
    ASSERT_NE(round, nullptr);
    round->gameOver = true;
    game.runNode(round, kPlayLayerTag);
    app().frontEndStartPage = kStateCustomiseHome;
    Director::getInstance()->replaceScene(FrontEndScene::createScene());
    // Two steps let the replacement finish and the new front end raise the announcement. It must
    // lead the platform's popup queue, and pressing it empties the queue.
    game.step();
    game.step();
    ASSERT_NE(frontEnd(), nullptr);
    EXPECT_EQ(frontEnd()->currentState, kStateCustomiseHome);
    ASSERT_EQ(popupsTitled("DOUBLE COINS ROUND!"), 1);
    EXPECT_TRUE(popups().front()->isVisible());
    EXPECT_EQ(app().crossPlat->popupQueue.front(), popups().front());
    pressPopup();
    EXPECT_TRUE(app().crossPlat->popupQueue.empty());
}

// ---- The back key ----

TEST_F(PageMachineTest, EscapeGoesBackWhereThePageHasABackButton) {
    // The rounds value and the unlock flag keep the mode page itself shown with nothing over it.
    // Escape on the title changes nothing, and every other step of the path goes back one page.
    saveInteger("l2", 1);
    UserDefault::getInstance()->setBoolForKey("multiUnlocked", true); // no popup over the mode page
    game.pressKey(EventKeyboard::KeyCode::KEY_ESCAPE);
    game.advance(kPageChange);
    EXPECT_EQ(frontEnd()->currentState, kStateTitle) << "the title has no back";
    const int path[][2] = {{kStateCustomiseHats, kStateCustomiseHome},
                           {kStateCustomiseHome, kStateTitle},
                           {kStateWeaponSelectSingle, kStateModeSelect},
                           {kStateModeSelect, kStateTitle}};
    for (const auto& [from, to] : path) {
        changeTo(from);
        game.pressKey(EventKeyboard::KeyCode::KEY_ESCAPE);
        game.advance(kPageChange);
        EXPECT_EQ(frontEnd()->currentState, to) << "from " << from;
    }
}

// ---- Coin counter ----

TEST_F(PageMachineTest, TheCoinCounterShowsTheBalanceWithTheCoinOverItsC) {
    // The icon's centre must match the first letter's world position within half a unit, and the
    // icon is 0.75 of the label's height. The pixel there must be bright in red and green.
    app().addToCoins(1234, true);
    changeTo(kStateCustomiseHome);
    FrontEndScene* menu = frontEnd();
    EXPECT_TRUE(menu->coinsLabel->isVisible());
    EXPECT_TRUE(menu->coinIcon->isVisible());
    EXPECT_EQ(menu->coinsLabel->mainLabel->getString(), "C  1234");
    Sprite* letter = menu->coinsLabel->mainLabel->getLetter(0);
    ASSERT_NE(letter, nullptr);
    const Vec2 c = menu->coinsLabel->mainLabel->convertToWorldSpace(letter->getPosition());
    EXPECT_NEAR(menu->coinIcon->getPositionX(), c.x, 0.5f);
    EXPECT_NEAR(menu->coinIcon->getPositionY(), c.y, 0.5f);
    EXPECT_NEAR(menu->coinIcon->getBoundingBox().size.height,
                0.75f * menu->coinsLabel->getBoundingBox().size.height, 0.5f);
    const Color4B coin = game.pixel(c);
    EXPECT_GT(coin.r, 150) << "the coin is drawn where the C is";
    EXPECT_GT(coin.g, 100);
}

// On a store page the counter stays inside the window whatever the balance and the screen's shape.
class CoinCounterFrameTest : public FrontEndTest, public testing::WithParamInterface<FrameSize> {
protected:
    CoinCounterFrameTest() : FrontEndTest(GetParam()) {}
};

TEST_P(CoinCounterFrameTest, AnyBalanceStaysInsideTheWindow) {
    launch();
    // Each balance is set exactly, and the counter must fit inside the window on a store page.
    // Going home between balances makes each one enter the hats page anew.
    for (const int coins : {99, 140, 99999}) {
        app().addToCoins(coins - app().coins, true);
        changeTo(kStateCustomiseHats);
        const FrontEndScene* menu = frontEnd();
        const Rect box = worldBox(menu->coinsLabel);
        EXPECT_GE(box.getMinX(), 0.0f) << coins;
        EXPECT_LE(box.getMaxX(), menu->visibleSize.width) << coins;
        EXPECT_EQ(menu->coinsLabel->mainLabel->getString(), "C  " + std::to_string(coins));
        changeTo(kStateCustomiseHome);
    }
}

// Whatever the balance, the counter and its coin stay clear of the page's header, the longest ones
// included; where they do not fit side by side they share the row.
TEST_P(CoinCounterFrameTest, NoBalanceMeetsThePageHeader) {
    launch();
    // For every balance and store-like page, the header must end left of the counter's box (icon
    // included), the counter must end inside the window, and the header text must start after its
    // icon.
    for (const int coins : {0, 99, 140, 12345}) {
        app().addToCoins(coins - app().coins, true);
        for (const int state :
             {kStateCustomiseHome, kStateCustomiseGlasses, kStateGetCoins, kStateWeaponSelectSingle}) {
            changeTo(state);
            const FrontEndScene* menu = frontEnd();
            const Rect header = worldBox(storePage()->headerLabel);
            const Rect counter = worldBox(menu->coinsLabel).unionWithRect(worldBox(menu->coinIcon));
            EXPECT_LT(header.getMaxX(), counter.getMinX()) << coins << " coins on page " << state;
            EXPECT_LE(counter.getMaxX(), menu->visibleSize.width) << coins << " coins on page " << state;
            EXPECT_GE(header.getMinX(), worldBox(storePage()->headerIcon).getMaxX())
                << "the title reads after its icon";
            changeTo(kStateTitle);
        }
    }
}

// Three frame sizes, named by `FrameSizeTestName`.
INSTANTIATE_TEST_SUITE_P(FrameSizes, CoinCounterFrameTest, testing::Values(kFrameIpad, kFrameHd, kFrameSd),
                         FrameSizeTestName());

// ---- Pose strips ----

// Each row covers the window edge to edge with no gap wider than a pixel, whatever the frame steps.
void expectRowCovers(const FrontEndScene& menu, int tag) {
    // Only the strips carrying this row's tag, ordered by x.
    std::vector<const Sprite*> row;
    for (const Sprite* strip : menu.strips) {
        if (strip->getTag() == tag) {
            row.push_back(strip);
        }
    }
    ASSERT_GE(row.size(), 2u);
    std::sort(row.begin(), row.end(),
              [](const Sprite* a, const Sprite* b) { return a->getPositionX() < b->getPositionX(); });
    // The first tile's left edge must be at or before 0 and the last tile's right edge at or past
    // the width. Neighbouring centres may be at most one width plus one apart. With a width of 64,
    // centres 65 apart leave a 1 px gap and pass, while 66 apart fail.
    const float width = row.front()->getBoundingBox().size.width;
    EXPECT_LE(row.front()->getPositionX() - width / 2, 0.0f);
    EXPECT_GE(row.back()->getPositionX() + width / 2, menu.visibleSize.width);
    for (std::size_t i = 1; i < row.size(); ++i) {
        EXPECT_LE(row[i]->getPositionX() - row[i - 1]->getPositionX(), width + 1.0f) << "tag " << tag;
    }
}

TEST_F(PageMachineTest, TheStripsDriftApartAndNeverOpenAGap) {
    FrontEndScene& menu = *frontEnd();
    // Strips from index 2 on are split evenly between the two rows. Fourteen strips, for example,
    // give six tiles per row, and indices 2 and 3 are the first upper and first lower tiles.
    const std::size_t tiles = (menu.strips.size() - 2) / 2;
    ASSERT_GE(tiles, 2u);
    const Sprite* firstUpper = menu.strips[2];
    const float width = firstUpper->getBoundingBox().size.width;
    // Each row moves a tenth of a tile width per second, and a row spans its tile count times the
    // width.
    EXPECT_FLOAT_EQ(menu.stripSpeed, 0.1f * width);
    EXPECT_FLOAT_EQ(menu.stripRowLength, static_cast<float>(tiles) * width);
    // The last tile's centre sits half a width plus (tiles-1) widths in, so the row reaches at
    // least one width past the window's right edge.
    EXPECT_GE(width / 2 + static_cast<float>(tiles - 1) * width, menu.visibleSize.width + width);

    const float upperBefore = menu.strips[2]->getPositionX();
    const float lowerBefore = menu.strips[3]->getPositionX();
    // One second moves the upper row right and the lower row left, each by exactly the speed.
    menu.stripUpdate(1.0f);
    EXPECT_NEAR(menu.strips[2]->getPositionX() - upperBefore, menu.stripSpeed, 0.01f);
    EXPECT_NEAR(lowerBefore - menu.strips[3]->getPositionX(), menu.stripSpeed, 0.01f);
    // Ordinary, tiny and very large steps, some of them many row lengths long, must all leave both
    // rows covering the window.
    for (const float dt : {0.016f, 0.5f, 3.0f, 1000.0f, 0.0001f, 77.7f, 1.0e6f}) {
        menu.stripUpdate(dt);
        expectRowCovers(menu, 0);
        expectRowCovers(menu, 1);
    }
    // 2000 steps of 0.0167 s, about 33 s, let float error build up before coverage is checked
    // again.
    for (int frame = 0; frame < 2000; ++frame) {
        menu.stripUpdate(0.0167f);
    }
    expectRowCovers(menu, 0);
    expectRowCovers(menu, 1);
}

} // namespace
} // namespace kovra::test
