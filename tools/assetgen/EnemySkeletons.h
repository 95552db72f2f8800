// The thirty enemy skeleton files: a gunman and a thief per screen row ("top", "side", "bottom")
// and weapon, authored for the left of the screen facing right, with their art.
#pragma once

#include "tools/assetgen/AssetWriter.h"
#include "tools/assetgen/RegionSet.h"

namespace kovra::assetgen {

// Adds the enemy regions ("enemy/…") to the skeleton atlas, in a fixed order, and writes every
// gunman and thief file of the name table into "json/". Call once, from one thread. False, with a log
// line, when a region cannot be added or a file cannot be made or written.
bool writeEnemySkeletons(AssetWriter& writer, RegionSet& atlas);

} // namespace kovra::assetgen
