// Frames as 16-bit samples, floating-point ones scaled.
#include "engine/audio/linux/SndFileFrames.h"

#include "engine/math/Saturate.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace kovra {
namespace {

// With this scale, +1.0 becomes 32768, one past the short maximum, which the saturating conversion
// clips to 32767; -1.0 becomes exactly -32768.
constexpr float kFullScale = 32768.0f;
constexpr std::size_t kScratchSamples = 4096;

bool holdsFloatingPoint(const SF_INFO& info) {
    const int encoding = info.format & SF_FORMAT_SUBMASK;
    return encoding == SF_FORMAT_FLOAT || encoding == SF_FORMAT_DOUBLE;
}

short toShort(float sample) {
    return truncateSaturating<short>(std::nearbyint(sample * kFullScale));
}

} // namespace

sf_count_t readShortFrames(SNDFILE* file, const SF_INFO& info, short* out, sf_count_t frames) {
    // With fewer than one channel, the read goes to libsndfile as is, which also keeps the
    // division below from dividing by zero.
    if (!holdsFloatingPoint(info) || info.channels < 1) {
        return sf_readf_short(file, out, frames);
    }
    const auto channels = static_cast<sf_count_t>(info.channels);
    // With 2 channels, each read takes 2048 frames, filling the 4096-sample scratch buffer. Above
    // 4096 channels this is 0, the first read gets nothing, and the function returns 0.
    const sf_count_t chunkFrames = static_cast<sf_count_t>(kScratchSamples) / channels;
    std::array<float, kScratchSamples> scratch;
    sf_count_t done = 0;
    while (done < frames) {
        const sf_count_t got = sf_readf_float(file, scratch.data(), std::min(chunkFrames, frames - done));
        // On the end of the file or an error, the frames converted so far are returned.
        if (got <= 0) {
            break;
        }
        std::transform(scratch.begin(), scratch.begin() + got * channels, out + done * channels, toShort);
        done += got;
    }
    return done;
}

} // namespace kovra
