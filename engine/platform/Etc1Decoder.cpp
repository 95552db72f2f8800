// ETC1: PKM header fields and the block decoder (individual and differential modes, flip bit).
#include "engine/platform/Etc1Decoder.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace kovra {
namespace {

// A block covers 4 × 4 pixels in 8 bytes: three colour bytes and a control byte, then the 32 index
// bits.
constexpr int kEtc1BlockSide = 4;
constexpr std::size_t kEtc1BlockBytes = 8;

// The standard modifier tables, indexed by the 2-bit pixel index (MSB, LSB).
constexpr int kModifiers[8][4] = {
    {2, 8, -2, -8},     {5, 17, -5, -17},   {9, 29, -9, -29},     {13, 42, -13, -42},
    {18, 60, -18, -60}, {24, 80, -24, -80}, {33, 106, -33, -106}, {47, 183, -47, -183},
};

uint16_t be16(const uint8_t* bytes) {
    return static_cast<uint16_t>(bytes[0] << 8 | bytes[1]);
}

uint32_t be32(const uint8_t* bytes) {
    return static_cast<uint32_t>(bytes[0]) << 24 | static_cast<uint32_t>(bytes[1]) << 16 |
           static_cast<uint32_t>(bytes[2]) << 8 | bytes[3];
}

// Scaling by 17 repeats the nibble in both halves: 0xF gives 255 and 0x8 gives 136.
uint8_t expand4(unsigned field) {
    return static_cast<uint8_t>((field & 0xF) * 17);
}

uint8_t expandRepeating5(unsigned field) {
    field &= 0x1F;
    // The top three bits fill the low ones: 0x1F gives 255, 0x10 gives 132.
    return static_cast<uint8_t>(field << 3 | field >> 2);
}

// 3-bit two's complement.
int signed3(unsigned field) {
    field &= 7;
    // For example 5 gives -3, while 3 stays 3.
    return field >= 4 ? static_cast<int>(field) - 8 : static_cast<int>(field);
}

using Rgb = std::array<uint8_t, 3>;

struct SubBlocks {
    Rgb base[2];
    int table[2];
    bool flipped; // split into top and bottom halves rather than left and right
};

SubBlocks readSubBlocks(const uint8_t* block) {
    SubBlocks sub{};
    // Bit 1 of the control byte picks the mode. Differential: each channel byte holds a 5-bit base
    // in its top bits and a signed 3-bit offset below, and the second base is their sum, cut to
    // five bits inside expandRepeating5; a byte 0x0B gives bases 1 and 4 before expansion.
    // Individual: the high and low nibbles are the two 4-bit bases.
    const bool differential = (block[3] & 2) != 0;
    for (int c = 0; c < 3; ++c) {
        const unsigned byte = block[c];
        if (differential) {
            const unsigned first = byte >> 3;
            sub.base[0][c] = expandRepeating5(first);
            sub.base[1][c] = expandRepeating5(first + static_cast<unsigned>(signed3(byte)));
        } else {
            sub.base[0][c] = expand4(byte >> 4);
            sub.base[1][c] = expand4(byte);
        }
    }
    // Bits 7 to 5 and 4 to 2 of the control byte choose each half's row of kModifiers.
    sub.table[0] = block[3] >> 5;
    sub.table[1] = (block[3] >> 2) & 7;
    sub.flipped = (block[3] & 1) != 0;
    return sub;
}

// Pixel (x, y) of the block's 16, as RGB.
Rgb blockPixel(const SubBlocks& sub, uint32_t indexBits, int x, int y) {
    // Flipped blocks split at row 2, the others at column 2; half 1 is the bottom or the right.
    const int half = sub.flipped ? (y >= 2) : (x >= 2);
    // Pixel (1, 2) is bit 6: its index LSB is bit 6 of the word and its MSB bit 22.
    const int bit = x * kEtc1BlockSide + y; // indices run down the columns
    const int index = ((indexBits >> (16 + bit)) & 1) << 1 | ((indexBits >> bit) & 1);
    // Table row 0 with index 3 (MSB 1, LSB 1) adds -8 to every channel.
    const int modifier = kModifiers[sub.table[half]][index];
    Rgb out{};
    for (int c = 0; c < 3; ++c) {
        // The sum is clamped, so base 250 with modifier 17 gives 255.
        out[c] = static_cast<uint8_t>(std::clamp(sub.base[half][c] + modifier, 0, 255));
    }
    return out;
}

void storePixel(const Rgb& rgb, uint32_t pixelSize, uint8_t* out) {
    if (pixelSize == 3) {
        std::memcpy(out, rgb.data(), 3);
        return;
    }
    // RGB565 keeps the top 5, 6 and 5 bits: (255, 128, 0) packs to 0xFC00, stored low byte first
    // as 0x00, 0xFC.
    const auto packed = static_cast<uint16_t>((rgb[0] >> 3) << 11 | (rgb[1] >> 2) << 5 | (rgb[2] >> 3));
    out[0] = static_cast<uint8_t>(packed & 0xFF);
    out[1] = static_cast<uint8_t>(packed >> 8);
}

} // namespace

