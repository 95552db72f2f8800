// The sound-file loaders: files decoded (SoundFile.h says which kinds, and how) into PCM ready for
// an OpenAL buffer.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace kovra {

// PCM and what OpenAL needs to know of it.
struct KAAudioData {
    std::vector<unsigned char> bytes;
    int format = 0; // AL_FORMAT_MONO8 0x1100, MONO16 0x1101, STEREO8 0x1102 or STEREO16 0x1103
    int frequency = 0;
};

// A path whose extension is "wav" in any case, or that has no extension, goes to the WAV reader,
// every other one to the converting reader.
std::optional<KAAudioData> KAGetOpenALAudioData(const std::string& path);

// The WAV reader: samples as stored, accepting only little-endian linear PCM of 8 or 16 bits in one
// or two channels. The converting reader: any kind the engine reads in one or two channels, as
// 16-bit signed native PCM at the file's rate (floating-point samples scaled from full scale 1.0).
// Both open the file as the music player does, check every size the file declares against the file
// itself (64-bit) and the engine's limits, and fail on a file that lost its end
// (SoundFileTruncation.h says how each kind is judged), whose trusted length decodes short or whose
// decoder breaks off, and on a rate outside the engine's range. A stream whose length is an
// estimate or unknown (an MP3 without a Xing tag, a FLAC written to a pipe) yields every frame that
// decodes, within the size limit. A failure logs one line naming the file.
std::optional<KAAudioData> KAloadWaveAudioData(const std::string& path);
std::optional<KAAudioData> KAloadCafAudioData(const std::string& path);

// The same readers over a file's bytes in memory; they log nothing.
std::optional<KAAudioData> KAloadWaveAudioDataFromMemory(const unsigned char* bytes, std::size_t size);
std::optional<KAAudioData> KAloadCafAudioDataFromMemory(const unsigned char* bytes, std::size_t size);

} // namespace kovra
