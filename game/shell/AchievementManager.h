// Achievements at the end of a round and on purchases, and the award items they grant with a popup.
#pragma once

#include "engine/math/Color.h"

namespace kovra {
class Node;
}

// Posts through the game-service wrapper (cached there while signed out) and grants items through the
// application object's inventory. Main thread only.
//
//     AchievementManager::getInstance()->checkAchievementsForGameover(mode, score, playLayer);
//     AchievementManager::getInstance()->checkFreeItem(mode, 2, frontEndLayer);   // a mode was bought
//     AchievementManager::getInstance()->awardItem("THIEF ITEM!", "Dropped by the thief", colour,
//                                                  item.iconPath.c_str(), item.label.c_str(),
//                                                  item.category, item.ownedBit, playLayer);
class AchievementManager {
public:
    // The one manager, made on first use.
    static AchievementManager* getInstance();

    // A score of at least 1500 posts the mode's "Pro" achievement and grants its item; from the
    // second round since the front end was built, the mode's "Play2" achievement and its item. A mode
    // outside 0 to 4 posts nothing.
    void checkAchievementsForGameover(int weaponMode, int score, kovra::Node* node);
    // Grants the award item of the mode and reason (0 score, 1 two rounds, 2 bought the mode) unless
    // there is none or it is owned; the popup goes onto the node.
    void checkFreeItem(int weaponMode, int reason, kovra::Node* node);
    // Makes the item owned and new, then queues its popup on the node. When the save fails its check
    // the item is not granted: no popup and no new mark (the save is reset). True when granted.
    bool awardItem(const char* title, const char* message, kovra::Color3B colour, const char* icon,
                   const char* caption, int category, int ownedBit, kovra::Node* node);
    // The store's purchase achievements for the count of items bought before this one ("c4").
    void postPurchaseAchievements(int boughtBefore);

private:
    AchievementManager() = default;
};
