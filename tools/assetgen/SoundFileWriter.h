// Encodes synthesised samples as 16-bit PCM sound files in memory: CAF for effects, AIFF-C for music.
#pragma once

#include "tools/assetgen/SoundSynth.h"

#include <optional>
#include <string>
#include <vector>

namespace kovra::assetgen {

// Mono 16-bit 'lpcm' in a CAF container at kSampleRate. `name` only labels the log line of a failure.
std::optional<std::vector<unsigned char>> encodeCaf(const Samples& samples, const std::string& name);

// Stereo 16-bit PCM in an AIFF-C container ('AIFC', compression 'sowt': little-endian samples) at
// kSampleRate; a longer channel is cut to the shorter one.
std::optional<std::vector<unsigned char>> encodeAiffC(const StereoSamples& samples, const std::string& name);

} // namespace kovra::assetgen
