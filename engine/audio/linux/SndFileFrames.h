// Reading libsndfile frames as the 16-bit samples OpenAL buffers take, for the effect loader and
// the music player alike.
#pragma once

#include <sndfile.h>

namespace kovra {

// Reads up to `frames` frames of the open file into out (frames x channels samples) and returns
// how many were read. Integer samples convert as libsndfile converts them; floating-point samples,
// full scale at +-1.0, are scaled to 16 bits and clipped (libsndfile alone would round them to
// 0 and +-1, which is silence).
sf_count_t readShortFrames(SNDFILE* file, const SF_INFO& info, short* out, sf_count_t frames);

} // namespace kovra
