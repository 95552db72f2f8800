// The rule tables and name builders of the figure and the enemies, row by row against the numbers and
// names a round uses.
#include "game/rounds/BasicEnemy.h"
#include "game/rounds/EnemyRules.h"
#include "game/rounds/PanelTable.h"
#include "game/rounds/PlayerCharacter.h"
#include "game/rounds/RoundNames.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace {

// ---- Panels and poses --------------------------------------------------------------------------

TEST(PanelTable, PosesNumberThePanelPairsInOrder) {
    // Six panels give 21 poses: 6 single shots plus 15 distinct pairs. They are numbered in order
    // with first never above second, so each first panel opens a block one shorter than the one
    // before.
    struct Row {
        int pose;
        const char* name;
        int first;
        int second;
    };
    const Row rows[] = {
        {0, "A", 0, 0},   {1, "AB", 0, 1},  {2, "AC", 0, 2},  {3, "AD", 0, 3},  {4, "AE", 0, 4},
        {5, "AF", 0, 5},  {6, "B", 1, 1},   {7, "BC", 1, 2},  {8, "BD", 1, 3},  {9, "BE", 1, 4},
        {10, "BF", 1, 5}, {11, "C", 2, 2},  {12, "CD", 2, 3}, {13, "CE", 2, 4}, {14, "CF", 2, 5},
        {15, "D", 3, 3},  {16, "DE", 3, 4}, {17, "DF", 3, 5}, {18, "E", 4, 4},  {19, "EF", 4, 5},
        {20, "F", 5, 5},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(poseIndex(row.first, row.second), row.pose);
        // Swapping the two panels must give the same pose, so callers need not order them.
        EXPECT_EQ(poseIndex(row.second, row.first), row.pose);
        // posePanels must invert poseIndex, always returning the smaller panel first.
        EXPECT_EQ(poseName(row.pose), row.name);
        EXPECT_EQ(posePanels(row.pose).first, row.first);
        EXPECT_EQ(posePanels(row.pose).second, row.second);
        // The name is the letters of its panels.
        const std::string letters = row.first == row.second
                                        ? panelLetter(row.first)
                                        : panelLetter(row.first) + panelLetter(row.second);
        EXPECT_EQ(letters, row.name);
    }
    // Single shots at panels 0 to 5.
    EXPECT_EQ((std::vector<int>{poseIndex(0, 0), poseIndex(1, 1), poseIndex(2, 2), poseIndex(3, 3),
                                poseIndex(4, 4), poseIndex(5, 5)}),
              (std::vector<int>{0, 6, 11, 15, 18, 20}));
}

// A panel outside 0 to 5 gives pose -1. A pose outside 0 to 20 gives first panel -1 and an empty
// name, so callers can test for -1 instead of indexing past the tables.
TEST(PanelTable, OutsideTheTablesThereIsNoPoseAndNoLetter) {
    EXPECT_EQ(poseIndex(-1, 0), -1);
    EXPECT_EQ(poseIndex(0, 6), -1);
    EXPECT_EQ(posePanels(21).first, -1);
    EXPECT_EQ(posePanels(-1).first, -1);
    EXPECT_EQ(poseName(21), "");
    EXPECT_EQ(poseName(-1), "");
}

// The mirror of panel p is the letter of panel 5 - p, so panel 0's mirror is F.
TEST(PanelTable, LettersAndTheirMirrors) {
    const char* letters[] = {"A", "B", "C", "D", "E", "F"};
    const char* mirrored[] = {"F", "E", "D", "C", "B", "A"};
    for (int panel = 0; panel < kPanelCount; ++panel) {
        EXPECT_EQ(BasicEnemy::getLetterAppendage(panel), letters[panel]);
        EXPECT_EQ(PlayerCharacter::getOppositeLetterAppendage(panel), mirrored[panel]);
    }
    for (int outside : {-1, 6, 100}) {
        EXPECT_EQ(BasicEnemy::getLetterAppendage(outside), "");
        EXPECT_EQ(PlayerCharacter::getOppositeLetterAppendage(outside), "");
    }
}

