// PVR version 2 and 3 headers, their pixel-format tables, and the level walk with software decoding.
#include "engine/platform/ImageReaderPvr.h"

#include "engine/core/ByteReader.h"
#include "engine/core/Configuration.h"
#include "engine/platform/TextureLevels.h"

#include <algorithm>
#include <cstring>
#include <iterator>

namespace kovra {
namespace {

// Reads a PVR texture from memory in either header version. readPvr picks the version by the tag
// at byte 44, and each version reader checks its 52-byte header and maps the stored pixel code to
// a PixelFormat through its table. It then fills a PvrLayout that readLevels hands to walkLevels
// and takeLevels. The only state kept between calls is the version 2 premultiplied setting:
// setPvrV2Premultiplied changes it, and every later readPvrV2 call copies it into its result.
constexpr std::size_t kPvrHeaderSize = 52;
constexpr uint32_t kVersion3 = 0x03525650;
constexpr uint32_t kPremultipliedFlag = 0x02;

// Read by each readPvrV2 call, because version 2 headers carry no premultiplied flag;
// setPvrV2Premultiplied sets it, and it is shared by all callers.
bool g_v2Premultiplied = false;

struct V2Entry {
    uint32_t code; // low byte of the flags
    PixelFormat format;
};

// Searched in order by the low byte of the version 2 flags word; a code absent here, such as 0x14,
// makes readPvrV2 refuse the file.
constexpr V2Entry kV2Formats[] = {
    {0x10, PixelFormat::RGBA4444}, {0x11, PixelFormat::RGB5A1},  {0x12, PixelFormat::RGBA8888},
    {0x13, PixelFormat::RGB565},   {0x15, PixelFormat::RGB888},  {0x16, PixelFormat::I8},
    {0x17, PixelFormat::AI88},     {0x18, PixelFormat::PVRTC2A}, {0x19, PixelFormat::PVRTC4A},
    {0x1A, PixelFormat::BGRA8888}, {0x1B, PixelFormat::A8},
};

struct V3Entry {
    uint64_t code; // channel formats: letters in the low four bytes, bit counts in the high four
    PixelFormat format;
};

// Small values with the high word zero name the compressed formats; the others are the full 64
// bits that readPvrV3 builds from two little-endian words, low word first.
constexpr V3Entry kV3Formats[] = {
    {0, PixelFormat::PVRTC2},
    {1, PixelFormat::PVRTC2A},
    {2, PixelFormat::PVRTC4},
    {3, PixelFormat::PVRTC4A},
    {6, PixelFormat::ETC},
    {0x0808080861726762ull, PixelFormat::BGRA8888},
    {0x0808080861626772ull, PixelFormat::RGBA8888},
    {0x0404040461626772ull, PixelFormat::RGBA4444},
    {0x0105050561626772ull, PixelFormat::RGB5A1},
    {0x0005060500626772ull, PixelFormat::RGB565},
    {0x0008080800626772ull, PixelFormat::RGB888},
    {0x0000000800000061ull, PixelFormat::A8},
    {0x000000080000006Cull, PixelFormat::I8},
    {0x000008080000616Cull, PixelFormat::AI88},
};

// The DXT codes of version 3, which the table above does not map.
constexpr uint64_t kV3Dxt[] = {7, 9, 11};

// Returns the first entry whose code equals the given one, or PixelFormat::NONE when none does;
// both tables work because each entry has code and format.
template <class Table, class Code> PixelFormat lookUp(const Table& table, Code code) {
    const auto found = std::find_if(std::begin(table), std::end(table),
                                    [code](const auto& entry) { return entry.code == code; });
    return found == std::end(table) ? PixelFormat::NONE : found->format;
}

// Zero is excluded explicitly because 0 & (0 - 1) is 0. For example, 64 & 63 is 0, so 64 passes,
// while 48 & 47 is 32, so 48 fails.
bool isPowerOfTwo(uint32_t side) {
    return side != 0 && (side & (side - 1)) == 0;
}

// What both versions share once their headers are read.
struct PvrLayout {
    PixelFormat stored;
    uint32_t width;
    uint32_t height;
    const unsigned char* data;
    std::size_t dataSize;
    int levelCount; // 0: as many as the data holds
    bool premultiplied;
};

// BGRA8888 is refused before any level is walked when the configuration reports no support;
// premultiplied is set on out only after both walkLevels and takeLevels succeed.
bool readLevels(const PvrLayout& layout, DecodedImage& out) {
    if (layout.stored == PixelFormat::BGRA8888 && !Configuration::getInstance()->supportsBGRA8888()) {
        return out.refuse("BGRA8888 needs GPU support");
    }
    std::vector<StoredLevel> levels;
    if (!walkLevels(layout.stored, layout.width, layout.height, layout.data, layout.dataSize,
                    layout.levelCount, levels, out)) {
        return false;
    }
    if (!takeLevels(levels, layout.stored, out)) {
        return false;
    }
    out.premultiplied = layout.premultiplied;
    return true;
}

} // namespace

void setPvrV2Premultiplied(bool premultiplied) {
    g_v2Premultiplied = premultiplied;
}

bool readPvr(const unsigned char* bytes, std::size_t size, DecodedImage& out) {
    // Files shorter than the header fall to readPvrV3, which then refuses them with its own
    // message.
    const bool version2 = size >= kPvrHeaderSize && std::memcmp(bytes + 44, "PVR!", 4) == 0;
    return version2 ? readPvrV2(bytes, size, out) : readPvrV3(bytes, size, out);
}

bool readPvrV2(const unsigned char* bytes, std::size_t size, DecodedImage& out) {
    ByteReader header(bytes, size);
    // The size check comes first so that the tag comparison at byte 44 and the header reads below
    // stay inside the 52 bytes.
    if (size < kPvrHeaderSize || std::memcmp(bytes + 44, "PVR!", 4) != 0) {
        return out.refuse("not a PVR version 2 file");
    }
    // Skips the first word; the reads then take height before width, in the order the header
    // stores them.
    header.skip(4);
    const uint32_t height = *header.readU32LE();
    const uint32_t width = *header.readU32LE();
    header.skip(4); // mipmap count: the data length decides
    // Only the low byte of the flags word names the pixel format; the other bits are ignored.
    const uint32_t code = *header.readU32LE() & 0xFF;
    const uint32_t dataLength = *header.readU32LE();
    if (!Configuration::getInstance()->supportsNPOT() && (!isPowerOfTwo(width) || !isPowerOfTwo(height))) {
        return out.refuse("%u x %u is not a power of two a side", width, height);
    }
    const PixelFormat stored = lookUp(kV2Formats, code);
    if (stored == PixelFormat::NONE) {
        return out.refuse("pixel format 0x%02X is not read", code);
    }
    // size is at least 52 here, so the subtraction cannot wrap; for example, a 1000-byte file
    // allows at most 948 bytes of data.
    if (dataLength > size - kPvrHeaderSize) {
        return out.refuse("the header gives %u bytes of data, %zu follow", dataLength, size - kPvrHeaderSize);
    }
    // A level count of 0 lets the walk take as many levels as dataLength holds.
    return readLevels({stored, width, height, bytes + kPvrHeaderSize, dataLength, 0, g_v2Premultiplied}, out);
}

bool readPvrV3(const unsigned char* bytes, std::size_t size, DecodedImage& out) {
    ByteReader header(bytes, size);
    if (size < kPvrHeaderSize || *header.readU32LE() != kVersion3) {
        return out.refuse("not a PVR version 3 file");
    }
    const uint32_t flags = *header.readU32LE();
    const uint64_t low = *header.readU32LE();
    // The second word read becomes the high half, and the first word fills the low 32 bits.
    const uint64_t code = static_cast<uint64_t>(*header.readU32LE()) << 32 | low;
    header.skip(8); // colour space, channel type
    const uint32_t height = *header.readU32LE();
    const uint32_t width = *header.readU32LE();
    const uint32_t depth = *header.readU32LE();
    const uint32_t surfaces = *header.readU32LE();
    const uint32_t faces = *header.readU32LE();
    const uint32_t levelCount = *header.readU32LE();
    const uint32_t metadataLength = *header.readU32LE();
    // Checked before the lookup so that DXT files get their own message rather than the generic
    // unknown-format one.
    if (std::find(std::begin(kV3Dxt), std::end(kV3Dxt), code) != std::end(kV3Dxt)) {
        return out.refuse("DXT blocks in a version 3 file are not read");
    }
    const PixelFormat stored = lookUp(kV3Formats, code);
    if (stored == PixelFormat::NONE) {
        return out.refuse("pixel format 0x%016llX is not read", static_cast<unsigned long long>(code));
    }
    if (depth > 1 || surfaces > 1 || faces > 1) {
        return out.refuse("%u slices, %u surfaces and %u faces: only one 2D surface is read", depth, surfaces,
                          faces);
    }
    if (levelCount == 0) {
        return out.refuse("no mip levels");
    }
    // Keeps dataStart within size, so size - dataStart below cannot wrap; every byte after the
    // metadata is handed to the walk.
    if (metadataLength > size - kPvrHeaderSize) {
        return out.refuse("%u bytes of metadata, %zu follow the header", metadataLength,
                          size - kPvrHeaderSize);
    }
    const std::size_t dataStart = kPvrHeaderSize + metadataLength;
    // The header's level count is capped at kMaxMipmapLevels before the cast to int, and
    // premultiplication comes from flag bit 0x02.
    return readLevels({stored, width, height, bytes + dataStart, size - dataStart,
                       static_cast<int>(std::min<uint32_t>(levelCount, kMaxMipmapLevels)),
                       (flags & kPremultipliedFlag) != 0},
                      out);
}

} // namespace kovra
