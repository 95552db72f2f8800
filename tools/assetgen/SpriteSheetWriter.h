// The sprite sheet of the game's frames (property list of format 2 plus one page image) and the
// skeleton atlas of its attachment regions (text atlas plus its pages), one of each per resolution
// folder.
#pragma once

#include "tools/assetgen/AssetWriter.h"
#include "tools/assetgen/RegionSet.h"

#include <string>

namespace kovra::assetgen {

// Writes "<folder>/<baseName>.plist" and "<folder>/<baseName>.png" for every resolution folder.
// The sheet must fit one page of 4096 pixels at master scale; false, with a log line, otherwise.
bool writeSpriteSheet(AssetWriter& writer, const RegionSet& frames, const std::string& baseName);
// The property-list text for frames packed on one page named pageFileName.
std::string spriteSheetText(const RegionPages& packed, const std::string& pageFileName);

// Writes "<folder>/<baseName>.atlas" and its pages "<baseName>.png", "<baseName>_2.png", ... for
// every resolution folder (pages of at most 2048 pixels).
bool writeSkeletonAtlas(AssetWriter& writer, const RegionSet& regions, const std::string& baseName);
// The atlas text for regions packed on pages named by pageFileNames (one per page).
std::string skeletonAtlasText(const RegionPages& packed, const std::vector<std::string>& pageFileNames);

} // namespace kovra::assetgen
