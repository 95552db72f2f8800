// The GET COINS page through the harness: each offer claimed pays once, opens the maker's page, thanks
// the player 2 s later and goes; NO, leaving mid-flow, coming back, two popups for one offer and a
// tampered save pay nothing more.
#include "game/frontend/CustomiseIAPLayer.h"

#include "app/native/overlay/UrlConfirmView.h"
#include "game/frontend/StoreRules.h"
#include "game/shell/MakerLinks.h"
#include "tests/app/native/OverlayTesting.h"
#include "tests/game/frontend/FrontEndFixture.h"
#include "tests/support/TextProbes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

namespace kovra::test {
namespace {

// Short aliases for the page's two item indices; the tests use them both to find tiles and as the
// expected tile order.
constexpr int kSocial = CustomiseIAPLayer::kSocialPageItem;
constexpr int kFeed = CustomiseIAPLayer::kFeedItem;

// One row per offer for the claim loop. `tilesLeft` is the set of visible tiles expected once this
// row and every earlier row have been claimed, so the rows of `kOffers` must stay in claiming
// order.
struct OfferCase {
    int itemIndex;
    const char* key;
    std::string_view url;
    const char* analyticsLabel;
    const char* offerMessage;
    const char* thanksMessage;
    std::vector<int> tilesLeft;
};

// Social comes first, so after its claim only the feed tile is left, and after the feed's claim
// none are. The texts are compared verbatim, line breaks and spelling included.
const OfferCase kOffers[] = {
    {kSocial,
     "of1",
     kFacebookPageUrl,
     "Facebook",
     "'Like' our Facebook\npage and earn\n25 coins!",
     "Earned 25 coins!\nThank you for\nLiking our page!",
     {kFeed}},
    {kFeed,
     "of2",
     kTwitterPageUrl,
     "Twitter",
     "'Follow' our Twitter\nfeed and earn\n25 coins!",
     "Earned 25 coins!\nThanks you for\nFollowing us!",
     {}},
};

// Sums the absolute red, green and blue differences and ignores alpha. For example, (200,10,10)
// against (190,20,15) gives 10+10+5=25, which is under 30 and so counts as near. The channels are
// promoted to int before subtracting, so `std::abs` sees signed values.
bool near(Color4B a, Color4B b) {
    return std::abs(a.r - b.r) + std::abs(a.g - b.g) + std::abs(a.b - b.b) < 30;
}

class FreeCoinsPageTest : public FrontEndTest {
protected:
    explicit FreeCoinsPageTest(FrameSize frame = kFrameHd) : FrontEndTest(frame) {}

