// The particle property lists of the game and the pictures they draw with, all in "particles/" at
// master scale (the game scales the systems by its resource scale).
#pragma once

#include "tools/assetgen/AssetWriter.h"

namespace kovra::assetgen {

// Writes "particles/<name>.plist" for every particle list name and the textures they name. False,
// with a log line, when a name has no design or a file cannot be written.
bool writeParticleAssets(AssetWriter& writer);

} // namespace kovra::assetgen
