// ATC textures in KTX files: a 64-byte header, key-value data, then each level after its size field.
#include "engine/platform/ImageReaderKtx.h"

#include "engine/core/ByteReader.h"
#include "engine/platform/TextureLevels.h"

#include <cstring>

namespace kovra {
namespace {

// The 12-byte identifier followed by thirteen 32-bit fields.
constexpr std::size_t kKtxHeaderSize = 64;
constexpr unsigned char kIdentifier[12] = {0xAB, 'K', 'T', 'X', ' ', '1', '1', 0xBB, '\r', '\n', 0x1A, '\n'};
// A writer stores this word in its own byte order, so read little-endian it matches only in a
// little-endian file.
constexpr uint32_t kLittleEndian = 0x04030201;

// Any other internal format gives NONE, which readKtx refuses.
PixelFormat formatOf(uint32_t internalFormat) {
    switch (internalFormat) {
    case 0x8C92:
        return PixelFormat::ATC_RGB;
    case 0x8C93:
        return PixelFormat::ATC_EXPLICIT_ALPHA;
    case 0x87EE:
        return PixelFormat::ATC_INTERPOLATED_ALPHA;
    default:
        return PixelFormat::NONE;
    }
}

// The levels after the key-value data, each behind a 32-bit size that must equal its blocks' bytes.
bool readLevels(ByteReader& reader, PixelFormat stored, uint32_t width, uint32_t height, uint32_t count,
                std::vector<StoredLevel>& levels, DecodedImage& out) {
    // The sides are checked before they are narrowed to int below.
    if (!checkSides(width, height, out)) {
        return false;
    }
    int levelWidth = static_cast<int>(width);
    int levelHeight = static_cast<int>(height);
    // Capped at the record's slot count, whatever the header asks for.
    for (uint32_t level = 0; level < count && level < kMaxMipmapLevels; ++level) {
        const auto expected = static_cast<uint32_t>(levelByteCount(stored, levelWidth, levelHeight));
        const std::optional<uint32_t> sizeField = reader.readU32LE();
        // A missing field (the data ended) and a field that disagrees with the blocks' size are
        // both refused.
        if (!sizeField || *sizeField != expected) {
            return out.refuse("level %u of %d x %d: the size field does not give its %u bytes", level,
                              levelWidth, levelHeight, expected);
        }
        // Null when fewer than `expected` bytes remain; nothing is copied, so the level points
        // into the file's bytes.
        const unsigned char* blocks = reader.readBytes(expected);
        if (blocks == nullptr) {
            return out.refuse("level %u needs %u bytes, %zu remain", level, expected, reader.remaining());
        }
        levels.push_back({levelWidth, levelHeight, blocks, expected});
        // A header asking for more levels than the chain holds ends at the 1 × 1 level instead of
        // reading on.
        if (levelWidth == 1 && levelHeight == 1) {
            break;
        }
        levelWidth = nextLevelSide(levelWidth);
        levelHeight = nextLevelSide(levelHeight);
    }
    return true;
}

} // namespace

bool readKtx(const unsigned char* bytes, std::size_t size, DecodedImage& out) {
    if (size < kKtxHeaderSize || std::memcmp(bytes, kIdentifier, sizeof kIdentifier) != 0) {
        return out.refuse("not a KTX 1.1 file");
    }
    ByteReader header(bytes, size);
    header.seek(sizeof kIdentifier);
    // The header size check keeps this and every later fixed-offset read within the 64 bytes.
    if (*header.readU32LE() != kLittleEndian) {
        return out.refuse("big-endian KTX files are not read");
    }
    // The internal format sits at 28, past the type, type size and format fields.
    header.seek(28);
    const PixelFormat stored = formatOf(*header.readU32LE());
    // Skips the base internal format at 32; width, height, depth, array elements, faces, level
    // count and key-value length follow in order.
    header.seek(36);
    const uint32_t width = *header.readU32LE();
    const uint32_t height = *header.readU32LE();
    const uint32_t depth = *header.readU32LE();
    const uint32_t arrayElements = *header.readU32LE();
    const uint32_t faces = *header.readU32LE();
    const uint32_t levelCount = *header.readU32LE();
    const uint32_t keyValueLength = *header.readU32LE();
    if (stored == PixelFormat::NONE) {
        return out.refuse("the internal format is not one of the ATC formats");
    }
    // Depth 0 or 1, no array and exactly one face: a cube map or volume is refused.
    if (depth > 1 || arrayElements > 0 || faces != 1) {
        return out.refuse("%u slices, %u array elements and %u faces: only one 2D texture is read", depth,
                          arrayElements, faces);
    }
    // Fails when the declared key-value data runs past the end of the file.
    if (!header.skip(keyValueLength)) {
        return out.refuse("%u bytes of key-value data, %zu follow the header", keyValueLength,
                          header.remaining());
    }
    // A count of 0 asks for mipmaps made at load time from the one level stored.
    std::vector<StoredLevel> levels;
    if (!readLevels(header, stored, width, height, levelCount == 0 ? 1 : levelCount, levels, out) ||
        !takeLevels(levels, stored, out)) {
        return false;
    }
    // The levels are marked premultiplied, as the other containers' readers mark theirs.
    out.premultiplied = true;
    return true;
}

} // namespace kovra
