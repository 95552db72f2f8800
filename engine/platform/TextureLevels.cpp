// Texture-container levels: GPU support per format, walking the levels, keeping or decoding them.
#include "engine/platform/TextureLevels.h"

#include "engine/core/Configuration.h"
#include "engine/core/Limits.h"
#include "engine/platform/DxtAtcDecoder.h"
#include "engine/platform/Etc1Decoder.h"
#include "engine/platform/PvrtcDecoder.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace kovra {
namespace {

// Points the slots at consecutive runs of `out.data`, one per level, each `sizeOf(level)` long.
template <class SizeOf>
void assignSlots(const std::vector<StoredLevel>& levels, SizeOf sizeOf, DecodedImage& out) {
    // out.mipmaps needs one slot per level; walkLevels caps the level count at kMaxMipmapLevels.
    // Level sizes 64, 16 and 4 give offsets 0, 64 and 80.
    std::size_t offset = 0;
    out.mipmapCount = static_cast<int>(levels.size());
    for (std::size_t i = 0; i < levels.size(); ++i) {
        const std::size_t size = sizeOf(levels[i]);
        out.mipmaps[i] = {out.data + offset, static_cast<int32_t>(size)};
        offset += size;
    }
}

// Takes a buffer of `size` bytes for levels whose first is `levels[0]`.
bool allocateFor(const std::vector<StoredLevel>& levels, std::size_t size, PixelFormat format,
                 DecodedImage& out) {
    // On failure, out.refuse's result is returned and nothing else in out is set.
    out.data = static_cast<unsigned char*>(std::malloc(size));
    if (out.data == nullptr) {
        return out.refuse("no memory for %zu bytes of levels", size);
    }
    out.size = size;
    // The image's size is that of the first, largest level.
    out.width = levels.front().width;
    out.height = levels.front().height;
    out.format = format;
    return true;
}

// Keeps compressed levels unchanged: one buffer of their summed sizes, with each level copied into
// its slot.
bool keepLevels(const std::vector<StoredLevel>& levels, PixelFormat format, DecodedImage& out) {
    std::size_t total = 0;
    for (const StoredLevel& level : levels) {
        total += level.size;
    }
    if (!allocateFor(levels, total, format, out)) {
        return false;
    }
    assignSlots(
        levels, [](const StoredLevel& level) { return level.size; }, out);
    for (std::size_t i = 0; i < levels.size(); ++i) {
        std::memcpy(out.mipmaps[i].address, levels[i].bytes, levels[i].size);
    }
    return true;
}

// Software decoding of one stored level into the format getDevicePixelFormat gives.
bool decodeLevel(PixelFormat stored, const StoredLevel& level, unsigned char* pixels) {
    // ETC decodes to three bytes per pixel with a row stride of width * 3, matching RGB888. The
    // other cases write the RGBA8888 that getDevicePixelFormat gives them.
    const int width = level.width;
    const int height = level.height;
    switch (stored) {
    case PixelFormat::PVRTC2:
    case PixelFormat::PVRTC2A:
        return PVRTDecompressPVRTC(level.bytes, level.size, width, height, pixels, true);
    case PixelFormat::PVRTC4:
    case PixelFormat::PVRTC4A:
        return PVRTDecompressPVRTC(level.bytes, level.size, width, height, pixels, false);
    case PixelFormat::ETC:
        // etc1_decode_image reports success with 0.
        return etc1_decode_image(level.bytes, level.size, pixels, static_cast<uint32_t>(width),
                                 static_cast<uint32_t>(height), 3, static_cast<uint32_t>(width) * 3) == 0;
    case PixelFormat::S3TC_DXT1:
        return s3tc_decode(level.bytes, level.size, pixels, width, height, S3TCDecodeFlag::DXT1);
    case PixelFormat::S3TC_DXT3:
        return s3tc_decode(level.bytes, level.size, pixels, width, height, S3TCDecodeFlag::DXT3);
    case PixelFormat::S3TC_DXT5:
        return s3tc_decode(level.bytes, level.size, pixels, width, height, S3TCDecodeFlag::DXT5);
    case PixelFormat::ATC_RGB:
        return atitc_decode(level.bytes, level.size, pixels, width, height, ATITCDecodeFlag::ATC_RGB);
    case PixelFormat::ATC_EXPLICIT_ALPHA:
        return atitc_decode(level.bytes, level.size, pixels, width, height,
                            ATITCDecodeFlag::ATC_EXPLICIT_ALPHA);
    case PixelFormat::ATC_INTERPOLATED_ALPHA:
        return atitc_decode(level.bytes, level.size, pixels, width, height,
                            ATITCDecodeFlag::ATC_INTERPOLATED_ALPHA);
    default:
        return false;
    }
}

} // namespace

