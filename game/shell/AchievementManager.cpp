// Achievements, award items and their popups.
#include "game/shell/AchievementManager.h"

#include "engine/core/Log.h"
#include "engine/platform/UserDefault.h"
#include "game/shell/AppDelegate.h"
#include "game/shell/AwardRules.h"
#include "game/shell/DoubleLabel.h"
#include "game/shell/FrontEndLayer.h"
#include "game/shell/FrontEndStates.h"
#include "game/shell/GameCenterIos.h"
#include "game/shell/KovraPopup.h"

#include <string>

using namespace kovra;

namespace {

// Achievements are always posted as fully complete.
constexpr double kCompletePercent = 100.0;
// The popup is added at this z-order on the node it is shown on.
constexpr int kAchievementPopupZ = 2000;

std::string textOf(const char* characters) {
    // Null pointers become empty text, so logs and popups always get a valid string.
    return characters != nullptr ? characters : "";
}

bool isProAchievementMode(int mode) {
    // A mode counts only if it indexes kProAchievementIds. The same index is then used into
    // kPlayTwiceAchievementIds.
    return mode >= 0 && mode < static_cast<int>(kProAchievementIds.size());
}

void postComplete(std::string_view id) {
    GameCenterIos::shared()->postAchievement(id, kCompletePercent);
}

// A weapon mode bought on the match weapon page is shown in that page's colour.
Color3B bonusColour(Node* node) {
    // The cast is null when the node is not the front end, such as a play layer, and then the
    // usual bonus colour is used.
    const auto* frontEnd = dynamic_cast<FrontEndLayer*>(node);
    return frontEnd != nullptr && frontEnd->currentState == kStateWeaponSelectMulti
               ? kBonusItemMatchPageColour
               : kBonusItemColour;
}

// The category's new-item mask gains the bit, in memory and in its n-key.
void markNew(AppDelegate& app, ItemCategory category, std::uint32_t ownedBit) {
    if (const CategoryInfo* info = categoryInfo(category)) {
        int& mask = app.newItemMasks[info->maskSlot];
        // The bit is ORed in, so marking a bit twice is harmless. Example: mask 0b0101 with bit
        // 0b0010 gives 0b0111.
        mask = static_cast<int>(static_cast<std::uint32_t>(mask) | ownedBit);
        UserDefault::getInstance()->setIntegerForKey(std::string(info->newKey).c_str(), mask);
    }
    // The flush runs even for an unknown category, whose mask is left alone.
    UserDefault::getInstance()->flush();
}

void queuePopup(AppDelegate& app, const char* title, const char* message, Color3B colour, const char* icon,
                const char* caption, Node* node) {
    // Without a node no popup is made. The item was already granted in awardItem, so only the
    // announcement is lost.
    KovraPopup* popup = node != nullptr ? KovraPopup::create() : nullptr;
    if (popup == nullptr) {
        log("AchievementManager: the popup for \"%s\" cannot be shown (no screen or no popup art); the item "
            "is granted all the same",
            textOf(caption).c_str());
        return;
    }
    popup->playsSound = true;
    popup->showPopup(KovraPopup::Ok, colour, true, textOf(title), textOf(message), true, textOf(icon),
                     textOf(caption));
    // The popup starts hidden and is added to the node before it is queued. The queue refuses
    // parentless popups and makes the front one visible when its turn comes.
    popup->setVisible(false);
    node->addChild(popup, kAchievementPopupZ);
    app.addPopupToQueue(popup);
}

} // namespace

AchievementManager* AchievementManager::getInstance() {
    // A function-local static, built on the first call and shared afterwards.
    static AchievementManager manager;
    return &manager;
}

void AchievementManager::checkAchievementsForGameover(int weaponMode, int score, Node* node) {
    if (!isProAchievementMode(weaponMode)) {
        log("AchievementManager: weapon mode %d has no achievements; nothing is posted", weaponMode);
        return;
    }
    // The score and play-twice checks are independent, so one round can post both achievements and
    // grant both items.
    if (score >= kProScore) {
        postComplete(kProAchievementIds[static_cast<std::size_t>(weaponMode)]);
        checkFreeItem(weaponMode, static_cast<int>(AwardReason::ProScore), node);
    }
    const AppDelegate* app = AppDelegate::get();
    // The play-twice check is skipped with no application object or too few rounds since the front
    // end was built.
    if (app == nullptr || app->roundsSinceMenu < kPlayTwiceRounds) {
        return;
    }
    postComplete(kPlayTwiceAchievementIds[static_cast<std::size_t>(weaponMode)]);
    checkFreeItem(weaponMode, static_cast<int>(AwardReason::PlayedTwice), node);
}

void AchievementManager::checkFreeItem(int weaponMode, int reason, Node* node) {
    const AwardRow* row = awardRow(weaponMode, static_cast<AwardReason>(reason));
    AppDelegate* app = AppDelegate::get();
    if (row == nullptr || app == nullptr) {
        return;
    }
    // An item already owned is neither granted nor announced again, however often its achievement
    // is posted.
    if ((static_cast<std::uint32_t>(app->getEquipmentInt(row->category)) & row->ownedBit) != 0) {
        return;
    }
    // The bought-mode reason gets the bonus title and a colour chosen by the current page. Every
    // other reason gets the achievement title and colour.
    const bool bought = row->reason == AwardReason::BoughtMode;
    // The string_view fields are copied into std::string temporaries so each c_str is
    // null-terminated. The temporaries live until awardItem returns.
    awardItem(std::string(bought ? kBonusItemTitle : kAchievementItemTitle).c_str(),
              std::string(row->message).c_str(), bought ? bonusColour(node) : kAchievementItemColour,
              std::string(row->iconPath).c_str(), std::string(row->label).c_str(),
              static_cast<int>(row->category), static_cast<int>(row->ownedBit), node);
}

// The item is made owned before the popup says so: a save that fails its check is reset and owns
// nothing, and then no popup claims otherwise.
bool AchievementManager::awardItem(const char* title, const char* message, Color3B colour, const char* icon,
                                   const char* caption, int category, int ownedBit, Node* node) {
    AppDelegate* app = AppDelegate::get();
    const auto itemCategory = static_cast<ItemCategory>(category);
    const auto bit = static_cast<std::uint32_t>(ownedBit);
    // When the grant fails, nothing is marked new and no popup is queued.
    if (app == nullptr || !app->addOwnedItem(itemCategory, bit)) {
        log("AchievementManager: \"%s\" was not granted; no popup is shown", textOf(caption).c_str());
        return false;
    }
    markNew(*app, itemCategory, bit);
    queuePopup(*app, title, message, colour, icon, caption, node);
    return true;
}

void AchievementManager::postPurchaseAchievements(int boughtBefore) {
    for (const PurchaseAchievement& achievement : kPurchaseAchievements) {
        // Every achievement whose threshold is at most boughtBefore is posted, so reaching several
        // at once posts them all. Ones reached earlier are posted again.
        if (boughtBefore >= achievement.boughtBefore) {
            postComplete(achievement.id);
        }
    }
}
