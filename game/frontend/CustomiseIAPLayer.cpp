// The free-coins page: its offer tiles, the offer popup, the claim and the thanks.
#include "game/frontend/CustomiseIAPLayer.h"

#include "engine/core/RandomHelper.h"
#include "engine/platform/Application.h"
#include "engine/platform/UserDefault.h"
#include "engine/scene/ActionInstant.h"
#include "game/frontend/FrontEndScene.h"
#include "game/frontend/FrontEndServices.h"
#include "game/frontend/PageButtons.h"
#include "game/frontend/StoreItem.h"
#include "game/frontend/StoreRules.h"
#include "game/shell/AppDelegate.h"
#include "game/shell/FrontEndStates.h"
#include "game/shell/MakerLinks.h"
#include "game/shell/PopupContent.h"
#include "game/shell/SaveKeys.h"
#include "game/shell/ShootButton.h"

#include <algorithm>
#include <string>
#include <string_view>

using namespace kovra;

// One offer: where it is kept, what its tile shows and what the player is told.
struct FreeCoinOffer {
    int itemIndex;
    std::string_view key;
    std::string_view icon;
    std::string_view url;
    std::string_view analyticsLabel;
    const char* offerMessage;
    const char* thanksMessage;
};

namespace {

// A claim writes a value from this range over the unclaimed marker.
constexpr int kClaimedLowest = 50;
constexpr int kClaimedHighest = 100;

// A marker inside the claimed range could be written back by a claim and make the offer new again.
constexpr bool outsideClaimedRange(int marker) {
    return marker < kClaimedLowest || marker > kClaimedHighest;
}
static_assert(outsideClaimedRange(kFacebookOfferUnclaimed) && outsideClaimedRange(kTwitterOfferUnclaimed));

const FreeCoinOffer kSocialPageOffer{CustomiseIAPLayer::kSocialPageItem,
                                     kFacebookOfferKey,
                                     "IAP/ICONIAPfacebook.png",
                                     kFacebookPageUrl,
                                     "Facebook",
                                     "'Like' our Facebook\npage and earn\n25 coins!",
                                     "Earned 25 coins!\nThank you for\nLiking our page!"};
const FreeCoinOffer kFeedOffer{CustomiseIAPLayer::kFeedItem,
                               kTwitterOfferKey,
                               "IAP/ICONIAPtwitter.png",
                               kTwitterPageUrl,
                               "Twitter",
                               "'Follow' our Twitter\nfeed and earn\n25 coins!",
                               "Earned 25 coins!\nThanks you for\nFollowing us!"};

constexpr int kOfferTilePrice = 30;
constexpr int kNoCategory = -1;

bool isClaimed(AppDelegate& app, const FreeCoinOffer& offer) {
    return &offer == &kSocialPageOffer ? app.hasClaimedFB() : app.hasClaimedTW();
}

const FreeCoinOffer* offerOfItem(int itemIndex) {
    for (const FreeCoinOffer* offer : {&kSocialPageOffer, &kFeedOffer}) {
        if (offer->itemIndex == itemIndex) {
            return offer;
        }
    }
    return nullptr;
}

} // namespace

bool CustomiseIAPLayer::initWithParent(Node* parent) {
    if (!CustomiseBaseLayer::initWithParent(parent)) {
        return false;
    }
    pageState = kStateGetCoins;
    FrontEndServices::setAnalyticsScreen("Store IAP");
    for (StoreItem* tile : tiles) {
        tile->setVisible(true);
        tile->priceIsText = true;
    }
    // A save that fails its check lists no offer: the first offer's check resets it, and the second
    // would otherwise read as unclaimed on the fresh save.
    const bool trusted = app->checkIntegrity(false);
    for (const FreeCoinOffer* offer : {&kSocialPageOffer, &kFeedOffer}) {
        if (!isClaimed(*app, *offer) && trusted) {
            items.push_back(offerRow(*offer));
        }
    }
    updateStoreGrid();
    addHeader("GET COINS", "getCoins", kStoreHeaderOverlay, kStoreHeaderMain);
    if (backButton != nullptr) {
        backButton->setTag(kStateCustomiseHome);
    }
    listenToBackButton(false);
    app->playBGM("store", true);
    return true;
}

