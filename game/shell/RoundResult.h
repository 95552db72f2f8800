// What a finished round leaves behind for the game-over steps and the statistics.
#pragma once

#include <vector>

struct RoundResult {
    int weaponMode = 0;
    int score = 0;
    int kills = 0;
    int coins = 0; // credited to the save during the round
    int itemsWon = 0;
    int rareItemsWon = 0;
    bool failedByMisses = false;      // lost to the third miss rather than to a shot alone
    std::vector<float> reactionTimes; // of every hit, in hundredths of a second
};
