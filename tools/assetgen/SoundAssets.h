// The asset tree's sounds: every effect as "sfx/<name>.caf" and every music loop as
// "music/<name>.aifc".
#pragma once

#include "tools/assetgen/AssetWriter.h"

namespace kovra::assetgen {

// Synthesises and writes them all; false (with a log line naming the file) when any cannot be made
// or written. Keeps no state: it may run on a thread of its own beside the other writers.
bool writeSoundAssets(AssetWriter& writer);

} // namespace kovra::assetgen
