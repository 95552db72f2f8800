// The catalogue's tables row by row against the game's numbers, and against the asset generator's
// own table of outfits (labels, icons and indices written down a second time), the categories' save
// keys, and the store tables and thief lists built from them.
#include "game/shell/ItemCatalogue.h"
#include "engine/scene/SpriteFrameCache.h"
#include "tests/support/GameHarness.h"
#include "tools/assetgen/AssetManifest.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

namespace kovra::test {
namespace {

// ---- The rows as the game gives them ----

struct CategoryRows {
    ItemCategory category;
    assetgen::OutfitCategory outfit;
    // This lists every row, award rows included, which is why its lengths are greater than the
    // store tables' counts.
    std::vector<int> displayOrder; // item indices, row by row
    std::vector<int> prices;       // row by row
    std::vector<int> awardIndices; // listed only when owned
};

const std::vector<CategoryRows>& expectedRows() {
    // The table is built once and shared by the parameterised suite and by the table tests. Each
    // category lists its item indices in display order, the price of each row, and the award
    // indices that appear only once owned.
    static const std::vector<CategoryRows> rows{
        {ItemCategory::Hats,
         assetgen::OutfitCategory::Hats,
         {0, 13, 15, 6, 7, 1, 2, 3, 4, 5, 12, 8, 9, 10, 11, 14},
         {30, 30, 30, 100, 100, 150, 150, 150, 150, 150, 150, 200, 200, 200, 200, 200},
         {13, 15}},
        {ItemCategory::Hair,
         assetgen::OutfitCategory::Hair,
         {0, 12, 1, 4, 3, 2, 6, 7, 8, 9, 5, 10, 11},
         std::vector<int>(13, 150),
         {12}},
        {ItemCategory::Torso,
         assetgen::OutfitCategory::Torso,
         {0, 13, 15, 2, 14, 6, 3, 1, 4, 5, 8, 10, 11, 12, 9, 7},
         {30, 30, 30, 30, 100, 150, 150, 200, 200, 200, 200, 200, 200, 200, 250, 250},
         {13, 15, 2}},
        {ItemCategory::Faces,
         assetgen::OutfitCategory::Face,
         {0, 17, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16},
         std::vector<int>(18, 150),
         {17}},
        {ItemCategory::Glasses,
         assetgen::OutfitCategory::Glasses,
         {0, 12, 13, 14, 1, 3, 4, 6, 7, 8, 9, 10, 5, 2, 11},
         {150, 150, 150, 150, 150, 150, 150, 150, 150, 150, 150, 150, 200, 200, 200},
         {12, 13, 14}},
        {ItemCategory::Shoes,
         assetgen::OutfitCategory::Shoes,
         {0, 15, 1, 2, 8, 9, 10, 11, 12, 13, 3, 4, 5, 6, 7, 14},
         {100, 100, 100, 100, 150, 150, 150, 150, 150, 150, 200, 200, 200, 200, 200, 200},
         {15}},
    };
    return rows;
}

// This is a linear search of the asset generator's table, and it answers nullptr when the category
// or the index is absent.
const assetgen::OutfitItem* generatedItem(assetgen::OutfitCategory category, int index) {
    for (const assetgen::OutfitCategoryInfo& info : assetgen::outfitCategories()) {
        if (info.category != category) {
            continue;
        }
        for (const assetgen::OutfitItem& item : info.items) {
            if (item.index == index) {
                return &item;
            }
        }
    }
    return nullptr;
}

class ClothingRowsTest : public testing::TestWithParam<CategoryRows> {};

TEST_P(ClothingRowsTest, RowsStandInTheGamesOrderWithItsPricesAndAwards) {
    const CategoryRows& expected = GetParam();
    const std::span<const ClothingRow> rows = clothingRows(expected.category);
    // The catalogue's rows include the award rows, so the count must match the whole display
    // order.
    ASSERT_EQ(rows.size(), expected.displayOrder.size());
    for (std::size_t row = 0; row < rows.size(); ++row) {
        SCOPED_TRACE("row " + std::to_string(row + 1));
        EXPECT_EQ(rows[row].itemIndex, expected.displayOrder[row]);
        EXPECT_EQ(rows[row].price, expected.prices[row]);
        // A row is hidden until owned exactly when its index is one of the category's awards.
        const bool award = std::ranges::count(expected.awardIndices, rows[row].itemIndex) == 1;
        EXPECT_EQ(rows[row].onlyWhenOwned, award);
    }
}

TEST_P(ClothingRowsTest, LabelsAndIconsAgreeWithTheGeneratedArtsTable) {
    const CategoryRows& expected = GetParam();
    for (const ClothingRow& row : clothingRows(expected.category)) {
        SCOPED_TRACE(row.label);
        const assetgen::OutfitItem* item = generatedItem(expected.outfit, row.itemIndex);
        ASSERT_NE(item, nullptr);
        EXPECT_EQ(row.label, item->label);
        // The label and the icon frame must be identical to the asset generator's entry for the
        // same index.
        EXPECT_EQ(row.iconPath, item->iconFrame);
    }
}

// Consistency that catches a typo in either column: indices and icons unique, the default first,
// and the highest index the one an outfit may hold.
TEST_P(ClothingRowsTest, IndicesAndIconsAreUniqueAndTheDefaultLeads) {
    const CategoryRows& expected = GetParam();
    const std::span<const ClothingRow> rows = clothingRows(expected.category);
    std::set<int> indices;
    std::set<std::string_view> icons;
    for (const ClothingRow& row : rows) {
        // insert answers false on a duplicate, so a repeated index or icon path shows up with its
        // value.
        EXPECT_TRUE(indices.insert(row.itemIndex).second) << row.itemIndex;
        EXPECT_TRUE(icons.insert(row.iconPath).second) << row.iconPath;
    }
    EXPECT_EQ(rows.front().itemIndex, 0);
    EXPECT_EQ(*indices.rbegin(), categoryInfo(expected.category)->highestIndex);
    // All indices are unique and the first is 0, so a set size of max+1 means no index from 0 up
    // to the highest is missing. Hats, for example, have 16 rows with highest index 15.
    EXPECT_EQ(static_cast<int>(indices.size()), *indices.rbegin() + 1) << "indices leave a gap";
}

INSTANTIATE_TEST_SUITE_P(Categories, ClothingRowsTest, testing::ValuesIn(expectedRows()),
                         [](const testing::TestParamInfo<CategoryRows>& info) {
                             // Test names take only letters, digits and underscores, so each case
                             // is named by its category number.
                             return "category" + std::to_string(static_cast<int>(info.param.category));
                         });

// ---- Categories and their keys ----

TEST(ItemCategories, EachCategoryHasItsSaveDigitOutfitMemberAndMaskSlot) {
    struct Expected {
        char digit;
        int EquippedItems::*member;
        std::size_t maskSlot;
    };
    // The save digits differ from the category numbers; the masks follow the outfit's order.
    const std::vector<Expected> expected{
        {'1', &EquippedItems::hat, 4},    {'6', &EquippedItems::hair, 3},  {'3', &EquippedItems::glasses, 1},
        {'4', &EquippedItems::shoes, 0},  {'5', &EquippedItems::torso, 5}, {'2', &EquippedItems::face, 2},
        {'7', &EquippedItems::weapon, 6},
    };
    for (int value = 0; value < kItemCategoryCount; ++value) {
        SCOPED_TRACE(value);
        const CategoryInfo* info = categoryInfo(static_cast<ItemCategory>(value));
        ASSERT_NE(info, nullptr);
        const Expected& row = expected[static_cast<std::size_t>(value)];
        EXPECT_EQ(static_cast<int>(info->category), value);
        EXPECT_EQ(info->equippedKey, std::string("e") + row.digit);
        EXPECT_EQ(info->ownedKey, std::string("o") + row.digit);
        EXPECT_EQ(info->newKey, std::string("n") + row.digit);
        EXPECT_EQ(info->member, row.member);
        EXPECT_EQ(info->maskSlot, row.maskSlot);
    }
    // Values outside 0 to 6, above or below, have no info.
    EXPECT_EQ(categoryInfo(static_cast<ItemCategory>(7)), nullptr);
    EXPECT_EQ(categoryInfo(static_cast<ItemCategory>(-1)), nullptr);
}

TEST(ItemCategories, AnIndexNoTableHoldsIsWornAsTheDefault) {
    struct Case {
        ItemCategory category;
        int index;
        int worn;
    };
    // An index above the table's highest, such as hats 16 or weapons 5, is worn as 0, and so is a
    // negative index or an unknown category. The highest index itself, such as hats 15 or faces
    // 17, is kept.
    for (const Case& c : std::vector<Case>{{ItemCategory::Hats, 15, 15},
                                           {ItemCategory::Hats, 16, 0},
                                           {ItemCategory::Hats, 99, 0},
                                           {ItemCategory::Faces, 17, 17},
                                           {ItemCategory::Hair, -1, 0},
                                           {ItemCategory::Weapons, 4, 4},
                                           {ItemCategory::Weapons, 5, 0},
                                           {ItemCategory::Weapons, 6, 0},
                                           {static_cast<ItemCategory>(9), 1, 0}}) {
        EXPECT_EQ(equippableIndex(c.category, c.index), c.worn)
            << static_cast<int>(c.category) << " " << c.index;
    }
}

// ---- Tables built from the rows ----

TEST(StoreTables, OwnedBitsFollowTheIndexAndTheDefaultIsAlwaysOwned) {
    for (const CategoryRows& expected : expectedRows()) {
        // With a zero mask only the default is owned. Its bit is 1, and every other index uses
        // 1<<(index−1), so index 7 uses bit 6.
        for (const StoreItemData& item : buildStoreTable(expected.category, 0, true)) {
            SCOPED_TRACE(item.label);
            EXPECT_EQ(item.ownedBit, item.itemIndex == 0 ? 1u : 1u << (item.itemIndex - 1));
            EXPECT_EQ(item.isOwned(), item.itemIndex == 0);
            EXPECT_EQ(item.priceText, std::to_string(item.price));
            EXPECT_EQ(item.category, static_cast<int>(expected.category));
            EXPECT_FALSE(item.isNew);
        }
    }
}

TEST(StoreTables, AwardRowsAreListedAtTheirPlaceOnlyOnceOwned) {
    const auto labels = [](const std::vector<StoreItemData>& table) {
        std::vector<std::string> names;
        for (const StoreItemData& item : table) {
            names.push_back(item.label);
        }
        return names;
    };
    const std::vector<StoreItemData> fresh = buildStoreTable(ItemCategory::Torso, 0, true);
    EXPECT_EQ(fresh.size(), 13u);
    EXPECT_EQ(std::ranges::count(labels(fresh), "BANDOLIER"), 0);
    // Bandolier (index 2) and a sold item (index 6) owned.
    const std::uint32_t mask = (1u << 1) | (1u << 5);
    const std::vector<StoreItemData> owned = buildStoreTable(ItemCategory::Torso, mask, true);
    ASSERT_EQ(owned.size(), 14u);
    EXPECT_EQ(owned[1].label, "BANDOLIER");
    EXPECT_TRUE(owned[1].isOwned());
    EXPECT_EQ(owned[3].label, "DOGTAGS");
    EXPECT_TRUE(owned[3].isOwned());
    EXPECT_FALSE(owned[2].isOwned());
    // The default row's ownedMask is 1 whatever mask is passed.
    EXPECT_EQ(owned[0].ownedMask, 1u) << "the default row carries the fixed mask";
}

TEST(StoreTables, TheWeaponRowsAreBuiltAsWritten) {
    // The weapon rows take the mask as given. Only the shotgun row's ownedMask reflects it (6);
    // the other rows keep 1, and every row prices at 500 while their price texts differ. Without
    // the marker the fourth row is not built.
    const std::vector<StoreItemData> withMarker = buildStoreTable(ItemCategory::Weapons, 6, true);
    ASSERT_EQ(withMarker.size(), 4u);
    struct Row {
        int index;
        const char* label;
        const char* icon;
        const char* priceText;
        std::uint32_t mask;
    };
    const std::vector<Row> rows{{0, "PISTOLS", "weapons/ICONWEAPONpistols.png", "100", 1},
                                {1, "PAINTBALL", "weapons/ICONWEAPONpaintball.png", "100", 1},
                                {2, "SHOTGUN", "weapons/ICONWEAPONshotgun.png", "500", 6},
                                {6, "", "torso/ICONTORSOblinger.png", "", 1}};
    for (std::size_t i = 0; i < rows.size(); ++i) {
        EXPECT_EQ(withMarker[i].itemIndex, rows[i].index);
        EXPECT_EQ(withMarker[i].label, rows[i].label);
        EXPECT_EQ(withMarker[i].iconPath, rows[i].icon);
        EXPECT_EQ(withMarker[i].priceText, rows[i].priceText);
        EXPECT_EQ(withMarker[i].price, 500);
        EXPECT_EQ(withMarker[i].ownedBit, 1u);
        EXPECT_EQ(withMarker[i].ownedMask, rows[i].mask);
    }
    EXPECT_EQ(buildStoreTable(ItemCategory::Weapons, 6, false).size(), 3u);
}

TEST(StoreTables, ACategoryOutsideTheRangeBuildsNothing) {
    // A category out of range builds an empty table, even with every mask bit set.
    EXPECT_TRUE(buildStoreTable(static_cast<ItemCategory>(7), 0xffffffffu, true).empty());
    EXPECT_TRUE(buildStoreTable(static_cast<ItemCategory>(-1), 0, true).empty());
}

TEST(ThiefLists, AFreshSaveGivesTheGamesCountsAndThe250ItemsOnlyInTheRareList) {
    std::vector<std::vector<StoreItemData>> tables;
    for (const ItemCategory category : kThiefListOrder) {
        tables.push_back(buildStoreTable(category, 0, true));
    }
    // The pointers are taken only after tables is complete, because pushing into tables while
    // collecting them could reallocate it and leave earlier pointers dangling.
    std::vector<const std::vector<StoreItemData>*> order;
    for (const auto& table : tables) {
        order.push_back(&table);
    }
    const ThiefLists lists = buildThiefLists(order);
    EXPECT_EQ(lists.common.size(), 75u);
    EXPECT_EQ(lists.rare.size(), 23u);
    int inBoth = 0;
    for (const StoreItemData& item : lists.rare) {
        const bool common = std::ranges::any_of(lists.common, [&](const StoreItemData& other) {
            return other.category == item.category && other.ownedBit == item.ownedBit;
        });
        inBoth += common ? 1 : 0;
        // Commons are the rows that are neither default nor award and cost up to 200, for
        // 13+11+10+16+11+14=75. Rares cost 200 or more. The 21 rows at exactly 200 (hats 5, torso
        // 7, glasses 3, shoes 6) appear in both lists, and the two torso rows at 250 appear only
        // in the rare list, making 23.
        EXPECT_EQ(common, item.price == 200) << item.label;
    }
    EXPECT_EQ(inBoth, 21);
    for (const char* label : {"THE BLINGER", "DOLLAR CHAINZ"}) {
        EXPECT_EQ(std::ranges::count(lists.rare, std::string(label), &StoreItemData::label), 1) << label;
    }
    // The walk order: hats first, shoes last.
    EXPECT_EQ(lists.common.front().label, "BLUE DO-RAG");
    EXPECT_EQ(lists.common.back().label, "COWBOY BOOTS");
    // This is the same −1 item that an empty rare list hands back in the inventory tests.
    EXPECT_EQ(noThiefItem().itemIndex, -1);
}

// ---- The icons in the generated sheet ----

class CatalogueIconsTest : public GameTest {};

TEST_F(CatalogueIconsTest, EveryIconIsAFrameOfTheGamesSheet) {
    game.launch();
    SpriteFrameCache* frames = SpriteFrameCache::getInstance();
    // The frames come from the sheet loaded after launch, so a missing icon shows up as a null
    // frame.
    frames->addSpriteFramesWithFile("s2.plist");
    std::vector<std::string_view> icons;
    for (int value = 0; value < kItemCategoryCount; ++value) {
        for (const ClothingRow& row : clothingRows(static_cast<ItemCategory>(value))) {
            icons.push_back(row.iconPath);
        }
    }
    for (const WeaponRow& row : kWeaponRows) {
        icons.push_back(row.iconPath);
    }
    // The clothing rows number 16+13+16+18+15+16=94, and the 4 weapon rows make 98. One path
    // appears twice, because the fourth weapon row's icon is a torso icon, which leaves 97
    // distinct paths.
    EXPECT_EQ(icons.size(), 98u);
    EXPECT_EQ(std::set<std::string_view>(icons.begin(), icons.end()).size(), 97u);
    for (const std::string_view icon : icons) {
        EXPECT_NE(frames->getSpriteFrameByName(std::string(icon)), nullptr) << icon;
    }
}

} // namespace
} // namespace kovra::test
