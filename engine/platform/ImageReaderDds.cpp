// S3TC textures in DDS files: "DDS " and a 124-byte surface description, then the levels' blocks.
#include "engine/platform/ImageReaderDds.h"

#include "engine/core/ByteReader.h"
#include "engine/platform/TextureLevels.h"

#include <algorithm>
#include <cstring>

namespace kovra {
namespace {

// Four bytes of "DDS " and the 124-byte surface description; the first level's blocks start right
// after.
constexpr std::size_t kHeaderSize = 128;

// Maps the four-character code at offset 84 to an S3TC format; any other code, or an uncompressed
// surface, gives NONE.
PixelFormat formatOf(const unsigned char* fourCC) {
    if (std::memcmp(fourCC, "DXT1", 4) == 0) {
        return PixelFormat::S3TC_DXT1;
    }
    if (std::memcmp(fourCC, "DXT3", 4) == 0) {
        return PixelFormat::S3TC_DXT3;
    }
    return std::memcmp(fourCC, "DXT5", 4) == 0 ? PixelFormat::S3TC_DXT5 : PixelFormat::NONE;
}

} // namespace

bool readDds(const unsigned char* bytes, std::size_t size, DecodedImage& out) {
    // The size check keeps every fixed-offset read below inside the header, which is why their
    // results are dereferenced unchecked.
    if (size < kHeaderSize || std::memcmp(bytes, "DDS ", 4) != 0) {
        return out.refuse("a DDS header takes %zu bytes, %zu here", kHeaderSize, size);
    }
    ByteReader header(bytes, size);
    // Height sits at 12 and width at 16, before the level count at 28.
    header.seek(12);
    const uint32_t height = *header.readU32LE();
    const uint32_t width = *header.readU32LE();
    header.seek(28);
    const uint32_t levelCount = *header.readU32LE();
    const PixelFormat stored = formatOf(bytes + 84);
    if (stored == PixelFormat::NONE) {
        return out.refuse("compression 0x%02X%02X%02X%02X is not DXT1, DXT3 or DXT5", bytes[84], bytes[85],
                          bytes[86], bytes[87]);
    }
    std::vector<StoredLevel> levels;
    // A count of 0 still yields the one stored level, and one above the slot count is cut, so 20
    // becomes 16.
    const int count = static_cast<int>(std::clamp<uint32_t>(levelCount, 1, kMaxMipmapLevels));
    if (!walkLevels(stored, width, height, bytes + kHeaderSize, size - kHeaderSize, count, levels, out) ||
        !takeLevels(levels, stored, out)) {
        return false;
    }
    // The levels are marked premultiplied, as the other containers' readers mark theirs.
    out.premultiplied = true;
    return true;
}

} // namespace kovra
