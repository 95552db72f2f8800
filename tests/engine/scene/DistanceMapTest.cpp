// The distance map of a glyph: its size, a field centred on the glyph with the spread on all four
// sides, and the values inside, on and outside the edge.
#include "engine/scene/DistanceMap.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

namespace kovra {
namespace {

constexpr int kWidth = 10;
constexpr int kHeight = 12;
constexpr int kMapWidth = kWidth + 2 * kDistanceMapSpread;
constexpr int kMapHeight = kHeight + 2 * kDistanceMapSpread;

int at(const std::vector<unsigned char>& map, int x, int y) {
    return map[static_cast<std::size_t>(y) * kMapWidth + x];
}

TEST(DistanceMapTest, AGlyphGetsTheSpreadOnEverySide) {
    const std::vector<unsigned char> solid(kWidth * kHeight, 255);
    const std::vector<unsigned char> map = makeDistanceMap(solid.data(), kWidth, kHeight);
    ASSERT_EQ(map.size(), static_cast<std::size_t>(kMapWidth * kMapHeight));

    // A solid block gives a field as symmetric as the block.
    for (int y = 0; y < kMapHeight; ++y) {
        for (int x = 0; x < kMapWidth; ++x) {
            EXPECT_LE(std::abs(at(map, x, y) - at(map, kMapWidth - 1 - x, y)), 2) << x << "," << y;
            EXPECT_LE(std::abs(at(map, x, y) - at(map, x, kMapHeight - 1 - y)), 2) << x << "," << y;
        }
    }
    EXPECT_GE(at(map, kMapWidth / 2, kMapHeight / 2), 128 + 4 * 16) << "deep inside";
    EXPECT_LT(at(map, 0, 0), 80) << "the far corner is outside";
    EXPECT_LT(at(map, kMapWidth / 2, 0), 128) << "above the glyph is outside";
    EXPECT_GT(at(map, kMapWidth / 2, kDistanceMapSpread), 128) << "the glyph's top row is inside";
    // One pixel further out is 16 steps lower.
    EXPECT_NEAR(at(map, kMapWidth / 2, 1) - at(map, kMapWidth / 2, 0), 16, 2);
}

TEST(DistanceMapTest, EmptyInputGivesAnEmptyMap) {
    const unsigned char pixel = 255;
    EXPECT_TRUE(makeDistanceMap(nullptr, 4, 4).empty());
    EXPECT_TRUE(makeDistanceMap(&pixel, 0, 1).empty());
}

TEST(DistanceMapTest, AnEmptyGlyphIsOutsideEverywhere) {
    const std::vector<unsigned char> blank(kWidth * kHeight, 0);
    const std::vector<unsigned char> map = makeDistanceMap(blank.data(), kWidth, kHeight);
    for (unsigned char value : map) {
        ASSERT_EQ(value, 0);
    }
}

} // namespace
} // namespace kovra
