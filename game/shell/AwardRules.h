// Achievements and award items as rules: which achievement a round or a purchase earns, which item
// goes with it, and how the popup that grants an item looks. Values and spellings are the game's.
#pragma once

#include "engine/math/Color.h"
#include "game/shell/ItemCatalogue.h"

#include <array>
#include <cstdint>
#include <string_view>

// A round reaching this score earns its mode's "Pro" achievement.
inline constexpr int kProScore = 1500;
// The rounds since the front end was built that earn a mode's "Play2" achievement.
inline constexpr int kPlayTwiceRounds = 2;

// By weapon mode, 0 to 4.
inline constexpr std::array<std::string_view, 5> kProAchievementIds{
    "kAchKVWB2PistolPro", "kAchKVWB2PaintballPro", "kAchKVWB2ShotgunPro",
    "kAchKVWB2LazorzPro", "kAchKVWB2UziPro",
};
inline constexpr std::array<std::string_view, 5> kPlayTwiceAchievementIds{
    "kAchKVWB2Play2Pistols", "kAchKVWB2Play2Paintball", "kAchKVWB2Play2Shotgun",
    "kAchKVWB2Play2Lazorz",  "kAchKVWB2Play2Uzi",
};

// A purchase earns each achievement whose count the items bought before it ("c4") reaches.
struct PurchaseAchievement {
    std::string_view id;
    int boughtBefore;
};
inline constexpr std::array<PurchaseAchievement, 4> kPurchaseAchievements{{
    {"kAchKVWB2Buy1", 0},
    {"kAchKVWB2Buy5", 4},
    {"kAchKVWB2Buy10", 9},
    {"kAchKVWB2Buy20", 19},
}};

// Why an award item is granted (checkFreeItem's reason).
enum class AwardReason : int {
    ProScore = 0,    // a score of at least kProScore
    PlayedTwice = 1, // kPlayTwiceRounds rounds in a row with the mode
    BoughtMode = 2,  // the weapon mode was bought
};

// One award item; (mode, reason) pairs without a row grant nothing.
struct AwardRow {
    int weaponMode;
    AwardReason reason;
    std::string_view label;
    ItemCategory category;
    std::uint32_t ownedBit;
    std::string_view iconPath;
    std::string_view message;
};

inline constexpr std::array<AwardRow, 11> kAwardRows{{
    {2, AwardReason::ProScore, "ASSAULT BOOTS", ItemCategory::Shoes, 16384, "shoes/ICONSHOESassaultBoot.png",
     "Scored 1500 points with: Shotgun"},
    {3, AwardReason::ProScore, "LAZORPLATE", ItemCategory::Torso, 4096, "torso/ICONTORSOchestplate.png",
     "Scored 1500 points with: Lazorz"},
    {4, AwardReason::ProScore, "GREY MILITARY CUT", ItemCategory::Hair, 2048, "hair/ICONHAIRmilitaryGrey.png",
     "Scored 1500 points with: Uzis"},
    {0, AwardReason::PlayedTwice, "SHARPSHOOTER SHADES", ItemCategory::Glasses, 2048,
     "glasses/ICONGLASSESsharpshooter.png", "Played 2 rounds with: Pistols"},
    {1, AwardReason::PlayedTwice, "PAINTBALL GOGGLES", ItemCategory::Glasses, 4096,
     "glasses/ICONGLASSESpaintball.png", "Played 2 rounds with: Paintball"},
    {2, AwardReason::PlayedTwice, "P.D. HAT", ItemCategory::Hats, 4096, "hats/ICONHATpd.png",
     "Played 2 rounds with: Shotgun"},
    {3, AwardReason::PlayedTwice, "ROBOT ANTENNAE", ItemCategory::Hats, 16384, "hats/ICONHATrobotAntenae.png",
     "Played 2 rounds with: Lazorz"},
    {4, AwardReason::PlayedTwice, "DAPPER MOUSTACHE", ItemCategory::Faces, 65536, "face/ICONFACEdapper.png",
     "Played 2 rounds with: Uzis"},
    {2, AwardReason::BoughtMode, "BANDOLIER", ItemCategory::Torso, 2, "torso/ICONTORSObandolierFront.png",
     "Purchased Shotgun Mode"},
    {3, AwardReason::BoughtMode, "BIONIC GLASSES", ItemCategory::Glasses, 8192,
     "glasses/ICONGLASSESlazorz.png", "Purchased Lazorz Mode"},
    {4, AwardReason::BoughtMode, "TACTICAL VEST", ItemCategory::Torso, 16384, "torso/ICONTORSOtactical.png",
     "Purchased Uzi Mode"},
}};

// The row of the mode and reason; null when they grant nothing.
const AwardRow* awardRow(int weaponMode, AwardReason reason);

// ---- The popup that grants an item ----

inline constexpr std::string_view kAchievementItemTitle = "ACHIEVEMENT ITEM!";
inline constexpr std::string_view kBonusItemTitle = "BONUS ITEM!";
inline constexpr std::string_view kThiefItemTitle = "THIEF ITEM!";
inline constexpr std::string_view kRareThiefItemTitle = "RARE THIEF ITEM!";
inline constexpr std::string_view kThiefItemMessage = "Dropped by the thief";

inline constexpr kovra::Color3B kAchievementItemColour{252, 144, 3};
inline constexpr kovra::Color3B kBonusItemColour{13, 217, 2};
// A weapon mode bought on the match weapon page.
inline constexpr kovra::Color3B kBonusItemMatchPageColour{148, 47, 254};
inline constexpr kovra::Color3B kThiefItemColour{63, 212, 234};
inline constexpr kovra::Color3B kRareThiefItemColour{176, 55, 253};
