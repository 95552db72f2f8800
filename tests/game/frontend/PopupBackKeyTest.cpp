// The back key over every kind of popup the menus show, each raised by touches as a player meets it:
// the key answers the popup as its cancel (or only) button does, or does nothing where it has none,
// and never reaches the page under it.
#include "app/native/overlay/UrlConfirmView.h"
#include "engine/core/EventKeyboard.h"
#include "game/frontend/CustomiseIAPLayer.h"
#include "game/shell/SaveKeys.h"
#include "tests/app/native/OverlayTesting.h"
#include "tests/game/frontend/FrontEndFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <string>

namespace kovra::test {
namespace {

// The index of the tile on the single-player weapons page whose tap raises the vote popup.
constexpr int kVoteTile = 6;
// The value "v2" is expected to keep when the vote popup is answered as cancelled.
constexpr int kVoteOpen = 25;

// Declared ahead because PopupCase holds pointers to its member functions.
class PopupBackKeyTest;

struct PopupCase {
    const char* title;
    // Called through this->*, so each case raises its popup on the running fixture.
    void (PopupBackKeyTest::*raise)(); // from a page with a back button
    bool closes;                       // false: the popup has no cancel and stays
    // Checks what is left after the back key; nothingElse checks nothing.
    void (PopupBackKeyTest::*answeredAsCancel)();
};

// Lets gtest print a case by its title in failure messages.
void PrintTo(const PopupCase& c, std::ostream* out) {
    *out << c.title;
}

class PopupBackKeyTest : public FrontEndTest, public testing::WithParamInterface<PopupCase> {
public:
    void SetUp() override {
        FrontEndTest::SetUp();
        launch();
    }

    // ---- Raising each popup ----

    void raiseCoinsThanks() {
        changeTo(kStateGetCoins);
        // The social item's action leads to the free coin offer popup and then the link
        // confirmation overlay.
        tapItem(CustomiseIAPLayer::kSocialPageItem);
        pressAction();
        game.step();
        pressPopup(); // FREE COIN OFFER!
        game.step();
        ASSERT_NE(dynamic_cast<UrlConfirmView*>(shownOverlayView()), nullptr);
        // Cancelling the link overlay still leads on; 2.1 seconds later YOU GOT COINS! is shown,
        // and coinsBefore is taken only after that.
        tapOverlayButton(game, "CANCEL");
        game.advance(2.1f);
        coinsBefore = app().coins;
    }
    void raiseBuyConfirmation() {
        changeTo(kStateCustomiseHats);
        const StoreItemData& hat = firstHatForSale();
        // Adds exactly the hat's price, so the confirmation offers a purchase the player can pay
        // for.
        app().addToCoins(hat.price, false);
        coinsBefore = app().coins;
        hatOffered = hat.ownedBit;
        tapItem(hat.itemIndex);
        pressAction();
    }
    void raisePurchaseError() {
        changeTo(kStateCustomiseHats);
        tapItem(firstHatForSale().itemIndex);
        pressAction();
        // No coins are added here, so answering BUY ITEM? leads to the error popup.
        pressPopup(); // BUY ITEM? with too few coins
    }
    void raiseItemBought() {
        raiseBuyConfirmation();
        // Confirms the purchase raised by raiseBuyConfirmation.
        pressPopup();
    }
    void raiseVote() {
        changeTo(kStateWeaponSelectSingle);
        tapItem(kVoteTile);
    }
    void raiseVoteThanks() {
        raiseVote();
        pressPopup();
    }
    void raiseVersusUnlocked() {
        saveInteger("l2", 1);
        changeTo(kStateModeSelect);
    }
    void raiseNotLoggedIn() {
        raiseVersusUnlocked();
        pressPopup();
        // Shooting the versus button without a sign-in raises NOT LOGGED IN.
        shoot(button(kStateWeaponSelectMulti));
    }
    // After a bonus round the menu opens on the store's home with the round's popups; the first
    // bonus round asks for an alert.
    void raiseSetAlert() {
        saveInteger("l2", 1);
        app().postBonusPopupDue = true;
        app().frontEndStartPage = kStateCustomiseHome;
        // A fresh scene picks up postBonusPopupDue and frontEndStartPage. The two steps let it
        // open and show its popups.
        Director::getInstance()->replaceScene(FrontEndScene::createScene());
        game.step();
        game.step();
        pressPopup(); // BONUS ROUND OVER!
        // The alerts flag is set after the first popup, so alertsOff can only pass if the key's
        // cancel clears it.
        UserDefault::getInstance()->setBoolForKey(std::string(kAlertsKey).c_str(), true);
    }

    // ---- What the cancel leaves ----