bool etc1_pkm_is_valid(const uint8_t* header, std::size_t size) {
    // Bytes 6 and 7 are the format, 8 to 11 the encoded width and height, 12 to 15 the real ones,
    // all big-endian.
    if (header == nullptr || size < ETC_PKM_HEADER_SIZE || std::memcmp(header, "PKM 10", 6) != 0 ||
        be16(header + 6) != 0) {
        return false;
    }
    const unsigned encodedWidth = be16(header + 8);
    const unsigned encodedHeight = be16(header + 10);
    const unsigned width = be16(header + 12);
    const unsigned height = be16(header + 14);
    // Each encoded side is checked to be at least the real one before subtracting, so the unsigned
    // difference cannot wrap; width 30 passes with 32 and fails with 36.
    return encodedWidth >= width && encodedWidth - width < 4 && encodedHeight >= height &&
           encodedHeight - height < 4;
}

uint32_t etc1_pkm_get_width(const uint8_t* header) {
    // Reads bytes 12 and 13 with no length check, so the header must be validated first.
    return be16(header + 12);
}

uint32_t etc1_pkm_get_height(const uint8_t* header) {
    return be16(header + 14);
}

std::size_t etc1_get_encoded_data_size(uint32_t width, uint32_t height) {
    // Widening to size_t first keeps width + 3 from wrapping; 30 × 17 needs 8 × 5 blocks, 320
    // bytes.
    return ((static_cast<std::size_t>(width) + 3) / 4) * ((static_cast<std::size_t>(height) + 3) / 4) *
           kEtc1BlockBytes;
}

int etc1_decode_image(const uint8_t* encoded, std::size_t encodedSize, uint8_t* decoded, uint32_t width,
                      uint32_t height, uint32_t pixelSize, uint32_t stride) {
    // The stride is compared in size_t so width × pixelSize cannot wrap in 32 bits. A zero width
    // or height needs no bytes and decodes nothing, returning 0 when both pointers are set.
    if ((pixelSize != 2 && pixelSize != 3) || encoded == nullptr || decoded == nullptr ||
        static_cast<std::size_t>(stride) < static_cast<std::size_t>(width) * pixelSize ||
        encodedSize < etc1_get_encoded_data_size(width, height)) {
        return -1;
    }
    const uint8_t* block = encoded;
    for (uint32_t blockY = 0; blockY < height; blockY += kEtc1BlockSide) {
        // The block pointer advances once per block in row order, partial edge blocks included,
        // which matches etc1_get_encoded_data_size.
        for (uint32_t blockX = 0; blockX < width; blockX += kEtc1BlockSide, block += kEtc1BlockBytes) {
            const SubBlocks sub = readSubBlocks(block);
            const uint32_t indexBits = be32(block + 4);
            // Edge blocks write only what lies inside: width 30 leaves 2 columns in the block at x
            // 28, and its other two are decoded nowhere.
            const uint32_t rows = std::min<uint32_t>(kEtc1BlockSide, height - blockY);
            const uint32_t columns = std::min<uint32_t>(kEtc1BlockSide, width - blockX);
            for (uint32_t y = 0; y < rows; ++y) {
                // Rows are stride bytes apart, so padding past width × pixelSize is left
                // untouched.
                uint8_t* row = decoded + static_cast<std::size_t>(blockY + y) * stride;
                for (uint32_t x = 0; x < columns; ++x) {
                    storePixel(blockPixel(sub, indexBits, static_cast<int>(x), static_cast<int>(y)),
                               pixelSize, row + static_cast<std::size_t>(blockX + x) * pixelSize);
                }
            }
        }
    }
    return 0;
}

} // namespace kovra
