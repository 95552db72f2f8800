// S3TC and ATC blocks: the common frame, the two colour tables and the two alpha encodings.
#include "engine/platform/DxtAtcDecoder.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace kovra {
namespace {

using Rgba = std::array<uint8_t, 4>;      // red, green, blue, alpha as the output bytes hold them
using BlockPixels = std::array<Rgba, 16>; // row by row
using AlphaValues = std::array<uint8_t, 16>;

constexpr int kBlockSide = 4;
constexpr std::size_t kHalfBlockBytes = 8;

uint16_t le16(const uint8_t* bytes) {
    return static_cast<uint16_t>(bytes[0] | bytes[1] << 8);
}

uint64_t le64(const uint8_t* bytes, int count) {
    uint64_t value = 0;
    for (int i = count - 1; i >= 0; --i) {
        value = value << 8 | bytes[i];
    }
    return value;
}

// ---- Colour ----

// 5-bit fields keep their low bits 0; the 6-bit field repeats its two top bits below.
uint8_t expand5(unsigned field) {
    return static_cast<uint8_t>((field & 0x1F) << 3);
}

uint8_t expand6(unsigned field) {
    field &= 0x3F;
    return static_cast<uint8_t>(field << 2 | field >> 4);
}

// The colour two thirds of the way from b to a, with the engine's rounding.
Rgba third(const Rgba& a, const Rgba& b, uint8_t alpha) {
    Rgba out{};
    for (int c = 0; c < 3; ++c) {
        out[c] = static_cast<uint8_t>((2 * a[c] + b[c]) * 21 / 64);
    }
    out[3] = alpha;
    return out;
}

// ---- Alpha ----

AlphaValues explicitAlpha(const uint8_t* block) {
    const uint64_t bits = le64(block, 8);
    AlphaValues alpha{};
    for (int i = 0; i < 16; ++i) {
        alpha[i] = static_cast<uint8_t>(((bits >> (4 * i)) & 0xF) * 17);
    }
    return alpha;
}

AlphaValues interpolatedAlpha(const uint8_t* block) {
    const int a0 = block[0];
    const int a1 = block[1];
    std::array<uint8_t, 8> values{};
    values[0] = static_cast<uint8_t>(a0);
    values[1] = static_cast<uint8_t>(a1);
    if (a0 >= a1) {
        for (int step = 1; step <= 6; ++step) {
            values[step + 1] = static_cast<uint8_t>(((7 - step) * a0 + step * a1) / 7);
        }
    } else {
        for (int step = 1; step <= 4; ++step) {
            values[step + 1] = static_cast<uint8_t>(((5 - step) * a0 + step * a1) / 5);
        }
        values[6] = 0;
        values[7] = 255;
    }
    const uint64_t bits = le64(block + 2, 6);
    AlphaValues alpha{};
    for (int i = 0; i < 16; ++i) {
        alpha[i] = values[(bits >> (3 * i)) & 7];
    }
    return alpha;
}

// What both block kinds hold: alpha for the modes that have it (first half), then two colours and
// the 2-bit indices.
struct BlockFields {
    bool ownAlpha;
    AlphaValues alpha;
    uint16_t packed0;
    uint16_t packed1;
    uint32_t indices;
    uint8_t entryAlpha; // of the colour entries: 255 without an alpha half, 0 with one
};

// Flags 1, 3 and 5 mean colour only, explicit alpha and interpolated alpha in both families.
BlockFields readFields(const uint8_t* block, int flag) {
    BlockFields fields{};
    fields.ownAlpha = flag != 1;
    if (flag == 3) {
        fields.alpha = explicitAlpha(block);
    } else if (flag == 5) {
        fields.alpha = interpolatedAlpha(block);
    }
    const uint8_t* colour = fields.ownAlpha ? block + kHalfBlockBytes : block;
    fields.packed0 = le16(colour);
    fields.packed1 = le16(colour + 2);
    fields.indices = static_cast<uint32_t>(le64(colour + 4, 4));
    fields.entryAlpha = fields.ownAlpha ? 0 : 255;
    return fields;
}

// The 2-bit indices pick each pixel's entry; a block's own alpha is added to the entry's (0).
BlockPixels paint(const std::array<Rgba, 4>& entries, const BlockFields& fields) {
    BlockPixels pixels{};
    for (int i = 0; i < 16; ++i) {
        pixels[i] = entries[(fields.indices >> (2 * i)) & 3];
        if (fields.ownAlpha) {
            pixels[i][3] = static_cast<uint8_t>(pixels[i][3] + fields.alpha[i]);
        }
    }
    return pixels;
}

// ---- S3TC ----

// Red from bits 11 to 15, green from 5 to 10, blue from 0 to 4.
Rgba s3tcColour(uint16_t packed, uint8_t alpha) {
    return {expand5(packed >> 11), expand6(packed >> 5), expand5(packed), alpha};
}

BlockPixels s3tcBlock(const uint8_t* block, S3TCDecodeFlag flag) {
    const BlockFields fields = readFields(block, static_cast<int>(flag));
    const Rgba c0 = s3tcColour(fields.packed0, fields.entryAlpha);
    const Rgba c1 = s3tcColour(fields.packed1, fields.entryAlpha);
    std::array<Rgba, 4> entries{c0, c1, {}, {}};
    if (fields.packed0 > fields.packed1 || fields.ownAlpha) {
        entries[2] = third(c0, c1, fields.entryAlpha);
        entries[3] = third(c1, c0, fields.entryAlpha);
    } else {
        for (int c = 0; c < 3; ++c) {
            entries[2][c] = static_cast<uint8_t>((c0[c] + c1[c]) / 2);
        }
        entries[2][3] = fields.entryAlpha;
        entries[3] = {0, 0, 0, 0};
    }
    return paint(entries, fields);
}

// ---- ATC ----

// The first colour: a mode bit on top, byte 0 from bits 0 to 4, byte 1 from the six bits 4 to 9,
// byte 2 from bits 10 to 14.
Rgba atcFirstColour(uint16_t packed, uint8_t alpha) {
    return {expand5(packed), expand6(packed >> 4), expand5(packed >> 10), alpha};
}

// The second colour: byte 0 from bits 0 to 4, byte 1 from 5 to 10, byte 2 from 11 to 15.
Rgba atcSecondColour(uint16_t packed, uint8_t alpha) {
    return {expand5(packed), expand6(packed >> 5), expand5(packed >> 11), alpha};
}

// c0 less a quarter of c1, each channel on its own and not below 0.
Rgba lessAQuarter(const Rgba& c0, const Rgba& c1) {
    Rgba out = c0;
    for (int c = 0; c < 3; ++c) {
        out[c] = static_cast<uint8_t>(std::max(c0[c] - (c1[c] >> 2), 0));
    }
    return out;
}

BlockPixels atcBlock(const uint8_t* block, ATITCDecodeFlag flag) {
    const BlockFields fields = readFields(block, static_cast<int>(flag));
    const Rgba c0 = atcFirstColour(fields.packed0, fields.entryAlpha);
    const Rgba c1 = atcSecondColour(fields.packed1, fields.entryAlpha);
    std::array<Rgba, 4> entries{};
    if ((fields.packed0 & 0x8000) != 0) {
        entries = {Rgba{0, 0, 0, 0}, lessAQuarter(c0, c1), c0, c1};
    } else {
        entries = {c0, third(c0, c1, fields.entryAlpha), third(c1, c0, fields.entryAlpha), c1};
    }
    return paint(entries, fields);
}

// ---- The frame ----

template <class DecodeBlock>
bool decodeWholeBlocks(const uint8_t* encoded, std::size_t encodedSize, uint8_t* decoded, int width,
                       int height, std::size_t blockBytes, DecodeBlock decodeBlock) {
    if (encoded == nullptr || decoded == nullptr || width < 1 || height < 1) {
        return false;
    }
    const auto blocksWide = static_cast<std::size_t>((width + kBlockSide - 1) / kBlockSide);
    const auto blocksHigh = static_cast<std::size_t>((height + kBlockSide - 1) / kBlockSide);
    if (encodedSize / blockBytes / blocksWide < blocksHigh) {
        return false;
    }
    const auto rowBytes = static_cast<std::size_t>(width) * 4;
    for (int blockY = 0; blockY < height / kBlockSide; ++blockY) {
        for (int blockX = 0; blockX < width / kBlockSide; ++blockX) {
            const BlockPixels pixels = decodeBlock(encoded + (blockY * blocksWide + blockX) * blockBytes);
            uint8_t* corner = decoded + static_cast<std::size_t>(blockY) * kBlockSide * rowBytes +
                              static_cast<std::size_t>(blockX) * kBlockSide * 4;
            for (int row = 0; row < kBlockSide; ++row) {
                std::memcpy(corner + row * rowBytes, pixels[row * kBlockSide].data(), kBlockSide * 4);
            }
        }
    }
    return true;
}

std::size_t blockBytes(int flag) {
    return flag == 1 ? kHalfBlockBytes : 2 * kHalfBlockBytes;
}

} // namespace

bool s3tc_decode(const uint8_t* encoded, std::size_t encodedSize, uint8_t* decoded, int width, int height,
                 S3TCDecodeFlag flag) {
    return decodeWholeBlocks(encoded, encodedSize, decoded, width, height, blockBytes(static_cast<int>(flag)),
                             [flag](const uint8_t* block) { return s3tcBlock(block, flag); });
}

bool atitc_decode(const uint8_t* encoded, std::size_t encodedSize, uint8_t* decoded, int width, int height,
                  ATITCDecodeFlag flag) {
    return decodeWholeBlocks(encoded, encodedSize, decoded, width, height, blockBytes(static_cast<int>(flag)),
                             [flag](const uint8_t* block) { return atcBlock(block, flag); });
}

} // namespace kovra
