// The limits that every reader of outside data checks sizes and counts against, in one place.
#pragma once

#include <cstddef>
#include <cstdint>

namespace kovra::limits {

// Largest width or height of a decoded image or texture, in pixels.
constexpr int kMaxImageSide = 16384;
// Largest number of bytes one inflate (zlib, gzip, KVZ) may produce.
constexpr std::size_t kMaxInflatedSize = std::size_t{256} << 20;
// Largest uncompressed zip entry read whole.
constexpr std::size_t kMaxZipEntrySize = std::size_t{256} << 20;
// Largest file read whole into memory.
constexpr std::size_t kMaxFileReadSize = std::size_t{512} << 20;
// Largest settings or state file the program keeps in its home (platform.ini, rating.ini, the game
// service's key and its servers.ini): a few lines each.
constexpr std::size_t kMaxSettingsFileSize = std::size_t{16} << 10;
// Largest file of the key-value store, which holds the game's save: the game writes 74 short keys,
// under 5 KiB, and a larger file is none of its own (it is set aside, never read whole and written
// back at every save).
constexpr std::size_t kMaxStoreFileSize = std::size_t{16} << 10;
// Largest entry (its key and value as the file holds them) of a key the program owns in that file: its
// values are numbers and flags of a few dozen bytes, so that however many it writes and whatever a hand
// edit put in them, they stay far within the file's bound.
constexpr std::size_t kMaxOwnStoreEntrySize = 128;
// Largest list of an install's files: a line of a few dozen bytes per file (an install has 224).
constexpr std::size_t kMaxInstallManifestSize = std::size_t{1} << 20;
// Deepest nesting of JSON values and property-list containers.
constexpr int kMaxNestingDepth = 256;
// Most particles one particle system may hold.
constexpr int kMaxParticles = 16383;
// Lowest sample rate of a sound file, in hertz: sounds are recorded at a few thousand at the least
// (telephony at 8000), and a header cut short may read as 1.
constexpr int kMinSampleRate = 1000;
// Highest sample rate of a sound file, in hertz: the highest that recorders and OpenAL Soft use.
constexpr int kMaxSampleRate = 384000;

} // namespace kovra::limits
