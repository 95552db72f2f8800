// The inventory through the application object on the real save: the tables start-up builds, owning
// items, the outfit, thief drops, a tampered save answered with a reset that also rebuilds the
// tables, and everything surviving a restart.
#include "game/shell/AppDelegate.h"
#include "game/shell/SaveFile.h"
#include "tests/game/shell/SavedGame.h"
#include "tests/support/GameHarness.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace kovra::test {
namespace {

constexpr std::uint32_t kBlueFedora = 1u << 7; // hat 8, priced 200: in both thief lists
constexpr std::uint32_t kPdHat = 1u << 12;     // hat 13, an award item

bool lists(const std::vector<StoreItemData>& list, const std::string& label) {
    // This needs exactly one entry with the label, so a duplicate fails the check as well as a
    // missing one.
    return std::ranges::count(list, label, &StoreItemData::label) == 1;
}

class InventoryTest : public SavedGameTest {};

TEST_F(InventoryTest, StartUpBuildsEveryTableAndBothThiefLists) {
    // These counts leave out the award rows that are not owned. Hats have 16 rows minus 2 awards,
    // making 14; hair 13−1=12; torso 16−3=13; faces 18−1=17; glasses 15−3=12; shoes 16−1=15.
    EXPECT_EQ(app().hatsTable.size(), 14u);
    EXPECT_EQ(app().hairTable.size(), 12u);
    EXPECT_EQ(app().torsoTable.size(), 13u);
    EXPECT_EQ(app().facesTable.size(), 17u);
    EXPECT_EQ(app().glassesTable.size(), 12u);
    EXPECT_EQ(app().shoesTable.size(), 15u);
    // A fresh save carries the marker that lists the fourth weapon row.
    EXPECT_EQ(app().weaponsTable.size(), 4u);
    EXPECT_EQ(app().thiefItems.size(), 75u);
    EXPECT_EQ(app().rareThiefItems.size(), 23u);
}

TEST_F(InventoryTest, OwningAnItemSignsTheSaveRebuildsItsTableAndLeavesBothThiefLists) {
    ASSERT_TRUE(app().addOwnedItem(ItemCategory::Hats, kBlueFedora));
    // "o1" is the hats owned mask. It holds only the added bit, because the default's ownership is
    // not stored in the mask.
    EXPECT_EQ(static_cast<std::uint32_t>(stored("o1")), kBlueFedora);
    // A check that passes shows the write signed the save again.
    EXPECT_TRUE(app().checkIntegrity(false));
    const auto fedora = std::ranges::find(app().hatsTable, std::string("BLUE FEDORA"), &StoreItemData::label);
    ASSERT_NE(fedora, app().hatsTable.end());
    EXPECT_TRUE(fedora->isOwned());
    EXPECT_FALSE(lists(app().thiefItems, "BLUE FEDORA"));
    EXPECT_FALSE(lists(app().rareThiefItems, "BLUE FEDORA"));
    // Owning the fedora removes it from both lists: 75 becomes 74 and 23 becomes 22.
    EXPECT_EQ(app().thiefItems.size(), 74u);
    EXPECT_EQ(app().rareThiefItems.size(), 22u);
    EXPECT_EQ(app().getEquipmentInt(ItemCategory::Hats), static_cast<int>(kBlueFedora));
}

TEST_F(InventoryTest, AnAwardItemTakesItsPlaceInTheTableOnceOwned) {
    ASSERT_TRUE(app().addOwnedItem(ItemCategory::Hats, kPdHat));
    // The award hat raises the table from 14 to 15 rows. It takes row 1 because index 13 comes
    // straight after the default in the display order.
    ASSERT_EQ(app().hatsTable.size(), 15u);
    EXPECT_EQ(app().hatsTable[1].label, "P.D. HAT");
    EXPECT_TRUE(app().hatsTable[1].isOwned());
    // Award items never were in the thief lists.
    EXPECT_EQ(app().thiefItems.size(), 75u);
}

// The bit is or-ed in: passing an owned item leaves the mask as it was.
TEST_F(InventoryTest, OwningAnItemTwiceLeavesTheMaskAsItWas) {
    ASSERT_TRUE(app().addOwnedItem(ItemCategory::Shoes, 1u << 2));
    ASSERT_TRUE(app().addOwnedItem(ItemCategory::Shoes, 1u << 2));
    // Shoes are save digit 4, and bit 1<<2 or-ed in twice still stores 4.
    EXPECT_EQ(stored("o4"), 4);
}

TEST_F(InventoryTest, OwnedItemsAndTheOutfitSurviveARestart) {
    ASSERT_TRUE(app().addOwnedItem(ItemCategory::Torso, 1u << 6));  // dollar chainz, rare only
    ASSERT_TRUE(app().addOwnedItem(ItemCategory::Faces, 1u << 16)); // the dapper moustache, an award
    // The initialiser follows the member order that the loop below checks: shoes, glasses, face,
    // hair, hat, torso, weapon. So "e2", the face key, holds 17, and "e7", the weapon key, holds
    // 2.
    app().equipped = {3, 4, 17, 5, 6, 7, 2};
    ASSERT_TRUE(app().saveOutfit());
    relaunch();
    // After a restart no check fails, which shows that both saveOutfit and addOwnedItem left the
    // save signed.
    EXPECT_EQ(game.logs().count("failed its check"), 0);
    EXPECT_EQ(app().facesTable[1].label, "DAPPER MOUSTACHE");
    EXPECT_TRUE(app().facesTable[1].isOwned());
    EXPECT_FALSE(lists(app().rareThiefItems, "DOLLAR CHAINZ"));
    EXPECT_EQ(app().rareThiefItems.size(), 22u);
    for (const auto& [category, index] :
         std::vector<std::pair<ItemCategory, int>>{{ItemCategory::Shoes, 3},
                                                   {ItemCategory::Glasses, 4},
                                                   {ItemCategory::Faces, 17},
                                                   {ItemCategory::Hair, 5},
                                                   {ItemCategory::Hats, 6},
                                                   {ItemCategory::Torso, 7},
                                                   {ItemCategory::Weapons, 2}}) {
        EXPECT_EQ(app().getEquippedItem(category), index) << static_cast<int>(category);
    }
    EXPECT_EQ(stored("e2"), 17);
    EXPECT_EQ(stored("e7"), 2);
}

// The save is reset by a failed check: nothing still reads as owned, in the tables or the thief lists.
TEST_F(InventoryTest, ATamperedSaveIsResetAndTheTablesForgetWhatItOwned) {
    ASSERT_TRUE(app().addOwnedItem(ItemCategory::Hats, kPdHat | kBlueFedora));
    ASSERT_EQ(app().hatsTable.size(), 15u);
    tamper();
    // The tampered save refuses this write, logs once and resets. Both hats go, the table drops
    // back to 14 rows, the fedora returns to the rare list, the common list is back at 75, and the
    // reset save is signed again.
    EXPECT_FALSE(app().addOwnedItem(ItemCategory::Shoes, 1u));
    EXPECT_EQ(game.logs().count("failed its check"), 1);
    EXPECT_EQ(stored("o1"), 0);
    EXPECT_EQ(app().hatsTable.size(), 14u);
    EXPECT_TRUE(std::ranges::none_of(
        app().hatsTable, [](const StoreItemData& item) { return item.itemIndex != 0 && item.isOwned(); }));
    EXPECT_TRUE(lists(app().rareThiefItems, "BLUE FEDORA"));
    EXPECT_EQ(app().thiefItems.size(), 75u);
    EXPECT_TRUE(app().checkIntegrity(false));
}

TEST_F(InventoryTest, ReadsOfATamperedSaveAnswerZeroAndReset) {
    app().equipped.hat = 4;
    ASSERT_TRUE(app().saveOutfit());
    ASSERT_TRUE(app().addOwnedItem(ItemCategory::Hats, 1u << 3));
    tamper();
    // A read also detects the tampering. It answers 0 and resets the outfit held in memory.
    // Tampering again is caught by the next read, which makes the second log line.
    EXPECT_EQ(app().getEquippedItem(ItemCategory::Hats), 0);
    EXPECT_EQ(game.logs().count("failed its check"), 1);
    EXPECT_EQ(app().equipped.hat, 0);
    EXPECT_EQ(app().getEquipmentInt(ItemCategory::Hats), 0);
    tamper();
    EXPECT_EQ(app().getEquipmentInt(ItemCategory::Glasses), 0);
    EXPECT_EQ(game.logs().count("failed its check"), 2);
}

TEST_F(InventoryTest, ACategoryOutsideTheRangeAnswersZeroOrFalse) {
    ASSERT_TRUE(app().addOwnedItem(ItemCategory::Hats, 1u));
    // Out-of-range categories answer 0 or false. Only addOwnedItem writes the "0 to 6" line, and
    // the save is left signed.
    EXPECT_EQ(app().getEquipmentInt(static_cast<ItemCategory>(7)), 0);
    EXPECT_EQ(app().getEquippedItem(static_cast<ItemCategory>(-1)), 0);
    EXPECT_FALSE(app().addOwnedItem(static_cast<ItemCategory>(7), 1u));
    EXPECT_EQ(game.logs().count("categories are 0 to 6"), 1);
    EXPECT_TRUE(app().checkIntegrity(false));
}

// An edited save signed again can hold indices no table has; they are worn as the defaults.
TEST_F(InventoryTest, AnOutfitNoTableHoldsIsWornAsTheDefaults) {
    store().setIntegerForKey("e7", 6);
    store().setIntegerForKey("e1", 99);
    store().setIntegerForKey("e4", -3);
    store().setIntegerForKey("e2", 17);
    // Signing the edited save keeps the relaunch from resetting it. The weapon 6, hat 99 and shoes
    // −3 then fall back to 0 with one log line each, while face 17, an award index, is kept.
    app().checkIntegrity(true);
    relaunch();
    EXPECT_EQ(app().equipped.weapon, 0);
    EXPECT_EQ(app().equipped.hat, 0);
    EXPECT_EQ(app().equipped.shoes, 0);
    EXPECT_EQ(app().equipped.face, 17);
    EXPECT_EQ(game.logs().count("is in no table"), 3);
}

TEST_F(InventoryTest, TheFourthWeaponRowNeedsTheMarker) {
    store().setIntegerForKey("v2", 24);
    // With "v2" at 24 the weapon table has three rows; at 25 it has four.
    EXPECT_EQ(app().populateStoreWeapons().size(), 3u);
    store().setIntegerForKey("v2", 25);
    EXPECT_EQ(app().populateStoreWeapons().size(), 4u);
}

TEST_F(InventoryTest, NewClothingIsToldApartFromNewWeapons) {
    EXPECT_FALSE(app().areThereNewClothingItems());
    // Slot 6 holds the weapons' new-item mask, so it does not count as new clothing, while slot 3,
    // hair, does.
    app().newItemMasks[6] = 4;
    EXPECT_FALSE(app().areThereNewClothingItems());
    app().newItemMasks[3] = 1;
    EXPECT_TRUE(app().areThereNewClothingItems());
}

TEST_F(InventoryTest, ThiefDropsComeFromTheirListAndAnEmptyListIsRefused) {
    // A fixed seed makes the draws repeatable. Commons cost at most 200 and rares at least 200,
    // and drawing takes nothing out of either list.
    game.seed(11);
    for (int draw = 0; draw < 20; ++draw) {
        const StoreItemData common = app().awardThiefItem();
        EXPECT_LE(common.price, 200);
        EXPECT_TRUE(lists(app().thiefItems, common.label));
        const StoreItemData rare = app().awardRareThiefItem();
        EXPECT_GE(rare.price, 200);
        EXPECT_TRUE(lists(app().rareThiefItems, rare.label));
    }
    EXPECT_EQ(app().thiefItems.size(), 75u) << "drawing leaves the list as it was";
    app().rareThiefItems.clear();
    // With an empty rare list the draw returns an item with index −1 and logs once.
    EXPECT_EQ(app().awardRareThiefItem().itemIndex, -1);
    EXPECT_EQ(game.logs().count("every such item is owned"), 1);
}

} // namespace
} // namespace kovra::test
