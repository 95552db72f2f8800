// The weapon pages through the harness: the rows of a fresh save and the action per row, buying a
// weapon mode, playing it into a round or a match, the weapon vote, touches racing a page change, and
// the whole loop from the title to a round and back.
#include "engine/scene/Label.h"
#include "engine/scene/Sprite.h"
#include "engine/skeleton/Animation.h"
#include "engine/skeleton/AnimationState.h"
#include "game/frontend/StoreRules.h"
#include "game/frontend/TitleLayer.h"
#include "game/frontend/WeaponSelectSingleLayer.h"
#include "game/rounds/GameScene.h"
#include "game/shell/ItemCatalogue.h"
#include "tests/game/frontend/FrontEndFixture.h"
#include "tests/support/MatchFakes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace kovra::test {
namespace {

// Drives the weapon pages by tapping tiles and buttons on screen, then checks the store page's
// fields, saved integers, popups and analytics events. The fixture puts in a matching game service
// and a recording matchmaker, then launches and signs in, so each test starts from a signed-in
// app. The constants are the item indexes that tapItem and tileOf take, with the vote tile at 6.
// Tests that loop over cases re-enter the page on each pass, so saved integers, coins and logs
// carried between passes are reset or cleared inside the loop.
constexpr int kPistols = 0;
constexpr int kPaintball = 1;
constexpr int kShotgun = 2;
constexpr int kLazorz = 3;
constexpr int kUzis = 4;
constexpr int kComingSoon = 5;
constexpr int kVote = 6;
// Checked as one bit of the torso equipment integer, never compared as a whole value.
constexpr int kTacticalVest = 16384; // the torso item that comes with the uzis

class WeaponPagesTest : public FrontEndTest {
protected:
    // The fakes go in before launch() and signIn(), so both of those steps already run against
    // them.
    void SetUp() override {
        FrontEndTest::SetUp();
        gameService = installFake<MatchingGameService>(game.app().platform.gameService);
        matchmaker = installFake<RecordingMatchmakerViews>(game.app().platform.matchmakerViews);
        launch();
        signIn();
    }

    // Kept so the multiplayer case can cancel the matchmaker and come back to the match page.
    RecordingMatchmakerViews* matchmaker = nullptr;

