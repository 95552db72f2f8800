// Coverage of the rasteriser (exact edges, fill rules, unions of strokes), transforms and lettering.
#include "tools/assetgen/Painter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace kovra::assetgen {
namespace {

// Adds the alpha channel (index 3) of every pixel. A fully covered pixel has alpha 1, so the sum
// is the covered area in square pixels: an opaque 10 by 10 square gives 100.
float alphaSum(const Bitmap& bitmap) {
    float sum = 0.0f;
    for (int y = 0; y < bitmap.height(); ++y) {
        for (int x = 0; x < bitmap.width(); ++x) {
            sum += bitmap.pixel(x, y)[3];
        }
    }
    return sum;
}

// Each case fills one path on a 64 by 64 bitmap and compares its total alpha with the shape's
// area. For the even-odd ring, that is 400π outside minus 100π inside, giving 300π. For the
// overlapping squares, non-zero keeps the 150 union, while even-odd drops the 5 by 10 overlap from
// both squares, giving 200 - 2*50 = 100. The square at -10,-10 keeps only its 10 by 10 quadrant on
// the bitmap.
TEST(PainterTest, FillCoversTheShapeArea) {
    struct Case {
        const char* name;
        Path path;
        FillRule rule;
        float area;
    };
    const float pi = std::numbers::pi_v<float>;
    const std::vector<Case> cases{
        {"pixel-aligned square", Path().addRect(4, 4, 10, 10), FillRule::NonZero, 100.0f},
        {"square on half pixels", Path().addRect(4.5f, 4.5f, 10, 10), FillRule::NonZero, 100.0f},
        {"circle", Path().addCircle(32, 32, 20), FillRule::NonZero, pi * 400.0f},
        {"ring, even-odd", Path().addCircle(32, 32, 20).addCircle(32, 32, 10), FillRule::EvenOdd,
         pi * 300.0f},
        {"overlapping squares, non-zero", Path().addRect(0, 0, 10, 10).addRect(5, 0, 10, 10),
         FillRule::NonZero, 150.0f},
        {"overlapping squares, even-odd", Path().addRect(0, 0, 10, 10).addRect(5, 0, 10, 10),
         FillRule::EvenOdd, 100.0f},
        {"cut at the edges", Path().addRect(-10, -10, 20, 20), FillRule::NonZero, 100.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Bitmap bitmap(64, 64);
        Painter(bitmap).fill(c.path, Rgba::hex(0xFF0000), c.rule);
        // The tolerance grows with the area, so large shapes are held to the same 1% as small
        // ones.
        EXPECT_NEAR(alphaSum(bitmap), c.area, c.area * 0.01f);
    }
}

// The rectangle spans x from 2.5 to 7.5. Pixel columns 2 and 7 are therefore half inside, columns
// 3 to 6 are fully inside, and column 8 is outside. Row 5 lies within y from 2 to 10.
TEST(PainterTest, EdgesOnHalfPixelsAreHalfCovered) {
    Bitmap bitmap(16, 16);
    Painter(bitmap).fill(Path().addRect(2.5f, 2, 5, 8), Rgba::hex(0xFFFFFF));
    EXPECT_NEAR(bitmap.pixel(2, 5)[3], 0.5f, 0.01f);
    EXPECT_NEAR(bitmap.pixel(4, 5)[3], 1.0f, 0.001f);
    EXPECT_NEAR(bitmap.pixel(7, 5)[3], 0.5f, 0.01f);
    EXPECT_EQ(bitmap.pixel(8, 5)[3], 0.0f);
}

// The stroke bands overlap at the two corners. If each segment were composited separately, alpha
// 0.5 over 0.5 would reach 0.75 there. A maximum of 0.5 shows that the stroke is filled as one
// shape.
TEST(PainterTest, TranslucentStrokeIsOneUnionWithoutDarkerJoints) {
    Bitmap bitmap(64, 64);
    Path zigzag;
    zigzag.moveTo(8, 8).lineTo(56, 8).lineTo(8, 40).lineTo(56, 56);
    Painter(bitmap).stroke(zigzag, 6, Rgba::hex(0x0000FF, 0.5f));
    float highest = 0.0f;
    for (int y = 0; y < 64; ++y) {
        for (int x = 0; x < 64; ++x) {
            highest = std::max(highest, bitmap.pixel(x, y)[3]);
        }
    }
    EXPECT_NEAR(highest, 0.5f, 0.001f);
}

TEST(PainterTest, TransformsPlaceAndScaleCurvesSmoothly) {
    // A unit circle scaled up must stay round, not become the polygon of its unit-size flattening.
    Bitmap bitmap(128, 128);
    Painter painter(bitmap);
    // Translate, rotate and scale compose, so the unit circle becomes a circle of radius 50
    // centred at 64,64. Its area is 2500π, about 7854, and the tolerance of 25 is about 0.3%.
    painter.translate(64, 64);
    painter.rotate(30);
    painter.scale(50, 50);
    painter.fill(Path().addCircle(0, 0, 1), Rgba::hex(0x00FF00));
    EXPECT_NEAR(alphaSum(bitmap), std::numbers::pi_v<float> * 2500.0f, 25.0f);
    EXPECT_EQ(bitmap.pixel(64, 64)[3], 1.0f);
}

TEST(PainterTest, SaveAndRestoreBracketTransforms) {
    Bitmap bitmap(32, 32);
    Painter painter(bitmap);
    painter.save();
    // The translation alone would push the square off the 32 by 32 bitmap. Pixel 1,1 is covered
    // only if restore undid it.
    painter.translate(100, 100);
    painter.restore();
    painter.fill(Path().addRect(0, 0, 4, 4), Rgba::hex(0xFFFFFF));
    EXPECT_EQ(bitmap.pixel(1, 1)[3], 1.0f);
}

TEST(PainterTest, GradientShadesInUserSpace) {
    Bitmap bitmap(100, 10);
    Painter painter(bitmap);
    // The scale stretches the 10 unit rectangle to 100 pixels. Because the gradient ends also
    // stretch, device x 50 is halfway along the gradient. A device-space gradient would instead
    // end at x 10.
    painter.scale(10, 1);
    painter.fill(Path().addRect(0, 0, 10, 10),
                 linearGradient({0, 0}, Rgba::hex(0x000000), {10, 0}, Rgba::hex(0xFFFFFF)));
    EXPECT_LT(bitmap.colourAt(5, 5).r, 0.1f);
    EXPECT_NEAR(bitmap.colourAt(50, 5).r, 0.5f, 0.02f);
    EXPECT_GT(bitmap.colourAt(95, 5).r, 0.9f);
}

TEST(PainterTest, LetteringIsSizedByCapitalsAndCentred) {
    // Flat letters only: round ones overshoot the cap line by design.
    const Path word = textCentred("HELL", Face::Bold, 40.0f, {100, 50});
    const Box box = word.bounds();
    EXPECT_NEAR(box.height(), 40.0f, 0.5f);
    EXPECT_NEAR(box.centre().x, 100.0f, 0.5f);
    EXPECT_NEAR(box.centre().y, 50.0f, 0.5f);
    const Path narrowed = textCentred("HELLO WORLD", Face::Bold, 40.0f, {100, 50}, 120.0f);
    // The expected width of exactly 120 shows that the longer phrase is narrowed to the given
    // width.
    EXPECT_NEAR(narrowed.bounds().width(), 120.0f, 0.5f);
    Bitmap bitmap(200, 100);
    Painter(bitmap).fill(word, Rgba::hex(0xFFFFFF));
    EXPECT_GT(alphaSum(bitmap), 500.0f); // glyph counters are holes, the strokes are ink
    // This bound shows that the letters do not fill their bounding box solid.
    EXPECT_LT(alphaSum(bitmap), 0.6f * box.width() * box.height());
}

TEST(PainterTest, PlacedBitmapKeepsItsPixels) {
    Bitmap dot(4, 4);
    dot.clear(Rgba::hex(0xFF0000));
    Bitmap bitmap(16, 16);
    Painter painter(bitmap);
    // The 4 by 4 dot covers pixels 6 to 9 on each axis, so 7,7 lies inside it and 2,2 lies
    // outside.
    painter.drawBitmap(dot, 6, 6);
    EXPECT_EQ(bitmap.colourAt(7, 7).r, 1.0f);
    EXPECT_NEAR(bitmap.pixel(7, 7)[3], 1.0f, 1e-5f);
    EXPECT_EQ(bitmap.pixel(2, 2)[3], 0.0f);
}

} // namespace
} // namespace kovra::assetgen
