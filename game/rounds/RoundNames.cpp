// Name builders over the panel table and the weapon modes.
#include "game/rounds/RoundNames.h"

#include "game/rounds/PanelTable.h"
#include "game/shell/WeaponModes.h"

// Panel 3 gives "D" here and "C" from mirroredPanelLetter. Anything outside 0 to 5 gives an empty
// string.
std::string panelLetter(int panel) {
    return isPanel(panel) ? std::string(kPanels[static_cast<std::size_t>(panel)].letter) : std::string();
}

std::string mirroredPanelLetter(int panel) {
    return isPanel(panel) ? std::string(kPanels[static_cast<std::size_t>(panel)].mirroredLetter)
                          : std::string();
}

// For example, pose 7 is "BC". Any number outside the table gives an empty string.
std::string poseName(int pose) {
    return pose >= 0 && pose < kPoseCount ? std::string(kPoseNames[static_cast<std::size_t>(pose)])
                                          : std::string();
}

// Mode 0 gets no suffix. This matches figureSkeletonFile still naming that mode in full.
std::string weaponSuffix(int weaponMode) {
    return weaponMode == 0 ? std::string() : weaponModeName(weaponMode, true, false);
}

std::string figureSkeletonFile(int weaponMode) {
    return "wirebody" + weaponModeName(weaponMode, true, false) + ".json";
}

std::string enemySkeletonFile(int panel, bool thief, int weaponMode) {
    if (!isPanel(panel)) {
        return {};
    }
    const PanelRow row = kPanels[static_cast<std::size_t>(panel)].row;
    // Panel 4 for a thief gives "side" + "Thief" + the mode name + ".json".
    return std::string(rowWord(row)) + (thief ? "Thief" : "Enemy") + weaponModeName(weaponMode, true, false) +
           ".json";
}

std::string weaponParticleFile(int weaponMode, const std::string& letter) {
    return weaponModeName(weaponMode, false, false) + letter + ".plist";
}

std::string gunmanDeathName(int phase, int variant) {
    return (phase == 0 ? "shotEntry" : "shotAim") + std::to_string(variant);
}

std::string thiefDeathName(ThiefDrop drop, int panel, int weaponMode) {
    // Any drop that is neither coins nor an item uses the rare-item name. Right-side panels add
    // "Flipped", so panel 5 with Item gives "shotItemFlipped" plus the suffix.
    std::string name = drop == ThiefDrop::Coins  ? "shotCoin"
                       : drop == ThiefDrop::Item ? "shotItem"
                                                 : "shotItemRare";
    if (isPanel(panel) && kPanels[static_cast<std::size_t>(panel)].rightSide) {
        name += "Flipped";
    }
    return name + weaponSuffix(weaponMode);
}

std::string coinAwardText(int coins) {
    // Only two or more coins take the plural: 1 gives "Got 1 coin!" and 0 gives "Got 0 coin!".
    return "Got " + std::to_string(coins) + (coins >= 2 ? " coins!" : " coin!");
}
