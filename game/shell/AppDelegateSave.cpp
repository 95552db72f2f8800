// The application object's save data: loading and resetting it, the signed writes of coins, best
// scores and statistics, and the owned items with the store tables and thief lists built from them.
#include "engine/core/Log.h"
#include "engine/core/RandomHelper.h"
#include "engine/platform/HomeFile.h"
#include "engine/platform/UserDefault.h"
#include "game/shell/AppDelegate.h"
#include "game/shell/SaveFile.h"
#include "game/shell/SaveKeys.h"

#include <algorithm>
#include <filesystem>
#include <string>
#include <string_view>

using namespace kovra;

namespace {

constexpr std::string_view kBestScoreKeys[] = {"s1", "s2", "s3", "s4", "s5"};

bool isBestScoreKey(const char* key) {
    if (key == nullptr) {
        return false;
    }
    for (const std::string_view bestKey : kBestScoreKeys) {
        if (bestKey == key) {
            return true;
        }
    }
    return false;
}

// What became of the rejected save once the fresh one was flushed, for the log.
std::string rejectedSaveFate(const std::string& aside) {
    if (UserDefault::getInstance()->holdsFile()) {
        return "left in place: the fresh save stays in memory, and the file is kept as " + aside +
               " when the fresh save can be written in its place";
    }
    std::error_code ignored;
    return std::filesystem::exists(aside, ignored) ? "kept as " + aside : "not on the disk";
}

} // namespace

// ---- Save data ----

SaveFile AppDelegate::saveFile() {
    return SaveFile(*UserDefault::getInstance());
}

void AppDelegate::flushStore() {
    UserDefault::getInstance()->flush();
}

void AppDelegate::initialiseSaveFile() {
    loadSave(true);
}

void AppDelegate::loadSave(bool mayReset) {
    SaveFile save = saveFile();
    const bool unmarked = save.getInteger(kFormatKey) == 0;
    // Values saved without the format marker were not written by the game: one made by hand is set aside
    // as one that fails its check is.
    if (unmarked && mayReset && UserDefault::getInstance()->loadedValues()) {
        resetRejectedSave("has no format marker");
        return;
    }
    if (unmarked && mayReset) {
        log("AppDelegate: no save yet; starting a fresh one");
        resetSaveFile();
        return;
    }
    if (!checkIntegrity(false) && mayReset) {
        resetRejectedSave("failed its check at start-up");
        return;
    }
    if (unmarked || !checkIntegrity(false)) {
        log("AppDelegate: a fresh save fails its check; the store did not keep it");
    }
    applySoundSwitches();
    for (std::size_t i = 0; i < kEquippedKeys.size(); ++i) {
        newItemMasks[i] = save.getInteger(kNewItemMaskKeys[i]);
    }
    equipped = loadOutfit();
    coins = save.getInteger(kCoinsKey);
    flushStore();
    roundsSinceMenu = 0;
    sceneChangeCount = 0;
    roundsSinceVideoOffer = 0;
    scoreSinceVideoOffer = 0;
    frontEndStartPage = 0;
}

EquippedItems AppDelegate::loadOutfit() const {
    const SaveFile save = saveFile();
    EquippedItems outfit;
    for (const CategoryInfo& info : kCategories) {
        const int stored = save.getInteger(info.equippedKey);
        const int worn = equippableIndex(info.category, stored);
        if (worn != stored) {
            log("AppDelegate: equipped item %d under %.*s is in no table; the default is worn", stored,
                static_cast<int>(info.equippedKey.size()), info.equippedKey.data());
        }
        outfit.*info.member = worn;
    }
    return outfit;
}

// The reset values and their signature reach the disk in one write, so that a crash can never leave
// a reset save that fails its own check. The tables are rebuilt so that nothing reads as owned that
// the reset took away.
void AppDelegate::resetSaveFile() {
    saveFile().writeResetValues();
    checkIntegrity(true);
    loadSave(false);
    rebuildInventory();
}

bool AppDelegate::checkIntegrity(bool write) {
    if (write) {
        saveFile().sign();
        flushStore();
        return true;
    }
    return !checkSaveOnRead || saveFile().isSigned();
}

bool AppDelegate::passesCheckOrResets(const char* occasion) {
    if (checkIntegrity(false)) {
        return true;
    }
    resetRejectedSave(std::string("failed its check ") + occasion);
    return false;
}

// The player's only copy of what they had stays beside the fresh save. It is set aside only when the
// fresh save is written in its place: where the disk has no room, the next start finds it again, and
// with it the lifetime statistics.
void AppDelegate::resetRejectedSave(const std::string& fault) {
    UserDefault* store = UserDefault::getInstance();
    const std::string aside = corruptAsideName(store->getFilePath());
    store->setFileAsideWhenReplaced(aside);
    resetSaveFile();
    log("AppDelegate: the save %s; it is reset, lifetime statistics kept, and the rejected file is %s",
        fault.c_str(), rejectedSaveFate(aside).c_str());
}

