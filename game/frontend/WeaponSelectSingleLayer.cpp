// The weapon pages and the weapon vote.
#include "game/frontend/WeaponSelectSingleLayer.h"

#include "engine/core/Log.h"
#include "engine/platform/UserDefault.h"
#include "game/frontend/FrontEndScene.h"
#include "game/frontend/FrontEndServices.h"
#include "game/frontend/StoreItem.h"
#include "game/frontend/StoreRules.h"
#include "game/frontend/WeaponPageRows.h"
#include "game/shell/AppDelegate.h"
#include "game/shell/DoubleLabel.h"
#include "game/shell/FrontEndStates.h"
#include "game/shell/PopupContent.h"
#include "game/shell/SaveKeys.h"
#include "game/shell/ShootButton.h"
#include "game/shell/WeaponModes.h"

#include <algorithm>
#include <string>

using namespace kovra;

namespace {

// The single-player page dresses in green, the match page in purple.
constexpr Color3B kSingleWindowColour{74, 241, 65};
constexpr Color3B kSingleHeaderMain{9, 153, 2};
constexpr Color3B kMultiWindowColour{176, 55, 253};
constexpr Color3B kMultiHeaderMain{102, 3, 161};
constexpr const char* kHeaderTitle = "MODE SELECT";
constexpr int kModeBoughtReason = 2;
constexpr const char* kVoteOptions[2] = {"AK-47", "Ninja Stars"};
constexpr float kVoteMessageScale = 0.4f;
constexpr float kThanksMessageScale = 0.45f;

// The string_view is copied into a std::string because the save store takes a null-terminated key.
int storedInteger(std::string_view key) {
    return UserDefault::getInstance()->getIntegerForKey(std::string(key).c_str());
}

// A row not tied to the save gets mask 1 against its bit 1, so it counts as owned; shotgun, uzis
// and lazorz are owned while the save's mask holds their bit 1, 2 or 4. Every row is priced
// kWeaponPrice, whatever its priceText shows.
StoreItemData weaponItem(const WeaponPageRow& row, std::uint32_t ownedWeapons) {
    StoreItemData item;
    item.label = row.label;
    item.iconPath = row.iconPath;
    item.itemIndex = row.itemIndex;
    item.ownedBit = row.ownedBit;
    item.ownedMask = row.ownedBySave ? ownedWeapons : 1;
    item.category = static_cast<int>(ItemCategory::Weapons);
    item.price = kWeaponPrice;
    item.priceText = row.priceText;
    return item;
}

bool isWeaponMode(int index) {
    return index >= 0 && index < static_cast<int>(kWeaponModeNames.size());
}

} // namespace

WeaponSelectSingleLayer* WeaponSelectSingleLayer::create(Node* parent) {
    return createWithParent<WeaponSelectSingleLayer>(parent);
}

// The base is set up first; the list is then built, checked for new items and laid out before the
// window and header are dressed.
bool WeaponSelectSingleLayer::initWithParent(Node* parent) {
    if (!CustomiseBaseLayer::initWithParent(parent)) {
        return false;
    }
    pageState = kStateWeaponSelectSingle;
    playTarget = kStateStartSinglePlayer;
    setAnalyticsScene();
    showTiles();
    const auto ownedWeapons = static_cast<std::uint32_t>(app->getEquipmentInt(ItemCategory::Weapons));
    for (const WeaponPageRow& row : kWeaponPageRows) {
        items.push_back(weaponItem(row, ownedWeapons));
    }
    // The vote row is appended only while "v2" still holds kVoteOpen; once postVoting writes
    // kVoteCast it is never listed again.
    if (storedInteger(kVoteKey) == kVoteOpen) {
        items.push_back(weaponItem(kVoteRow, ownedWeapons));
    }
    checkNewItems();
    updateStoreGrid();
    dress(kSingleWindowColour, "single", kSingleHeaderMain);
    if (backButton != nullptr) {
        // The tag is the state goBack leads to: mode select once a single-player round was played,
        // else the title.
        backButton->setTag(storedInteger(kSingleRoundsKey) > 0 ? kStateModeSelect : kStateTitle);
    }
    listenToBackButton(true);
    app->playBGM("title", true);
    return true;
}

void WeaponSelectSingleLayer::goBack() {
    if (frontEnd != nullptr && backButton != nullptr) {
        frontEnd->changeState(kStateWeaponSelectSingle, backButton->getTag());
    }
}

void WeaponSelectSingleLayer::dress(Color3B windowColour, const char* headerIcon, Color3B headerMain) {
    setStoreWindowColour(windowColour);
    addHeader(kHeaderTitle, headerIcon, windowColour, headerMain);
}

void WeaponSelectSingleLayer::setAnalyticsScene() {
    FrontEndServices::setAnalyticsScreen("Weapon Select Singleplayer");
}

// Indices 2, 3 and 4 are the shotgun, lazorz and uzis rows.
void WeaponSelectSingleLayer::successfulPurchase(StoreItemData item) {
    const bool awardsItem = item.itemIndex == 2 || item.itemIndex == 3 || item.itemIndex == 4;
    if (item.category == static_cast<int>(ItemCategory::Weapons) && awardsItem) {
        FrontEndServices::checkFreeItem(item.itemIndex, kModeBoughtReason, frontEnd);
    }
}

// ---- The action button ----

