// The game's bitmap fonts, rendered natively for every resolution folder: the outlined main font,
// the face that lies exactly on it, and the price font with its dark outline baked in.
#pragma once

#include "tools/assetgen/AssetWriter.h"

namespace kovra::assetgen {

// Writes "<folder>/<name>.fnt" and its page "<folder>/<name>.png" for every font and resolution
// folder. False, with a log line, when the face cannot be read or a file cannot be written.
bool writeFontAssets(AssetWriter& writer);

} // namespace kovra::assetgen
