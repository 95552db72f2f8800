// The outfit art: every hat, hair cut, face piece, pair of glasses, torso piece and pair of shoes
// drawn twice from one drawing, as the store icon (a sprite-sheet frame) and as the figure's
// attachment (a skeleton-atlas region placed by FigureGeometry.h).
#pragma once

#include "tools/assetgen/RegionSet.h"
#include "tools/assetgen/SkeletonDef.h"

#include <string_view>
#include <vector>

namespace kovra::assetgen {

// Adds every icon frame named in outfitCategories() (94) to the sheet.
void addOutfitIcons(RegionSet& sheet);

// An attachment of the figure's default skin on an outfit slot.
struct OutfitRegion {
    std::string_view
        slot; // "hat", "hair", "face", "glasses", "torso front", "torso back", "left foot", "right foot"
    RegionDef region; // path "outfit/<attachment>"; x and y relative to the slot's anchor bone
};

// Adds one atlas region per outfit attachment and returns the 108 skin entries of every slot (the
// feet share their regions: the right foot's bone mirrors them).
std::vector<OutfitRegion> addOutfitRegions(RegionSet& atlas);

} // namespace kovra::assetgen
