// Weapon icons. Each gun is drawn once in its own units, muzzle towards +x, and placed (turned,
// scaled, mirrored for pairs) on the 120-pixel icon.
#include "tools/assetgen/WeaponIconArt.h"

#include "tools/assetgen/Shapes.h"

#include <initializer_list>
#include <utility>
#include <vector>

namespace kovra::assetgen {
namespace {

using namespace ui;

// Icons are square with this many pixels on a side, and every placement's origin is given in these
// pixels.
constexpr int kWeaponIconSide = 120;
// Applied inside the placement transform, so it is in gun units and scales with the placement: the
// shotgun at 0.8 gets an outline 3.2 pixels wide.
constexpr float kGunOutline = 4.0f;
constexpr Rgba kSteel = Rgba::hex(0xB9BFCF);

using GunDrawing = void (*)(Painter&);

// Where one gun lands on the icon: an origin in icon pixels, a turn in degrees and a uniform
// scale.
struct IconPlacement {
    Point origin;
    float degrees;
    float scale;
    bool mirrored; // muzzle towards -x
};

// save and restore bracket the transform, so each placement starts from the icon's own coordinates
// and the next gun is not drawn in this one's frame. Mirroring negates only the x scale, which
// points the muzzle towards -x.
void drawPlaced(Painter& painter, const IconPlacement& placement, GunDrawing gun) {
    painter.save();
    painter.translate(placement.origin.x, placement.origin.y);
    painter.scale(placement.mirrored ? -placement.scale : placement.scale, placement.scale);
    painter.rotate(placement.degrees);
    gun(painter);
    painter.restore();
}

// Every solid gun part goes through here, so all of them share the gun outline width.
void fillPart(Painter& painter, const Path& path, const Rgba& colour) {
    fillWithOutline(painter, path, colour, kGunOutline);
}

// ---- Guns --------------------------------------------------------------------------------------

void drawPistol(Painter& painter) {
    // Parts are painted back to front: the grip first, then the trigger guard, frame and slide,
    // each later fill covering the ends of the earlier ones.
    fillPart(painter, polygon({{6.0f, 16.0f}, {26.0f, 16.0f}, {21.0f, 46.0f}, {1.0f, 43.0f}}), kBrown);
    Path guard;
    guard.moveTo(24.0f, 21.0f).quadTo(28.0f, 33.0f, 40.0f, 21.0f);
    painter.stroke(guard, 4.0f, kOutline);
    fillPart(painter, rect(4.0f, 12.0f, 50.0f, 22.0f), kDark);
    fillPart(painter, rect(0.0f, 0.0f, 64.0f, 14.0f, 3.0f), kSteel);
    Path slits;
    // Vents at x = 8, 13, 18 and 23: four strokes on the slide.
    for (float x = 8.0f; x < 24.0f; x += 5.0f) {
        slits.moveTo(x, 3.0f).lineTo(x, 11.0f);
    }
    painter.stroke(slits, 2.0f, kMidGrey.darker(0.3f));
}

void drawPaintballMarker(Painter& painter) {
    fillPart(painter, rect(-6.0f, 40.0f, 34.0f, 56.0f, 8.0f), kMidGrey);
    fillPart(painter, polygon({{40.0f, 40.0f}, {54.0f, 40.0f}, {50.0f, 70.0f}, {36.0f, 68.0f}}), kDark);
    fillPart(painter, rect(74.0f, 26.0f, 114.0f, 38.0f, 4.0f), kDark.lighter(0.1f));
    fillPart(painter, rect(42.0f, 10.0f, 50.0f, 26.0f), kDark);
    fillPart(painter, rect(6.0f, 22.0f, 76.0f, 44.0f, 8.0f), kGreen);
    Path hopper;
    hopper.addEllipse(46.0f, 4.0f, 22.0f, 16.0f);
    fillPart(painter, hopper, kYellow.lighter(0.5f));
    // The three balls are filled without an outline after the hopper, and the hopper's outline is
    // stroked again afterwards so that it lies over them.
    for (const Point ball : {Point{38.0f, 8.0f}, Point{52.0f, 8.0f}, Point{45.0f, -2.0f}}) {
        Path circle;
        circle.addCircle(ball.x, ball.y, 6.0f);
        painter.fill(circle, kPink);
    }
    painter.stroke(hopper, 3.0f, kOutline);
    painter.stroke(line({14.0f, 28.0f}, {68.0f, 28.0f}), 3.0f, kWhite.withAlpha(0.6f));
}

void drawShotgun(Painter& painter) {
    fillPart(painter, polygon({{0.0f, 14.0f}, {44.0f, 6.0f}, {46.0f, 24.0f}, {2.0f, 38.0f}}), kBrown);
    fillPart(painter, rect(70.0f, 14.0f, 140.0f, 21.0f), kDark.lighter(0.1f));
    fillPart(painter, rect(70.0f, 5.0f, 154.0f, 13.0f), kSteel);
    fillPart(painter, rect(84.0f, 11.0f, 118.0f, 25.0f, 4.0f), kBrown.lighter(0.2f));
    Path grooves;
    // Grooves at x = 92, 98, 104 and 110 across the pump.
    for (float x = 92.0f; x < 114.0f; x += 6.0f) {
        grooves.moveTo(x, 14.0f).lineTo(x, 22.0f);
    }
    painter.stroke(grooves, 2.5f, kBrown.darker(0.3f));
    Path guard;
    guard.moveTo(50.0f, 24.0f).quadTo(56.0f, 36.0f, 66.0f, 24.0f);
    painter.stroke(guard, 4.0f, kOutline);
    // The receiver comes last, so it covers the joins of the stock and the barrels between x 40
    // and 72.
    fillPart(painter, rect(40.0f, 4.0f, 72.0f, 24.0f, 3.0f), kDark);
}

void drawUzi(Painter& painter) {
    Path stock;
    // The stock is an open line, stroked with an outline rather than filled.
    stock.moveTo(2.0f, 6.0f).lineTo(-14.0f, 6.0f).lineTo(-14.0f, 16.0f).lineTo(2.0f, 14.0f);
    strokeWithOutline(painter, stock, 4.0f, kMidGrey, 2.5f);
    fillPart(painter, rect(24.0f, 16.0f, 39.0f, 66.0f, 2.0f), kDark);
    // The magazine's lower part is repainted in mid grey over the dark magazine.
    fillPart(painter, rect(24.0f, 52.0f, 39.0f, 66.0f, 2.0f), kMidGrey);
    Path guard;
    guard.moveTo(40.0f, 20.0f).quadTo(50.0f, 32.0f, 56.0f, 18.0f);
    painter.stroke(guard, 4.0f, kOutline);
    fillPart(painter, rect(62.0f, 4.0f, 76.0f, 12.0f), kMidGrey);
    // The body is filled after the magazine and the guard, so it hides their upper ends.
    fillPart(painter, rect(0.0f, 0.0f, 64.0f, 18.0f, 3.0f), kMidGrey.darker(0.2f));
    painter.stroke(line({8.0f, 6.0f}, {56.0f, 6.0f}), 3.0f, kMidGrey);
}

void drawLaserGun(Painter& painter) {
    fillPart(painter, polygon({{6.0f, 20.0f}, {22.0f, 20.0f}, {18.0f, 50.0f}, {2.0f, 48.0f}}), kPurple);
    Path guard;
    guard.moveTo(22.0f, 26.0f).quadTo(26.0f, 36.0f, 36.0f, 24.0f);
    painter.stroke(guard, 4.0f, kOutline);
    fillPart(painter, rect(8.0f, -4.0f, 38.0f, 4.0f, 3.0f), kPurple);
    fillPart(painter, rect(46.0f, 7.0f, 74.0f, 19.0f), kPurple.darker(0.25f));
    Path rings;
    rings.addRect(54.0f, 6.0f, 4.0f, 14.0f);
    rings.addRect(63.0f, 6.0f, 4.0f, 14.0f);
    painter.fill(rings, kCyan);
    fillPart(painter, rect(0.0f, 2.0f, 50.0f, 24.0f, 8.0f), kLight);
    Path glow;
    glow.addCircle(78.0f, 13.0f, 16.0f);
    // The glow fades from cyan to transparent at its 16-unit radius and is painted before the
    // emitter, which sits on top of it.
    painter.fill(glow, radialGradient({78.0f, 13.0f}, 16.0f, kCyan.withAlpha(0.85f), kCyan.withAlpha(0.0f)));
    Path emitter;
    emitter.addEllipse(76.0f, 13.0f, 4.0f, 9.0f);
    fillPart(painter, emitter, kCyan);
    Path light;
    light.addCircle(16.0f, 13.0f, 5.0f);
    fillWithOutline(painter, light, kCyan, 2.5f);
    painter.stroke(line({26.0f, 9.0f}, {42.0f, 9.0f}), 3.0f, kPurple);
}

void drawRocketLauncher(Painter& painter) {
    fillPart(painter, rect(40.0f, 28.0f, 51.0f, 48.0f), kDark);
    fillPart(painter, rect(80.0f, 28.0f, 91.0f, 44.0f), kDark);
    fillPart(painter, rect(52.0f, 0.0f, 70.0f, 10.0f, 2.0f), kDark);
    fillPart(painter, polygon({{4.0f, 10.0f}, {-8.0f, 4.0f}, {-8.0f, 36.0f}, {4.0f, 30.0f}}), kDark);
    fillPart(painter, polygon({{134.0f, 10.0f}, {152.0f, 20.0f}, {134.0f, 30.0f}}), kRed);
    fillPart(painter, rect(118.0f, 12.0f, 136.0f, 28.0f), kLight);
    // The tube is filled after the cap and the warhead, covering the cap's left part up to x 122.
    fillPart(painter, rect(0.0f, 8.0f, 122.0f, 32.0f, 6.0f), Rgba::hex(0x5E7A2E));
    Path bands;
    bands.addRect(14.0f, 8.0f, 7.0f, 24.0f);
    bands.addRect(98.0f, 8.0f, 7.0f, 24.0f);
    painter.fill(bands, kYellow);
    painter.stroke(bands, 2.0f, kOutline);
}

// ---- Icons -------------------------------------------------------------------------------------

Bitmap drawGuns(std::initializer_list<IconPlacement> placements, GunDrawing gun) {
    Bitmap bitmap(kWeaponIconSide, kWeaponIconSide);
    Painter painter(bitmap);
    for (const IconPlacement& placement : placements) {
        drawPlaced(painter, placement, gun);
    }
    return bitmap;
}

// Two guns facing each other, one above the other.
Bitmap drawFacingPair(GunDrawing gun, float scale) {
    // Both guns share the turn and the scale; the first starts near the left edge facing right,
    // and the second starts near the right edge, lower, mirrored to face left.
    return drawGuns({{{8.0f, 22.0f}, -8.0f, scale, false}, {{112.0f, 56.0f}, -8.0f, scale, true}}, gun);
}

Bitmap drawPistolsIcon() {
    return drawFacingPair(drawPistol, 1.15f);
}

Bitmap drawShotgunIcon() {
    return drawGuns({{{8.0f, 98.0f}, -35.0f, 0.8f, false}}, drawShotgun);
}

// Stacked rather than facing: the magazines stay in sight.
Bitmap drawUzisIcon() {
    // Same turn and scale for both guns, with the second 16 pixels right of the first and 36
    // pixels lower.
    return drawGuns({{{22.0f, 14.0f}, -8.0f, 1.0f, false}, {{38.0f, 50.0f}, -8.0f, 1.0f, false}}, drawUzi);
}

Bitmap drawLaserGunsIcon() {
    return drawFacingPair(drawLaserGun, 1.0f);
}

Bitmap drawRocketLauncherIcon() {
    return drawGuns({{{12.0f, 94.0f}, -25.0f, 0.72f, false}}, drawRocketLauncher);
}

Bitmap drawPaintballIcon() {
    // A new painter adds three loose balls in the bottom-right corner, over the finished marker.
    Bitmap bitmap = drawGuns({{{6.0f, 40.0f}, -8.0f, 0.92f, false}}, drawPaintballMarker);
    Painter painter(bitmap);
    for (const auto& [centre, colour] :
         {std::pair{Point{94.0f, 96.0f}, kPink}, std::pair{Point{108.0f, 80.0f}, kCyan},
          std::pair{Point{80.0f, 108.0f}, kOrange}}) {
        Path ball;
        ball.addCircle(centre.x, centre.y, 7.0f);
        fillWithOutline(painter, ball, colour, 3.5f);
    }
    return bitmap;
}

// A ballot box with a question card going in.
Bitmap drawVoteIcon() {
    Bitmap bitmap(kWeaponIconSide, kWeaponIconSide);
    Painter painter(bitmap);
    // Painted back to front: the box top and the slot, then the card, then the side and front
    // faces, which cover the card's lower edge so that it appears to enter the slot.
    fillWithOutline(painter, polygon({{18.0f, 62.0f}, {32.0f, 48.0f}, {112.0f, 48.0f}, {98.0f, 62.0f}}),
                    kBlue.lighter(0.35f), kIconOutline);
    Path slot;
    slot.addPolygon({{42.0f, 57.0f}, {48.0f, 51.0f}, {88.0f, 51.0f}, {82.0f, 57.0f}});
    painter.fill(slot, kOutline);
    painter.save();
    // The card and its question mark are drawn about their own centre, turned 6 degrees about the
    // point 64, 38.
    painter.translate(64.0f, 38.0f);
    painter.rotate(6.0f);
    Path card;
    card.addRoundRect(-22.0f, -28.0f, 44.0f, 54.0f, 6.0f);
    fillWithOutline(painter, card, kWhite, kIconOutline);
    drawLettering(painter, "?", 30.0f, {0.0f, -2.0f}, kPurple, 3.0f);
    painter.restore();
    fillWithOutline(painter, polygon({{98.0f, 62.0f}, {112.0f, 48.0f}, {112.0f, 100.0f}, {98.0f, 114.0f}}),
                    kBlue.darker(0.25f), kIconOutline);
    fillWithOutline(painter, rect(18.0f, 62.0f, 98.0f, 114.0f), kBlue, kIconOutline);
    fillWithOutline(painter, star({58.0f, 88.0f}, 17.0f, 7.0f, 5), kYellow, 3.0f);
    return bitmap;
}

} // namespace

const std::vector<ui::FrameArt>& weaponIconFrameArt() {
    // Built once, on the first call; the names must equal the sheet table's frame names, because
    // UiArt matches frames by exact name.
    static const std::vector<ui::FrameArt> art{
        {"weapons/ICONWEAPONpistols.png", drawPistolsIcon},
        {"weapons/ICONWEAPONpaintball.png", drawPaintballIcon},
        {"weapons/ICONWEAPONshotgun.png", drawShotgunIcon},
        {"weapons/ICONWEAPONuzi.png", drawUzisIcon},
        {"weapons/ICONWEAPONlazorz.png", drawLaserGunsIcon},
        {"weapons/ICONWEAPONrocketLauncher.png", drawRocketLauncherIcon},
        {"weapons/ICONWEAPONvoteIcon.png", drawVoteIcon},
    };
    return art;
}

} // namespace kovra::assetgen
