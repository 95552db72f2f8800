// Resampling for the resolution folders and the straight-alpha bytes written to PNGs.
#include "tools/assetgen/Bitmap.h"

#include <gtest/gtest.h>

namespace kovra::assetgen {
namespace {

TEST(BitmapTest, ScaledSidesRoundAndNeverVanish) {
    struct Case {
        int side;
        float scale;
        int expected;
    };
    for (const Case& c : std::vector<Case>{{120, 0.75f, 90},
                                           {120, 0.5f, 60},
                                           {120, 0.25f, 30},
                                           {631, 0.5f, 316},
                                           {3, 0.25f, 1},
                                           {1, 0.25f, 1}}) {
        SCOPED_TRACE(testing::Message() << c.side << " x " << c.scale);
        EXPECT_EQ(scaledSide(c.side, c.scale), c.expected);
    }
}

TEST(BitmapTest, DownscalingAveragesAreaInPremultipliedSpace) {
    // Half red, half transparent: the average keeps the colour red at half alpha rather than
    // darkening it towards the transparent black.
    Bitmap source(4, 2);
    for (int y = 0; y < 2; ++y) {
        for (int x = 0; x < 2; ++x) {
            source.blend(x, y, Rgba::hex(0xFF0000), 1.0f);
        }
    }
    const Bitmap half = resampled(source, 1, 1);
    ASSERT_EQ(half.width(), 1);
    EXPECT_NEAR(half.pixel(0, 0)[3], 0.5f, 1e-5f);
    EXPECT_NEAR(half.colourAt(0, 0).r, 1.0f, 1e-5f);
    EXPECT_NEAR(half.colourAt(0, 0).g, 0.0f, 1e-5f);
}

TEST(BitmapTest, ThreeQuarterScaleWeighsPartialPixels) {
    Bitmap source(4, 1);
    source.blend(0, 0, Rgba::grey(1.0f), 1.0f);
    const Bitmap three = resampled(source, 3, 1);
    // Target pixel 0 covers source [0, 4/3): all of pixel 0 and a third of the empty pixel 1.
    EXPECT_NEAR(three.pixel(0, 0)[3], 0.75f, 1e-5f);
    EXPECT_NEAR(three.pixel(1, 0)[3], 0.0f, 1e-5f);
}

TEST(BitmapTest, StraightBytesUndoThePremultiplication) {
    Bitmap bitmap(2, 1);
    bitmap.blend(0, 0, Rgba::hex(0x336699, 0.5f), 1.0f);
    const std::vector<uint8_t> bytes = bitmap.toStraightRgba8();
    const std::vector<uint8_t> expected{0x33, 0x66, 0x99, 128, 0, 0, 0, 0};
    EXPECT_EQ(bytes, expected);
}

TEST(BitmapTest, OpaqueBoundsAndCrops) {
    Bitmap bitmap(10, 10);
    bitmap.blend(3, 4, Rgba::grey(1.0f), 1.0f);
    bitmap.blend(6, 7, Rgba::grey(1.0f), 1.0f);
    const Bitmap::Bounds bounds = bitmap.opaqueBounds();
    EXPECT_EQ(bounds.x, 3);
    EXPECT_EQ(bounds.y, 4);
    EXPECT_EQ(bounds.width, 4);
    EXPECT_EQ(bounds.height, 4);
    const Bitmap part = bitmap.cropped(bounds.x, bounds.y, bounds.width, bounds.height);
    EXPECT_EQ(part.pixel(0, 0)[3], 1.0f);
    EXPECT_EQ(part.pixel(3, 3)[3], 1.0f);
    EXPECT_EQ(Bitmap(5, 5).opaqueBounds().width, 0);
}

} // namespace
} // namespace kovra::assetgen
