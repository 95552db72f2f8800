// The rows of the weapon pages, which build their own list: the five weapon modes, a tile for the
// weapon still to come, and the weapon vote while the player has not voted.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

struct WeaponPageRow {
    std::string_view label;
    std::string_view iconPath;
    int itemIndex; // the weapon mode for rows 1 to 5
    std::uint32_t ownedBit;
    bool ownedBySave; // the owned-weapons mask of the save ("o7"); otherwise always owned
    std::string_view priceText;
};

inline constexpr int kWeaponPrice = 500;
inline constexpr int kComingSoonIndex = 5;
inline constexpr int kVoteIndex = 6;

inline constexpr std::array<WeaponPageRow, 6> kWeaponPageRows{{
    {"PISTOLS", "weapons/ICONWEAPONpistols.png", 0, 1, false, "100"},
    {"PAINTBALL", "weapons/ICONWEAPONpaintball.png", 1, 1, false, "100"},
    {"SHOTGUN", "weapons/ICONWEAPONshotgun.png", 2, 1, true, "500"},
    {"UZIS", "weapons/ICONWEAPONuzi.png", 4, 2, true, "500"},
    {"LAZORZ", "weapons/ICONWEAPONlazorz.png", 3, 4, true, "500"},
    {"COMING SOON", "weapons/ICONWEAPONrocketLauncher.png", kComingSoonIndex, 1, false, "500"},
}};

inline constexpr WeaponPageRow kVoteRow{"", "weapons/ICONWEAPONvoteIcon.png", kVoteIndex, 1, false, ""};

// The weapon vote: "v2" holds kVoteOpen until the player votes, then kVoteCast.
inline constexpr std::string_view kVoteKey = "v2";
inline constexpr int kVoteOpen = 25;
inline constexpr int kVoteCast = 26;
