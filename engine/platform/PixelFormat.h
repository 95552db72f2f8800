// The engine-wide numbering of pixel formats and the mip-level record, shared by the image decoders
// and the textures.
#pragma once

#include <cstdint>

namespace kovra {

// Layouts of pixel data. The numbers are stored in settings and files; keep them.
enum class PixelFormat : int32_t {
    NONE = -1,
    AUTO = 0, // take the format of the source
    BGRA8888 = 1,
    RGBA8888 = 2,
    RGB888 = 3,
    RGB565 = 4,
    A8 = 5,
    I8 = 6,   // intensity (grey)
    AI88 = 7, // intensity byte, then alpha byte
    RGBA4444 = 8,
    RGB5A1 = 9,
    PVRTC4 = 10,
    PVRTC4A = 11,
    PVRTC2 = 12,
    PVRTC2A = 13,
    ETC = 14,
    S3TC_DXT1 = 15,
    S3TC_DXT3 = 16,
    S3TC_DXT5 = 17,
    ATC_RGB = 18,
    ATC_EXPLICIT_ALPHA = 19,
    ATC_INTERPOLATED_ALPHA = 20,
};

// What a format is, apart from how GL takes it. A8 counts as having no alpha, as the texture table
// has it.
struct PixelFormatTraits {
    int bitsPerPixel = 0; // 0 for AUTO and NONE
    bool compressed = false;
    bool alpha = false;
};

constexpr PixelFormatTraits pixelFormatTraits(PixelFormat format) {
    switch (format) {
    case PixelFormat::BGRA8888:
    case PixelFormat::RGBA8888:
        return {32, false, true};
    case PixelFormat::RGB888:
        return {24, false, false};
    case PixelFormat::RGB565:
        return {16, false, false};
    case PixelFormat::A8:
    case PixelFormat::I8:
        return {8, false, false};
    case PixelFormat::AI88:
    case PixelFormat::RGBA4444:
    case PixelFormat::RGB5A1:
        return {16, false, true};
    case PixelFormat::PVRTC4:
        return {4, true, false};
    case PixelFormat::PVRTC4A:
        return {4, true, true};
    case PixelFormat::PVRTC2:
        return {2, true, false};
    case PixelFormat::PVRTC2A:
        return {2, true, true};
    case PixelFormat::ETC:
    case PixelFormat::S3TC_DXT1:
    case PixelFormat::ATC_RGB:
        return {4, true, false};
    case PixelFormat::S3TC_DXT3:
    case PixelFormat::S3TC_DXT5:
    case PixelFormat::ATC_EXPLICIT_ALPHA:
    case PixelFormat::ATC_INTERPOLATED_ALPHA:
        return {8, true, true};
    case PixelFormat::AUTO:
    case PixelFormat::NONE:
        break;
    }
    return {};
}

// How a format cuts a level into blocks: uncompressed formats are blocks of one pixel. PVRTC levels
// hold at least 2 × 2 blocks, so small levels are padded up to 8 × 8 (4 bits) or 16 × 8 (2 bits).
struct BlockLayout {
    int width = 1;     // pixels
    int height = 1;    // pixels
    int bytes = 0;     // 0 for AUTO and NONE
    int minBlocks = 1; // a side
};

constexpr BlockLayout blockLayout(PixelFormat format) {
    const PixelFormatTraits traits = pixelFormatTraits(format);
    switch (format) {
    case PixelFormat::PVRTC4:
    case PixelFormat::PVRTC4A:
        return {4, 4, 8, 2};
    case PixelFormat::PVRTC2:
    case PixelFormat::PVRTC2A:
        return {8, 4, 8, 2};
    default:
        break;
    }
    if (traits.compressed) {
        return {4, 4, traits.bitsPerPixel * 2, 1}; // 16 pixels a block
    }
    return {1, 1, traits.bitsPerPixel / 8, 1};
}

// Bytes of one level of width × height pixels (sides of at least 1): whole blocks, rows packed.
constexpr int64_t levelByteCount(PixelFormat format, int width, int height) {
    const BlockLayout layout = blockLayout(format);
    const auto blocks = [&layout](int side, int blockSide) {
        const int64_t count = (static_cast<int64_t>(side) + blockSide - 1) / blockSide;
        return count < layout.minBlocks ? int64_t{layout.minBlocks} : count;
    };
    return blocks(width, layout.width) * blocks(height, layout.height) * layout.bytes;
}

// The side of the next mip level: halved, not below 1.
constexpr int nextLevelSide(int side) {
    return side > 1 ? side / 2 : 1;
}

// One mip level: where its bytes are and how many there are.
struct MipmapInfo {
    unsigned char* address = nullptr;
    int32_t len = 0;
};

} // namespace kovra