void WeaponSelectSingleLayer::assignBuyLabel(StoreItem* tile) {
    // The vote popup is queued only when the vote tile becomes selected, not again while it stays
    // selected.
    const bool voteSelected = tile != nullptr && tile->itemIndex == kVoteIndex;
    const bool voteNewlySelected = voteSelected && !voteTileSelected;
    voteTileSelected = voteSelected;
    // The coming-soon tile and the vote tile hide the action button.
    if (tile == nullptr || tile->itemIndex == kComingSoonIndex || voteSelected) {
        setBuyMode(kBuyModeNone);
    } else {
        setBuyMode(tile->isOwned() ? kBuyModePlay : kBuyModeBuy);
    }
    if (voteNewlySelected) {
        askForVote();
    }
}

void WeaponSelectSingleLayer::pressedBuyButton() {
    // Nothing happens with no selection, as after a vote resets selectedIndex to -1.
    if (selectedIndex < 0 || selectedIndex >= static_cast<int>(items.size())) {
        return;
    }
    const StoreItemData item = items[static_cast<std::size_t>(selectedIndex)];
    if (!item.isOwned()) {
        confirmPurchase(item, "BUY WEAPON?");
        return;
    }
    // Owned rows outside the weapon modes, such as coming soon, are refused here.
    if (!isWeaponMode(item.itemIndex)) {
        log("WeaponSelectSingleLayer: item %d is no weapon mode; nothing is played", item.itemIndex);
        return;
    }
    // The weapon is saved before the state changes to the play target.
    app->equipped.weapon = item.itemIndex;
    app->saveOutfit();
    if (frontEnd != nullptr) {
        frontEnd->changeState(pageState, playTarget);
    }
}

// ---- The vote ----

void WeaponSelectSingleLayer::askForVote() {
    PopupContent content;
    content.config = KovraPopup::TwoOptions;
    content.tint = popupTint();
    content.title = "CAST YOUR VOTE!";
    content.message = std::string("Which weapon would\nyou like to see next?\n\n1: ") + kVoteOptions[0] +
                      "\n2: " + kVoteOptions[1];
    // Each option's callback casts the page back to this class to reach its vote handler.
    KovraPopup* popup = queuePopup(frontEnd, content, whileShown([](CustomiseBaseLayer& page) {
                                       static_cast<WeaponSelectSingleLayer&>(page).votedOption1();
                                   }),
                                   whileShown([](CustomiseBaseLayer& page) {
                                       static_cast<WeaponSelectSingleLayer&>(page).votedOption2();
                                   }));
    if (popup != nullptr) {
        popup->setMessageScale(kVoteMessageScale);
    }
}

void WeaponSelectSingleLayer::votedOption1() {
    log("Voted Option 1");
    FrontEndServices::sendAnalyticsEvent("Vote", "WeaponVote", kVoteOptions[0], 0);
    postVoting();
}

void WeaponSelectSingleLayer::votedOption2() {
    log("Voted Option 2");
    FrontEndServices::sendAnalyticsEvent("Vote", "WeaponVote", kVoteOptions[1], 0);
    postVoting();
}

void WeaponSelectSingleLayer::postVoting() {
    UserDefault* store = UserDefault::getInstance();
    // The vote is flushed at once, so the vote row stays gone on the next visit.
    store->setIntegerForKey(std::string(kVoteKey).c_str(), kVoteCast);
    store->flush();
    PopupContent content;
    content.config = KovraPopup::Ok;
    content.tint = popupTint();
    content.title = "THANKS FOR VOTING!";
    content.message = "Your vote has been\ncounted. Stay tuned\nfor our next update!";
    KovraPopup* popup = queuePopup(frontEnd, content);
    if (popup != nullptr) {
        popup->setMessageScale(kThanksMessageScale);
    }
    // The vote row is dropped and the grid rebuilt with nothing selected; without a vote row the
    // grid is left as it is.
    const auto vote = std::find_if(items.begin(), items.end(),
                                   [](const StoreItemData& item) { return item.itemIndex == kVoteIndex; });
    if (vote == items.end()) {
        return;
    }
    items.erase(vote);
    selectedIndex = -1;
    updateStoreGrid();
}

// ---- The match page ----

WeaponSelectMultiLayer* WeaponSelectMultiLayer::create(Node* parent) {
    return createWithParent<WeaponSelectMultiLayer>(parent);
}

bool WeaponSelectMultiLayer::initWithParent(Node* parent) {
    // The whole single-player setup runs first; only the states, header and colours are then
    // replaced.
    if (!WeaponSelectSingleLayer::initWithParent(parent)) {
        return false;
    }
    pageState = kStateWeaponSelectMulti;
    playTarget = kStateStartMultiplayer;
    // The single-player header is removed so that dress adds the only header of this page.
    for (Node* header : {static_cast<Node*>(headerIcon), static_cast<Node*>(headerLabel)}) {
        if (header != nullptr) {
            removeChild(header, true);
        }
    }
    // The pointers are cleared so none refers to a removed node.
    headerIcon = nullptr;
    headerLabel = nullptr;
    dress(kMultiWindowColour, "multi", kMultiHeaderMain);
    return true;
}

void WeaponSelectMultiLayer::setAnalyticsScene() {
    FrontEndServices::setAnalyticsScreen("Weapon Select Multiplayer");
}
