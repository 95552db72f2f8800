// Header and social icons: a symbol drawn in a 128-unit box, shrunk onto a coloured badge so that
// every icon reads on the dark background above the store window.
#include "tools/assetgen/HeaderIconArt.h"

#include <vector>

namespace kovra::assetgen {
namespace {

using namespace ui;

// Symbols are drawn in a 128 × 128 box centred on (64, 64), before the badge shrinks them.
constexpr float kSymbolOutline = 7.0f;
// Every symbol drawing uses this point as its middle, and drawBadgeIcon moves it onto the bitmap's
// centre.
constexpr Point kSymbolCentre{64.0f, 64.0f};

using SymbolDrawing = void (*)(Painter&);

Bitmap drawBadgeIcon(int side, const Rgba& badge, SymbolDrawing symbol) {
    Bitmap bitmap(side, side);
    Painter painter(bitmap);
    const float half = static_cast<float>(side) * 0.5f;
    // The badge is drawn before the save, so the symbol lies over it and the symbol's transforms
    // never touch it.
    drawBadge(painter, {half, half}, half - 1.0f, badge);
    painter.save();
    // The transforms act on each point last-to-first. The symbol's centre (64, 64) goes to the
    // origin, is scaled by half / 94, then moves to the bitmap's centre, so 94 symbol units reach
    // the bitmap's edge. For a 128-pixel icon the scale is about 0.68, and the box edge 64 units
    // out lands 43.6 pixels from the centre, inside the badge's radius of 63.
    painter.translate(half, half);
    painter.scale(half / 94.0f, half / 94.0f);
    painter.translate(-kSymbolCentre.x, -kSymbolCentre.y);
    symbol(painter);
    painter.restore();
    return bitmap;
}

// The scale is derived from the side, so the 128-pixel header icons and 120-pixel social icons
// share the same symbol drawings.
Bitmap drawHeaderIcon(const Rgba& badge, SymbolDrawing symbol) {
    return drawBadgeIcon(128, badge, symbol);
}
Bitmap drawSocialIcon(const Rgba& badge, SymbolDrawing symbol) {
    return drawBadgeIcon(120, badge, symbol);
}

// ---- Settings, statistics, coins ---------------------------------------------------------------

void drawCog(Painter& painter) {
    constexpr int kTeeth = 8;
    std::vector<Point> outline;
    for (int i = 0; i < kTeeth; ++i) {
        const float degrees = 360.0f * static_cast<float>(i) / kTeeth;
        // Each tooth adds four points: a root corner at radius 42, 17° before the tooth's angle;
        // two tip corners at radius 56, 10° either side; and a root corner 17° after. Teeth are
        // 45° apart, so neighbouring roots are joined across 11°, and the outline has 32 points.
        outline.push_back(polar(kSymbolCentre, 42.0f, degrees - 17.0f));
        outline.push_back(polar(kSymbolCentre, 56.0f, degrees - 10.0f));
        outline.push_back(polar(kSymbolCentre, 56.0f, degrees + 10.0f));
        outline.push_back(polar(kSymbolCentre, 42.0f, degrees + 17.0f));
    }
    Path cog;
    cog.addPolygon(outline);
    fillWithOutline(painter, cog, linearGradient({0.0f, 8.0f}, kWhite, {0.0f, 120.0f}, kLight.darker(0.2f)),
                    kSymbolOutline);
    // The ring at radius 24 and the dark hole of radius 14 are drawn over the cog's shaded face.
    Path hub;
    hub.addCircle(kSymbolCentre.x, kSymbolCentre.y, 24.0f);
    painter.stroke(hub, 6.0f, kMidGrey);
    Path hole;
    hole.addCircle(kSymbolCentre.x, kSymbolCentre.y, 14.0f);
    fillWithOutline(painter, hole, kDark, 3.0f);
}

void drawBarChart(Painter& painter) {
    struct Bar {
        float x;
        float top;
        Rgba colour;
    };
    for (const Bar& bar : {Bar{16.0f, 66.0f, kGreen}, Bar{52.0f, 40.0f, kYellow}, Bar{88.0f, 14.0f, kCyan}}) {
        Path path;
        // Each bar's height is 106 minus its top, so all three bars end at y 106; the cyan bar,
        // starting at 14, is 92 tall. The bars are 26 wide at x 16, 52 and 88, leaving 10-unit
        // gaps.
        path.addRoundRect(bar.x, bar.top, 26.0f, 106.0f - bar.top, 4.0f);
        fillWithOutline(painter, path, bar.colour, kSymbolOutline);
    }
    // The axis is stroked after the bars so it lies over their bottom outlines.
    painter.stroke(line({6.0f, 112.0f}, {122.0f, 112.0f}), 9.0f, kOutline);
}

void drawCoinStack(Painter& painter) {
    for (int i = 0; i < 4; ++i) {
        // Coins sit at y 104, 89, 74 and 59. The lowest is drawn first, so each higher coin covers
        // the top of the one below.
        const float y = 104.0f - 15.0f * static_cast<float>(i);
        Path side;
        // The side is a rectangle joined to the lower ellipse at y + 11. The top ellipse at y is
        // drawn over it, giving a short cylinder.
        side.addRect(8.0f, y, 72.0f, 11.0f);
        side.addEllipse(44.0f, y + 11.0f, 36.0f, 12.0f);
        fillWithOutline(painter, side, kGold.darker(0.1f), kSymbolOutline * 0.7f);
        Path top;
        top.addEllipse(44.0f, y, 36.0f, 12.0f);
        fillWithOutline(painter, top, kYellow, kSymbolOutline * 0.7f);
    }
    drawCoin(painter, {88.0f, 42.0f}, 38.0f, kSymbolOutline);
}

// ---- Outfit pages ------------------------------------------------------------------------------

void drawHangerAndShirt(Painter& painter) {
    Path hook;
    // The arc about (64, 19) with radius 11 starts at 90°, the point (64, 30) where the line ends.
    // It sweeps 290° to 380°, leaving the hook's opening.
    hook.moveTo(64.0f, 48.0f).lineTo(64.0f, 30.0f).arcTo(64.0f, 19.0f, 11.0f, 11.0f, 90.0f, 380.0f);
    strokeWithOutline(painter, hook, 6.0f, kLight, 3.5f);
    Path shirt;
    // The quadratic through (64, 64) between the shoulders at x 50 and 78 cuts the neckline down
    // into the shirt.
    shirt.moveTo(50.0f, 44.0f)
        .lineTo(28.0f, 50.0f)
        .lineTo(8.0f, 74.0f)
        .lineTo(24.0f, 88.0f)
        .lineTo(34.0f, 78.0f)
        .lineTo(34.0f, 118.0f)
        .lineTo(94.0f, 118.0f)
        .lineTo(94.0f, 78.0f)
        .lineTo(104.0f, 88.0f)
        .lineTo(120.0f, 74.0f)
        .lineTo(100.0f, 50.0f)
        .lineTo(78.0f, 44.0f)
        .quadTo(64.0f, 64.0f, 50.0f, 44.0f)
        .close();
    fillWithOutline(painter, shirt, kPink, kSymbolOutline);
    Path seams;
    seams.moveTo(34.0f, 78.0f).lineTo(34.0f, 70.0f).moveTo(94.0f, 78.0f).lineTo(94.0f, 70.0f);
    painter.stroke(seams, 4.0f, kOutline);
    Path pocket;
    pocket.addRoundRect(74.0f, 70.0f, 12.0f, 12.0f, 2.0f);
    painter.stroke(pocket, 4.0f, kOutline);
}

void drawComb(Painter& painter) {
    constexpr float kWidth = 104.0f;
    constexpr float kSpine = 24.0f;
    constexpr float kTooth = 6.0f;
    constexpr float kGap = 4.0f;
    constexpr float kTeethLength = 30.0f;
    std::vector<Point> outline{{0.0f, 0.0f}, {kWidth, 0.0f}};
    // Each pass adds a tooth's two tip corners at y 54 and two spine corners at y 24, stepping 10
    // units left. x takes the values 104, 94, …, 4, so the comb has eleven teeth. The first pass
    // adds (104, 54), (98, 54), (98, 24) and (94, 24).
    for (float x = kWidth; x > 0.0f; x -= kTooth + kGap) {
        outline.push_back({x, kSpine + kTeethLength});
        outline.push_back({x - kTooth, kSpine + kTeethLength});
        outline.push_back({x - kTooth, kSpine});
        outline.push_back({x - kTooth - kGap, kSpine});
    }
    Path comb;
    comb.addPolygon(outline);
    painter.save();
    // The inner translate puts the comb's middle at the origin, the rotate turns it 20° about that
    // middle, and the outer translate moves it to the symbol's centre.
    painter.translate(kSymbolCentre.x, kSymbolCentre.y);
    painter.rotate(-20.0f);
    painter.translate(-kWidth * 0.5f, -(kSpine + kTeethLength) * 0.5f);
    fillWithOutline(painter, comb, kYellow, kSymbolOutline);
    painter.stroke(line({10.0f, 8.0f}, {kWidth - 10.0f, 8.0f}), 4.0f, kWhite.withAlpha(0.7f));
    painter.restore();
}

void drawTopHat(Painter& painter) {
    Path brim;
    brim.addEllipse(64.0f, 100.0f, 54.0f, 13.0f);
    fillWithOutline(painter, brim, kDark, kSymbolOutline);
    Path crown;
    // The brim is drawn first so the crown covers its back half; the crown's bottom at y 100 lies
    // on the brim's centre line.
    crown.addPolygon({{34.0f, 20.0f}, {94.0f, 20.0f}, {90.0f, 100.0f}, {38.0f, 100.0f}});
    fillWithOutline(painter, crown, kDark.lighter(0.08f), kSymbolOutline);
    Path band;
    // The band's corners follow the crown's slant. The crown's left edge moves from x 34 at y 20
    // to 38 at y 100, so at y 92 it is at 37.6, the band's lower corner.
    band.addPolygon({{37.0f, 76.0f}, {91.0f, 76.0f}, {90.4f, 92.0f}, {37.6f, 92.0f}});
    painter.fill(band, kRed);
    painter.stroke(line({44.0f, 30.0f}, {46.0f, 68.0f}), 5.0f, kWhite.withAlpha(0.5f));
}

void drawSinglet(Painter& painter) {
    Path singlet;
    singlet.moveTo(38.0f, 12.0f)
        .lineTo(52.0f, 12.0f)
        .quadTo(64.0f, 44.0f, 76.0f, 12.0f)
        .lineTo(90.0f, 12.0f)
        .cubicTo(90.0f, 40.0f, 98.0f, 52.0f, 108.0f, 58.0f)
        .lineTo(106.0f, 116.0f)
        .lineTo(22.0f, 116.0f)
        .lineTo(20.0f, 58.0f)
        .cubicTo(30.0f, 52.0f, 38.0f, 40.0f, 38.0f, 12.0f)
        .close();
    fillWithOutline(painter, singlet, kBlue, kSymbolOutline);
    Path stripe;
    // The stripe is filled without an outline between x 21 and 107, where the singlet's slanted
    // sides lie at that height.
    stripe.addRect(21.0f, 78.0f, 86.0f, 12.0f);
    painter.fill(stripe, kWhite);
    Path trim;
    trim.moveTo(52.0f, 14.0f).quadTo(64.0f, 40.0f, 76.0f, 14.0f);
    painter.stroke(trim, 5.0f, kWhite.withAlpha(0.6f));
}

void drawShoe(Painter& painter) {
    Path upper;
    upper.moveTo(108.0f, 30.0f)
        .lineTo(116.0f, 90.0f)
        .lineTo(16.0f, 90.0f)
        .quadTo(6.0f, 90.0f, 8.0f, 78.0f)
        .quadTo(12.0f, 64.0f, 38.0f, 60.0f)
        .lineTo(66.0f, 40.0f)
        .quadTo(72.0f, 28.0f, 84.0f, 32.0f)
        .quadTo(98.0f, 38.0f, 108.0f, 30.0f)
        .close();
    fillWithOutline(painter, upper, kRed, kSymbolOutline);
    Path sole;
    // The sole spans y 86 to 104 and is drawn after the upper, so it covers the upper's bottom
    // edge at 90.
    sole.addRoundRect(4.0f, 86.0f, 118.0f, 18.0f, 8.0f);
    fillWithOutline(painter, sole, kWhite, kSymbolOutline);
    Path toe;
    toe.moveTo(12.0f, 86.0f).quadTo(14.0f, 70.0f, 34.0f, 68.0f);
    painter.stroke(toe, 5.0f, kWhite);
    Path laces;
    for (int i = 0; i < 3; ++i) {
        // Lace i starts at (48 + 10i, 58 - 8i), giving (48, 58), (58, 50) and (68, 42), each a
        // short stroke down to the right.
        const float x = 48.0f + 10.0f * static_cast<float>(i);
        const float y = 58.0f - 8.0f * static_cast<float>(i);
        laces.moveTo(x, y).lineTo(x + 12.0f, y + 10.0f);
    }
    painter.stroke(laces, 5.0f, kWhite);
}

void drawSunglasses(Painter& painter) {
    Path temples;
    temples.moveTo(14.0f, 52.0f).lineTo(2.0f, 46.0f).moveTo(114.0f, 52.0f).lineTo(126.0f, 46.0f);
    // The temples and bridge are stroked first so the lenses, filled afterwards, cover their ends.
    painter.stroke(temples, 7.0f, kOutline);
    Path bridge;
    bridge.moveTo(56.0f, 56.0f).quadTo(64.0f, 46.0f, 72.0f, 56.0f);
    painter.stroke(bridge, 8.0f, kOutline);
    // The lenses span x 10–58 and 70–118, mirror images about x 64, and each gets its own gradient
    // and shine.
    for (const float left : {10.0f, 70.0f}) {
        const Path lens = roundRect({left, 44.0f, left + 48.0f, 86.0f}, 8.0f, 8.0f, 22.0f, 22.0f);
        fillWithOutline(painter, lens,
                        linearGradient({0.0f, 44.0f}, kDark, {0.0f, 86.0f}, kPurple.darker(0.2f)),
                        kSymbolOutline);
        painter.stroke(line({left + 10.0f, 66.0f}, {left + 24.0f, 52.0f}), 5.0f, kWhite.withAlpha(0.75f));
    }
}

void drawMoustache(Painter& painter) {
    Path moustache;
    moustache.moveTo(64.0f, 60.0f)
        .cubicTo(74.0f, 50.0f, 94.0f, 50.0f, 104.0f, 60.0f)
        .cubicTo(108.0f, 64.0f, 114.0f, 60.0f, 114.0f, 52.0f)
        .cubicTo(122.0f, 58.0f, 120.0f, 78.0f, 100.0f, 78.0f)
        .cubicTo(86.0f, 78.0f, 74.0f, 74.0f, 64.0f, 72.0f)
        .cubicTo(54.0f, 74.0f, 42.0f, 78.0f, 28.0f, 78.0f)
        .cubicTo(8.0f, 78.0f, 6.0f, 58.0f, 14.0f, 52.0f)
        .cubicTo(14.0f, 60.0f, 20.0f, 64.0f, 24.0f, 60.0f)
        .cubicTo(34.0f, 50.0f, 54.0f, 50.0f, 64.0f, 60.0f)
        .close();
    painter.save();
    // Read last-to-first, a point's y becomes 64 + 1.8 × (y - 66). The moustache, drawn between y
    // 50 and 78, is stretched to about 35–86. The shine is stroked before restore, so it is
    // stretched the same way.
    painter.translate(0.0f, kSymbolCentre.y);
    painter.scale(1.0f, 1.8f);
    painter.translate(0.0f, -kSymbolCentre.y - 2.0f);
    fillWithOutline(painter, moustache, kBrown, kSymbolOutline * 0.7f);
    Path shine;
    shine.moveTo(74.0f, 58.0f).quadTo(88.0f, 54.0f, 100.0f, 62.0f);
    painter.stroke(shine, 3.0f, kTan);
    painter.restore();
}

// ---- Weapon pages ------------------------------------------------------------------------------

constexpr WirePose kSinglePose{{64, 24},
                               {64, 44},
                               {64, 84},
                               {{{44, 54}, {84, 54}}},
                               {{{22, 48}, {106, 48}}},
                               {{{54, 104}, {74, 104}}},
                               {{{44, 124}, {84, 124}}},
                               {{true, true}}};

// Two players facing each other, the right one a mirror of the left.
constexpr WirePose kDuelPose{{30, 32},
                             {32, 48},
                             {34, 84},
                             {{{48, 54}, {24, 66}}},
                             {{{62, 50}, {22, 86}}},
                             {{{26, 104}, {42, 104}}},
                             {{{18, 124}, {48, 124}}},
                             {{true, false}}};

void drawSingleFigure(Painter& painter) {
    drawWireFigure(painter, kSinglePose, kOutline, 8.0f);
}

void drawDuel(Painter& painter) {
    drawWireFigure(painter, kDuelPose, kOutline, 7.0f);
    painter.save();
    // The translate and scale map x to 128 - x, mirroring the second figure about x 64; a head at
    // x 30 lands at x 98.
    painter.translate(128.0f, 0.0f);
    painter.scale(-1.0f, 1.0f);
    drawWireFigure(painter, kDuelPose, kOutline, 7.0f);
    painter.restore();
    // The star is drawn after restore, in unmirrored coordinates, at the top centre between the
    // figures.
    fillWithOutline(painter, star({64.0f, 30.0f}, 16.0f, 7.0f, 5), kYellow, 3.5f);
}

// ---- Social offers -----------------------------------------------------------------------------

void drawThumbUp(Painter& painter) {
    Path cuff;
    cuff.addRoundRect(14.0f, 58.0f, 24.0f, 56.0f, 4.0f);
    fillWithOutline(painter, cuff, kDark, kSymbolOutline);
    Path hand;
    hand.moveTo(40.0f, 62.0f)
        .lineTo(54.0f, 58.0f)
        .lineTo(64.0f, 34.0f)
        .quadTo(68.0f, 16.0f, 78.0f, 20.0f)
        .quadTo(90.0f, 26.0f, 82.0f, 50.0f)
        .lineTo(80.0f, 56.0f)
        .lineTo(104.0f, 56.0f)
        .quadTo(116.0f, 58.0f, 110.0f, 70.0f)
        .quadTo(118.0f, 78.0f, 108.0f, 84.0f)
        .quadTo(116.0f, 92.0f, 104.0f, 98.0f)
        .quadTo(110.0f, 108.0f, 98.0f, 112.0f)
        .lineTo(40.0f, 112.0f)
        .close();
    fillWithOutline(painter, hand, kWhite, kSymbolOutline);
    Path fingers;
    fingers.moveTo(90.0f, 70.0f).lineTo(108.0f, 70.0f);
    fingers.moveTo(90.0f, 84.0f).lineTo(106.0f, 84.0f);
    fingers.moveTo(88.0f, 98.0f).lineTo(102.0f, 98.0f);
    painter.stroke(fingers, 4.0f, kOutline);
}

void drawFollowBubble(Painter& painter) {
    Path bubble;
    bubble.addEllipse(64.0f, 58.0f, 52.0f, 42.0f);
    // The tail triangle goes into the same path as the ellipse, so both are filled and outlined in
    // one call.
    bubble.addPolygon({{30.0f, 80.0f}, {22.0f, 116.0f}, {60.0f, 94.0f}});
    fillWithOutline(painter, bubble, kWhite, kSymbolOutline);
    Path plus;
    // Both arms are 44 long and cross at (64, 58), the bubble's centre.
    plus.moveTo(64.0f, 36.0f).lineTo(64.0f, 80.0f).moveTo(42.0f, 58.0f).lineTo(86.0f, 58.0f);
    painter.stroke(plus, 14.0f, kTeal);
}

} // namespace

const std::vector<ui::FrameArt>& headerIconFrameArt() {
    // The list is a function-local static, built on the first call and shared afterwards. Each
    // entry pairs an output path with a lambda, and no bitmap is drawn until that lambda runs.
    // Orange badges mark settings and statistics, teal the coin and outfit pages, green single
    // play and purple match play.
    static const std::vector<ui::FrameArt> art{
        {"header buttons/HEADERsettings.png",
         [] {
             return drawHeaderIcon(kOrange, drawCog);
         }},
        {"header buttons/HEADERstats.png",
         [] {
             return drawHeaderIcon(kOrange, drawBarChart);
         }},
        {"header buttons/HEADERgetCoins.png",
         [] {
             return drawHeaderIcon(kTeal, drawCoinStack);
         }},
        {"header buttons/HEADERcustomise.png",
         [] {
             return drawHeaderIcon(kTeal, drawHangerAndShirt);
         }},
        {"header buttons/HEADERhair.png",
         [] {
             return drawHeaderIcon(kTeal, drawComb);
         }},
        {"header buttons/HEADERhats.png",
         [] {
             return drawHeaderIcon(kTeal, drawTopHat);
         }},
        {"header buttons/HEADERtorso.png",
         [] {
             return drawHeaderIcon(kTeal, drawSinglet);
         }},
        {"header buttons/HEADERshoes.png",
         [] {
             return drawHeaderIcon(kTeal, drawShoe);
         }},
        {"header buttons/HEADERglasses.png",
         [] {
             return drawHeaderIcon(kTeal, drawSunglasses);
         }},
        {"header buttons/HEADERface.png",
         [] {
             return drawHeaderIcon(kTeal, drawMoustache);
         }},
        {"header buttons/HEADERsingle.png",
         [] {
             return drawHeaderIcon(kGreen, drawSingleFigure);
         }},
        {"header buttons/HEADERmulti.png",
         [] {
             return drawHeaderIcon(kPurple, drawDuel);
         }},
        {"IAP/ICONIAPfacebook.png",
         [] {
             return drawSocialIcon(kBlue, drawThumbUp);
         }},
        {"IAP/ICONIAPtwitter.png",
         [] {
             return drawSocialIcon(kTeal, drawFollowBubble);
         }},
    };
    return art;
}

} // namespace kovra::assetgen
