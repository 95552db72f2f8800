// The item catalogue's lookups, and store tables and thief lists built from its rows.
#include "game/shell/ItemCatalogue.h"

#include <algorithm>

namespace {

// Copies a clothing row into a store row; ownedBit comes from ownedBitOf, so HATS row 13 gets 1 <<
// 12 = 4096, and isOwned then tests that bit against the mask.
StoreItemData clothingItem(const ClothingRow& row, ItemCategory category, std::uint32_t ownedMask) {
    StoreItemData item;
    item.iconPath = row.iconPath;
    item.price = row.price;
    item.itemIndex = row.itemIndex;
    item.ownedBit = ownedBitOf(row.itemIndex);
    // The default item is owned whatever the mask holds.
    item.ownedMask = row.itemIndex == 0 ? 1u : ownedMask;
    item.category = static_cast<std::int32_t>(category);
    item.priceText = std::to_string(row.price);
    item.label = row.label;
    return item;
}

StoreItemData weaponItem(const WeaponRow& row, std::uint32_t ownedMask) {
    StoreItemData item;
    item.iconPath = row.iconPath;
    item.price = row.price;
    item.itemIndex = row.itemIndex;
    // Every weapon row tests bit 1; with a fixed mask of 1 the row is always owned, while a
    // savedMask row is owned only when bit 0 of the category's mask is set.
    item.ownedBit = 1;
    item.ownedMask = row.savedMask ? ownedMask : 1u;
    item.category = static_cast<std::int32_t>(ItemCategory::Weapons);
    item.priceText = row.priceText;
    item.label = row.label;
    return item;
}

std::vector<StoreItemData> buildWeaponTable(std::uint32_t ownedMask, bool markerSet) {
    std::vector<StoreItemData> table;
    for (const WeaponRow& row : kWeaponRows) {
        // Marker rows are skipped unless markerSet; the other rows are always listed, in
        // kWeaponRows order.
        if (!row.onlyWithMarker || markerSet) {
            table.push_back(weaponItem(row, ownedMask));
        }
    }
    return table;
}

} // namespace

const CategoryInfo* categoryInfo(ItemCategory category) {
    const int value = static_cast<int>(category);
    // kCategories lists the categories in enum order, so the enum value is the array index; values
    // outside 0 to 6 get null.
    return value >= 0 && value < kItemCategoryCount ? &kCategories[static_cast<std::size_t>(value)] : nullptr;
}

int equippableIndex(ItemCategory category, int index) {
    const CategoryInfo* info = categoryInfo(category);
    // Example: a hat index of 16 is over the highest index 15 and gives 0; a negative index or an
    // unknown category also gives 0.
    return info != nullptr && index >= 0 && index <= info->highestIndex ? index : 0;
}

std::span<const ClothingRow> clothingRows(ItemCategory category) {
    switch (category) {
    case ItemCategory::Hats:
        return kHatRows;
    case ItemCategory::Hair:
        return kHairRows;
    case ItemCategory::Glasses:
        return kGlassesRows;
    case ItemCategory::Shoes:
        return kShoeRows;
    case ItemCategory::Torso:
        return kTorsoRows;
    case ItemCategory::Faces:
        return kFaceRows;
    case ItemCategory::Weapons:
        // Weapons have no clothing rows; values outside the enum match no case and reach the empty
        // span as well.
        break;
    }
    return {};
}

std::uint32_t ownedBitOf(int itemIndex) {
    // Index 1 maps to bit 1, index 13 to 4096; 0 and negative indices share bit 1 with index 1.
    return itemIndex <= 0 ? 1u : 1u << (itemIndex - 1);
}

std::vector<StoreItemData> buildStoreTable(ItemCategory category, std::uint32_t ownedMask, bool markerSet) {
    if (category == ItemCategory::Weapons) {
        return buildWeaponTable(ownedMask, markerSet);
    }
    std::vector<StoreItemData> table;
    for (const ClothingRow& row : clothingRows(category)) {
        // Award rows appear only once owned: with a mask of 4096 the P.D. HAT (index 13) is
        // listed; with 0 it is not.
        if (!row.onlyWhenOwned || (ownedBitOf(row.itemIndex) & ownedMask) != 0) {
            table.push_back(clothingItem(row, category, ownedMask));
        }
    }
    return table;
}

ThiefLists buildThiefLists(std::span<const std::vector<StoreItemData>* const> tablesInThiefOrder) {
    ThiefLists lists;
    for (const std::vector<StoreItemData>* table : tablesInThiefOrder) {
        // Every pointer is dereferenced, so each table given must be non-null; unowned rows of all
        // tables gather in common first, in table order.
        std::copy_if(table->begin(), table->end(), std::back_inserter(lists.common),
                     [](const StoreItemData& item) { return !item.isOwned(); });
    }
    std::copy_if(lists.common.begin(), lists.common.end(), std::back_inserter(lists.rare),
                 [](const StoreItemData& item) { return item.price >= kRareThiefPrice; });
    // Prices 150, 200 and 250 end as common only, both lists, and rare only: 200 was copied to
    // rare and survives this erase.
    std::erase_if(lists.common, [](const StoreItemData& item) { return item.price > kRareThiefPrice; });
    return lists;
}

StoreItemData noThiefItem() {
    StoreItemData item;
    // The other fields keep their defaults, so its owned bit and mask are 0 and isOwned is false.
    item.itemIndex = -1;
    item.category = -1;
    return item;
}
