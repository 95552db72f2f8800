// The 32 shootable buttons' skeleton files: a target disc with its picture and word, the shadow
// that the store hit-tests, a looping idle, "shot" and, on the play button, "pulse".
#pragma once

#include "tools/assetgen/AssetWriter.h"
#include "tools/assetgen/RegionSet.h"

namespace kovra::assetgen {

// Writes "json/<file>" for every button of buttonSkeletons() and adds the regions they show to the
// atlas, in a fixed order (call from one thread); then the record of the words painted into the art,
// the buttons' and the "new" badge's (game/assets/PaintedWordsRecord.h). False, with a log line, when a
// file cannot be made or written.
bool writeButtonSkeletons(AssetWriter& writer, RegionSet& atlas);

} // namespace kovra::assetgen
