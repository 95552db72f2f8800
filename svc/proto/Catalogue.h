// The identifiers the game and the service agree on: one leaderboard per weapon mode and the
// fourteen achievements. The service accepts no others.
#pragma once

#include <array>
#include <string_view>

namespace kovra::svc {

// In weapon-mode order (pistols, paintball, shotgun, lazorz, uzis).
inline constexpr std::array<std::string_view, 5> kBoardIds = {
    "kLeaderboardKVWB2Pistols", "kLeaderboardKVWB2Paintball", "kLeaderboardKVWB2Shotgun",
    "kLeaderboardKVWB2Lazorz",  "kLeaderboardKVWB2Uzis",
};

inline constexpr std::array<std::string_view, 14> kAchievementIds = {
    "kAchKVWB2PistolPro",   "kAchKVWB2PaintballPro", "kAchKVWB2ShotgunPro",     "kAchKVWB2LazorzPro",
    "kAchKVWB2UziPro",      "kAchKVWB2Play2Pistols", "kAchKVWB2Play2Paintball", "kAchKVWB2Play2Shotgun",
    "kAchKVWB2Play2Lazorz", "kAchKVWB2Play2Uzi",     "kAchKVWB2Buy1",           "kAchKVWB2Buy5",
    "kAchKVWB2Buy10",       "kAchKVWB2Buy20",
};

bool isBoardId(std::string_view id);
bool isAchievementId(std::string_view id);

} // namespace kovra::svc
