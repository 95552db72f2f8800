// PVRTC decoding: each block carries two low-resolution colours and per-pixel modulation; the colours
// of the four nearest blocks are upscaled bilinearly and each pixel blends its two upscaled colours
// by its modulation weight.
#include "engine/platform/PvrtcDecoder.h"

#include <array>
#include <vector>

namespace kovra {
namespace {

constexpr int kBlockHeight = 4;
constexpr std::size_t kPvrtcBlockBytes = 8;

// Colour channels of 5 bits and alpha of 4, as the blocks store them once widened.
struct Colour {
    int r;
    int g;
    int b;
    int a;
};

struct Block {
    Colour a;
    Colour b;
    bool modeBit;
    uint32_t modulation;
};

// The padded grid of blocks a level is stored in.
struct Grid {
    int blockWidth; // 4, or 8 in 2-bit mode
    int blocksWide;
    int blocksHigh;

    int pixelsWide() const { return blocksWide * blockWidth; }
    int pixelsHigh() const { return blocksHigh * kBlockHeight; }
};

// Weight of colour B in eighths, and whether the pixel's alpha is punched out.
struct Modulation {
    std::vector<uint8_t> weight;
    std::vector<uint8_t> punched;
};

// ---- Blocks ----

int widen4(unsigned field) {
    return static_cast<int>((field << 1) | (field >> 3));
}

int widen3(unsigned field) {
    return static_cast<int>((field << 2) | (field >> 1));
}

// Colour A sits in the low half of the colour word, above the mode bit; its opaque form has a 4-bit
// blue, its translucent form a 3-bit blue.
Colour colourA(unsigned half) {
    if ((half & 0x8000) != 0) {
        return {static_cast<int>((half >> 10) & 0x1F), static_cast<int>((half >> 5) & 0x1F),
                widen4((half >> 1) & 0xF), 0xF};
    }
    return {widen4((half >> 8) & 0xF), widen4((half >> 4) & 0xF), widen3((half >> 1) & 0x7),
            static_cast<int>(((half >> 12) & 0x7) << 1)};
}

Colour colourB(unsigned half) {
    if ((half & 0x8000) != 0) {
        return {static_cast<int>((half >> 10) & 0x1F), static_cast<int>((half >> 5) & 0x1F),
                static_cast<int>(half & 0x1F), 0xF};
    }
    return {widen4((half >> 8) & 0xF), widen4((half >> 4) & 0xF), widen4(half & 0xF),
            static_cast<int>(((half >> 12) & 0x7) << 1)};
}

uint32_t le32(const uint8_t* bytes) {
    return static_cast<uint32_t>(bytes[0]) | static_cast<uint32_t>(bytes[1]) << 8 |
           static_cast<uint32_t>(bytes[2]) << 16 | static_cast<uint32_t>(bytes[3]) << 24;
}

// Blocks are stored in Morton order over the smaller block count, y taking the lower bit of each
// pair; the larger count's remaining bits follow on top.
std::size_t storedIndex(int x, int y, const Grid& grid) {
    const int smaller = grid.blocksWide < grid.blocksHigh ? grid.blocksWide : grid.blocksHigh;
    std::size_t index = 0;
    int shift = 0;
    for (int bit = 1; bit < smaller; bit <<= 1, ++shift) {
        index |= static_cast<std::size_t>((y & bit) != 0) << (2 * shift);
        index |= static_cast<std::size_t>((x & bit) != 0) << (2 * shift + 1);
    }
    const int rest = grid.blocksWide > grid.blocksHigh ? x >> shift : y >> shift;
    return index | static_cast<std::size_t>(rest) << (2 * shift);
}

// In raster order.
std::vector<Block> readBlocks(const uint8_t* encoded, const Grid& grid) {
    std::vector<Block> blocks(static_cast<std::size_t>(grid.blocksWide) * grid.blocksHigh);
    for (int y = 0; y < grid.blocksHigh; ++y) {
        for (int x = 0; x < grid.blocksWide; ++x) {
            const uint8_t* stored = encoded + storedIndex(x, y, grid) * kPvrtcBlockBytes;
            const uint32_t colours = le32(stored + 4);
            blocks[static_cast<std::size_t>(y) * grid.blocksWide + x] = {
                colourA(colours & 0xFFFF), colourB(colours >> 16), (colours & 1) != 0, le32(stored)};
        }
    }
    return blocks;
}

// ---- Modulation ----

constexpr std::array<uint8_t, 4> kStandardWeights = {0, 3, 5, 8};
constexpr std::array<uint8_t, 4> kPunchThroughWeights = {0, 4, 4, 8};

// 4 bits a pixel: a 2-bit code per pixel; with the mode bit, code 2 is half of each colour with
// alpha punched out.
void modulate4(const std::vector<Block>& blocks, const Grid& grid, Modulation& out) {
    const int rowPixels = grid.pixelsWide();
    for (int by = 0; by < grid.blocksHigh; ++by) {
        for (int bx = 0; bx < grid.blocksWide; ++bx) {
            const Block& block = blocks[static_cast<std::size_t>(by) * grid.blocksWide + bx];
            const auto& weights = block.modeBit ? kPunchThroughWeights : kStandardWeights;
            for (int i = 0; i < 16; ++i) {
                const unsigned code = (block.modulation >> (2 * i)) & 3;
                const std::size_t pixel =
                    static_cast<std::size_t>(by * kBlockHeight + i / 4) * rowPixels + bx * 4 + i % 4;
                out.weight[pixel] = weights[code];
                out.punched[pixel] = block.modeBit && code == 2;
            }
        }
    }
}

// How a 2-bit-mode pixel without a code of its own takes its weight from its neighbours.
enum class Fill : uint8_t { OwnCode, FourNeighbours, LeftRight, UpDown };

// 2 bits a pixel: without the mode bit, one bit per pixel (no or full B); with it, 2-bit codes for
// half the pixels in a checkerboard, the others filled from their neighbours. Bit 0 then says how
// (all four, or one axis as bit 20 picks), and the two texels whose low bit was taken for that
// repeat their high bit there.
void modulate2(const std::vector<Block>& blocks, const Grid& grid, Modulation& out) {
    const int rowPixels = grid.pixelsWide();
    std::vector<uint8_t> codes(out.weight.size());
    std::vector<Fill> fills(out.weight.size(), Fill::OwnCode);
    for (int by = 0; by < grid.blocksHigh; ++by) {
        for (int bx = 0; bx < grid.blocksWide; ++bx) {
            const Block& block = blocks[static_cast<std::size_t>(by) * grid.blocksWide + bx];
            uint32_t bits = block.modulation;
            Fill fill = Fill::FourNeighbours;
            if (block.modeBit && (bits & 1) != 0) {
                fill = (bits & (1u << 20)) != 0 ? Fill::UpDown : Fill::LeftRight;
                bits = (bits & ~(1u << 20)) | ((bits >> 1) & (1u << 20));
            }
            if (block.modeBit) {
                bits = (bits & ~1u) | ((bits >> 1) & 1u);
            }
            for (int y = 0; y < kBlockHeight; ++y) {
                for (int x = 0; x < grid.blockWidth; ++x) {
                    const std::size_t pixel = static_cast<std::size_t>(by * kBlockHeight + y) * rowPixels +
                                              bx * grid.blockWidth + x;
                    if (!block.modeBit) {
                        codes[pixel] = (bits & 1) != 0 ? 3 : 0;
                        bits >>= 1;
                    } else if (((x ^ y) & 1) == 0) {
                        codes[pixel] = static_cast<uint8_t>(bits & 3);
                        bits >>= 2;
                    } else {
                        fills[pixel] = fill;
                    }
                }
            }
        }
    }
    const int columnPixels = grid.pixelsHigh();
    const auto weightAt = [&](int x, int y) {
        x = (x + rowPixels) % rowPixels;
        y = (y + columnPixels) % columnPixels;
        return kStandardWeights[codes[static_cast<std::size_t>(y) * rowPixels + x]];
    };
    for (int y = 0; y < columnPixels; ++y) {
        for (int x = 0; x < rowPixels; ++x) {
            const std::size_t pixel = static_cast<std::size_t>(y) * rowPixels + x;
            switch (fills[pixel]) {
            case Fill::OwnCode:
                out.weight[pixel] = kStandardWeights[codes[pixel]];
                break;
            case Fill::FourNeighbours:
                out.weight[pixel] = static_cast<uint8_t>(
                    (weightAt(x - 1, y) + weightAt(x + 1, y) + weightAt(x, y - 1) + weightAt(x, y + 1) + 2) /
                    4);
                break;
            case Fill::LeftRight:
                out.weight[pixel] = static_cast<uint8_t>((weightAt(x - 1, y) + weightAt(x + 1, y) + 1) / 2);
                break;
            case Fill::UpDown:
                out.weight[pixel] = static_cast<uint8_t>((weightAt(x, y - 1) + weightAt(x, y + 1) + 1) / 2);
                break;
            }
        }
    }
}

// ---- Upscaling ----

// Floor division for a possibly negative numerator.
int floorDiv(int value, int divisor) {
    return value >= 0 ? value / divisor : -((-value + divisor - 1) / divisor);
}

// The two colours at a pixel, widened to 8 bits: each block's colour sits at its block's centre and
// the four around the pixel are weighted by distance.
struct Upscaled {
    std::array<int, 4> a;
    std::array<int, 4> b;
};

Upscaled upscale(const std::vector<Block>& blocks, const Grid& grid, int x, int y) {
    const int shiftedX = x - grid.blockWidth / 2;
    const int shiftedY = y - kBlockHeight / 2;
    const int left = floorDiv(shiftedX, grid.blockWidth);
    const int top = floorDiv(shiftedY, kBlockHeight);
    const int dx = shiftedX - left * grid.blockWidth;
    const int dy = shiftedY - top * kBlockHeight;
    const auto blockAt = [&](int bx, int by) -> const Block& {
        bx = (bx + grid.blocksWide) % grid.blocksWide;
        by = (by + grid.blocksHigh) % grid.blocksHigh;
        return blocks[static_cast<std::size_t>(by) * grid.blocksWide + bx];
    };
    const Block* corners[4] = {&blockAt(left, top), &blockAt(left + 1, top), &blockAt(left, top + 1),
                               &blockAt(left + 1, top + 1)};
    const int weights[4] = {(grid.blockWidth - dx) * (kBlockHeight - dy), dx * (kBlockHeight - dy),
                            (grid.blockWidth - dx) * dy, dx * dy};
    const int scale = grid.blockWidth * kBlockHeight;
    const auto widen = [scale](const std::array<int, 4>& sum) {
        std::array<int, 4> out{};
        for (int c = 0; c < 3; ++c) {
            out[c] = sum[c] * 8 / scale + sum[c] / (4 * scale); // 5 bits to 8
        }
        out[3] = sum[3] * 16 / scale + sum[3] / scale; // 4 bits to 8
        return out;
    };
    std::array<int, 4> sumA{};
    std::array<int, 4> sumB{};
    for (int i = 0; i < 4; ++i) {
        const Colour& a = corners[i]->a;
        const Colour& b = corners[i]->b;
        sumA = {sumA[0] + a.r * weights[i], sumA[1] + a.g * weights[i], sumA[2] + a.b * weights[i],
                sumA[3] + a.a * weights[i]};
        sumB = {sumB[0] + b.r * weights[i], sumB[1] + b.g * weights[i], sumB[2] + b.b * weights[i],
                sumB[3] + b.a * weights[i]};
    }
    return {widen(sumA), widen(sumB)};
}

bool isPowerOfTwo(int count) {
    return count > 0 && (count & (count - 1)) == 0;
}

int blocksFor(int side, int blockSide) {
    const int blocks = (side + blockSide - 1) / blockSide;
    return blocks < 2 ? 2 : blocks;
}

} // namespace

bool PVRTDecompressPVRTC(const uint8_t* encoded, std::size_t encodedSize, int width, int height,
                         uint8_t* decoded, bool twoBitMode) {
    if (encoded == nullptr || decoded == nullptr || width < 1 || height < 1) {
        return false;
    }
    Grid grid{twoBitMode ? 8 : 4, 0, 0};
    grid.blocksWide = blocksFor(width, grid.blockWidth);
    grid.blocksHigh = blocksFor(height, kBlockHeight);
    if (!isPowerOfTwo(grid.blocksWide) || !isPowerOfTwo(grid.blocksHigh) ||
        encodedSize / kPvrtcBlockBytes / static_cast<std::size_t>(grid.blocksWide) <
            static_cast<std::size_t>(grid.blocksHigh)) {
        return false;
    }
    const std::vector<Block> blocks = readBlocks(encoded, grid);
    const std::size_t paddedPixels = static_cast<std::size_t>(grid.pixelsWide()) * grid.pixelsHigh();
    Modulation modulation{std::vector<uint8_t>(paddedPixels), std::vector<uint8_t>(paddedPixels)};
    if (twoBitMode) {
        modulate2(blocks, grid, modulation);
    } else {
        modulate4(blocks, grid, modulation);
    }
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const std::size_t padded = static_cast<std::size_t>(y) * grid.pixelsWide() + x;
            const int weight = modulation.weight[padded];
            const Upscaled colours = upscale(blocks, grid, x, y);
            uint8_t* pixel = decoded + (static_cast<std::size_t>(y) * width + x) * 4;
            for (int c = 0; c < 4; ++c) {
                pixel[c] = static_cast<uint8_t>((colours.a[c] * (8 - weight) + colours.b[c] * weight) / 8);
            }
            if (modulation.punched[padded] != 0) {
                pixel[3] = 0;
            }
        }
    }
    return true;
}

} // namespace kovra