    // Every test starts launched and already on the GET COINS page. The random seed is set before
    // launch so each run starts from the same seed.
    void SetUp() override {
        FrontEndTest::SetUp();
        game.seed(11);
        launch();
        changeTo(kStateGetCoins);
        // An assertion in SetUp ends the test, so no test body runs unless the shown page really
        // is a `CustomiseIAPLayer`.
        ASSERT_NE(coinsPage(), nullptr);
    }
    CustomiseIAPLayer* coinsPage() const { return pageAs<CustomiseIAPLayer>(); }
    // Gives the item indices of the visible tiles in the order of the page's `tiles`. Comparisons
    // with it therefore check order as well as membership.
    std::vector<int> offerTiles() const {
        std::vector<int> shown;
        for (const StoreItem* tile : storePage()->tiles) {
            if (tile->isVisible()) {
                shown.push_back(tile->itemIndex);
            }
        }
        return shown;
    }
    // The tile selected and the play button pressed: the offer popup is up.
    void askForOffer(int itemIndex) {
        // The step after the press lets the offer popup the button raised appear before the caller
        // looks for it.
        tapItem(itemIndex);
        pressAction();
        game.step();
    }
    // The browser question the claim raised, answered with CANCEL; its address.
    std::string dismissBrowserQuestion() {
        // This step first lets the overlay raised by the popup's press come up. If none is shown
        // it returns an empty string, so a comparison with the expected address fails with a
        // readable value.
        game.step();
        auto* question = dynamic_cast<UrlConfirmView*>(shownOverlayView());
        if (question == nullptr) {
            return "";
        }
        const std::string url = question->getUrl();
        // CANCEL keeps the browser closed. The coins are already paid at this point, because the
        // claim pays when the popup is pressed, before this question.
        tapOverlayButton(game, "CANCEL");
        game.step();
        return url;
    }
    // The offer asked for, claimed (the browser question cancelled) and thanked for.
    void claimOffer(int itemIndex) {
        askForOffer(itemIndex);
        pressPopup();
        dismissBrowserQuestion();
        // 2.1 s is past the 2 s wait before the thanks popup, which the next press closes.
        game.advance(2.1f);
        pressPopup();
        game.advance(0.5f);
    }
    // Free-coin events with the label.
    int analyticsCount(const std::string& label) {
        // Only exact lines count. For the social offer that is
        // "StorePurchase/FreeCoins/Facebook/25".
        const std::vector<std::string> events = analyticsLines("event");
        return static_cast<int>(
            std::count(events.begin(), events.end(), "StorePurchase/FreeCoins/" + label + "/25"));
    }
};

TEST_F(FreeCoinsPageTest, ThePageListsBothOffersAsTextTilesUnderItsHeader) {
    EXPECT_EQ(offerTiles(), (std::vector<int>{kSocial, kFeed}));
    for (const StoreItem* tile : storePage()->tiles) {
        EXPECT_TRUE(tile->priceIsText);
    }
    EXPECT_EQ(storePage()->headerLabel->mainLabel->getString(), "GET COINS");
    EXPECT_EQ(storePage()->backButton->getTag(), kStateCustomiseHome);
    EXPECT_EQ(app().currentMusic, 1) << "the store track";
    EXPECT_EQ(analyticsLines("screen").back(), "Store IAP");
    // Written as "not (present and visible)", so a page without a buy button passes as well.
    EXPECT_FALSE(storePage()->buyButton != nullptr && storePage()->buyButton->isVisible());
    // Choosing a tile switches the action to play mode.
    tapItem(kFeed);
    EXPECT_EQ(storePage()->buyMode, kBuyModePlay);
    shoot(storePage()->backButton);
    EXPECT_EQ(frontEnd()->currentState, kStateCustomiseHome);
}

TEST_F(FreeCoinsPageTest, EachOfferPaysOnceOpensTheMakersPageAndThanksTwoSecondsLater) {
    // Each pass leaves the page and enters it again, so it works on a fresh page. The values
    // before are read inside the loop because the first pass already adds 25.
    for (const OfferCase& offer : kOffers) {
        SCOPED_TRACE(offer.key);
        changeTo(kStateCustomiseHome);
        changeTo(kStateGetCoins);
        const int coinsBefore = savedInteger("c1");
        const int earnedBefore = savedInteger("l6");
        askForOffer(offer.itemIndex);
        ASSERT_EQ(popupTitles(), std::vector<std::string>{"FREE COIN OFFER!"});
        EXPECT_EQ(popups()[0]->messageLabel->mainLabel->getString(), offer.offerMessage);
        pressPopup();

        const int marker = savedInteger(offer.key);
        // The claim stores a marker between 50 and 100 under the offer's own key.
        EXPECT_GE(marker, 50);
        EXPECT_LE(marker, 100);
        EXPECT_EQ(savedInteger("c1"), coinsBefore + 25);
        EXPECT_EQ(savedInteger("l6"), earnedBefore + 25);
        EXPECT_EQ(app().coins, coinsBefore + 25);
        EXPECT_EQ(dismissBrowserQuestion(), offer.url);
        EXPECT_EQ(analyticsCount(offer.analyticsLabel), 1);
        // With checking on, `unlockSave` succeeds only if the save written by the claim still
        // passes the check.
        app().checkSaveOnRead = true;
        EXPECT_TRUE(app().unlockSave()) << "the claim re-signed the save";

        // Clearing the audio record makes the effect count below cover only the thanks.
        game.audio().clear();
        // 1.5 s and then 0.6 s bracket the 2 s delay. There is no thanks at 1.5 s, and there is
        // one at 2.1 s.
        game.advance(1.5f);
        EXPECT_TRUE(popups().empty()) << "not before 2 s";
        game.advance(0.6f);
        ASSERT_EQ(popupTitles(), std::vector<std::string>{"YOU GOT COINS!"});
        EXPECT_EQ(popups()[0]->messageLabel->mainLabel->getString(), offer.thanksMessage);
        EXPECT_EQ(game.audio().effectPlays("coinsAwarded.caf"), 1);
        // The counter reads "C", two spaces, then the balance. For example, 100 before the claim
        // shows "C  125".
        EXPECT_EQ(frontEnd()->coinsLabel->mainLabel->getString(), "C  " + std::to_string(coinsBefore + 25));
        EXPECT_EQ(storePage()->selectedIndex, -1) << "the other offer is not selected for the player";
        EXPECT_FALSE(storePage()->buyButton != nullptr && storePage()->buyButton->isVisible());
        pressPopup();
        EXPECT_EQ(offerTiles(), offer.tilesLeft);
    }
    // After both passes no tile is left. Re-entering the page and relaunching from the same save
    // must keep both claims.
    EXPECT_TRUE(offerTiles().empty());
    changeTo(kStateCustomiseHome);
    changeTo(kStateGetCoins);
    EXPECT_TRUE(offerTiles().empty()) << "claimed offers never return";
    relaunch();
    EXPECT_TRUE(app().hasClaimedFB());
    EXPECT_TRUE(app().hasClaimedTW());
}

TEST_F(FreeCoinsPageTest, AClaimedOffersTileLeavesTheScreen) {
    // Half a second lets the page draw before the colour at the second tile's place is sampled.
    // After the claim, the first place should show that colour and the second place should not.
    game.advance(0.5f);
    const Vec2 second = onScreen(storePage()->tiles[1]);
    const Color4B feedIcon = game.pixel(second);
    claimOffer(kSocial);
    EXPECT_EQ(offerTiles(), std::vector<int>{kFeed});
    EXPECT_FALSE(near(game.pixel(second), feedIcon)) << "the second place is empty";
    EXPECT_TRUE(near(game.pixel(onScreen(storePage()->tiles[0])), feedIcon)) << "the feed's icon moved up";
}

TEST_F(FreeCoinsPageTest, NoChangesNothing) {
    const int coinsBefore = savedInteger("c1");
    askForOffer(kSocial);
    // `false` presses NO. Advancing 2.5 s, well past the thanks delay, proves that no thanks or
    // browser question follows.
    pressPopup(false);
    game.advance(2.5f);
    EXPECT_EQ(savedInteger("c1"), coinsBefore);
    EXPECT_FALSE(app().hasClaimedFB());
    EXPECT_EQ(offerTiles(), (std::vector<int>{kSocial, kFeed}));
    EXPECT_TRUE(popups().empty());
    EXPECT_EQ(shownOverlayView(), nullptr);
}

TEST_F(FreeCoinsPageTest, TwoOfferPopupsForOneOfferPayOnce) {
    const int coinsBefore = savedInteger("c1");
    tapItem(kSocial);
    // Two presses in one touch event: both queue before either is answered.
    coinsPage()->pressedBuyButton();
    coinsPage()->pressedBuyButton();
    // Both popups exist at once. Pressing the first pays and raises the browser question; pressing
    // the second must not pay again, open the page again or add a second thanks.
    ASSERT_EQ(popups().size(), 2u);
    pressPopup();
    dismissBrowserQuestion();
    pressPopup();
    game.step();
    EXPECT_EQ(shownOverlayView(), nullptr) << "the page was not opened twice";
    EXPECT_EQ(savedInteger("c1"), coinsBefore + 25);
    EXPECT_EQ(analyticsCount("Facebook"), 1);
    game.advance(2.1f);
    EXPECT_EQ(popupTitles(), std::vector<std::string>{"YOU GOT COINS!"}) << "one thanks";
}

TEST_F(FreeCoinsPageTest, LeavingWithinTwoSecondsKeepsTheCoinsAndTheOfferStaysGone) {
    const int coinsBefore = savedInteger("c1");
    askForOffer(kSocial);
    pressPopup();
    dismissBrowserQuestion();
    // Leaving right after the claim, before the 2 s are up, drops the pending thanks with the
    // page. The payment and the claim both stay.
    shoot(storePage()->backButton);
    EXPECT_EQ(frontEnd()->currentState, kStateCustomiseHome);
    game.advance(2.5f);
    EXPECT_TRUE(popups().empty()) << "the thanks went with the page";
    changeTo(kStateGetCoins);
    EXPECT_EQ(offerTiles(), std::vector<int>{kFeed});
    EXPECT_EQ(savedInteger("c1"), coinsBefore + 25);
}

TEST_F(FreeCoinsPageTest, AnOfferAnsweredAfterThePageWasLeftAndEnteredAgainPaysOnce) {
    const int coinsBefore = savedInteger("c1");
    askForOffer(kSocial);
    changeTo(kStateCustomiseHome);
    // The popup belongs to the front end rather than the page, so it survives the page change.
    // Answering it on another page pays nothing.
    ASSERT_EQ(popupTitles(), std::vector<std::string>{"FREE COIN OFFER!"}) << "it outlives its page";
    pressPopup(); // answered on another page: nothing
    EXPECT_EQ(savedInteger("c1"), coinsBefore);
    EXPECT_FALSE(app().hasClaimedFB());

    changeTo(kStateGetCoins);
    // Second half: a popup raised by an earlier instance of this page, answered on a newly entered
    // instance, pays once there.
    askForOffer(kSocial);
    changeTo(kStateCustomiseHome);
    changeTo(kStateGetCoins);
    pressPopup(); // answered on the page entered again: it pays there
    EXPECT_EQ(dismissBrowserQuestion(), kFacebookPageUrl);
    EXPECT_EQ(savedInteger("c1"), coinsBefore + 25);
    game.advance(2.1f);
    EXPECT_EQ(popupTitles(), std::vector<std::string>{"YOU GOT COINS!"});
    pressPopup();
    EXPECT_EQ(offerTiles(), std::vector<int>{kFeed});
    EXPECT_EQ(savedInteger("c1"), coinsBefore + 25);
}

TEST_F(FreeCoinsPageTest, BackThenBuyWithinAQuarterSecondQueuesNothing) {
    tapItem(kSocial);
    // Both taps land before any time passes. The page change starts first, and the buy tap must
    // queue no popup, either on the front end or in the platform's popup queue.
    game.tap(onScreen(storePage()->backButton));
    game.tap(onScreen(storePage()->buyButton));
    game.advance(kPageChange);
    EXPECT_EQ(frontEnd()->currentState, kStateCustomiseHome);
    EXPECT_TRUE(popups().empty());
    EXPECT_TRUE(app().crossPlat->popupQueue.empty());
}

TEST_F(FreeCoinsPageTest, ATamperedSaveListsNoOfferAndIsReset) {
    changeTo(kStateCustomiseHome);
    // With checking on, an integer written without signing makes the save fail its check when the
    // page reads it. The page then lists no offers, resets the value and logs the failure.
    app().checkSaveOnRead = true;
    saveInteger("c1", 99999); // not signed
    changeTo(kStateGetCoins);
    EXPECT_TRUE(offerTiles().empty());
    EXPECT_NE(savedInteger("c1"), 99999);
    EXPECT_GE(game.logs().count("the save failed its check"), 1);
}

// ---- At every frame size ----

class FreeCoinsPageAtFrameTest : public FreeCoinsPageTest, public testing::WithParamInterface<FrameSize> {
protected:
    // The frame size comes from the suite's parameter, which gtest makes available to a TEST_P
    // fixture's constructor.
    FreeCoinsPageAtFrameTest() : FreeCoinsPageTest(GetParam()) {}

