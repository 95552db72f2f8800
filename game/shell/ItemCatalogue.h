// The item catalogue: the categories with their save keys, every row the store tables are built from,
// and the rules that turn rows and owned masks into store tables and thief lists. Values, order and
// spellings are part of the game (the save stores indices and bits, the art is found by icon name).
#pragma once

#include "game/shell/EquippedItems.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// The category argument of every inventory operation. Values outside 0 to 6 reach the operations
// from callers and are answered, never trusted.
enum class ItemCategory : int {
    Hats = 0,
    Hair = 1,
    Glasses = 2,
    Shoes = 3,
    Torso = 4,
    Faces = 5,
    Weapons = 6,
};

inline constexpr int kItemCategoryCount = 7;

// One row of a store table, copied by value.
struct StoreItemData {
    std::string iconPath; // sprite-frame name, folder included
    std::int32_t price = 0;
    std::int32_t itemIndex = 0; // 0: the category's default item
    std::uint32_t ownedBit = 0;
    std::uint32_t ownedMask = 0; // the category's owned mask when the row was built
    std::int32_t category = 0;   // an ItemCategory value
    std::string priceText;
    std::string label;
    bool isNew = false; // set only by the store pages on their copies

    bool isOwned() const { return (ownedBit & ownedMask) != 0; }
};

// ---- Categories ------------------------------------------------------------------------------

// How one category is stored: its save keys (the digits differ from the category numbers), its
// member of an outfit and its slot in the new-item masks (both in the EquippedItems order), and the
// highest index an outfit may hold.
struct CategoryInfo {
    ItemCategory category;
    std::string_view equippedKey; // "e" and the digit
    std::string_view ownedKey;    // "o" and the digit
    std::string_view newKey;      // "n" and the digit
    int EquippedItems::*member;
    std::size_t maskSlot;
    int highestIndex; // weapons: the last weapon mode
};

inline constexpr std::array<CategoryInfo, kItemCategoryCount> kCategories{{
    {ItemCategory::Hats, "e1", "o1", "n1", &EquippedItems::hat, 4, 15},
    {ItemCategory::Hair, "e6", "o6", "n6", &EquippedItems::hair, 3, 12},
    {ItemCategory::Glasses, "e3", "o3", "n3", &EquippedItems::glasses, 1, 14},
    {ItemCategory::Shoes, "e4", "o4", "n4", &EquippedItems::shoes, 0, 15},
    {ItemCategory::Torso, "e5", "o5", "n5", &EquippedItems::torso, 5, 15},
    {ItemCategory::Faces, "e2", "o2", "n2", &EquippedItems::face, 2, 17},
    {ItemCategory::Weapons, "e7", "o7", "n7", &EquippedItems::weapon, 6, 4},
}};

// The category's row of kCategories; null outside 0 to 6.
const CategoryInfo* categoryInfo(ItemCategory category);
// The index itself when an outfit may hold it (0 to the highest index), else 0.
int equippableIndex(ItemCategory category, int index);

// ---- Clothing rows ---------------------------------------------------------------------------

struct ClothingRow {
    int itemIndex;
    std::string_view label;
    std::string_view iconPath;
    int price;
    bool onlyWhenOwned; // an award item: listed once its bit is owned, never sold
};

