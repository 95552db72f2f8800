// The game service's identifiers as the game uses them: one leaderboard per weapon mode and the
// fourteen achievements, with the names the service's views show. The service keeps its own copy of
// the identifiers; a test checks that the two agree.
#pragma once

#include <array>
#include <string_view>

// By weapon mode, 0 to 4.
inline constexpr std::array<std::string_view, 5> kLeaderboardIds{
    "kLeaderboardKVWB2Pistols", "kLeaderboardKVWB2Paintball", "kLeaderboardKVWB2Shotgun",
    "kLeaderboardKVWB2Lazorz",  "kLeaderboardKVWB2Uzis",
};

// The board's name in the leaderboard view, by weapon mode.
inline constexpr std::array<std::string_view, 5> kLeaderboardTitles{"PISTOLS", "PAINTBALL", "SHOTGUN",
                                                                    "LAZORZ", "UZIS"};

struct AchievementInfo {
    std::string_view id;
    std::string_view title;       // in the achievements view and the completion banner
    std::string_view description; // what earns it
};

// In the order the achievements view lists them.
inline constexpr std::array<AchievementInfo, 14> kAchievements{{
    {"kAchKVWB2PistolPro", "PISTOLS PRO", "Score 1500 points with Pistols"},
    {"kAchKVWB2PaintballPro", "PAINTBALL PRO", "Score 1500 points with Paintball"},
    {"kAchKVWB2ShotgunPro", "SHOTGUN PRO", "Score 1500 points with Shotgun"},
    {"kAchKVWB2LazorzPro", "LAZORZ PRO", "Score 1500 points with Lazorz"},
    {"kAchKVWB2UziPro", "UZIS PRO", "Score 1500 points with Uzis"},
    {"kAchKVWB2Play2Pistols", "PISTOLS TWICE", "Play 2 rounds in a row with Pistols"},
    {"kAchKVWB2Play2Paintball", "PAINTBALL TWICE", "Play 2 rounds in a row with Paintball"},
    {"kAchKVWB2Play2Shotgun", "SHOTGUN TWICE", "Play 2 rounds in a row with Shotgun"},
    {"kAchKVWB2Play2Lazorz", "LAZORZ TWICE", "Play 2 rounds in a row with Lazorz"},
    {"kAchKVWB2Play2Uzi", "UZIS TWICE", "Play 2 rounds in a row with Uzis"},
    {"kAchKVWB2Buy1", "FIRST BUY", "Buy an item"},
    {"kAchKVWB2Buy5", "SHOPPER", "Buy 5 items"},
    {"kAchKVWB2Buy10", "BIG SHOPPER", "Buy 10 items"},
    {"kAchKVWB2Buy20", "SHOPAHOLIC", "Buy 20 items"},
}};

// The achievement's row; null for an identifier the game does not have.
const AchievementInfo* achievementInfo(std::string_view id);
