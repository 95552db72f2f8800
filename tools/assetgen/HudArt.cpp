// The round's art. The splatters are grey and white because the round tints them with the paint
// colour; the rest keeps its own colours.
#include "tools/assetgen/HudArt.h"

#include "tools/assetgen/SeededRandom.h"

#include <cmath>
#include <cstdint>
#include <vector>

namespace kovra::assetgen {
namespace {

using namespace ui;

// ---- Coins, miss marks and the pause button ----------------------------------------------------

Bitmap drawCoinFrame(int side, float outlineWidth) {
    Bitmap bitmap(side, side);
    Painter painter(bitmap);
    // The coin's radius is two less than half the side, leaving a 2-pixel margin. storeCoin.png
    // uses 96 pixels with the icon outline; coin.png uses 150 with an outline of 6.
    const float half = static_cast<float>(side) * 0.5f;
    drawCoin(painter, {half, half}, half - 2.0f, outlineWidth);
    return bitmap;
}

Bitmap drawMiss() {
    Bitmap bitmap(120, 120);
    Painter painter(bitmap);
    Path cross;
    // Both strokes run between corners at 30 and 90, centring the cross in the 120 canvas. The
    // shine lines are stroked over the upper ends.
    cross.moveTo(30.0f, 30.0f).lineTo(90.0f, 90.0f).moveTo(90.0f, 30.0f).lineTo(30.0f, 90.0f);
    strokeWithOutline(painter, cross, 24.0f, kRed, 6.0f);
    Path shine;
    shine.moveTo(32.0f, 28.0f).lineTo(50.0f, 46.0f).moveTo(88.0f, 28.0f).lineTo(80.0f, 36.0f);
    painter.stroke(shine, 6.0f, kRed.lighter(0.45f));
    return bitmap;
}

// The empty slot a miss fills; same canvas as the miss mark.
Bitmap drawMissHousing() {
    Bitmap bitmap(120, 120);
    Painter painter(bitmap);
    Path slot;
    slot.addCircle(60.0f, 60.0f, 44.0f);
    fillWithOutline(painter, slot, kDark.withAlpha(0.6f), kIconOutline);
    Path ring;
    // The ring at radius 40 is stroked inside the slot's radius of 44, on the same centre as the
    // miss mark.
    ring.addCircle(60.0f, 60.0f, 40.0f);
    painter.stroke(ring, 7.0f, kLight);
    return bitmap;
}

Bitmap drawPauseButton() {
    Bitmap bitmap(110, 110);
    Painter painter(bitmap);
    Path lip;
    // The grey lip sits 6 pixels lower than the face, and the face is drawn over it, so only a
    // grey crescent shows below as a raised edge.
    lip.addCircle(55.0f, 57.0f, 46.0f);
    fillWithOutline(painter, lip, kMidGrey, kIconOutline);
    Path face;
    face.addCircle(55.0f, 51.0f, 46.0f);
    fillWithOutline(painter, face, linearGradient({0.0f, 5.0f}, kWhite, {0.0f, 97.0f}, kLight.darker(0.08f)),
                    kIconOutline);
    Path bars;
    // The bars span x 36 to 74 with a 10-unit gap, centred on the face's x of 55.
    bars.addRoundRect(36.0f, 30.0f, 14.0f, 42.0f, 4.0f);
    bars.addRoundRect(60.0f, 30.0f, 14.0f, 42.0f, 4.0f);
    painter.fill(bars, kDark);
    return bitmap;
}

// ---- Thief loot --------------------------------------------------------------------------------

struct GiftStyle {
    Rgba box;
    Rgba ribbon;
    bool sparkles; // the rare box glitters
};

void fillEllipseTurned(Painter& painter, Point centre, float rx, float ry, float degrees,
                       const Rgba& colour) {
    painter.save();
    // Translating before rotating turns the ellipse about its own centre rather than the bitmap's
    // origin.
    painter.translate(centre.x, centre.y);
    painter.rotate(degrees);
    Path loop;
    loop.addEllipse(0.0f, 0.0f, rx, ry);
    fillWithOutline(painter, loop, colour, 4.0f);
    painter.restore();
}

void drawSparkle(Painter& painter, Point centre, float radius) {
    fillWithOutline(painter, star(centre, radius, radius * 0.3f, 4), kYellow.lighter(0.5f), 2.5f);
}

Bitmap drawGift(const GiftStyle& style) {
    Bitmap bitmap(96, 96);
    Painter painter(bitmap);
    // The bow loops are drawn first so the lid covers their lower ends. The lid, drawn after the
    // body, overlaps the body's top from 44 to 48.
    fillEllipseTurned(painter, {36.0f, 22.0f}, 14.0f, 9.0f, -25.0f, style.ribbon);
    fillEllipseTurned(painter, {60.0f, 22.0f}, 14.0f, 9.0f, 25.0f, style.ribbon);
    Path body;
    body.addRoundRect(16.0f, 44.0f, 64.0f, 44.0f, 6.0f);
    fillWithOutline(painter, body, style.box, kIconOutline);
    Path lid;
    lid.addRoundRect(10.0f, 32.0f, 76.0f, 16.0f, 5.0f);
    fillWithOutline(painter, lid, style.box.lighter(0.2f), kIconOutline);
    Path ribbon;
    // The strip is centred on x 48, the canvas middle and the knot's x. It runs from the lid's top
    // at 32 to the body's bottom at 88.
    ribbon.addRect(41.0f, 32.0f, 14.0f, 56.0f);
    painter.fill(ribbon, style.ribbon);
    painter.stroke(ribbon, 2.0f, kOutline);
    Path knot;
    knot.addCircle(48.0f, 28.0f, 7.0f);
    fillWithOutline(painter, knot, style.ribbon, 4.0f);
    if (style.sparkles) {
        drawSparkle(painter, {13.0f, 16.0f}, 11.0f);
        drawSparkle(painter, {84.0f, 12.0f}, 8.0f);
        drawSparkle(painter, {86.0f, 64.0f}, 7.0f);
    }
    return bitmap;
}

// ---- Laser bolts -------------------------------------------------------------------------------

// Points along +x; the tail on the left fades out because the sprite's anchor sits there.
Bitmap drawBolt(const Rgba& colour) {
    Bitmap bitmap(300, 24);
    Painter painter(bitmap);
    Path glow;
    glow.addRoundRect(0.0f, 0.0f, 300.0f, 24.0f, 12.0f);
    // The three layers stack from wide and faint to narrow and white. Each gradient rises from
    // transparent at the left edge, reaching full strength by x 140, 110 and 130 respectively.
    painter.fill(
        glow, linearGradient({0.0f, 0.0f}, colour.withAlpha(0.0f), {140.0f, 0.0f}, colour.withAlpha(0.4f)));
    Path core;
    core.addRoundRect(6.0f, 5.0f, 290.0f, 14.0f, 7.0f);
    painter.fill(core, linearGradient({0.0f, 0.0f}, colour.withAlpha(0.0f), {110.0f, 0.0f}, colour));
    Path hot;
    hot.addRoundRect(24.0f, 9.0f, 268.0f, 6.0f, 3.0f);
    painter.fill(hot, linearGradient({24.0f, 0.0f}, kWhite.withAlpha(0.0f), {130.0f, 0.0f}, kWhite));
    return bitmap;
}

// ---- Splatters ---------------------------------------------------------------------------------

constexpr Point kSplatCentre{160.0f, 160.0f};

// A wobbly disc: a few sine waves of random phase on its radius.
Path blobPath(SeededRandom& random, Point centre, float radius) {
    const float phase3 = random.range(0.0f, 6.3f);
    const float phase5 = random.range(0.0f, 6.3f);
    const float phase7 = random.range(0.0f, 6.3f);
    constexpr int kPoints = 96;
    std::vector<Point> outline;
    for (int i = 0; i < kPoints; ++i) {
        // The wave amplitudes sum to 0.26, so r stays between 0.74 and 1.26 times radius; for a
        // radius of 80 that is 59.2 to 100.8. Whole numbers of waves per turn make the outline
        // meet itself at t = 2π.
        const float t = 6.2831853f * static_cast<float>(i) / kPoints;
        const float r = radius * (1.0f + 0.13f * std::sin(3.0f * t + phase3) +
                                  0.08f * std::sin(5.0f * t + phase5) + 0.05f * std::sin(7.0f * t + phase7));
        outline.push_back({centre.x + r * std::cos(t), centre.y + r * std::sin(t)});
    }
    Path path;
    path.addPolygon(outline);
    return path;
}

// Paint flung outwards: a tapering streak ending in a drop.
void addStreak(Path& path, SeededRandom& random) {
    const float degrees = random.range(0.0f, 360.0f);
    const float length = random.range(95.0f, 128.0f);
    const float width = random.range(9.0f, 17.0f);
    const Point base = polar(kSplatCentre, 50.0f, degrees);
    const Point tip = polar(kSplatCentre, length, degrees);
    // The triangle's base is centred 50 out and reaches width to each side, with its tip at
    // length. The drop sits 0.4 × width past the tip with radius 0.55 × width. At the largest
    // values, 128 and 17, the drop reaches about 144, inside the half-width of 160.
    path.addPolygon({polar(base, width, degrees - 90.0f), tip, polar(base, width, degrees + 90.0f)});
    const Point drop = polar(kSplatCentre, length + width * 0.4f, degrees);
    path.addCircle(drop.x, drop.y, width * 0.55f);
}

Bitmap drawSplatter(uint64_t seed) {
    Bitmap bitmap(320, 320);
    Painter painter(bitmap);
    SeededRandom random(seed);
    // Every random value comes from one generator in a fixed order (blob, streaks, drops,
    // highlight), so reordering these calls changes the shapes drawn for every seed.
    Path paint = blobPath(random, kSplatCentre, random.range(68.0f, 80.0f));
    const int streaks = 4 + random.index(4);
    for (int i = 0; i < streaks; ++i) {
        addStreak(paint, random);
    }
    const int drops = 6 + random.index(5);
    for (int i = 0; i < drops; ++i) {
        // Loose drops land 100 to 140 from the centre. With a radius of up to 11 they reach 151,
        // still inside the 320 canvas.
        const Point drop = polar(kSplatCentre, random.range(100.0f, 140.0f), random.range(0.0f, 360.0f));
        paint.addCircle(drop.x, drop.y, random.range(4.0f, 11.0f));
    }
    painter.fill(sameWinding(paint), Rgba::grey(0.82f));
    // The highlight blob is offset 10 left and 12 up from the splat's centre and filled over the
    // grey.
    painter.fill(blobPath(random, {kSplatCentre.x - 10.0f, kSplatCentre.y - 12.0f}, 44.0f), kWhite);
    return bitmap;
}

} // namespace

const std::vector<ui::FrameArt>& hudFrameArt() {
    // The list is built once, on the first call. Drawings that need arguments are wrapped in
    // lambdas, while drawMiss, drawMissHousing and drawPauseButton are stored directly.
    static const std::vector<ui::FrameArt> art{
        {"storeCoin.png",
         [] {
             return drawCoinFrame(96, kIconOutline);
         }},
        {"miss.png", drawMiss},
        {"missHousing.png", drawMissHousing},
        {"pauseButton.png", drawPauseButton},
        {"coin.png",
         [] {
             return drawCoinFrame(150, 6.0f);
         }},
        {"thiefItemIcon.png",
         [] {
             return drawGift({kBlue, kYellow, false});
         }},
        {"thiefItemIconRare.png",
         [] {
             return drawGift({kPurple, kGold, true});
         }},
        {"enemyLazor.png",
         [] {
             return drawBolt(kRed);
         }},
        {"wirebodyLazor.png",
         [] {
             return drawBolt(kGreen.mix(kCyan, 0.6f));
         }},
        {"splatter1.png",
         [] {
             return drawSplatter(0x5A1A7E51ULL);
         }},
        {"splatter2.png",
         [] {
             return drawSplatter(0x5A1A7E52ULL);
         }},
        {"splatter3.png",
         [] {
             return drawSplatter(0x5A1A7E53ULL);
         }},
        {"splatter4.png",
         [] {
             return drawSplatter(0x5A1A7E54ULL);
         }},
        {"splatter5.png",
         [] {
             return drawSplatter(0x5A1A7E55ULL);
         }},
    };
    return art;
}

} // namespace kovra::assetgen