// Display order. The first row of each table is the category's default item.
inline constexpr std::array<ClothingRow, 16> kHatRows{{
    {0, "NONE", "hats/ICONHATdeault.png", 30, false},
    {13, "P.D. HAT", "hats/ICONHATpd.png", 30, true},
    {15, "ROBOT ANTENNAE", "hats/ICONHATrobotAntenae.png", 30, true},
    {6, "BLUE DO-RAG", "hats/ICONHATdoRagBlue.png", 100, false},
    {7, "RED DO-RAG", "hats/ICONHATdoRagRed.png", 100, false},
    {1, "GREEN BASEBALL CAP", "hats/ICONHATbaseballGreen.png", 150, false},
    {2, "PURPLE BASEBALL CAP", "hats/ICONHATbaseballPurple.png", 150, false},
    {3, "BUNNY EARS", "hats/ICONHATbunnyEars.png", 150, false},
    {4, "CROWN", "hats/ICONHATcrown.png", 150, false},
    {5, "DEMON HORNS", "hats/ICONHATdemonHorns.png", 150, false},
    {12, "TRUCKER HAT", "hats/ICONHATtrucker.png", 150, false},
    {8, "BLUE FEDORA", "hats/ICONHATfedoraBlue.png", 200, false},
    {9, "ORANGE FEDORA", "hats/ICONHATfedoraOrange.png", 200, false},
    {10, "PURPLE FEDORA", "hats/ICONHATfedoraPurple.png", 200, false},
    {11, "TOPHAT", "hats/ICONHATtopHat.png", 200, false},
    {14, "COWBOY HAT", "hats/ICONHATcowboy.png", 200, false},
}};

inline constexpr std::array<ClothingRow, 13> kHairRows{{
    {0, "NONE", "hair/ICONHAIRnone.png", 150, false},
    {12, "GREY MILITARY CUT", "hair/ICONHAIRmilitaryGrey.png", 150, true},
    {1, "AFRO", "hair/ICONHAIRafro.png", 150, false},
    {4, "HIGH FADE", "hair/ICONHAIRhighFade.png", 150, false},
    {3, "GREEN GREASER CUT", "hair/ICONHAIRgreaserGreen.png", 150, false},
    {2, "BLONDE GREASER CUT", "hair/ICONHAIRgreaserBlonde.png", 150, false},
    {6, "GREEN PUNK CUT", "hair/ICONHAIRpunkGreen.png", 150, false},
    {7, "PINK PUNK CUT", "hair/ICONHAIRpunkPink.png", 150, false},
    {8, "SHAGGY BLUE CUT", "hair/ICONHAIRshaggyBlue.png", 150, false},
    {9, "SHAGGY PURPLE CUT", "hair/ICONHAIRshaggyPurple.png", 150, false},
    {5, "MULTICOLOUR HAIR", "hair/ICONHAIRmulti.png", 150, false},
    {10, "SKIRTED EGG", "hair/ICONHAIRskirtedEgg.png", 150, false},
    {11, "VAMPIRE CUT", "hair/ICONHAIRvamp.png", 150, false},
}};

inline constexpr std::array<ClothingRow, 16> kTorsoRows{{
    {0, "DEFAULT", "torso/ICONTORSOnone.png", 30, false},
    {13, "LAZORPLATE", "torso/ICONTORSOchestplate.png", 30, true},
    {15, "TACTICAL VEST", "torso/ICONTORSOtactical.png", 30, true},
    {2, "BANDOLIER", "torso/ICONTORSObandolierFront.png", 30, true},
    {14, "WHITE TANKTOP", "torso/ICONTORSOwifebeater.png", 100, false},
    {6, "DOGTAGS", "torso/ICONTORSOdogTags.png", 150, false},
    {3, "CLOCK", "torso/ICONTORSOclock.png", 150, false},
    {1, "ANGEL WINGS", "torso/ICONTORSOangelwings.png", 200, false},
    {4, "PURPLE DEMON WINGS", "torso/ICONTORSOdemonWingsPurple.png", 200, false},
    {5, "RED DEMON WINGS", "torso/ICONTORSOdemonWingsRed.png", 200, false},
    {8, "SUIT", "torso/ICONTORSOformal.png", 200, false},
    {10, "SHERIFF VEST", "torso/ICONTORSOsheriffFront.png", 200, false},
    {11, "BLUE SINGLET", "torso/ICONTORSOsingletBlue.png", 200, false},
    {12, "GREY SINGLET", "torso/ICONTORSOsingletGrey.png", 200, false},
    {9, "THE BLINGER", "torso/ICONTORSOblinger.png", 250, false},
    {7, "DOLLAR CHAINZ", "torso/ICONTORSOdollarNecklace.png", 250, false},
}};

