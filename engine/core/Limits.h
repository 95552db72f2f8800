// The limits that every reader of outside data checks sizes and counts against, in one place.
#pragma once

#include <cstddef>
#include <cstdint>

namespace kovra::limits {

// Largest width or height of a decoded image or texture, in pixels.
constexpr int kMaxImageSide = 16384;
// Largest number of bytes one inflate (zlib, gzip, KVZ) may produce.
constexpr std::size_t kMaxInflatedSize = std::size_t{256} << 20;
// Most times deflate can expand its input (a 258-byte match in two bits), so a stream that must
// unpack to more than this many bytes per byte it holds is known to be short before it is inflated.
constexpr std::uint64_t kMaxDeflateRatio = 1032;
// Most pixels an image file may decode to per byte it holds, for the formats whose decoders make a
// picture from far fewer bytes than it needs (JPEG pads a scan that ends early with nothing, and its
// arithmetic coding pads by design) or whose codes can be almost free. Each is a few times the
// flattest picture the format's encoders write at the largest side: JPEG 341 a byte (progressive,
// arithmetic-coded, 4:2:0; a grey Huffman-coded file of a bit a block, 512), WebP 26,038
// (lossless, by libwebp), TIFF 5,448 (CCITT group 4, one bit a pixel). A flat arithmetic-coded JPEG
// in a single scan holds a few hundred bytes at any size, which cannot be told from a scan cut
// short: past the bound it is refused.
constexpr std::uint64_t kMaxJpegPixelsPerByte = 2048;
constexpr std::uint64_t kMaxWebpPixelsPerByte = 65536;
constexpr std::uint64_t kMaxTiffPixelsPerByte = 16384;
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
// Most bytes a binary property list may spread to once read: each value counts what it takes in memory,
// once in the library's tree and once in ours (kPropertyListValueBytes), and each byte of its string or
// data two more, again at every reference to it (a file may share one object among many references, and
// writers share equal strings and numbers). A cap on the whole, not on each byte of the file: ordinary
// sharing spreads a few kilobytes, while a few hundred bytes of arrays that each refer twice to the next
// would spread to gigabytes.
constexpr std::uint64_t kMaxPropertyListSpread = std::uint64_t{32} << 20;
// What one value of a binary property list takes in memory once read, without its string's bytes:
// libplist's node (96 bytes, measured) and our value.
constexpr std::uint64_t kPropertyListValueBytes = 128;
// Most bytes a skeleton's animation frames may copy per byte of its file beyond their own text (a
// deform frame copies its mesh's vertices whole; the game's skeletons copy none): a frame of 12 bytes
// may copy a mesh of 12,288 vertex floats.
constexpr std::uint64_t kMaxSkeletonFrameBytesPerByte = 4096;
// Most particles one particle system may hold.
constexpr int kMaxParticles = 16383;
// Lowest sample rate of a sound file, in hertz: sounds are recorded at a few thousand at the least
// (telephony at 8000), and a header cut short may read as 1.
constexpr int kMinSampleRate = 1000;
// Highest sample rate of a sound file, in hertz: the highest that recorders and OpenAL Soft use.
constexpr int kMaxSampleRate = 384000;

} // namespace kovra::limits
