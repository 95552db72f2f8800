// Looking up an achievement's row.
#include "game/shell/GameServiceIds.h"

// Searches in list order and returns a pointer into kAchievements, or null when no id matches
// exactly.
const AchievementInfo* achievementInfo(std::string_view id) {
    for (const AchievementInfo& info : kAchievements) {
        if (info.id == id) {
            return &info;
        }
    }
    return nullptr;
}