// ---- File and animation names -----------------------------------------------------------------

TEST(RoundNames, EnemySkeletonFilesServeTwoPanelsEach) {
    // Panels 0 and 3 share the top row, 1 and 4 the side row, and 2 and 5 the bottom row. The file
    // name carries only the row, not the side.
    const char* rows[] = {"top", "side", "bottom", "top", "side", "bottom"};
    const char* modes[] = {"Pistols", "Paintball", "Shotgun", "Lazorz", "Uzi"};
    std::set<std::string> files;
    for (int panel = 0; panel < kPanelCount; ++panel) {
        // Mode 4 is spelled "Uzi" here even though its leaderboard uses "Uzis".
        for (int mode = 0; mode < 5; ++mode) {
            for (bool thief : {false, true}) {
                const std::string file = enemySkeletonFile(panel, thief, mode);
                EXPECT_EQ(file,
                          std::string(rows[panel]) + (thief ? "Thief" : "Enemy") + modes[mode] + ".json");
                files.insert(file);
            }
        }
    }
    // The loops make 60 calls but expect only 30 distinct files: 3 rows times 2 kinds times 5
    // modes. This confirms that the left and right panels of a row share one file.
    EXPECT_EQ(files.size(), 30u);
    EXPECT_EQ(enemySkeletonFile(0, false, 0), "topEnemyPistols.json");
    EXPECT_EQ(enemySkeletonFile(4, true, 4), "sideThiefUzi.json");
    EXPECT_EQ(enemySkeletonFile(6, false, 0), "");
}

// The figure file and the particle file are built from the weapon name, while the suffix is empty
// for mode 0 only. The particle name is the lower-case weapon name, then the panel letter, then
// ".plist".
TEST(RoundNames, FigureFilesSuffixesAndParticleFiles) {
    struct Row {
        int mode;
        const char* figureFile;
        const char* suffix;
        const char* particleA;
    };
    const Row rows[] = {
        {0, "wirebodyPistols.json", "", "pistolsA.plist"},
        {1, "wirebodyPaintball.json", "Paintball", "paintballA.plist"},
        {2, "wirebodyShotgun.json", "Shotgun", "shotgunA.plist"},
        {3, "wirebodyLazorz.json", "Lazorz", "lazorzA.plist"},
        {4, "wirebodyUzi.json", "Uzi", "uziA.plist"},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(figureSkeletonFile(row.mode), row.figureFile);
        EXPECT_EQ(weaponSuffix(row.mode), row.suffix);
        EXPECT_EQ(weaponParticleFile(row.mode, "A"), row.particleA);
    }
    // Panel 0's mirror letter is F, so mode 4 gives "uziF.plist".
    EXPECT_EQ(weaponParticleFile(4, PlayerCharacter::getOppositeLetterAppendage(0)), "uziF.plist");
}

TEST(RoundNames, DeathNames) {
    struct Row {
        ThiefDrop drop;
        int panel;
        int mode;
        const char* name;
    };
    // Thief death names are "shot", then Coin, Item or ItemRare, then "Flipped" for panels 3 to 5,
    // then the weapon suffix, which is empty for mode 0.
    const Row thieves[] = {
        {ThiefDrop::Coins, 0, 0, "shotCoin"},
        {ThiefDrop::Item, 3, 0, "shotItemFlipped"},
        {ThiefDrop::RareItem, 5, 3, "shotItemRareFlippedLazorz"},
        {ThiefDrop::RareItem, 2, 3, "shotItemRareLazorz"},
        {ThiefDrop::Coins, 4, 1, "shotCoinFlippedPaintball"},
        {ThiefDrop::Item, 1, 4, "shotItemUzi"},
        {ThiefDrop::Coins, 2, 2, "shotCoinShotgun"},
    };
    for (const Row& row : thieves) {
        EXPECT_EQ(thiefDeathName(row.drop, row.panel, row.mode), row.name);
    }
    // A first argument of 0 gives Entry and 1 or 2 give Aim, and the second argument is appended
    // as a number.
    EXPECT_EQ(gunmanDeathName(0, 1), "shotEntry1");
    EXPECT_EQ(gunmanDeathName(1, 2), "shotAim2");
    EXPECT_EQ(gunmanDeathName(2, 3), "shotAim3");
}