// An uncompressed format is always taken, and a compressed one only when the configuration
// supports its family. Compressed formats not listed here give false.
bool gpuTakesFormat(PixelFormat format) {
    const Configuration* configuration = Configuration::getInstance();
    switch (format) {
    case PixelFormat::PVRTC2:
    case PixelFormat::PVRTC2A:
    case PixelFormat::PVRTC4:
    case PixelFormat::PVRTC4A:
        return configuration->supportsPVRTC();
    case PixelFormat::ETC:
        return configuration->supportsETC();
    case PixelFormat::S3TC_DXT1:
    case PixelFormat::S3TC_DXT3:
    case PixelFormat::S3TC_DXT5:
        return configuration->supportsS3TC();
    case PixelFormat::ATC_RGB:
    case PixelFormat::ATC_EXPLICIT_ALPHA:
    case PixelFormat::ATC_INTERPOLATED_ALPHA:
        return configuration->supportsATITC();
    default:
        return !pixelFormatTraits(format).compressed;
    }
}

PixelFormat getDevicePixelFormat(PixelFormat format) {
    if (gpuTakesFormat(format)) {
        return format;
    }
    // ETC decodes to RGB888 and every other unsupported format to RGBA8888.
    return format == PixelFormat::ETC ? PixelFormat::RGB888 : PixelFormat::RGBA8888;
}

bool checkSides(uint32_t width, uint32_t height, DecodedImage& out) {
    const auto largest = static_cast<uint32_t>(limits::kMaxImageSide);
    // Both sides must be within 1 to kMaxImageSide before they are cast to int.
    if (width < 1 || height < 1 || width > largest || height > largest) {
        return out.refuse("%u x %u is outside 1 to %u pixels a side", width, height, largest);
    }
    return true;
}

bool walkLevels(PixelFormat format, uint32_t fileWidth, uint32_t fileHeight, const unsigned char* bytes,
                std::size_t size, int count, std::vector<StoredLevel>& levels, DecodedImage& out) {
    if (!checkSides(fileWidth, fileHeight, out)) {
        return false;
    }
    auto width = static_cast<int>(fileWidth);
    auto height = static_cast<int>(fileHeight);
    levels.clear();
    std::size_t offset = 0;
    // A positive count is capped at kMaxMipmapLevels. A count of 0 or less walks levels until the
    // data runs out, still within the cap.
    const int limit = count > 0 ? std::min(count, kMaxMipmapLevels) : kMaxMipmapLevels;
    for (int level = 0; level < limit && (count > 0 || offset < size); ++level) {
        const auto levelSize = static_cast<std::size_t>(levelByteCount(format, width, height));
        // Comparing against the remaining bytes cannot overflow, since offset never exceeds size.
        if (levelSize > size - offset) {
            return out.refuse("level %d of %d x %d needs %zu bytes, %zu remain", level, width, height,
                              levelSize, size - offset);
        }
        levels.push_back({width, height, bytes + offset, levelSize});
        offset += levelSize;
        // A 1 x 1 level is the last one, whatever count says.
        if (width == 1 && height == 1) {
            break;
        }
        width = nextLevelSide(width);
        height = nextLevelSide(height);
    }
    // Level sizes 64, 16 and 4 in 84 bytes with count 0 give three levels. An empty buffer with
    // count 0 gives none and is refused.
    return !levels.empty() || out.refuse("no level data");
}

bool takeLevels(const std::vector<StoredLevel>& levels, PixelFormat stored, DecodedImage& out) {
    const PixelFormat device = getDevicePixelFormat(stored);
    // Keeps the stored bytes when the GPU takes the format, else decodes them into the device
    // format.
    return device == stored ? keepLevels(levels, stored, out) : decodeLevels(levels, stored, device, out);
}

bool decodeLevels(const std::vector<StoredLevel>& levels, PixelFormat stored, PixelFormat decoded,
                  DecodedImage& out) {
    // Bits per pixel become bytes: RGBA8888 gives 32 / 8 = 4.
    const auto bytesPerPixel = static_cast<std::size_t>(pixelFormatTraits(decoded).bitsPerPixel / 8);
    const auto decodedSize = [bytesPerPixel](const StoredLevel& level) {
        return static_cast<std::size_t>(level.width) * static_cast<std::size_t>(level.height) * bytesPerPixel;
    };
    std::size_t total = 0;
    for (const StoredLevel& level : levels) {
        total += decodedSize(level);
    }
    if (!allocateFor(levels, total, decoded, out)) {
        return false;
    }
    // Zeroed so that any pixels a decoder leaves unwritten are 0.
    std::memset(out.data, 0, total);
    assignSlots(levels, decodedSize, out);
    for (std::size_t i = 0; i < levels.size(); ++i) {
        // Stops at the first level that fails to decode.
        if (!decodeLevel(stored, levels[i], out.mipmaps[i].address)) {
            return out.refuse("level %zu of %d x %d cannot be decoded", i, levels[i].width, levels[i].height);
        }
    }
    return true;
}

} // namespace kovra