bool AppDelegate::unlockSave() {
    if (!passesCheckOrResets("before a round")) {
        return false;
    }
    checkSaveOnRead = false;
    return true;
}

bool AppDelegate::hasClaimedFB() {
    return hasClaimedOffer(kFacebookOfferKey, kFacebookOfferUnclaimed);
}

bool AppDelegate::hasClaimedTW() {
    return hasClaimedOffer(kTwitterOfferKey, kTwitterOfferUnclaimed);
}

// A tampered save reads as claimed this once, so that no coins are handed out over it.
bool AppDelegate::hasClaimedOffer(std::string_view key, int unclaimedMarker) {
    return !passesCheckOrResets("at the free-coin offers") || saveFile().isOfferClaimed(key, unclaimedMarker);
}

// The new balance and its signature reach the disk in one write: a crash in between would leave a
// save that fails its check and is reset at the next start.
bool AppDelegate::addToCoins(int amount, bool resetOnFailure) {
    if (resetOnFailure && !passesCheckOrResets("when adding coins")) {
        return false;
    }
    SaveFile save = saveFile();
    coins = wrappingAdd(coins, amount);
    save.setInteger(kCoinsKey, coins);
    if (amount >= 1) {
        save.addToInteger(kCoinsEarnedKey, amount);
    }
    return checkIntegrity(true);
}

bool AppDelegate::setNewBest(const char* key, int score) {
    if (!isBestScoreKey(key)) {
        log("AppDelegate: best score key %s refused, the keys are s1 to s5", key != nullptr ? key : "(null)");
        return false;
    }
    if (!passesCheckOrResets("at a new best score")) {
        return false;
    }
    saveFile().setInteger(key, score);
    return checkIntegrity(true);
}

int AppDelegate::getLifetimeCombinedRounds() {
    return saveFile().lifetimeCombinedRounds();
}

int AppDelegate::getLifetimeMulti(int place) {
    return saveFile().lifetimeMulti(place);
}

void AppDelegate::addToLifetimeMulti(int place) {
    saveFile().addToLifetimeMulti(place);
    flushStore();
}

// ---- Item catalogue and inventory ----

std::vector<StoreItemData> AppDelegate::populateStoreHats() {
    return populateStore(ItemCategory::Hats);
}

std::vector<StoreItemData> AppDelegate::populateStoreHair() {
    return populateStore(ItemCategory::Hair);
}

std::vector<StoreItemData> AppDelegate::populateStoreTorso() {
    return populateStore(ItemCategory::Torso);
}

std::vector<StoreItemData> AppDelegate::populateStoreFaces() {
    return populateStore(ItemCategory::Faces);
}

std::vector<StoreItemData> AppDelegate::populateStoreGlasses() {
    return populateStore(ItemCategory::Glasses);
}

std::vector<StoreItemData> AppDelegate::populateStoreShoes() {
    return populateStore(ItemCategory::Shoes);
}

std::vector<StoreItemData> AppDelegate::populateStoreWeapons() {
    return populateStore(ItemCategory::Weapons);
}

std::vector<StoreItemData> AppDelegate::populateStore(ItemCategory category) {
    return rebuildStoreTable(category, static_cast<std::uint32_t>(getEquipmentInt(category)));
}

int AppDelegate::getEquipmentInt(ItemCategory category) {
    if (!passesCheckOrResets("at an owned-items read")) {
        return 0;
    }
    const CategoryInfo* info = categoryInfo(category);
    return info != nullptr ? saveFile().getInteger(info->ownedKey) : 0;
}

int AppDelegate::getEquippedItem(ItemCategory category) {
    if (!passesCheckOrResets("at an outfit read")) {
        return 0;
    }
    const CategoryInfo* info = categoryInfo(category);
    return info != nullptr ? equipped.*info->member : 0;
}

// The outfit and its signature reach the disk in one write.
bool AppDelegate::saveOutfit() {
    SaveFile save = saveFile();
    for (const ItemCategory category :
         {ItemCategory::Faces, ItemCategory::Hats, ItemCategory::Hair, ItemCategory::Torso,
          ItemCategory::Glasses, ItemCategory::Shoes, ItemCategory::Weapons}) {
        const CategoryInfo& info = *categoryInfo(category);
        save.setInteger(info.equippedKey, equipped.*info.member);
    }
    return checkIntegrity(true);
}

