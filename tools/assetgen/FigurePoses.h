// The player figure's animations in body terms: the ready stances, the aims at the six enemy
// panels with their recoil and muzzle flashes, the deaths and the three shame gestures, for each
// weapon.
#pragma once

#include "tools/assetgen/FigureRig.h"
#include "tools/assetgen/SkeletonDef.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kovra::assetgen::figure {

struct PoseKey {
    float time;
    BodyPose pose;
    Curve curve; // toward the next key
};

struct SlotKey {
    float time;
    std::string slot;
    std::optional<std::string> attachment; // none hides the slot
};

struct FigureAnimation {
    std::string name;
    std::string_view weapon; // the weapon shown, as in kWeaponNames
    std::vector<PoseKey> poses;
    std::vector<SlotKey> slots;
};

// The set-up pose of every figure file: the Pistols ready stance.
BodyPose setupPose();
// Every animation of the figure file of the weapon, in the game's order.
std::vector<FigureAnimation> figureAnimations(std::string_view weapon);

// The middle of an enemy panel (0 = A, top left … 5 = F, bottom right) as the figure sees it on a
// 4:3 screen, in skeleton space.
Point panelPoint(int panel);

} // namespace kovra::assetgen::figure