StoreItemData CustomiseIAPLayer::offerRow(const FreeCoinOffer& offer) {
    StoreItemData row;
    row.iconPath = std::string(offer.icon);
    row.price = kOfferTilePrice;
    row.itemIndex = offer.itemIndex;
    row.ownedBit = 1;
    row.ownedMask = 0;
    row.category = kNoCategory;
    row.label = "FREE COINS";
    return row;
}

void CustomiseIAPLayer::assignBuyLabel(StoreItem* tile) {
    setBuyMode(tile != nullptr && offerOfItem(tile->itemIndex) != nullptr ? kBuyModePlay : kBuyModeNone);
}

// The popups go to the front end, not this page, so that a popup left queued when the player goes
// elsewhere never points at a page that is gone. Its OK claims on the free-coins page shown then (this
// one, or this page entered again), and does nothing on any other page: the offer stays open.
void CustomiseIAPLayer::pressedBuyButton() {
    if (selectedIndex < 0 || selectedIndex >= static_cast<int>(items.size())) {
        return;
    }
    const FreeCoinOffer* offer = offerOfItem(items[static_cast<std::size_t>(selectedIndex)].itemIndex);
    if (offer == nullptr || isClaimed(*app, *offer)) {
        return;
    }
    PopupContent content;
    content.config = KovraPopup::OkNo;
    content.tint = popupTint();
    content.title = "FREE COIN OFFER!";
    content.message = offer->offerMessage;
    const bool socialPage = offer == &kSocialPageOffer;
    queuePopup(frontEnd, content, CallFunc::create([socialPage] {
                   FrontEndScene* menu = runningFrontEnd();
                   auto* shown =
                       menu != nullptr ? dynamic_cast<CustomiseIAPLayer*>(menu->currentPage) : nullptr;
                   if (shown != nullptr && shown->acceptsTouches()) {
                       socialPage ? shown->claimFB() : shown->claimTW();
                   }
               }));
}

void CustomiseIAPLayer::claimFB() {
    claim(kSocialPageOffer, schedule_selector(CustomiseIAPLayer::postFBclaim));
}

void CustomiseIAPLayer::claimTW() {
    claim(kFeedOffer, schedule_selector(CustomiseIAPLayer::postTWclaim));
}

// The claim is checked again here: two offer popups for one offer can be queued before either is
// answered, and only the first may pay.
void CustomiseIAPLayer::claim(const FreeCoinOffer& offer, SEL_SCHEDULE thanks) {
    if (isClaimed(*app, offer)) {
        return;
    }
    // The key is written before the coins, whose write signs the save over both.
    UserDefault::getInstance()->setIntegerForKey(std::string(offer.key).c_str(),
                                                 RandomHelper::random_int(kClaimedLowest, kClaimedHighest));
    app->addToCoins(kOfferCoins, false);
    Application::getInstance()->openURL(std::string(offer.url));
    scheduleOnce(thanks, kThanksDelay);
    FrontEndServices::sendAnalyticsEvent("StorePurchase", "FreeCoins",
                                         std::string(offer.analyticsLabel).c_str(), kOfferCoins);
}

void CustomiseIAPLayer::postFBclaim(float) {
    thank(kSocialPageOffer);
}

void CustomiseIAPLayer::postTWclaim(float) {
    thank(kFeedOffer);
}

void CustomiseIAPLayer::thank(const FreeCoinOffer& offer) {
    PopupContent content;
    content.config = KovraPopup::Ok;
    content.tint = popupTint();
    content.title = "YOU GOT COINS!";
    content.message = offer.thanksMessage;
    queuePopup(frontEnd, content);
    app->playSfx("coinsAwarded");
    if (frontEnd != nullptr) {
        frontEnd->updateCoinsLabel();
    }
    const auto found = std::find_if(items.begin(), items.end(), [&offer](const StoreItemData& item) {
        return item.itemIndex == offer.itemIndex;
    });
    if (found == items.end()) {
        return;
    }
    items.erase(found);
    // The rows moved up: a kept selection would now point at an offer the player never chose.
    selectedIndex = -1;
    updateStoreGrid();
}
