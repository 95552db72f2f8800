// The game's sound effects, one recipe each: gunshots per weapon, the enemy's distant shots, hits,
// coins, chimes, and the clicks and swishes of the menus.
#pragma once

#include "tools/assetgen/SoundSynth.h"

#include <string_view>

namespace kovra::assetgen {

// The finished effect by short name: mono, free of DC, faded in and out, and levelled so that
// every effect sits at a consistent loudness with its peak at most -1 dBFS. Empty for a name
// without a recipe.
Samples renderSoundEffect(std::string_view name);

} // namespace kovra::assetgen