    // The counter as drawn: its printed digits and the coin over its C.
    Rect counterBox() const {
        // When there is a coin icon, its world box is joined to the box of the printed digits.
        const Rect digits = printedBox(frontEnd()->coinsLabel);
        return frontEnd()->coinIcon != nullptr ? digits.unionWithRect(worldBox(frontEnd()->coinIcon))
                                               : digits;
    }
};

// The balance grows from one digit to two while the page is shown: the counter, which grows to the
// left, stays a third of the texts' height clear of the header beside it.
TEST_P(FreeCoinsPageAtFrameTest, TheCounterKeepsClearOfTheHeaderAsTheBalanceGrows) {
    // Adding the difference sets the balance to exactly 5; a balance of 12, for example, adds -7.
    // The claim then brings it to 30, so the counter goes from one digit to two while shown.
    app().addToCoins(5 - app().coins, false);
    changeTo(kStateCustomiseHome);
    changeTo(kStateGetCoins);
    claimOffer(kSocial);
    ASSERT_EQ(frontEnd()->coinsLabel->mainLabel->getString(), "C  30");
    const Rect header = printedBox(storePage()->headerLabel);
    const Rect counter = counterBox();
    // The required gap is a third of the smaller height. For example, a header 30 high and a
    // counter 24 high need 8 between them.
    const float least = std::min(header.size.height, counter.size.height) / 3;
    EXPECT_GE(counter.getMinX() - header.getMaxX(), least)
        << "the header ends at " << header.getMaxX() << ", the counter starts at " << counter.getMinX();
    EXPECT_LE(counter.getMaxX(), ScreenContents::visibleArea().getMaxX());
}

// One instance per entry of `kAllFrameSizes`, named by `FrameSizeTestName`.
INSTANTIATE_TEST_SUITE_P(FrameSizes, FreeCoinsPageAtFrameTest, testing::ValuesIn(kAllFrameSizes),
                         FrameSizeTestName());

} // namespace
} // namespace kovra::test
