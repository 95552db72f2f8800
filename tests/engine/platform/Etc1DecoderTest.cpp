// ETC1 decoding and the PKM header: both block modes, the flip bit, clamping, the column-major pixel
// indices, partial blocks, RGB565 output, and header validation.
#include "engine/platform/Etc1Decoder.h"

#include "tests/support/TextureFiles.h"

#include <gtest/gtest.h>

#include <array>

namespace kovra {
namespace {

using test::Bytes;
using test::etc1Block;
using Rgb = std::array<int, 3>;

// Index bits giving every pixel the same 2-bit index (MSB, LSB).
constexpr uint32_t allPixels(int index) {
    return ((index & 2) != 0 ? 0xFFFF0000u : 0u) | ((index & 1) != 0 ? 0x0000FFFFu : 0u);
}

// Control byte: table of sub-block 1 and 2, differential bit, flip bit.
constexpr uint8_t control(int table1, int table2, bool differential, bool flip) {
    return static_cast<uint8_t>(table1 << 5 | table2 << 2 | (differential ? 2 : 0) | (flip ? 1 : 0));
}

std::array<Rgb, 16> decodeBlock(const Bytes& block) {
    Bytes pixels(16 * 3, 0);
    EXPECT_EQ(etc1_decode_image(block.data(), block.size(), pixels.data(), 4, 4, 3, 12), 0);
    std::array<Rgb, 16> out{};
    for (int i = 0; i < 16; ++i) {
        out[i] = {pixels[i * 3], pixels[i * 3 + 1], pixels[i * 3 + 2]};
    }
    return out;
}

struct Etc1BlockCase {
    const char* name;
    Bytes block;
    Rgb firstHalf;  // left columns, or top rows when flipped
    Rgb secondHalf; // right columns, or bottom rows
    bool flipped;
};

TEST(Etc1Decoder, BlocksDecodeByModeHalfAndModifier) {
    const Etc1BlockCase cases[] = {
        // 4-bit bases × 17: red 170 and 85; modifiers +8 (table 0) and +183 (table 7), clamped at 255.
        {"individual mode, index 1, clamped above",
         etc1Block(0xA5, 0x00, 0x3C, control(0, 7, false, false), allPixels(1)),
         {178, 8, 59},
         {255, 183, 255},
         false},
        // -8 below a base of 0 clamps at 0.
        {"individual mode, index 3, clamped below",
         etc1Block(0xA5, 0x00, 0x3C, control(0, 0, false, false), allPixels(3)),
         {162, 0, 43},
         {77, 0, 196},
         false},
        // 5-bit bases 16 (132) and 16 - 3 = 13 (107); index 3 is -17 (table 1) and -29 (table 2).
        {"differential mode, flipped",
         etc1Block(16 << 3 | 5, 0 << 3 | 1, 31 << 3 | 4, control(1, 2, true, true), allPixels(3)),
         {115, 0, 238},
         {78, 0, 193},
         true},
        {"differential mode, index 2",
         etc1Block(16 << 3 | 3, 8 << 3, 0, control(6, 6, true, false), allPixels(2)),
         {99, 33, 0},
         {123, 33, 0},
         false},
    };
    for (const Etc1BlockCase& c : cases) {
        SCOPED_TRACE(c.name);
        const std::array<Rgb, 16> pixels = decodeBlock(c.block);
        for (int y = 0; y < 4; ++y) {
            for (int x = 0; x < 4; ++x) {
                const bool first = c.flipped ? y < 2 : x < 2;
                EXPECT_EQ(pixels[y * 4 + x], first ? c.firstHalf : c.secondHalf) << x << ", " << y;
            }
        }
    }
}

TEST(Etc1Decoder, PixelIndicesRunDownTheColumns) {
    // Bit 4 is pixel (1, 0): its LSB set gives it +8 where the others get +2.
    const std::array<Rgb, 16> pixels =
        decodeBlock(etc1Block(0x88, 0x88, 0x88, control(0, 0, false, false), 1u << 4));
    for (int i = 0; i < 16; ++i) {
        const int value = i == 1 ? 136 + 8 : 136 + 2;
        EXPECT_EQ(pixels[i], (Rgb{value, value, value})) << i;
    }
}

TEST(Etc1Decoder, PartialBlocksStrideAndRgb565) {
    // 6 × 5 covers 2 × 2 blocks: grey 136 + 2 everywhere; rows 20 bytes apart with two bytes to spare.
    const Bytes blocks = test::repeated(etc1Block(0x88, 0x88, 0x88, control(0, 0, false, false), 0), 4);
    Bytes rgb(20 * 5, 0xAB);
    ASSERT_EQ(etc1_decode_image(blocks.data(), blocks.size(), rgb.data(), 6, 5, 3, 20), 0);
    for (std::size_t i = 0; i < rgb.size(); ++i) {
        EXPECT_EQ(rgb[i], i % 20 < 18 ? 138 : 0xAB) << i;
    }
    Bytes rgb565(6 * 5 * 2, 0);
    ASSERT_EQ(etc1_decode_image(blocks.data(), blocks.size(), rgb565.data(), 6, 5, 2, 12), 0);
    const unsigned packed = (138 >> 3) << 11 | (138 >> 2) << 5 | (138 >> 3);
    EXPECT_EQ(rgb565[0], packed & 0xFF);
    EXPECT_EQ(rgb565[1], packed >> 8);
}

TEST(Etc1Decoder, RefusesWhatItCannotDecode) {
    const Bytes blocks(32, 0);
    Bytes pixels(8 * 8 * 4, 0);
    EXPECT_EQ(etc1_decode_image(blocks.data(), 31, pixels.data(), 8, 8, 3, 24), -1);
    EXPECT_EQ(etc1_decode_image(blocks.data(), 32, pixels.data(), 8, 8, 4, 32), -1);
    EXPECT_EQ(etc1_decode_image(blocks.data(), 32, pixels.data(), 8, 8, 3, 23), -1);
    EXPECT_EQ(etc1_decode_image(blocks.data(), 32, pixels.data(), 8, 8, 3, 24), 0);
}

TEST(Etc1Decoder, PkmHeaders) {
    struct Case {
        const char* name;
        Bytes header;
        bool valid;
    };
    const Bytes good = test::pkmFile(6, 5, {});
    Bytes looseWidth = good;
    test::putBE16(looseWidth, 8, 12); // 6 wide, encoded 12: more than one block of rounding
    Bytes encodedBelow = good;
    test::putBE16(encodedBelow, 10, 4); // 5 high, encoded 4
    Bytes otherFormat = good;
    otherFormat[7] = 1;
    Bytes otherMagic = good;
    otherMagic[5] = '2';
    const Case cases[] = {
        {"6 x 5 in 8 x 8", good, true},
        {"encoded width 12 for 6", looseWidth, false},
        {"encoded height below the height", encodedBelow, false},
        {"format 1", otherFormat, false},
        {"PKM 20", otherMagic, false},
        {"15 bytes", Bytes(good.begin(), good.end() - 1), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(etc1_pkm_is_valid(c.header.data(), c.header.size()), c.valid);
    }
    EXPECT_EQ(etc1_pkm_get_width(good.data()), 6u);
    EXPECT_EQ(etc1_pkm_get_height(good.data()), 5u);
    const Bytes fourWideEightEncoded = {'P', 'K', 'M', ' ', '1', '0', 0, 0, 0, 8, 0, 4, 0, 4, 0, 4};
    EXPECT_FALSE(etc1_pkm_is_valid(fourWideEightEncoded.data(), fourWideEightEncoded.size()));
}

} // namespace
} // namespace kovra
