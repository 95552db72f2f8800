// Every interface frame of the sprite sheet except the outfit icons (popups, HUD, store window,
// header and weapon icons, logo, backdrops), and the interface images opened as files.
#pragma once

#include "tools/assetgen/AssetWriter.h"
#include "tools/assetgen/RegionSet.h"

namespace kovra::assetgen {

// Adds the 62 frames at master scale, in the sheet table's order. Call from one thread.
void addUiFrames(RegionSet& sheet);

// Writes "common/HelloWorld.png" and, in every resolution folder, "bgTile.png", "credits.png" and
// the five "panel/…" pieces (the same pixels as their frames). False, with a log line, when a file
// cannot be drawn or written.
bool writeUiImages(AssetWriter& writer);

} // namespace kovra::assetgen
