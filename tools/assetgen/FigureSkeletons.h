// The player figure's five skeleton files, "json/wirebody<Weapon>.json": one rig, skin and set-up
// pose shared by all five, each with its weapon's animations.
#pragma once

#include "tools/assetgen/AssetWriter.h"
#include "tools/assetgen/RegionSet.h"

namespace kovra::assetgen {

// Adds the figure's regions and the outfit regions to the skeleton atlas (call once per atlas) and
// writes the five files. False, with a log line, when a file cannot be written.
bool writeFigureSkeletons(AssetWriter& writer, RegionSet& atlas);

} // namespace kovra::assetgen
