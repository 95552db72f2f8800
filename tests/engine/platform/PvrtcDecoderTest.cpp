// PVRTC decoding: colour forms, the modulation modes of both bit rates, the twiddled block order,
// bilinear upscaling from block centres, and the smallest and refused sizes.
#include "engine/platform/PvrtcDecoder.h"

#include "tests/support/TextureFiles.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>

namespace kovra {
namespace {

using test::Bytes;
using test::pvrtcBlock;
using Rgba = std::array<int, 4>;

constexpr uint16_t kModeBit = 1;
constexpr uint16_t kBlackA = 0x8000;
constexpr uint16_t kWhiteB = 0xFFFF;

// Opaque colours: 5-bit red and green; blue 4 bits in A (above the mode bit), 5 in B.
constexpr uint16_t opaqueA(unsigned r, unsigned g, unsigned b4) {
    return static_cast<uint16_t>(0x8000 | r << 10 | g << 5 | b4 << 1);
}
constexpr uint16_t opaqueB(unsigned r, unsigned g, unsigned b) {
    return static_cast<uint16_t>(0x8000 | r << 10 | g << 5 | b);
}

int blocksFor(int side, int blockSide) {
    return std::max((side + blockSide - 1) / blockSide, 2);
}

// A level whose blocks are all the same.
Bytes uniformLevel(int width, int height, bool twoBit, const Bytes& block) {
    return test::repeated(block,
                          static_cast<std::size_t>(blocksFor(width, twoBit ? 8 : 4)) * blocksFor(height, 4));
}

Bytes decode(const Bytes& encoded, int width, int height, bool twoBit) {
    Bytes pixels(static_cast<std::size_t>(width) * height * 4);
    EXPECT_TRUE(PVRTDecompressPVRTC(encoded.data(), encoded.size(), width, height, pixels.data(), twoBit));
    return pixels;
}

Rgba pvrtcPixelAt(const Bytes& pixels, int width, int x, int y) {
    const unsigned char* p = &pixels[(static_cast<std::size_t>(y) * width + x) * 4];
    return {p[0], p[1], p[2], p[3]};
}

TEST(PvrtcDecoder, AConstantColourDecodesToItEverywhere) {
    struct Case {
        const char* name;
        bool twoBit;
        int width;
        int height;
        Bytes block;
        Rgba expected;
    };
    // 5-bit 20 and 10 widen to 165 and 82; the translucent form's 4-bit 9 and 3 to 156 and 49, 3-bit
    // alpha 5 to 170, and both blues (3 bits 1, 4 bits 2) to 33.
    const Bytes opaque = pvrtcBlock(0x1B2C3D4E, opaqueA(20, 10, 5), opaqueB(20, 10, 10));
    const uint16_t translucentA = 5 << 12 | 9 << 8 | 3 << 4 | 1 << 1;
    const uint16_t translucentB = 5 << 12 | 9 << 8 | 3 << 4 | 2;
    const Bytes translucent = pvrtcBlock(0x87654321, translucentA, translucentB);
    const Bytes opaqueModeSet = pvrtcBlock(0xFFFFFFFF, opaqueA(20, 10, 5) | kModeBit, opaqueB(20, 10, 10));
    const Bytes translucentModeSet = pvrtcBlock(0x0F0F0F0E, translucentA | kModeBit, translucentB);
    const Case cases[] = {
        {"4 bits, 8 x 8, opaque", false, 8, 8, opaque, {165, 82, 82, 255}},
        {"4 bits, 32 x 16, translucent", false, 32, 16, translucent, {156, 49, 33, 170}},
        {"4 bits, 4 x 4 in the smallest level", false, 4, 4, opaque, {165, 82, 82, 255}},
        {"4 bits, 1 x 1", false, 1, 1, translucent, {156, 49, 33, 170}},
        {"4 bits, mode bit set", false, 16, 16, opaqueModeSet, {165, 82, 82, 255}},
        {"2 bits, 16 x 8, opaque", true, 16, 8, opaque, {165, 82, 82, 255}},
        {"2 bits, 32 x 64, translucent", true, 32, 64, translucent, {156, 49, 33, 170}},
        {"2 bits, 8 x 8 in the smallest level", true, 8, 8, opaque, {165, 82, 82, 255}},
        {"2 bits, interpolated modulation", true, 64, 8, translucentModeSet, {156, 49, 33, 170}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Bytes pixels =
            decode(uniformLevel(c.width, c.height, c.twoBit, c.block), c.width, c.height, c.twoBit);
        for (std::size_t i = 0; i < pixels.size(); i += 4) {
            ASSERT_EQ(pvrtcPixelAt(pixels, 1, static_cast<int>(i / 4), 0), c.expected) << "pixel " << i / 4;
        }
    }
}

// Colour A black, colour B white: a pixel shows its weight of B in eighths.
TEST(PvrtcDecoder, ModulationModes) {
    struct Case {
        const char* name;
        bool twoBit;
        bool modeBit;
        uint32_t modulation;
        Rgba (*expected)(int x, int y);
    };
    const Case cases[] = {
        // Pixel (x, y) of each block has code x: weights 0, 3, 5, 8.
        {"4 bits, standard", false, false, 0xE4E4E4E4u,
         [](int x, int) {
             const int grey[4] = {0, 95, 159, 255};
             return Rgba{grey[x % 4], grey[x % 4], grey[x % 4], 255};
         }},
        // Weights 0, 4, 4, 8; code 2 punches alpha out.
        {"4 bits, punch-through", false, true, 0xE4E4E4E4u,
         [](int x, int) {
             const int grey[4] = {0, 127, 127, 255};
             return Rgba{grey[x % 4], grey[x % 4], grey[x % 4], x % 4 == 2 ? 0 : 255};
         }},
        // One bit a pixel, row by row: the left half of each row is A, the right half B.
        {"2 bits, direct", true, false, 0xF0F0F0F0u,
         [](int x, int) {
             const int grey = x % 8 < 4 ? 0 : 255;
             return Rgba{grey, grey, grey, 255};
         }},
        // Stored codes: 3 on even rows, 0 on odd ones. The others average their four neighbours (two
        // of each), or take the row's (H) or the column's (V) two.
        {"2 bits, four neighbours", true, true, 0x00FF00FEu,
         [](int x, int y) {
             const int grey = (x + y) % 2 == 1 ? 127 : (y % 2 == 0 ? 255 : 0);
             return Rgba{grey, grey, grey, 255};
         }},
        {"2 bits, vertical neighbours", true, true, 0x00FF00FFu,
         [](int x, int y) {
             const bool stored = (x + y) % 2 == 0;
             const int grey = (y % 2 == 0) == stored ? 255 : 0;
             return Rgba{grey, grey, grey, 255};
         }},
        {"2 bits, horizontal neighbours", true, true, 0x00EF00FFu,
         [](int, int y) {
             const int grey = y % 2 == 0 ? 255 : 0;
             return Rgba{grey, grey, grey, 255};
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const int width = 32;
        const int height = 16;
        const Bytes block = pvrtcBlock(c.modulation, kBlackA | (c.modeBit ? kModeBit : 0), kWhiteB);
        const Bytes pixels = decode(uniformLevel(width, height, c.twoBit, block), width, height, c.twoBit);
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                ASSERT_EQ(pvrtcPixelAt(pixels, width, x, y), c.expected(x, y)) << x << ", " << y;
            }
        }
    }
}

// 16 × 8 at 4 bits: 4 × 2 blocks stored as (y bit, x bit) pairs with x's high bit on top. Each
// block's own colour shows at its centre pixel.
TEST(PvrtcDecoder, BlocksAreStoredInTwiddledOrder) {
    Bytes encoded;
    for (unsigned stored = 0; stored < 8; ++stored) {
        encoded =
            test::concat({encoded, pvrtcBlock(0, opaqueA(stored * 4, 0, 0), opaqueB(stored * 4, 0, 0))});
    }
    const Bytes pixels = decode(encoded, 16, 8, false);
    for (int by = 0; by < 2; ++by) {
        for (int bx = 0; bx < 4; ++bx) {
            const int stored = (by & 1) | (bx & 1) << 1 | (bx >> 1) << 2;
            const int red = stored * 4 << 3 | stored * 4 >> 2;
            EXPECT_EQ(pvrtcPixelAt(pixels, 16, bx * 4 + 2, by * 4 + 2), (Rgba{red, 0, 0, 255}))
                << bx << ", " << by;
        }
    }
}

// 8 × 8 at 4 bits: the left blocks black, the right ones white. Between block centres the colours
// blend by distance, wrapping around the level's edges.
TEST(PvrtcDecoder, ColoursAreUpscaledBilinearlyAndWrap) {
    const Bytes black = pvrtcBlock(0, kBlackA, 0x8000);
    const Bytes white = pvrtcBlock(0, 0xFFFE, kWhiteB);
    const Bytes pixels = decode(test::concat({black, black, white, white}), 8, 8, false);
    const struct {
        int x;
        int grey;
    } probes[] = {{2, 0}, {6, 255}, {4, 127}, {0, 127}, {1, 63}, {3, 63}, {5, 191}, {7, 191}};
    for (const auto& probe : probes) {
        for (int y = 0; y < 8; ++y) {
            EXPECT_EQ(pvrtcPixelAt(pixels, 8, probe.x, y), (Rgba{probe.grey, probe.grey, probe.grey, 255}))
                << probe.x << ", " << y;
        }
    }
}

TEST(PvrtcDecoder, RefusesLevelsItCannotDecode) {
    const Bytes encoded(96, 0);
    Bytes pixels(16 * 8 * 4, 0xAB);
    EXPECT_FALSE(PVRTDecompressPVRTC(encoded.data(), 31, 8, 8, pixels.data(), false));
    EXPECT_FALSE(PVRTDecompressPVRTC(encoded.data(), 31, 16, 8, pixels.data(), true));
    EXPECT_FALSE(
        PVRTDecompressPVRTC(encoded.data(), encoded.size(), 12, 8, pixels.data(), false)); // 3 blocks
    EXPECT_FALSE(PVRTDecompressPVRTC(encoded.data(), encoded.size(), 0, 8, pixels.data(), false));
    EXPECT_EQ(pixels, Bytes(16 * 8 * 4, 0xAB));
}

} // namespace
} // namespace kovra