inline constexpr std::array<ClothingRow, 18> kFaceRows{{
    {0, "NONE", "face/ICONFACEnone.png", 150, false},
    {17, "DAPPER MOUSTACHE", "face/ICONFACEdapper.png", 150, true},
    {1, "FANGS", "face/ICONFACEfangs.png", 150, false},
    {2, "GREEN FUMANCHU", "face/ICONFACEfumanchuGreen.png", 150, false},
    {3, "RED FUMANCHU", "face/ICONFACEfumanchuRed.png", 150, false},
    {4, "LONG BLONDE BEARD", "face/ICONFACElongBlonde.png", 150, false},
    {5, "LONG GREEN BEARD", "face/ICONFACElongGreen.png", 150, false},
    {6, "BLONDE MUTTONCHOPS", "face/ICONFACEmuttonBlonde.png", 150, false},
    {7, "PURPLE MUTTONCHOPS", "face/ICONFACEmuttonPurple.png", 150, false},
    {8, "SHORT BLUE BEARD", "face/ICONFACEshortBlue.png", 150, false},
    {9, "SHORT ORANGE BEARD", "face/ICONFACEshortOrange.png", 150, false},
    {10, "TWIRLY BLONDE MOUSTACHE", "face/ICONFACEtwirlyBlonde.png", 150, false},
    {11, "TWIRLY BLUE MOUSTACHE", "face/ICONFACEtwirlyBlue.png", 150, false},
    {12, "TWIRLY GREY MOUSTACHE", "face/ICONFACEtwirlyGrey.png", 150, false},
    {13, "BLUE WALRUS MOUSTACHE", "face/ICONFACEwalrusBlue.png", 150, false},
    {14, "BROWN WALRUS MOUSTACHE", "face/ICONFACEwalrusBrown.png", 150, false},
    {15, "BLONDE HANDLEBAR MOUSTACHE", "face/ICONFACEhandlebarBlonde.png", 150, false},
    {16, "GREY HANDLEBAR MOUSTACHE", "face/ICONFACEhandlebarGrey.png", 150, false},
}};

inline constexpr std::array<ClothingRow, 15> kGlassesRows{{
    {0, "WIREBODY", "glasses/ICONGLASSESwirebody.png", 150, false},
    {12, "SHARPSHOOTER SHADES", "glasses/ICONGLASSESsharpshooter.png", 150, true},
    {13, "PAINTBALL GOGGLES", "glasses/ICONGLASSESpaintball.png", 150, true},
    {14, "BIONIC GLASSES", "glasses/ICONGLASSESlazorz.png", 150, true},
    {1, "AVIATORS", "glasses/ICONGLASSESaviators.png", 150, false},
    {3, "GEEK GLASSES", "glasses/ICONGLASSESgeek.png", 150, false},
    {4, "GOOGLY EYES", "glasses/ICONGLASSESgooglyEyes.png", 150, false},
    {6, "REFLECTORS", "glasses/ICONGLASSESreflectors.png", 150, false},
    {7, "RETRO SHADES", "glasses/ICONGLASSESretro.png", 150, false},
    {8, "BLUE SHUTTER SHADES", "glasses/ICONGLASSESshutterBlue.png", 150, false},
    {9, "RED SHUTTER SHADES", "glasses/ICONGLASSESshutterRed.png", 150, false},
    {10, "STAR SHADES", "glasses/ICONGLASSESstar.png", 150, false},
    {5, "MONOCLE", "glasses/ICONGLASSESmonocle.png", 200, false},
    {2, "DEMON EYES", "glasses/ICONGLASSESdemon.png", 200, false},
    {11, "CELEBRITY SHADES", "glasses/ICONGLASSESsuperstar.png", 200, false},
}};

