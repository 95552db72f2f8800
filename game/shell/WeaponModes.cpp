// Display names of the weapon modes.
#include "game/shell/WeaponModes.h"

#include <cctype>

// Returns a fresh copy of the table entry, so changing the case never touches kWeaponModeNames.
std::string weaponModeName(int mode, bool keepCapital, bool upperCase) {
    // A negative or too-large mode returns early, so the array is never indexed out of range.
    if (mode < 0 || mode >= static_cast<int>(kWeaponModeNames.size())) {
        return {};
    }
    std::string name(kWeaponModeNames[static_cast<std::size_t>(mode)]);
    if (upperCase) {
        for (char& letter : name) {
            letter = static_cast<char>(std::toupper(static_cast<unsigned char>(letter)));
        }
    } else if (!keepCapital) {
        // Only the first letter is lowered; all five names are non-empty, so name[0] exists.
        name[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(name[0])));
    }
    return name;
}
