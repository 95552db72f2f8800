// The store pages' rules as data: colours, the action button's modes, the window's pieces, paging,
// the buy achievements and the analytics words. Values and spellings are the game's.
#pragma once

#include "engine/math/Color.h"

#include <array>
#include <string>
#include <string_view>

// ---- Colours ---------------------------------------------------------------------------------

inline constexpr kovra::Color3B kStoreWindowColour{104, 242, 255}; // window, tiles, selected frame
inline constexpr kovra::Color3B kActionShotColour{13, 217, 2};
inline constexpr kovra::Color3B kBackShotColour{253, 32, 35};
inline constexpr kovra::Color3B kArrowShotColour{252, 144, 3};
inline constexpr kovra::Color3B kSinglePlayerPopupTint{13, 217, 2};
inline constexpr kovra::Color3B kMatchPopupTint{148, 47, 254};
inline constexpr kovra::Color3B kStoreHeaderOverlay{104, 242, 255};
inline constexpr kovra::Color3B kStoreHeaderMain{1, 167, 182};

// ---- The action button -----------------------------------------------------------------------

enum BuyMode : int {
    kBuyModeNone = 0, // hidden
    kBuyModeBuy = 1,
    kBuyModeEquip = 2,
    kBuyModeUnequip = 3,
    kBuyModePlay = 4,
};

// The mode's word: its idle animation, and with "Button.json" its skeleton. Any mode above 3 plays.
constexpr std::string_view buyModeWord(int mode) {
    switch (mode) {
    case kBuyModeBuy:
        return "buy";
    case kBuyModeEquip:
        return "equip";
    case kBuyModeUnequip:
        return "unequip";
    default:
        return "play";
    }
}

// ---- The window ------------------------------------------------------------------------------

inline constexpr int kStoreWindowRows = 8;

// 10 columns on a wide screen, else 8.
int storeWindowColumns(float screenAspect);

// One cell of the window: its frame, the backing drawn under it ("" for none), its rotation in
// degrees and its x flip (1 or -1).
struct PanelPiece {
    std::string_view frame;
    std::string_view backing;
    float rotation;
    float flip;
};

// Corners, edges and inside of a window of the given columns (rows are always 8).
PanelPiece panelPiece(int row, int column, int columns);

// ---- The grid --------------------------------------------------------------------------------

inline constexpr int kItemsPerPage = 9;

// What the counter and arrows show for a list: the last page (0 for an empty list), the page index
// kept within it, and whether the counter and arrows show (from nine items on).
struct StorePaging {
    int lastPage = 0;
    int pageIndex = 0;
    bool controlsShown = false;
    std::string counterText; // "PAGE 1/2"
};

StorePaging storePaging(int itemCount, int pageIndex);

// ---- Buying ----------------------------------------------------------------------------------

// Posted at 100 percent once the items bought before this purchase reach the count.
struct BuyAchievement {
    int boughtBefore;
    std::string_view identifier;
};

inline constexpr std::array<BuyAchievement, 4> kBuyAchievements{{
    {0, "kAchKVWB2Buy1"},
    {4, "kAchKVWB2Buy5"},
    {9, "kAchKVWB2Buy10"},
    {19, "kAchKVWB2Buy20"},
}};

inline constexpr std::string_view kItemsBoughtKey = "c4";

// The analytics action of a purchase: "Successful" + the category's word + "Purchase"; the word is
// empty outside the categories.
std::string purchaseAnalyticsAction(int category);