    void nothingElse() {}
    void coinsKept() { EXPECT_EQ(app().coins, coinsBefore); }
    void nothingBought() {
        EXPECT_EQ(app().coins, coinsBefore);
        // The hat's owned bit stays clear in "o1", so nothing was bought.
        EXPECT_EQ(savedInteger("o1") & static_cast<int>(hatOffered), 0);
    }
    void noVote() {
        EXPECT_EQ(savedInteger("v2"), kVoteOpen);
        // Needs no events at all after the key, which relies on the analytics lines being cleared
        // before it is pressed.
        EXPECT_TRUE(events().empty());
    }
    void noSignIn() { EXPECT_TRUE(gameServiceViews->shown.empty()); }
    void alertsOff() {
        EXPECT_FALSE(UserDefault::getInstance()->getBoolForKey(std::string(kAlertsKey).c_str()));
    }

    // ---- Seeing ----

    // The title of the popup shown now; "" when none is.
    std::string shownTitle() const {
        // Returns the first visible popup's title; popups that are not visible are passed over.
        for (const KovraPopup* popup : popups()) {
            if (popup->isVisible()) {
                return popup->titleLabel->mainLabel->getString();
            }
        }
        return "";
    }
    // Counts popups with this exact title, whether shown or not.
    int popupsTitled(const std::string& title) const {
        const std::vector<std::string> titles = popupTitles();
        return static_cast<int>(std::count(titles.begin(), titles.end(), title));
    }

private:
    const StoreItemData& firstHatForSale() const {
        const std::vector<StoreItemData>& items = storePage()->items;
        // The first item the player does not own.
        const auto found = std::find_if(items.begin(), items.end(),
                                        [](const StoreItemData& item) { return !item.isOwned(); });
        // Reports a failure if every hat is already owned.
        EXPECT_NE(found, items.end());
        return *found;
    }

    int coinsBefore = 0;
    std::uint32_t hatOffered = 0; // its owned bit
};

using T = PopupBackKeyTest;

const PopupCase kMenuPopups[] = {
    {"YOU GOT COINS!", &T::raiseCoinsThanks, true, &T::coinsKept},
    {"BUY ITEM?", &T::raiseBuyConfirmation, true, &T::nothingBought},
    {"ERROR PURCHASING", &T::raisePurchaseError, true, &T::nothingElse},
    {"ITEM BOUGHT!", &T::raiseItemBought, true, &T::nothingElse},
    {"CAST YOUR VOTE!", &T::raiseVote, false, &T::noVote},
    {"THANKS FOR VOTING!", &T::raiseVoteThanks, true, &T::nothingElse},
    {"VERSUS UNLOCKED!", &T::raiseVersusUnlocked, true, &T::nothingElse},
    {"NOT LOGGED IN", &T::raiseNotLoggedIn, true, &T::noSignIn},
    {"SET ALERT?", &T::raiseSetAlert, true, &T::alertsOff},
};

// Raises the case's popup, presses the back key once, and checks that the page under it stayed. A
// closing popup is gone after that press, and a second press then leaves the page.
TEST_P(PopupBackKeyTest, AnswersThePopupAsItsCancelButtonAndNeverReachesThePage) {
    const PopupCase& c = GetParam();
    (this->*c.raise)();
    ASSERT_EQ(shownTitle(), c.title);
    const int page = frontEnd()->currentState;
    // Clearing the analytics lines leaves only what the key causes to be checked.
    analytics->lines.clear();

    game.pressKey(EventKeyboard::KeyCode::KEY_ESCAPE);
    game.advance(kPageChange);
    EXPECT_EQ(frontEnd()->currentState, page) << "the page under the popup heard the key";
    // A popup without a cancel stays as the only one with its title; the others leave none.
    EXPECT_EQ(popupsTitled(c.title), c.closes ? 0 : 1);
    EXPECT_EQ(shownTitle(), c.closes ? "" : c.title);
    (this->*c.answeredAsCancel)();
    // A popup that stays would catch a second press too, so the check stops here.
    if (!c.closes) {
        return;
    }
    game.pressKey(EventKeyboard::KeyCode::KEY_ESCAPE);
    game.advance(kPageChange);
    // Only with the popup gone does the key reach the page and go back.
    EXPECT_NE(frontEnd()->currentState, page) << "with the popup gone the key goes back again";
}

INSTANTIATE_TEST_SUITE_P(MenuPopups, PopupBackKeyTest, testing::ValuesIn(kMenuPopups),
                         [](const testing::TestParamInfo<PopupCase>& info) {
                             std::string name;
                             // Keeps only the title's letters and digits as the instance name, so
                             // "YOU GOT COINS!" becomes "YOUGOTCOINS".
                             for (const char* c = info.param.title; *c != '\0'; ++c) {
                                 // Casting to unsigned char keeps isalnum defined for any byte of
                                 // the title.
                                 if (std::isalnum(static_cast<unsigned char>(*c))) {
                                     name += *c;
                                 }
                             }
                             return name;
                         });

} // namespace
} // namespace kovra::test