inline constexpr std::array<ClothingRow, 16> kShoeRows{{
    {0, "NONE", "shoes/ICONSHOESnone.png", 100, false},
    {15, "ASSAULT BOOTS", "shoes/ICONSHOESassaultBoot.png", 100, true},
    {1, "GREEN FLIPFLOPS", "shoes/ICONSHOESflipflopGreen.png", 100, false},
    {2, "ORANGE FLIPFLOPS", "shoes/ICONSHOESflipflopOrange.png", 100, false},
    {8, "BLUE PROVERSE", "shoes/ICONSHOESproverseBlue.png", 150, false},
    {9, "GREEN PROVERSE", "shoes/ICONSHOESproverseGreen.png", 150, false},
    {10, "RED PROVERSE", "shoes/ICONSHOESproverseRed.png", 150, false},
    {11, "BROWN TIMBERWORLD", "shoes/ICONSHOEStimberworldBrown.png", 150, false},
    {12, "GREEN TIMBERWORLD", "shoes/ICONSHOEStimberworldGreen.png", 150, false},
    {13, "TAN TIMBERWORLD", "shoes/ICONSHOEStimberworldTan.png", 150, false},
    {3, "BLACK HOOPS", "shoes/ICONSHOEShoopsBlack.png", 200, false},
    {4, "MULTICOLOR HOOPS", "shoes/ICONSHOEShoopsMulti.png", 200, false},
    {5, "WHITE HOOPS", "shoes/ICONSHOEShoopsWhite.png", 200, false},
    {6, "GREEN MONSTER FEET", "shoes/ICONSHOESmonsterGreen.png", 200, false},
    {7, "PURPLE MONSTER FEET", "shoes/ICONSHOESmonsterPurple.png", 200, false},
    {14, "COWBOY BOOTS", "shoes/ICONSHOEScowboy.png", 200, false},
}};

// The rows of a clothing category; empty for weapons and for values outside 0 to 5.
std::span<const ClothingRow> clothingRows(ItemCategory category);

// The clothing categories in the order the thief lists walk them.
inline constexpr std::array<ItemCategory, 6> kThiefListOrder{ItemCategory::Hats,  ItemCategory::Hair,
                                                             ItemCategory::Faces, ItemCategory::Glasses,
                                                             ItemCategory::Torso, ItemCategory::Shoes};

// ---- Weapon rows -----------------------------------------------------------------------------

// The weapon rows follow no owned-bit rule of their own; they are built as written here.
struct WeaponRow {
    int itemIndex;
    std::string_view label;
    std::string_view iconPath;
    int price;
    std::string_view priceText;
    bool savedMask;      // carries the category's owned mask; otherwise the fixed mask 1
    bool onlyWithMarker; // listed only while the save's format marker "v2" holds kWeaponRowMarker
};

inline constexpr int kWeaponRowMarker = 25;
inline constexpr std::string_view kWeaponRowMarkerKey = "v2";

inline constexpr std::array<WeaponRow, 4> kWeaponRows{{
    {0, "PISTOLS", "weapons/ICONWEAPONpistols.png", 500, "100", false, false},
    {1, "PAINTBALL", "weapons/ICONWEAPONpaintball.png", 500, "100", false, false},
    {2, "SHOTGUN", "weapons/ICONWEAPONshotgun.png", 500, "500", true, false},
    {6, "", "torso/ICONTORSOblinger.png", 500, "", false, true},
}};

// ---- Building tables -------------------------------------------------------------------------

// The owned bit of a clothing item: 1 for the default item, else 1 shifted left by index - 1.
std::uint32_t ownedBitOf(int itemIndex);

// The store table of the category for its owned mask, in display order; weapon rows listed only
// with the marker need markerSet. Empty outside 0 to 6.
std::vector<StoreItemData> buildStoreTable(ItemCategory category, std::uint32_t ownedMask, bool markerSet);

// The price that splits the thief lists: an item priced exactly so stands in both.
inline constexpr int kRareThiefPrice = 200;

struct ThiefLists {
    std::vector<StoreItemData> common; // unowned, priced at most 200
    std::vector<StoreItemData> rare;   // unowned, priced at least 200
};

// The lists of items a thief can drop, from the clothing tables given in kThiefListOrder.
ThiefLists buildThiefLists(std::span<const std::vector<StoreItemData>* const> tablesInThiefOrder);

// The row a thief drop returns when a list is empty: index and category -1, nothing to show.
StoreItemData noThiefItem();
