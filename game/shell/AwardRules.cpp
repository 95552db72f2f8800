// Looking up an award row.
#include "game/shell/AwardRules.h"

const AwardRow* awardRow(int weaponMode, AwardReason reason) {
    // Returns the first row matching both mode and reason, scanning the rows in order.
    for (const AwardRow& row : kAwardRows) {
        if (row.weaponMode == weaponMode && row.reason == reason) {
            return &row;
        }
    }
    return nullptr;
}
