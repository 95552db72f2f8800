// The player figure's own art: the wire body, head, limbs and hands, the five weapons, the muzzle
// flashes and the paint splat, drawn as skeleton-atlas regions and placed on the figure's slots.
#pragma once

#include "tools/assetgen/FigureRig.h"
#include "tools/assetgen/RegionSet.h"
#include "tools/assetgen/SkeletonDef.h"

#include <array>
#include <string>
#include <string_view>
#include <vector>

namespace kovra::assetgen::figure {

// How a weapon sits in the hand. Gun-bone space: the barrel along +x, the grip at the origin.
struct GunArt {
    std::string_view weapon;     // as in kWeaponNames
    std::string_view attachment; // on both gun slots
    std::string_view flash;      // on both flash slots
    bool twoHanded;              // one gun, held by both hands
    Point muzzle;
    Point foreEnd; // where the supporting hand holds a two-handed gun
};

// In kWeaponNames order.
const std::array<GunArt, 5>& gunArts();
// The Pistols entry for a name that is not a weapon.
const GunArt& gunArt(std::string_view weapon);

// "left gun", "right hand", ...: the name of a part on one side.
std::string sided(Side side, std::string_view part);

inline constexpr std::string_view kShotDecalAttachment = "shotDecal";

struct SlotRegion {
    std::string slot;
    RegionDef region;
};

// Adds the figure's regions ("wirebody/...") to the atlas and returns their skin entries. The head
// region reaches up to headTop (its corners are clear) so that the set-up bounding box can be
// centred on the origin.
std::vector<SlotRegion> addFigureArt(RegionSet& atlas, float headTop);

} // namespace kovra::assetgen::figure
