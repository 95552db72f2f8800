// The two small indicators' skeleton files: the round's grade label "scoreTag.json" (a word that
// pops up, drifts and fades away) and the waiting indicator "hourglass.json" (an hourglass whose
// sand runs out before it turns over), with their art.
#pragma once

#include "tools/assetgen/AssetWriter.h"
#include "tools/assetgen/RegionSet.h"

namespace kovra::assetgen {

// Writes both files into "json/" and adds their regions to the atlas, in a fixed order (call from
// one thread). False, with a log line, when a file cannot be made or written.
bool writeIndicatorSkeletons(AssetWriter& writer, RegionSet& atlas);

} // namespace kovra::assetgen