// ---- Thief drops --------------------------------------------------------------------------------

TEST(EnemyRules, ThiefDrops) {
    // Rolls of 5 or less give a rare item, 6 to 15 an item, and 16 or more coins. An empty rare
    // list turns a rare roll into an item. An empty item list turns an item roll into coins but
    // leaves a rare roll rare. Any item or rare item already won forces coins.
    struct Row {
        const char* what;
        int roll;
        int itemsWon;
        int rareItemsWon;
        std::size_t items;
        std::size_t rareItems;
        ThiefDrop drop;
    };
    const Row rows[] = {
        {"a low roll with both lists filled: rare", 5, 0, 0, 3, 2, ThiefDrop::RareItem},
        {"just above the rare odds: an item", 6, 0, 0, 3, 2, ThiefDrop::Item},
        {"the last item roll", 15, 0, 0, 3, 2, ThiefDrop::Item},
        {"just above the item odds: coins", 16, 0, 0, 3, 2, ThiefDrop::Coins},
        {"rare list empty: an item instead", 5, 0, 0, 3, 0, ThiefDrop::Item},
        {"both lists empty: coins", 1, 0, 0, 0, 0, ThiefDrop::Coins},
        {"item list empty, rare roll: rare", 1, 0, 0, 0, 2, ThiefDrop::RareItem},
        {"item list empty, item roll: coins", 6, 0, 0, 0, 2, ThiefDrop::Coins},
        {"an item won already: coins", 1, 1, 0, 3, 2, ThiefDrop::Coins},
        {"a rare item won already: coins", 1, 0, 1, 3, 2, ThiefDrop::Coins},
        {"the highest roll: coins", 1000, 0, 0, 3, 2, ThiefDrop::Coins},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(thiefDrop(row.roll, row.itemsWon, row.rareItemsWon, row.items, row.rareItems), row.drop)
            << row.what;
    }
}

// ---- Colours and places ---------------------------------------------------------------------------

TEST(EnemyRules, PaintColours) {
    const kovra::Color3B colours[] = {{0, 252, 243}, {0, 160, 252}, {0, 255, 0},   {24, 183, 11},
                                      {226, 128, 0}, {162, 3, 254}, {254, 3, 227}, {238, 219, 5}};
    // The test must stop here if the sizes differ, otherwise the loop below would read past the
    // end of the colours array.
    ASSERT_EQ(kPaintColours.size(), std::size(colours));
    for (std::size_t i = 0; i < kPaintColours.size(); ++i) {
        EXPECT_EQ(kPaintColours[i], colours[i]) << i;
    }
}

// The left panels 0 to 2 and the right panels 3 to 5 mirror each other row by row, with the same
// insets: 0.1 at the top, 0 at the side and 0.2 at the bottom.
TEST(PanelTable, WhereEnemiesStand) {
    struct Row {
        int panel;
        PanelRow row;
        bool right;
        float inset;
    };
    const Row rows[] = {
        {0, PanelRow::Top, false, 0.1f}, {1, PanelRow::Side, false, 0.0f}, {2, PanelRow::Bottom, false, 0.2f},
        {3, PanelRow::Top, true, 0.1f},  {4, PanelRow::Side, true, 0.0f},  {5, PanelRow::Bottom, true, 0.2f},
    };
    for (const Row& row : rows) {
        const PanelInfo& info = kPanels[static_cast<std::size_t>(row.panel)];
        EXPECT_EQ(info.row, row.row) << row.panel;
        EXPECT_EQ(info.rightSide, row.right) << row.panel;
        EXPECT_FLOAT_EQ(info.targetInset, row.inset) << row.panel;
    }
}

} // namespace
