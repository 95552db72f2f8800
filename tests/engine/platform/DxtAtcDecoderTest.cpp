// S3TC and ATC block decoding: colour tables, expansion and thirds, both alpha encodings, and which
// pixels of a level are decoded. Blocks are assembled here; expected values follow the formulas.
#include "engine/platform/DxtAtcDecoder.h"

#include "tests/support/TextureFiles.h"

#include <gtest/gtest.h>

#include <array>

namespace kovra {
namespace {

using test::allAlphaIndices;
using test::allIndices;
using test::Bytes;
using test::colourBlock;
using test::concat;
using test::rgb565;
using Rgba = std::array<int, 4>;

// The 5-bit channels expand by shifting left 3 with no low bits, so 31 becomes 248, as the
// expected values below show.
constexpr uint16_t kRed = rgb565(31, 0, 0);
constexpr uint16_t kBlue = rgb565(0, 0, 31);
constexpr uint16_t kWhite = 0xFFFF;

// Reads RGBA from rows of exactly `width` pixels.
Rgba pixelAt(const Bytes& pixels, int width, int x, int y) {
    const unsigned char* p = &pixels[(static_cast<std::size_t>(y) * width + x) * 4];
    return {p[0], p[1], p[2], p[3]};
}

// Every pixel of a 4 × 4 block decoded alone.
std::array<Rgba, 16> decodeBlock(const Bytes& block, bool atc, int flag) {
    // Filled with 0xEE so that any byte the decoder skips shows up as a wrong value.
    Bytes pixels(64, 0xEE);
    const bool decoded =
        atc ? atitc_decode(block.data(), block.size(), pixels.data(), 4, 4,
                           static_cast<ATITCDecodeFlag>(flag))
            : s3tc_decode(block.data(), block.size(), pixels.data(), 4, 4, static_cast<S3TCDecodeFlag>(flag));
    // EXPECT rather than ASSERT, because this helper returns a value.
    EXPECT_TRUE(decoded);
    std::array<Rgba, 16> out{};
    for (int i = 0; i < 16; ++i) {
        out[i] = pixelAt(pixels, 4, i % 4, i / 4);
    }
    return out;
}

struct BlockCase {
    const char* name;
    bool atc;
    int flag;
    Bytes block; // every pixel decodes to the same colour
    Rgba expected;
};

TEST(DxtAtcDecoder, UniformBlocksFollowTheColourAndAlphaTables) {
    // Every 4-bit alpha is 15, which becomes 15 × 17 = 255, fully opaque.
    const Bytes opaqueAlpha = test::explicitAlphaBlock(~0ull);
    // Other thirds follow the same formula. For "index 2", red is 248 × 2 × 21 / 64 = 162 and blue
    // is 248 × 21 / 64 = 81. DXT3 white at index 3 gives (2 · 248 + 248) × 21 / 64 = 244 and (3 ·
    // 255) × 21 / 64 = 251, proving that c0 = c1 keeps four colours there. For ATC index 1, green
    // is (2 · 4) × 21 / 64 = 2.
    const BlockCase cases[] = {
        // (c0 + 2·c1) / 3 as (2·c1 + c0) × 21 / 64: the blue third of 0 and 248 is 162, not 165.
        {"DXT1 c0 > c1, index 3", false, 1, colourBlock(kRed, kBlue, allIndices(3)), {81, 0, 162, 255}},
        {"DXT1 c0 > c1, index 2", false, 1, colourBlock(kRed, kBlue, allIndices(2)), {162, 0, 81, 255}},
        {"DXT1 c0 = c1, index 3 is transparent black",
         false,
         1,
         colourBlock(kRed, kRed, allIndices(3)),
         {0, 0, 0, 0}},
        {"DXT1 c0 < c1, index 2 is the half",
         false,
         1,
         colourBlock(kBlue, kRed, allIndices(2)),
         {124, 0, 124, 255}},
        {"white expands without low bits",
         false,
         1,
         colourBlock(kWhite, kWhite, allIndices(0)),
         {248, 255, 248, 255}},
        {"green repeats its top bits",
         false,
         1,
         colourBlock(rgb565(0, 0x21, 0), 0, allIndices(0)),
         {0, 0x86, 0, 255}},
        {"DXT3 keeps four colours when c0 = c1",
         false,
         3,
         concat({opaqueAlpha, colourBlock(kWhite, kWhite, allIndices(3))}),
         {244, 251, 244, 255}},
        {"DXT5 a0 = a1 = 200, index 7",
         false,
         5,
         concat({test::interpolatedAlphaBlock(200, 200, allAlphaIndices(7)), colourBlock(kRed, kRed, 0)}),
         {248, 0, 0, 200}},
        {"DXT5 a0 < a1, index 7 is 255",
         false,
         5,
         concat({test::interpolatedAlphaBlock(0, 255, allAlphaIndices(7)), colourBlock(kRed, kRed, 0)}),
         {248, 0, 0, 255}},
        {"DXT5 a0 < a1, index 6 is 0",
         false,
         5,
         concat({test::interpolatedAlphaBlock(10, 255, allAlphaIndices(6)), colourBlock(kRed, kRed, 0)}),
         {248, 0, 0, 0}},
        {"DXT5 a0 < a1, index 2 is (4·a0 + a1) / 5",
         false,
         5,
         concat({test::interpolatedAlphaBlock(10, 255, allAlphaIndices(2)), colourBlock(kRed, kRed, 0)}),
         {248, 0, 0, 59}},
        {"DXT5 a0 > a1, index 2 is (6·a0 + a1) / 7",
         false,
         5,
         concat({test::interpolatedAlphaBlock(255, 0, allAlphaIndices(2)), colourBlock(kRed, kRed, 0)}),
         {248, 0, 0, 218}},
        {"DXT5 a0 > a1, index 7 is (a0 + 6·a1) / 7",
         false,
         5,
         concat({test::interpolatedAlphaBlock(255, 0, allAlphaIndices(7)), colourBlock(kRed, kRed, 0)}),
         {248, 0, 0, 36}},
        // ATC's first colour: bits 0 to 4 to byte 0, bits 4 to 9 as six bits to byte 1.
        {"ATC mode clear, index 0 is c0",
         true,
         1,
         colourBlock(0x001F, 0xF800, allIndices(0)),
         {248, 4, 0, 255}},
        {"ATC mode clear, index 1 is a third",
         true,
         1,
         colourBlock(0x001F, 0xF800, allIndices(1)),
         {162, 2, 81, 255}},
        {"ATC mode clear, index 3 is c1",
         true,
         1,
         colourBlock(0x001F, 0xF800, allIndices(3)),
         {0, 0, 248, 255}},
        {"ATC mode set, index 0 is transparent black",
         true,
         1,
         colourBlock(0xFC00, 0x001F, allIndices(0)),
         {0, 0, 0, 0}},
        {"ATC mode set, index 1 is c0 less c1 / 4, clamped per channel",
         true,
         1,
         colourBlock(0xFC00, 0x001F, allIndices(1)),
         {0, 0, 248, 255}},
        {"ATC mode set, index 1 subtracts where it can",
         true,
         1,
         colourBlock(0x801F | 0x7C00, 0x001F, allIndices(1)),
         {186, 4, 248, 255}},
        {"ATC mode set, index 2 is c0",
         true,
         1,
         colourBlock(0xFC00, 0x001F, allIndices(2)),
         {0, 0, 248, 255}},
        {"ATC explicit alpha",
         true,
         3,
         concat({test::explicitAlphaBlock(0x7777777777777777ull), colourBlock(0x001F, 0, allIndices(0))}),
         {248, 4, 0, 119}},
        {"ATC interpolated alpha",
         true,
         5,
         concat({test::interpolatedAlphaBlock(70, 0, allAlphaIndices(1)),
                 colourBlock(0x001F, 0, allIndices(0))}),
         {248, 4, 0, 0}},
    };
    // The alpha cases trace as follows: (4 · 10 + 255) / 5 = 59, 6 · 255 / 7 = 218, 255 / 7 = 36,
    // and explicit nibble 7 × 17 = 119. Since a block's indices are uniform, all 16 pixels must
    // match.
    for (const BlockCase& c : cases) {
        SCOPED_TRACE(c.name);
        for (const Rgba& pixel : decodeBlock(c.block, c.atc, c.flag)) {
            EXPECT_EQ(pixel, c.expected);
        }
    }
}

TEST(DxtAtcDecoder, IndicesRunRowByRowLeastSignificantFirst) {
    // Pixel i takes index i % 4 (colours) and nibble i (alpha).
    const Bytes block =
        concat({test::explicitAlphaBlock(0xFEDCBA9876543210ull), colourBlock(kRed, kBlue, 0xE4E4E4E4u)});
    const std::array<Rgba, 16> pixels = decodeBlock(block, false, 3);
    // Index 0 is red, 1 is blue, and 2 and 3 are the thirds. The alpha here is replaced per pixel
    // below.
    const Rgba colours[4] = {{248, 0, 0, 0}, {0, 0, 248, 0}, {162, 0, 81, 0}, {81, 0, 162, 0}};
    for (int i = 0; i < 16; ++i) {
        SCOPED_TRACE(i);
        Rgba expected = colours[i % 4];
        // A 4-bit alpha becomes 8 bits by × 17, so 15 gives 255.
        expected[3] = i * 17;
        EXPECT_EQ(pixels[i], expected);
    }
}

// Only whole blocks are decoded; the encoded rows hold ceil(width / 4) blocks.
TEST(DxtAtcDecoder, OnlyWholeBlocksOfALevelAreWritten) {
    struct Case {
        const char* name;
        int width;
        int height;
    };
    const Bytes red = colourBlock(kRed, kRed, 0);
    const Bytes blue = colourBlock(kBlue, kBlue, 0);
    // 4 DXT1 blocks of 8 bytes each, laid out red, blue on the first block row and blue, red on
    // the second.
    const Bytes blocks = concat({red, blue, blue, red}); // 2 × 2 blocks
    // At 8 × 2 no whole block row exists, so nothing is written. At 6 × 8 the rows still hold
    // ceil(6 / 4) = 2 blocks, so the second block row starts at the third block. At 8 × 7 only the
    // first block row is whole.
    const Case cases[] = {{"8 x 2: below a block row", 8, 2}, {"6 x 8", 6, 8}, {"8 x 7", 8, 7}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Bytes pixels(static_cast<std::size_t>(c.width) * c.height * 4, 0xAB);
        ASSERT_TRUE(s3tc_decode(blocks.data(), blocks.size(), pixels.data(), c.width, c.height,
                                S3TCDecodeFlag::DXT1));
        for (int y = 0; y < c.height; ++y) {
            for (int x = 0; x < c.width; ++x) {
                // The count of whole blocks rounds down. For example, a width of 6 gives 4, so x =
                // 4 and 5 keep 0xAB.
                const bool whole = x < c.width / 4 * 4 && y < c.height / 4 * 4;
                // Block (bx, by) is red when bx + by is even, matching the order in `blocks`.
                const bool redBlock = (x / 4 + y / 4) % 2 == 0;
                const Rgba expected = !whole ? Rgba{0xAB, 0xAB, 0xAB, 0xAB}
                                             : (redBlock ? Rgba{248, 0, 0, 255} : Rgba{0, 0, 248, 255});
                ASSERT_EQ(pixelAt(pixels, c.width, x, y), expected) << x << ", " << y;
            }
        }
    }
}

TEST(DxtAtcDecoder, InputShortOfTheLevelIsRefusedUntouched) {
    // 8 × 8 is 4 blocks; DXT3 and ATC explicit alpha use 16 bytes each, which makes 64 bytes.
    const Bytes blocks(63, 0x11); // 8 x 8 DXT3 needs 64
    Bytes pixels(8 * 8 * 4, 0xAB);
    EXPECT_FALSE(s3tc_decode(blocks.data(), blocks.size(), pixels.data(), 8, 8, S3TCDecodeFlag::DXT3));
    EXPECT_FALSE(
        atitc_decode(blocks.data(), blocks.size(), pixels.data(), 8, 8, ATITCDecodeFlag::ATC_EXPLICIT_ALPHA));
    // DXT1 needs 4 × 8 = 32 bytes, so 31 is one short.
    EXPECT_FALSE(s3tc_decode(blocks.data(), 31, pixels.data(), 8, 8, S3TCDecodeFlag::DXT1));
    // All three refusals must leave the output unwritten.
    EXPECT_EQ(pixels, Bytes(8 * 8 * 4, 0xAB));
    // Exactly 32 bytes is enough, so the size check is exact.
    EXPECT_TRUE(s3tc_decode(blocks.data(), 32, pixels.data(), 8, 8, S3TCDecodeFlag::DXT1));
}

} // namespace
} // namespace kovra
