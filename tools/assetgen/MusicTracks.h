// The two music loops, written down as chords, melodies and drum patterns and played by synthesised
// instruments: "title" (a driving minor-key action theme) and "store" (a light major-key shopping tune).
#pragma once

#include "tools/assetgen/SoundSynth.h"

#include <string_view>

namespace kovra::assetgen {

// The finished loop by name: stereo, a whole number of bars long, with every tail that runs past
// the end wrapped round to the start so that it repeats without a seam; peak at most -1 dBFS.
// Empty for a name without a score.
StereoSamples renderMusicTrack(std::string_view name);

} // namespace kovra::assetgen