    // Counts only tiles that report visible. A fresh page gives 7 (five modes, the one to come and
    // the vote) and 6 once the vote tile is gone.
    int visibleTiles() const {
        return static_cast<int>(std::count_if(storePage()->tiles.begin(), storePage()->tiles.end(),
                                              [](const StoreItem* tile) { return tile->isVisible(); }));
    }
    // Yields null when no scene runs or the play-layer child is not a GameScene, so tests assert
    // non-null before reading weaponMode.
    GameScene* round() const {
        Scene* scene = game.runningScene();
        return scene != nullptr ? dynamic_cast<GameScene*>(scene->getChildByTag(kPlayLayerTag)) : nullptr;
    }
};

TEST_F(WeaponPagesTest, AFreshSaveShowsFiveModesTheOneToComeAndTheVote) {
    changeTo(kStateWeaponSelectSingle);
    // Seven tiles fit on one page, so the page label and both arrows stay hidden.
    EXPECT_EQ(visibleTiles(), 7);
    EXPECT_FALSE(storePage()->pageLabel->isVisible());
    EXPECT_FALSE(storePage()->arrowRight->isVisible());
    EXPECT_FALSE(storePage()->arrowLeft->isVisible());
    EXPECT_EQ(storePage()->headerLabel->mainLabel->getString(), "MODE SELECT");
    EXPECT_EQ(screens().back(), "Weapon Select Singleplayer");
    struct Row {
        int itemIndex;
        bool priced;
        int mode;
    };
    // Priced rows show the 500-coin price and offer buy; the two free modes offer play; the
    // coming-soon tile offers nothing and hides the buy button.
    const Row rows[] = {
        {kPistols, false, kBuyModePlay}, {kPaintball, false, kBuyModePlay},
        {kShotgun, true, kBuyModeBuy},   {kUzis, true, kBuyModeBuy},
        {kLazorz, true, kBuyModeBuy},    {kComingSoon, false, kBuyModeNone},
    };
    for (const Row& row : rows) {
        const StoreItem* tile = tileOf(row.itemIndex);
        ASSERT_NE(tile, nullptr) << row.itemIndex;
        EXPECT_EQ(tile->priceLabel->isVisible(), row.priced) << row.itemIndex;
        EXPECT_EQ(tile->coinIcon->isVisible(), row.priced) << row.itemIndex;
        if (row.priced) {
            EXPECT_EQ(tile->priceLabel->getString(), "C  500");
        }
        EXPECT_FALSE(tile->equippedMark->isVisible()) << "weapons show no equipped mark";
        tapItem(row.itemIndex);
        EXPECT_EQ(storePage()->buyMode, row.mode) << row.itemIndex;
        EXPECT_EQ(storePage()->buyButton->isVisible(), row.mode != kBuyModeNone) << row.itemIndex;
    }
    // None of the six rows above opens a popup; only the vote tile does, and it leaves the buy
    // mode at none.
    EXPECT_TRUE(popups().empty());
    tapItem(kVote);
    EXPECT_EQ(storePage()->buyMode, kBuyModeNone);
    EXPECT_EQ(popupTitles(), std::vector<std::string>{"CAST YOUR VOTE!"});
}

TEST_F(WeaponPagesTest, ThePlayButtonPulsesAfterAWhile) {
    changeTo(kStateWeaponSelectSingle);
    tapItem(kPistols);
    ShootButton* play = storePage()->buyButton;
    EXPECT_STREQ(play->getCurrent(0)->animation->name, "play");
    // After 1.6 seconds the animation on track 0 has moved from "play" to "pulse".
    game.advance(1.6f);
    EXPECT_STREQ(play->getCurrent(0)->animation->name, "pulse");
}

struct VoteCase {
    bool firstOption;
    const char* log;
    const char* label;
};

TEST_F(WeaponPagesTest, AVoteIsCountedOnceThankedForAndItsTileGoesForGood) {
    for (const VoteCase& c :
         {VoteCase{true, "Voted Option 1", "AK-47"}, VoteCase{false, "Voted Option 2", "Ninja Stars"}}) {
        SCOPED_TRACE(c.label);
        // The vote count is reset to 25 on each pass, so both cases start alike and 26 after
        // relaunch shows one vote, counted once and saved.
        saveInteger("v2", 25);
        changeTo(kStateWeaponSelectSingle);
        tapItem(kVote);
        // A second regrid must not ask again while the first vote popup is open.
        storePage()->updateStoreGrid();
        ASSERT_EQ(popupTitles(), std::vector<std::string>{"CAST YOUR VOTE!"}) << "asked once per selection";
        // Cleared so events() holds only what the vote sends.
        analytics->lines.clear();
        pressPopup(c.firstOption);
        EXPECT_EQ(game.logs().count(c.log), 1);
        EXPECT_EQ(events(), std::vector<std::string>{std::string("Vote/WeaponVote/") + c.label + "/0"});
        EXPECT_EQ(popupTitles(), std::vector<std::string>{"THANKS FOR VOTING!"});
        EXPECT_EQ(visibleTiles(), 6);
        EXPECT_EQ(tileOf(kVote), nullptr);
        // Removing the selected tile also clears the selection and hides the buy button.
        EXPECT_EQ(storePage()->selectedIndex, -1);
        EXPECT_FALSE(storePage()->buyButton->isVisible());
        pressPopup();
        relaunch();
        EXPECT_EQ(savedInteger("v2"), 26);
        changeTo(kStateWeaponSelectSingle);
        EXPECT_EQ(visibleTiles(), 6);
        EXPECT_EQ(tileOf(kVote), nullptr);
        // Cleared so the next pass counts its own log line from zero.
        game.logs().clear();
    }
}

struct WeaponBuyCase {
    int state;
    int playTarget;
};

TEST_F(WeaponPagesTest, ABoughtModeIsPlayedOnThePageItWasBoughtOn) {
    for (const WeaponBuyCase& c : {WeaponBuyCase{kStateWeaponSelectMulti, kStateStartMultiplayer},
                                   WeaponBuyCase{kStateWeaponSelectSingle, kStateStartSinglePlayer}}) {
        SCOPED_TRACE(c.state);
        saveInteger("l2", 1);
        // c4 starts at 3 so the later check proves a weapon purchase leaves it alone; o7 starts at
        // 0 so bit 2 being set afterwards comes from this purchase.
        saveInteger("c4", 3);
        saveInteger("o7", 0);
        app().checkIntegrity(true);
        // Sets coins to exactly the 500 price: with 120 coins this adds 380, so 0 afterwards shows
        // the whole price was taken.
        app().addToCoins(500 - app().coins, false);
        changeTo(c.state);
        EXPECT_EQ(storePage()->pageState, c.state);
        tapItem(kUzis);
        pressAction();
        ASSERT_EQ(popupTitles(), std::vector<std::string>{"BUY WEAPON?"});
        // Read before confirming, because the bonus popup is expected only if the vest was not yet
        // owned; either way the bit must be set afterwards.
        const bool vestOwned = (app().getEquipmentInt(ItemCategory::Torso) & kTacticalVest) != 0;
        pressPopup();
        EXPECT_EQ(app().coins, 0);
        EXPECT_NE(savedInteger("o7") & 2, 0);
        EXPECT_EQ(savedInteger("c4"), 3) << "weapons are not counted as items bought";
        EXPECT_TRUE(reportedAchievements().empty());
        const std::vector<std::string> announced =
            vestOwned ? std::vector<std::string>{"ITEM BOUGHT!"}
                      : std::vector<std::string>{"ITEM BOUGHT!", "BONUS ITEM!"};
        EXPECT_EQ(popupTitles(), announced) << "the mode's award item comes once";
        EXPECT_NE(app().getEquipmentInt(ItemCategory::Torso) & kTacticalVest, 0) << "the mode's award item";
        EXPECT_EQ(storePage()->buyMode, kBuyModePlay);
        EXPECT_FALSE(tileOf(kUzis)->priceLabel->isVisible());
        // One press for each announced popup, so the play button is free again.
        for (std::size_t shown = 0; shown < announced.size(); ++shown) {
            pressPopup();
        }
        // Taken before play so the multiplayer branch can expect exactly one more hosted match.
        const int hosted = services().matchesHosted;
        pressAction();
        // e7 holds the index of the mode just played.
        EXPECT_EQ(savedInteger("e7"), kUzis);
        EXPECT_EQ(frontEnd()->targetState, c.playTarget);
        game.advance(kPageChange);
        if (c.playTarget == kStateStartMultiplayer) {
            EXPECT_EQ(services().matchesHosted, hosted + 1);
            // The lobby opens behind the matchmaker; cancelling it comes back to the match page.
            ASSERT_TRUE(game.stepUntil([] { return AppDelegate::findPlayLayer() != nullptr; }, 1.0f));
            EXPECT_EQ(GameScene::running()->weaponMode, kUzis);
            matchmaker->cancel();
            // The two steps give the cancel time to take effect before the front end is checked.
            game.step();
            game.step();
            ASSERT_NE(frontEnd(), nullptr);
        } else {
            ASSERT_NE(round(), nullptr);
            EXPECT_EQ(round()->weaponMode, kUzis);
        }
    }
}

TEST_F(WeaponPagesTest, TheMatchPageIsPurpleAndNamedForAnalytics) {
    saveInteger("l2", 1);
    changeTo(kStateWeaponSelectMulti);
    // The match page is purple and the single-player page green, as the last check shows.
    EXPECT_EQ(storePage()->cornerTopLeft->getColor(), Color3B(176, 55, 253));
    EXPECT_EQ(screens().back(), "Weapon Select Multiplayer");
    // Checks that the header label was added to the page once, not twice.
    int headers = 0;
    for (Node* child : storePage()->getChildren()) {
        headers += child == storePage()->headerLabel;
    }
    EXPECT_EQ(headers, 1);
    changeTo(kStateWeaponSelectSingle);
    EXPECT_EQ(storePage()->cornerTopLeft->getColor(), Color3B(74, 241, 65));
}

// The back button asks from state 2 on both weapon pages.
TEST_F(WeaponPagesTest, BackAsksFromTheSinglePlayerPageOnBothWeaponPages) {
    // l2 at 1 stands for a round already played, and the match page is entered with it.
    saveInteger("l2", 1);
    for (const int page : {kStateWeaponSelectSingle, kStateWeaponSelectMulti}) {
        SCOPED_TRACE(page);
        changeTo(page);
        ASSERT_EQ(frontEnd()->currentState, page);
        while (pressShownPopup(nullptr)) {
            // "VERSUS UNLOCKED!" greets the first visit to the match page.
        }
        game.tap(onScreen(storePage()->backButton));
        ASSERT_TRUE(frontEnd()->changePending);
        // Even on the match page, the change starts from the single-player state.
        EXPECT_EQ(frontEnd()->fromState, kStateWeaponSelectSingle);
        EXPECT_EQ(frontEnd()->targetState, kStateModeSelect);
        game.advance(kPageChange);
        EXPECT_EQ(frontEnd()->currentState, kStateModeSelect);
    }
}

// ---- Touches while the page is leaving ----

TEST_F(WeaponPagesTest, TheVoteTileTakesNoTouchWhileThePageLeaves) {
    // Fresh save: back leads to the title, and the vote tile is tapped while that change is
    // pending.
    changeTo(kStateWeaponSelectSingle);
    game.tap(onScreen(storePage()->backButton));
    ASSERT_TRUE(frontEnd()->changePending);
    game.tap(onScreen(storePage()->tiles[6]));
    EXPECT_TRUE(popups().empty());
    game.advance(kPageChange);
    EXPECT_EQ(frontEnd()->currentState, kStateTitle);
}

TEST_F(WeaponPagesTest, AVoteAnsweredAfterItsPageLeftIsNotCounted) {
    changeTo(kStateWeaponSelectSingle);
    // The vote popup stays open across the change to the title.
    tapItem(kVote);
    changeTo(kStateTitle);
    ASSERT_NE(pageAs<TitleLayer>(), nullptr);
    ASSERT_EQ(popupTitles(), std::vector<std::string>{"CAST YOUR VOTE!"});
    analytics->lines.clear();
    // Answering it there leaves the count at 25 and sends no event or thanks popup.
    pressPopup();
    EXPECT_EQ(savedInteger("v2"), 25);
    EXPECT_TRUE(events().empty());
    EXPECT_TRUE(popups().empty());
}

// ---- The whole loop ----

TEST_F(WeaponPagesTest, FromTheTitleThroughARoundAndBackByTouchesAlone) {
    // On a fresh save, play from the title goes straight to the weapon page.
    shoot(button(kStateModeSelect));
    ASSERT_NE(pageAs<WeaponSelectSingleLayer>(), nullptr)
        << "before the first round, play leads to the weapons";
    tapItem(kPaintball);
    app().tutorialDue = 0; // straight into the waves, past the intro round
    pressAction();
    game.advance(kPageChange);
    ASSERT_NE(round(), nullptr);
    EXPECT_EQ(round()->weaponMode, kPaintball);
    EXPECT_EQ(savedInteger("e7"), kPaintball);
    // Nothing is shot: an enemy fires and the round ends; quit on the game-over panel goes back.
    GameScene* played = round();
    // Waits up to 40 seconds of game time for the round to end on its own.
    ASSERT_TRUE(game.stepUntil([&] { return played->gameOver; }, 40.0f));
    game.advance(kGameOverPanelSeconds);
    // At most five popups are dismissed, with 0.3 seconds between them so a queued one can show.
    for (int shown = 0; shown < 5 && pressShownPopup(played); ++shown) {
        game.advance(0.3f); // the next queued popup, if any
    }
    shoot(played->backButton);
    // Waits up to 10 seconds for the front end to come back after quitting.
    ASSERT_TRUE(game.stepUntil([&] { return frontEnd() != nullptr; }, 10.0f));
    EXPECT_NE(pageAs<TitleLayer>(), nullptr);
    ASSERT_TRUE(app().lastRoundResult.has_value());
    EXPECT_EQ(app().lastRoundResult->weaponMode, kPaintball);

    // Coins given to the player buy a hat in the store.
    ASSERT_TRUE(app().addToCoins(100 - app().coins, false));
    shoot(button(kStateCustomiseHome));
    shoot(button(kStateCustomiseHats));
    const auto& hats = storePage()->items;
    // Takes the first unowned hat priced at 100.
    const auto hat = std::find_if(hats.begin(), hats.end(), [](const StoreItemData& item) {
        return !item.isOwned() && item.price == 100;
    });
    ASSERT_NE(hat, hats.end());
    const int hatIndex = hat->itemIndex;
    tapItem(hatIndex);
    pressAction();
    // The first press confirms the purchase; the second, after the checks, dismisses the popup
    // that follows.
    pressPopup();
    EXPECT_EQ(app().coins, 0);
    EXPECT_EQ(app().equipped.hat, hatIndex);
    pressPopup();
    // Two backs: from hats to the customise page, then on to the title.
    shoot(storePage()->backButton);
    shoot(storePage()->backButton);
    ASSERT_NE(pageAs<TitleLayer>(), nullptr);

    // After the first round, play leads to the mode page, and single player to the weapons. The round
    // does not count itself yet, so the count is saved here.
    saveInteger("l2", 1);
    shoot(button(kStateModeSelect));
    EXPECT_EQ(frontEnd()->currentState, kStateModeSelect);
    // A popup greets the mode page here and is dismissed before single player is chosen.
    pressPopup();
    shoot(button(kStateWeaponSelectSingle));
    EXPECT_EQ(frontEnd()->currentState, kStateWeaponSelectSingle);
    // The back button's tag is the mode page state, so back from here leads there, not to the
    // title.
    EXPECT_EQ(storePage()->backButton->getTag(), kStateModeSelect);
    tapItem(kPistols);
    pressAction();
    game.advance(kPageChange);
    ASSERT_NE(round(), nullptr);
    EXPECT_EQ(round()->weaponMode, kPistols);
}

} // namespace
} // namespace kovra::test