// The bit is or-ed in: an item already owned leaves the mask as it was. The mask and its signature
// reach the disk in one write.
bool AppDelegate::addOwnedItem(ItemCategory category, std::uint32_t ownedBit) {
    if (!passesCheckOrResets("when an item was added")) {
        return false;
    }
    const CategoryInfo* info = categoryInfo(category);
    if (info == nullptr) {
        log("AppDelegate: item category %d refused, categories are 0 to 6", static_cast<int>(category));
        return false;
    }
    SaveFile save = saveFile();
    save.setInteger(info->ownedKey,
                    static_cast<int>(static_cast<std::uint32_t>(save.getInteger(info->ownedKey)) | ownedBit));
    checkIntegrity(true);
    itemNowOwned(category, ownedBit);
    return true;
}

bool AppDelegate::spendCoinsOnItem(ItemCategory category, std::uint32_t ownedBit, int price) {
    if (!passesCheckOrResets("at a purchase")) {
        return false;
    }
    const CategoryInfo* info = categoryInfo(category);
    if (info == nullptr || price < 0 || price > coins) {
        log("AppDelegate: purchase of category %d at %d coins refused (balance %d)",
            static_cast<int>(category), price, coins);
        return false;
    }
    SaveFile save = saveFile();
    coins -= price;
    save.setInteger(kCoinsKey, coins);
    save.setInteger(info->ownedKey,
                    static_cast<int>(static_cast<std::uint32_t>(save.getInteger(info->ownedKey)) | ownedBit));
    checkIntegrity(true);
    itemNowOwned(category, ownedBit);
    return true;
}

void AppDelegate::itemNowOwned(ItemCategory category, std::uint32_t ownedBit) {
    rebuildStoreTable(category,
                      static_cast<std::uint32_t>(saveFile().getInteger(categoryInfo(category)->ownedKey)));
    for (std::vector<StoreItemData>* list : {&thiefItems, &rareThiefItems}) {
        const auto found = std::find_if(list->begin(), list->end(), [&](const StoreItemData& item) {
            return item.category == static_cast<std::int32_t>(category) && item.ownedBit == ownedBit;
        });
        if (found != list->end()) {
            list->erase(found);
        }
    }
}

StoreItemData AppDelegate::awardThiefItem() {
    return drawThiefItem(thiefItems, "common");
}

StoreItemData AppDelegate::awardRareThiefItem() {
    return drawThiefItem(rareThiefItems, "rare");
}

StoreItemData AppDelegate::drawThiefItem(const std::vector<StoreItemData>& list, const char* which) {
    if (list.empty()) {
        log("AppDelegate: a %s thief item was asked for, but every such item is owned", which);
        return noThiefItem();
    }
    return list[static_cast<std::size_t>(RandomHelper::random_int<std::size_t>(0, list.size() - 1))];
}

bool AppDelegate::areThereNewClothingItems() const {
    const std::size_t weaponSlot = categoryInfo(ItemCategory::Weapons)->maskSlot;
    for (std::size_t slot = 0; slot < newItemMasks.size(); ++slot) {
        if (slot != weaponSlot && newItemMasks[slot] != 0) {
            return true;
        }
    }
    return false;
}

std::vector<StoreItemData>& AppDelegate::storeTable(ItemCategory category) {
    switch (category) {
    case ItemCategory::Hats:
        return hatsTable;
    case ItemCategory::Hair:
        return hairTable;
    case ItemCategory::Glasses:
        return glassesTable;
    case ItemCategory::Shoes:
        return shoesTable;
    case ItemCategory::Torso:
        return torsoTable;
    case ItemCategory::Faces:
        return facesTable;
    case ItemCategory::Weapons:
        break;
    }
    return weaponsTable;
}

std::vector<StoreItemData> AppDelegate::rebuildStoreTable(ItemCategory category, std::uint32_t ownedMask) {
    const bool markerSet = saveFile().getInteger(kWeaponRowMarkerKey) == kWeaponRowMarker;
    std::vector<StoreItemData>& table = storeTable(category);
    table = buildStoreTable(category, ownedMask, markerSet);
    return table;
}

void AppDelegate::rebuildInventory() {
    const SaveFile save = saveFile();
    for (const CategoryInfo& info : kCategories) {
        rebuildStoreTable(info.category, static_cast<std::uint32_t>(save.getInteger(info.ownedKey)));
    }
    rebuildThiefLists();
}

void AppDelegate::rebuildThiefLists() {
    std::array<const std::vector<StoreItemData>*, kThiefListOrder.size()> tables{};
    for (std::size_t i = 0; i < kThiefListOrder.size(); ++i) {
        tables[i] = &storeTable(kThiefListOrder[i]);
    }
    ThiefLists lists = buildThiefLists(tables);
    thiefItems = std::move(lists.common);
    rareThiefItems = std::move(lists.rare);
}
