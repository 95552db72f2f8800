// The enemies' pieces drawn at master scale: a dark-red wire body with a dark outline, the gunman's
// vest, bandana and shades, the thief's striped shirt, beanie and eye mask, five guns, flashes and
// the loot.
#include "tools/assetgen/EnemyArt.h"

#include "tools/assetgen/Painter.h"
#include "tools/assetgen/SeededRandom.h"
#include "tools/assetgen/Shapes.h"
#include "tools/assetgen/UiStyle.h"

#include <array>
#include <cmath>
#include <initializer_list>
#include <numbers>
#include <vector>

namespace kovra::assetgen::enemy {
namespace {

using ui::kOutline;

// The fill shared by the limbs, the fist, the neck wire, the head disc and the gunman's vest
// opening.
constexpr Rgba kBody = Rgba::hex(0x8E1B1B);
// outlined strokes each shape at 2 × kLine and then fills over it, so the part of the stroke left
// outside the fill shows as an edge about kLine wide.
constexpr float kLine = 4.0f;     // outline width of the body and its gear
constexpr float kArmWire = 16.0f; // the wire's width inside its outline
constexpr float kLegWire = 18.0f;
constexpr float kFist = 13.0f;
// Where the head's circle sits in the head pictures; their pivot is the neck below it.
constexpr Point kHeadAt{86.0f, 78.0f};

// Shapes that read as one: every outline first, then every fill over them.
void outlined(Painter& painter, std::initializer_list<Path> shapes, const Rgba& fill) {
    // All the strokes go down before any fill, so where two shapes overlap (the bandana cap and
    // its knot, a grip and a slide), no outline crosses the other shape's fill, and the group
    // reads as one silhouette.
    for (const Path& shape : shapes) {
        painter.stroke(shape, 2.0f * kLine, kOutline);
    }
    for (const Path& shape : shapes) {
        painter.fill(shape, fill);
    }
}

// The part of the head's circle above a line from one side to the other (angles in degrees, image
// space, 180 = left, 270 = up).
Path headCap(float fromDegrees, float toDegrees, float radius) {
    Path path;
    // close() joins the arc's two ends with a straight chord, and that chord is the cap's lower
    // edge. The angles only set where the chord cuts the circle.
    path.arcTo(kHeadAt.x, kHeadAt.y, radius, radius, fromDegrees, toDegrees);
    path.close();
    return path;
}

void headDisc(Painter& painter) {
    // Every head function calls this first, so the gear drawn after it lies on top of the disc.
    outlined(painter, {circle(kHeadAt, kHeadRadius)}, kBody);
}

// ---- Body ---------------------------------------------------------------------------------------

void drawLimb(Painter& painter, float length, float wire, Point pivot) {
    // Each limb runs along +x from the pivot for exactly its bone length. The table's pivots at
    // (kLimbPad, half the height) put the pivot on the bone's origin.
    ui::strokeWithOutline(painter, line(pivot, {pivot.x + length, pivot.y}), wire, kBody, kLine);
}

void drawUpperArm(Painter& painter, Point pivot) {
    drawLimb(painter, kUpperArm, kArmWire, pivot);
}
void drawThigh(Painter& painter, Point pivot) {
    drawLimb(painter, kThigh, kLegWire, pivot);
}
void drawShin(Painter& painter, Point pivot) {
    drawLimb(painter, kShin, kLegWire, pivot);
}

void drawForearm(Painter& painter, Point pivot) {
    drawLimb(painter, kForearm, kArmWire, pivot);
    // The fist is centred on the forearm's far end, where the hand bone ends. The forearm picture
    // is taller than the upper arm's (38 against 28) to fit the fist's radius plus its outline.
    outlined(painter, {circle({pivot.x + kForearm, pivot.y}, kFist)}, kBody);
}

// Boot picture 66 × 34 with its pivot at (20, 10). Left edge x − 14 − kLine = 2, right edge x + 40
// + kLine = 64, top y − 6 − kLine = 0, bottom y + 20 + kLine = 34. So the boot fills the picture
// with at most 2 px to spare.
void drawBoot(Painter& painter, Point pivot) {
    const float x = pivot.x;
    const float y = pivot.y;
    outlined(painter,
             {rect(x - 12.0f, y - 6.0f, x + 12.0f, y + 14.0f, 4.0f),
              roundRect({x - 14.0f, y + 4.0f, x + 40.0f, y + 20.0f}, 6.0f, 12.0f, 3.0f, 3.0f)},
             ui::kDark);
    // This sole strip is filled after the outlined shapes, so it lies over the lower sole's fill.
    painter.fill(rect(x - 14.0f, y + 16.0f, x + 40.0f, y + 20.0f, 2.0f), kOutline);
    painter.stroke(line({x + 14.0f, y + 9.0f}, {x + 28.0f, y + 8.0f}), 3.0f, ui::kMidGrey);
}

// A torso piece: the neck wire above a shape from the shoulders to below the hips.
void drawNeck(Painter& painter, Point hips) {
    // The wire starts 10 below the shoulder line, where the shirt (which begins 4 above that line)
    // will hide it. It ends kNeck = 148 above the hips. In the 186-tall torso picture with its
    // pivot at y 162, that end lands at y 14.
    ui::strokeWithOutline(painter, line({hips.x, hips.y - kShoulder + 10.0f}, {hips.x, hips.y - kNeck}),
                          kArmWire, kBody, kLine);
}

// The trapezoid runs from 4 above the shoulder line to 12 below the hips. Callers draw it after
// the neck, so it covers the neck wire's lower end.
Path shirtShape(Point hips, float shoulderHalf, float hipHalf) {
    Path path;
    path.addPolygon({{hips.x - shoulderHalf, hips.y - kShoulder - 4.0f},
                     {hips.x + shoulderHalf, hips.y - kShoulder - 4.0f},
                     {hips.x + hipHalf, hips.y + 12.0f},
                     {hips.x - hipHalf, hips.y + 12.0f}});
    return path;
}

void drawGunmanTorso(Painter& painter, Point hips) {
    drawNeck(painter, hips);
    // Half-widths 29 at the shoulders and 23 at the hips. With the torso pivot at x 36, the
    // shoulders span x 7…65, and with the outline x 3…69 of the 72-wide picture.
    outlined(painter, {shirtShape(hips, 29.0f, 23.0f)}, ui::kDark);
    // The vest opens over a dark-red shirt.
    Path opening;
    // A fill-only wedge over the vest, from the shoulder line down to 60 above the hips, narrowing
    // from 16 wide to 4.
    opening.addPolygon({{hips.x - 8.0f, hips.y - kShoulder - 4.0f},
                        {hips.x + 8.0f, hips.y - kShoulder - 4.0f},
                        {hips.x + 2.0f, hips.y - 60.0f},
                        {hips.x - 2.0f, hips.y - 60.0f}});
    painter.fill(opening, kBody);
    // The belt goes first and the gold buckle over it; the buckle is 1 px taller at each end so it
    // stands out of the belt.
    outlined(painter, {rect(hips.x - 25.0f, hips.y - 2.0f, hips.x + 25.0f, hips.y + 10.0f)}, kOutline);
    outlined(painter, {rect(hips.x - 7.0f, hips.y - 3.0f, hips.x + 7.0f, hips.y + 11.0f, 2.0f)}, ui::kGold);
}

void drawThiefShirt(Painter& painter, Point hips) {
    drawNeck(painter, hips);
    const Path shirt = shirtShape(hips, 27.0f, 23.0f);
    outlined(painter, {shirt}, ui::kLight);
    const float top = hips.y - kShoulder - 4.0f;
    // The shirt runs from top (hips − 132) to hips + 12, which is 144 tall, so stripe = 144 / 9 =
    // 16. The loop fills the odd bands 1, 3, 5 and 7 in the outline colour. That gives four dark
    // stripes, with the light top and bottom bands left bare.
    const float stripe = (kShoulder + 16.0f) / 9.0f;
    for (int i = 1; i < 9; i += 2) {
        const float y = top + stripe * static_cast<float>(i);
        painter.fill(rect(hips.x - 30.0f, y, hips.x + 30.0f, y + stripe), kOutline);
    }
    // Stroked again after the stripes, so the shirt's edge lies over their ends.
    painter.stroke(shirt, 2.0f * kLine, kOutline);
    painter.fill(rect(hips.x - 22.0f, hips.y - 2.0f, hips.x + 22.0f, hips.y + 12.0f, 3.0f), ui::kDark);
}

// ---- Heads --------------------------------------------------------------------------------------

void drawBandana(Painter& painter) {
    // The knot sits 50 left of the head centre, at the back of the head, since the face features
    // are all at +x. In the 170-wide head picture it lands at x 36. The tails then reach x 6, and
    // x 2 with their outline.
    const Point knot{kHeadAt.x - 50.0f, kHeadAt.y - 14.0f};
    Path tails;
    tails.addPolygon(
        {{knot.x, knot.y - 4.0f}, {knot.x - 30.0f, knot.y + 30.0f}, {knot.x - 12.0f, knot.y + 36.0f}});
    tails.addPolygon(
        {{knot.x, knot.y + 2.0f}, {knot.x - 14.0f, knot.y + 44.0f}, {knot.x + 4.0f, knot.y + 44.0f}});
    // The tails are drawn before the cap and knot, so both cover the tails' roots.
    outlined(painter, {tails}, ui::kRed.darker(0.15f));
    // Radius kHeadRadius + 2 lets the bandana stand 2 px proud of the head disc all round the cap.
    outlined(painter, {headCap(168.0f, 352.0f, kHeadRadius + 2.0f), circle(knot, 10.0f)}, ui::kRed);
    // Each dot offset has a negative y, so every dot lies above the head centre, on the cap.
    for (const Point dot : {Point{-30.0f, -30.0f}, Point{-6.0f, -40.0f}, Point{18.0f, -34.0f},
                            Point{-18.0f, -18.0f}, Point{8.0f, -20.0f}, Point{34.0f, -22.0f}}) {
        painter.fill(circle({kHeadAt.x + dot.x, kHeadAt.y + dot.y}, 3.5f), ui::kWhite);
    }
}

// save/restore limits the translate and rotate to the shades. The later face strokes and any other
// head drawing keep the untransformed space.
void drawShades(Painter& painter, float tilt, Point shift) {
    painter.save();
    painter.translate(kHeadAt.x + 28.0f + shift.x, kHeadAt.y + 2.0f + shift.y);
    painter.rotate(tilt);
    // The strap runs back toward the bandana knot from the lens's left edge.
    painter.stroke(line({-70.0f, -8.0f}, {0.0f, -4.0f}), 6.0f, kOutline);
    Path lens;
    lens.addPolygon(
        {{-16.0f, -12.0f}, {26.0f, -12.0f}, {24.0f, 2.0f}, {14.0f, 12.0f}, {-8.0f, 12.0f}, {-16.0f, 2.0f}});
    painter.fill(lens, kOutline);
    // A half-transparent white glint across the lens.
    painter.stroke(line({-6.0f, -6.0f}, {8.0f, -6.0f}), 3.0f, ui::kWhite.withAlpha(0.8f));
    painter.restore();
}

void drawGunmanFace(Painter& painter) {
    // An angry brow over the shades and a frown.
    painter.stroke(line({kHeadAt.x + 12.0f, kHeadAt.y - 20.0f}, {kHeadAt.x + 44.0f, kHeadAt.y - 12.0f}), 6.0f,
                   kOutline);
    Path frown;
    // The angles 200…320 span around 270 (straight up), so the arc bows upward: a frown.
    frown.arcTo(kHeadAt.x + 32.0f, kHeadAt.y + 36.0f, 12.0f, 8.0f, 200.0f, 320.0f);
    painter.stroke(frown, 4.5f, kOutline);
}

// Heads ignore the pivot argument and always draw around kHeadAt. headArt places the pivot under
// that circle, and for mirrored heads the flip in drawPiece moves it.
void drawGunmanHead(Painter& painter, Point) {
    headDisc(painter);
    drawBandana(painter);
    drawShades(painter, 0.0f, {0.0f, 0.0f});
    drawGunmanFace(painter);
}

// Two crossed 4.5 px strokes of half-size `size`. The hit head uses one as an eye.
void drawCross(Painter& painter, Point centre, float size) {
    painter.stroke(line({centre.x - size, centre.y - size}, {centre.x + size, centre.y + size}), 4.5f,
                   kOutline);
    painter.stroke(line({centre.x - size, centre.y + size}, {centre.x + size, centre.y - size}), 4.5f,
                   kOutline);
}

// The knocked-out head puts a cross where the eye is and moves the shades 16 down, tilted. It adds
// a small open mouth, a ring of outline around a dark centre.
void drawGunmanHeadHit(Painter& painter, Point) {
    headDisc(painter);
    drawBandana(painter);
    drawCross(painter, {kHeadAt.x + 30.0f, kHeadAt.y - 4.0f}, 8.0f);
    drawShades(painter, 28.0f, {-4.0f, 16.0f});
    outlined(painter, {circle({kHeadAt.x + 34.0f, kHeadAt.y + 34.0f}, 7.0f)}, kOutline);
}

// The beanie cap has radius kHeadRadius + 4 and its arc runs past 360. The pom-pom is centred 8
// above the head's top, at y 16, so with radius 10 and its outline it reaches y 2 of the picture.
void drawBeanie(Painter& painter) {
    outlined(painter,
             {headCap(178.0f, 362.0f, kHeadRadius + 4.0f),
              circle({kHeadAt.x - 6.0f, kHeadAt.y - kHeadRadius - 8.0f}, 10.0f)},
             ui::kDark);
    Path brim;
    // The brim is a band 12 tall, from 14 to 2 above the head centre, 4 wider than the head on
    // each side.
    brim.addPolygon({{kHeadAt.x - kHeadRadius - 4.0f, kHeadAt.y - 14.0f},
                     {kHeadAt.x + kHeadRadius + 4.0f, kHeadAt.y - 14.0f},
                     {kHeadAt.x + kHeadRadius + 3.0f, kHeadAt.y - 2.0f},
                     {kHeadAt.x - kHeadRadius - 3.0f, kHeadAt.y - 2.0f}});
    outlined(painter, {brim}, ui::kDark.lighter(0.15f));
}

// Only fills and no outlines: the band, the eye hole's dark ring and the tie behind the head are
// all in the outline colour.
void drawMask(Painter& painter) {
    Path band;
    band.addPolygon({{kHeadAt.x - kHeadRadius, kHeadAt.y + 2.0f},
                     {kHeadAt.x + kHeadRadius - 2.0f, kHeadAt.y - 2.0f},
                     {kHeadAt.x + kHeadRadius - 6.0f, kHeadAt.y + 18.0f},
                     {kHeadAt.x - kHeadRadius + 2.0f, kHeadAt.y + 16.0f}});
    painter.fill(band, kOutline);
    painter.fill(circle({kHeadAt.x + 26.0f, kHeadAt.y + 8.0f}, 15.0f), kOutline);
    Path tie;
    tie.addPolygon({{kHeadAt.x - kHeadRadius + 2.0f, kHeadAt.y + 6.0f},
                    {kHeadAt.x - kHeadRadius - 22.0f, kHeadAt.y + 22.0f},
                    {kHeadAt.x - kHeadRadius - 16.0f, kHeadAt.y + 30.0f}});
    painter.fill(tie, kOutline);
}

// Order matters: the disc, then the mask, the eye white and pupil inside the mask's ring, the
// grin, and the beanie last so its brim lies over the mask's top edge.
void drawThiefHead(Painter& painter, Point) {
    headDisc(painter);
    drawMask(painter);
    Path eye;
    eye.addEllipse(kHeadAt.x + 27.0f, kHeadAt.y + 8.0f, 9.0f, 7.0f);
    painter.fill(eye, ui::kWhite);
    painter.fill(circle({kHeadAt.x + 31.0f, kHeadAt.y + 8.0f}, 3.5f), kOutline);
    Path grin;
    // A closed quadratic: close() draws the straight top edge, so the grin is a white D shape with
    // an outline.
    grin.moveTo(kHeadAt.x + 12.0f, kHeadAt.y + 30.0f);
    grin.quadTo(kHeadAt.x + 30.0f, kHeadAt.y + 44.0f, kHeadAt.x + 46.0f, kHeadAt.y + 26.0f);
    grin.close();
    outlined(painter, {grin}, ui::kWhite);
    drawBeanie(painter);
}

void drawThiefHeadHit(Painter& painter, Point) {
    headDisc(painter);
    drawMask(painter);
    Path spiral;
    // 25 points, with turn going from 0 to 1, the radius from 2 to 11 and the angle from 0 to
    // 720°. That makes two turns around the eye's centre. For example, i = 12 gives radius 6.5 at
    // 360°.
    for (int i = 0; i <= 24; ++i) {
        const float turn = static_cast<float>(i) / 24.0f;
        const Point p = polar({kHeadAt.x + 27.0f, kHeadAt.y + 8.0f}, 2.0f + 9.0f * turn, 720.0f * turn);
        // The first point starts the path and every later one extends it.
        i == 0 ? spiral.moveTo(p.x, p.y) : spiral.lineTo(p.x, p.y);
    }
    painter.stroke(spiral, 2.5f, ui::kWhite);
    Path mouth;
    mouth.moveTo(kHeadAt.x + 14.0f, kHeadAt.y + 34.0f);
    mouth.quadTo(kHeadAt.x + 22.0f, kHeadAt.y + 28.0f, kHeadAt.x + 30.0f, kHeadAt.y + 34.0f);
    // Two quadratics, one bowing up and one down, make a wavy mouth that stays open because it is
    // only stroked.
    mouth.quadTo(kHeadAt.x + 38.0f, kHeadAt.y + 40.0f, kHeadAt.x + 44.0f, kHeadAt.y + 32.0f);
    painter.stroke(mouth, 4.5f, kOutline);
    drawBeanie(painter);
}

// ---- Loot ---------------------------------------------------------------------------------------

void drawSack(Painter& painter, Point neck) {
    // The pivot is the tied neck at (60, 16) of the 120 × 134 picture. The bag hangs from 12 below
    // it to 112 below, that is y 128, and y 132 with the outline.
    Path bag;
    bag.moveTo(neck.x - 12.0f, neck.y + 12.0f);
    bag.cubicTo(neck.x - 70.0f, neck.y + 40.0f, neck.x - 60.0f, neck.y + 112.0f, neck.x, neck.y + 112.0f);
    bag.cubicTo(neck.x + 60.0f, neck.y + 112.0f, neck.x + 70.0f, neck.y + 40.0f, neck.x + 12.0f,
                neck.y + 12.0f);
    bag.close();
    Path ears;
    ears.addPolygon(
        {{neck.x - 4.0f, neck.y + 6.0f}, {neck.x - 24.0f, neck.y - 8.0f}, {neck.x - 10.0f, neck.y - 10.0f}});
    ears.addPolygon(
        {{neck.x + 4.0f, neck.y + 6.0f}, {neck.x + 24.0f, neck.y - 8.0f}, {neck.x + 10.0f, neck.y - 10.0f}});
    // The bag and the ears share one outlined call, so the ears' outline does not cross the bag.
    outlined(painter, {bag, ears}, ui::kTan);
    // A fill-only patch in a darker tan on the bag's lower left.
    painter.fill(rect(neck.x - 22.0f, neck.y + 70.0f, neck.x - 2.0f, neck.y + 92.0f, 3.0f),
                 ui::kTan.darker(0.15f));
    // The tie band is outlined over the bag and ears, at the neck.
    outlined(painter, {rect(neck.x - 15.0f, neck.y + 4.0f, neck.x + 15.0f, neck.y + 14.0f, 4.0f)},
             ui::kBrown);
    // A coin rather than lettering: the same sack faces either way on screen.
    ui::drawCoin(painter, {neck.x + 6.0f, neck.y + 64.0f}, 24.0f, 3.0f);
}

void drawCoin(Painter& painter, Point centre) {
    // The coin piece is 48 square, centred on its pivot.
    ui::drawCoin(painter, centre, 22.0f, kLine);
}

// A present: box, lid, a ribbon both ways and a bow whose loops lean to one side.
void drawPresent(Painter& painter, Point centre, const Rgba& box, const Rgba& ribbon, float size) {
    // half = size/2. The lid spans the full width, from 8 to 24 below the top. The body is inset 4
    // a side and runs from 18 below the top to the bottom, so the lid overlaps it by 6. Gift box,
    // size 72 around (42, 56): lid.top = 28 and body bottom = 92, so with the outline 96 of the
    // 100-tall picture.
    const float half = size * 0.5f;
    const Box body{centre.x - half + 4.0f, centre.y - half + 18.0f, centre.x + half - 4.0f, centre.y + half};
    const Box lid{centre.x - half, centre.y - half + 8.0f, centre.x + half, centre.y - half + 24.0f};
    Path loops;
    loops.addEllipse(centre.x - 14.0f, lid.top - 8.0f, 14.0f, 9.0f);
    loops.addEllipse(centre.x + 12.0f, lid.top - 12.0f, 12.0f, 10.0f);
    // The loops go first, so the lid hides their lower parts. Their top, lid.top − 22 = 6, stays 2
    // px clear of the edge once outlined.
    outlined(painter, {loops}, ribbon);
    outlined(painter, {rect(body.left, body.top, body.right, body.bottom, 3.0f)}, box);
    outlined(painter, {rect(lid.left, lid.top, lid.right, lid.bottom, 3.0f)}, box.lighter(0.2f));
    // The vertical ribbon runs from the lid's top to the body's bottom. The horizontal band on the
    // next line crosses the body only.
    painter.fill(rect(centre.x - 7.0f, lid.top, centre.x + 7.0f, body.bottom), ribbon);
    painter.fill(rect(body.left, centre.y + 8.0f, body.right, centre.y + 20.0f), ribbon);
    outlined(painter, {circle({centre.x, lid.top - 2.0f}, 6.0f)}, ribbon);
}

void drawGiftBox(Painter& painter, Point centre) {
    drawPresent(painter, centre, ui::kBlue, ui::kYellow, 72.0f);
}

void drawRareBox(Painter& painter, Point centre) {
    drawPresent(painter, centre, ui::kPurple, ui::kGold, 80.0f);
    // Four-pointed white sparkles drawn over the present, one low left and one high right.
    painter.fill(star({centre.x - 18.0f, centre.y + 30.0f}, 9.0f, 3.5f, 4), ui::kWhite);
    painter.fill(star({centre.x + 20.0f, centre.y - 2.0f}, 7.0f, 2.5f, 4), ui::kWhite);
}

void drawRareGlow(Painter& painter, Point centre) {
    // The glow fades to full transparency at radius 108, inside the 220-square picture centred on
    // its pivot at 110.
    painter.fill(circle(centre, 108.0f),
                 radialGradient(centre, 108.0f, ui::kYellow.withAlpha(0.9f), ui::kPurple.withAlpha(0.0f)));
}

// ---- Effects ------------------------------------------------------------------------------------

// A ragged blob of paint with a few drops around it, in white.
void drawSplat(Painter& painter, Point centre) {
    // The seed is fixed, so every run draws the same splat. Each random.range call consumes the
    // sequence, so reordering the calls changes every later shape.
    SeededRandom random(0x5A1A7);
    std::vector<Point> rim;
    for (int i = 0; i < 28; ++i) {
        // Even rim points at 34 and odd ones at 24, each jittered by −4…+6, for a ragged outline
        // between 20 and 40 from the centre.
        const float radius = (i % 2 == 0 ? 34.0f : 24.0f) + random.range(-4.0f, 6.0f);
        rim.push_back(polar(centre, radius, 360.0f * static_cast<float>(i) / 28.0f));
    }
    Path blob;
    blob.addPolygon(rim);
    painter.fill(blob, ui::kWhite);
    for (int i = 0; i < 6; ++i) {
        // One drop per 60° sector, moved up to 40° into it. The farthest drop reaches 48 + 6 = 54,
        // just inside the splat picture's 55 from its pivot.
        const float angle = 60.0f * static_cast<float>(i) + random.range(0.0f, 40.0f);
        painter.fill(circle(polar(centre, random.range(40.0f, 48.0f), angle), random.range(3.0f, 6.0f)),
                     ui::kWhite);
    }
}

void drawMuzzleFlash(Painter& painter, Point muzzle) {
    // The polygon starts and ends at the muzzle, with nine rays at 15° steps from −60° to +60°.
    // Even rays are long and odd rays are 0.55 as long. All but the middle ray (i = 4, straight
    // ahead) are cut to 0.8. The y is scaled by width/length to squash the fan.
    const auto burst = [&](float length, float width, const Rgba& colour) {
        std::vector<Point> points{muzzle};
        for (int i = 0; i <= 8; ++i) {
            const float angle = -60.0f + 15.0f * static_cast<float>(i);
            const float reach = (i % 2 == 0 ? length : length * 0.55f) * (i == 4 ? 1.0f : 0.8f);
            points.push_back(
                {muzzle.x + reach * std::cos(angle * std::numbers::pi_v<float> / 180.0f),
                 muzzle.y + width / length * reach * std::sin(angle * std::numbers::pi_v<float> / 180.0f)});
        }
        Path path;
        path.addPolygon(points);
        painter.fill(path, colour);
    };
    // Orange under a smaller yellow burst. Its middle ray reaches 86 along, x 92 of the 96-wide
    // flash picture with the muzzle pivot at x 6.
    burst(86.0f, 60.0f, ui::kOrange);
    burst(62.0f, 42.0f, ui::kYellow);
    Path core;
    // The white core runs from the muzzle to 32 ahead of it.
    core.addEllipse(muzzle.x + 16.0f, muzzle.y, 16.0f, 9.0f);
    painter.fill(core, ui::kWhite);
}

void drawLaserFlash(Painter& painter, Point centre) {
    // A cyan glow fading out at radius 46 in the 96 square, then a ring, a four-point star and a
    // white centre over it.
    painter.fill(circle(centre, 46.0f), radialGradient(centre, 46.0f, ui::kCyan, ui::kCyan.withAlpha(0.0f)));
    painter.stroke(circle(centre, 22.0f), 5.0f, ui::kCyan.lighter(0.4f));
    painter.fill(star(centre, 30.0f, 6.0f, 4), ui::kWhite);
    painter.fill(circle(centre, 10.0f), ui::kWhite);
}

void drawSmoke(Painter& painter, Point centre) {
    const Rgba puff = ui::kLight.withAlpha(0.9f);
    // Like outlined, but in grey: all three rims are stroked before any fill. The puffs then cover
    // the inner rims and the three circles read as one cloud.
    painter.stroke(circle({centre.x - 10.0f, centre.y + 4.0f}, 14.0f), 3.0f, ui::kMidGrey);
    painter.stroke(circle({centre.x + 10.0f, centre.y - 2.0f}, 16.0f), 3.0f, ui::kMidGrey);
    painter.stroke(circle({centre.x, centre.y - 16.0f}, 12.0f), 3.0f, ui::kMidGrey);
    painter.fill(circle({centre.x - 10.0f, centre.y + 4.0f}, 14.0f), puff);
    painter.fill(circle({centre.x + 10.0f, centre.y - 2.0f}, 16.0f), puff);
    painter.fill(circle({centre.x, centre.y - 16.0f}, 12.0f), puff);
}

// ---- Guns (grip at the pivot, barrel to the right) -------------------------------------------

Path grip(Point at, float width, float length, float slant) {
    // A quadrilateral from 6 above the pivot down to `length` below it. Its bottom is moved left
    // by `slant`, so the grip leans back from the barrel; the uzi's 0 keeps it upright.
    Path path;
    path.addPolygon({{at.x - width * 0.5f, at.y - 6.0f},
                     {at.x + width * 0.5f, at.y - 6.0f},
                     {at.x + width * 0.5f - slant, at.y + length},
                     {at.x - width * 0.5f - slant, at.y + length}});
    return path;
}

Path triggerGuard(Point grip) {
    Path path;
    // With image-space angles (0 right, 90 down), 0…180 is the lower half-ellipse. It forms a
    // guard hanging in front of the grip, and each gun strokes it before its body so the body
    // covers its top.
    path.arcTo(grip.x + 14.0f, grip.y - 4.0f, 10.0f, 9.0f, 0.0f, 180.0f);
    return path;
}

// The slide runs from −14 to +64. Its right end, x 64, is the muzzle x that kGuns gives the
// pistol.
void drawPistol(Painter& painter, Point at) {
    painter.stroke(triggerGuard(at), 4.0f, kOutline);
    outlined(
        painter,
        {grip(at, 18.0f, 24.0f, 6.0f), rect(at.x - 14.0f, at.y - 22.0f, at.x + 64.0f, at.y - 6.0f, 3.0f)},
        ui::kDark);
    // A grey highlight along the slide, then the dark muzzle face at 60…64.
    painter.fill(rect(at.x - 10.0f, at.y - 20.0f, at.x + 60.0f, at.y - 16.0f, 2.0f), ui::kMidGrey);
    painter.fill(rect(at.x + 60.0f, at.y - 19.0f, at.x + 64.0f, at.y - 11.0f), kOutline);
}

// The tank behind the grip is drawn first, then the barrel, then the teal body. The body's front
// handle spans x 36…52 around x 44, the support point kGuns gives the marker.
void drawMarker(Painter& painter, Point at) {
    painter.stroke(triggerGuard(at), 4.0f, kOutline);
    outlined(painter, {rect(at.x - 46.0f, at.y - 10.0f, at.x - 12.0f, at.y + 8.0f, 8.0f)}, ui::kMidGrey);
    outlined(painter, {rect(at.x + 58.0f, at.y - 17.0f, at.x + 102.0f, at.y - 7.0f, 2.0f)}, ui::kDark);
    outlined(painter,
             {grip(at, 16.0f, 22.0f, 4.0f), rect(at.x - 16.0f, at.y - 22.0f, at.x + 60.0f, at.y - 4.0f, 5.0f),
              rect(at.x + 36.0f, at.y - 6.0f, at.x + 52.0f, at.y + 14.0f, 4.0f)},
             ui::kTeal);
    outlined(painter, {rect(at.x + 6.0f, at.y - 30.0f, at.x + 16.0f, at.y - 20.0f)}, ui::kDark);
    Path hopper;
    // The ammo hopper sits on a dark neck above the body and gets a white glint.
    hopper.addEllipse(at.x + 12.0f, at.y - 44.0f, 26.0f, 16.0f);
    outlined(painter, {hopper}, ui::kYellow);
    painter.stroke(line({at.x - 4.0f, at.y - 50.0f}, {at.x + 10.0f, at.y - 54.0f}), 4.0f,
                   ui::kWhite.withAlpha(0.8f));
}

void drawShotgun(Painter& painter, Point at) {
    // The stock reaches 54 behind the grip. The barrel reaches x 136 (the muzzle in kGuns) over a
    // magazine tube that ends at 110.
    Path stock;
    stock.addPolygon({{at.x - 54.0f, at.y - 10.0f},
                      {at.x - 4.0f, at.y - 18.0f},
                      {at.x + 2.0f, at.y - 6.0f},
                      {at.x - 10.0f, at.y + 2.0f},
                      {at.x - 54.0f, at.y + 12.0f}});
    outlined(painter, {stock}, ui::kBrown);
    outlined(painter,
             {grip(at, 14.0f, 10.0f, 6.0f), rect(at.x - 6.0f, at.y - 20.0f, at.x + 40.0f, at.y - 4.0f, 2.0f),
              rect(at.x + 30.0f, at.y - 18.0f, at.x + 136.0f, at.y - 10.0f),
              rect(at.x + 40.0f, at.y - 10.0f, at.x + 110.0f, at.y - 4.0f)},
             ui::kDark);
    // The pump spans x 54…92, near the support point x 72 in kGuns. The loop cuts four grooves in
    // it at x 60, 68, 76 and 84.
    outlined(painter, {rect(at.x + 54.0f, at.y - 12.0f, at.x + 92.0f, at.y + 2.0f, 4.0f)}, ui::kBrown);
    for (int i = 0; i < 4; ++i) {
        const float x = at.x + 60.0f + 8.0f * static_cast<float>(i);
        painter.stroke(line({x, at.y - 9.0f}, {x, at.y - 1.0f}), 2.0f, ui::kBrown.darker(0.35f));
    }
}

void drawLaserPistol(Painter& painter, Point at) {
    painter.stroke(triggerGuard(at), 4.0f, kOutline);
    // The emitter block is drawn before the rounded light body, so the body covers its back. The
    // three cyan vents land on the block's exposed part.
    outlined(painter, {rect(at.x + 46.0f, at.y - 22.0f, at.x + 74.0f, at.y - 6.0f, 3.0f)}, ui::kDark);
    outlined(
        painter,
        {grip(at, 18.0f, 24.0f, 6.0f), rect(at.x - 18.0f, at.y - 28.0f, at.x + 50.0f, at.y - 2.0f, 12.0f)},
        ui::kLight);
    for (int i = 0; i < 3; ++i) {
        const float x = at.x + 52.0f + 8.0f * static_cast<float>(i);
        painter.fill(rect(x, at.y - 24.0f, x + 4.0f, at.y - 4.0f, 2.0f), ui::kCyan);
    }
    Path fin;
    fin.addPolygon({{at.x - 6.0f, at.y - 28.0f}, {at.x + 22.0f, at.y - 28.0f}, {at.x + 8.0f, at.y - 40.0f}});
    outlined(painter, {fin}, ui::kPurple);
    painter.fill(rect(at.x - 8.0f, at.y - 18.0f, at.x + 36.0f, at.y - 12.0f, 3.0f), ui::kCyan);
    // The tip glow is centred at x 78, the laser pistol's muzzle x in kGuns.
    painter.fill(circle({at.x + 78.0f, at.y - 14.0f}, 5.0f), ui::kCyan.lighter(0.5f));
}

void drawUzi(Painter& painter, Point at) {
    // A thin folded stock wire behind the gun, then the muzzle stub whose end, x 62, is the uzi's
    // muzzle in kGuns.
    painter.stroke(line({at.x - 30.0f, at.y - 14.0f}, {at.x - 40.0f, at.y - 4.0f}), 5.0f, ui::kMidGrey);
    outlined(painter, {rect(at.x + 50.0f, at.y - 18.0f, at.x + 62.0f, at.y - 10.0f)}, kOutline);
    Path magazine;
    // The magazine sits at the pivot and hangs 44 below it, so the hand holds the magazine. The
    // trigger grip is 28 ahead with no slant.
    magazine.addPolygon({{at.x - 8.0f, at.y},
                         {at.x + 8.0f, at.y},
                         {at.x + 6.0f, at.y + 44.0f},
                         {at.x - 10.0f, at.y + 44.0f}});
    outlined(painter,
             {magazine, rect(at.x - 36.0f, at.y - 24.0f, at.x + 52.0f, at.y - 4.0f, 3.0f),
              grip({at.x + 28.0f, at.y}, 10.0f, 12.0f, 0.0f)},
             ui::kDark);
    painter.fill(rect(at.x - 30.0f, at.y - 20.0f, at.x + 46.0f, at.y - 16.0f, 2.0f), ui::kMidGrey);
    // The magazine's dark base plate.
    painter.fill(rect(at.x - 9.0f, at.y + 38.0f, at.x + 7.0f, at.y + 44.0f), kOutline);
}

// ---- The table ---------------------------------------------------------------------------------

struct PieceArt {
    // Listed in kPieces in Piece order.
    PieceInfo info;
    void (*draw)(Painter&, Point pivot);
    // drawPiece checks scale first, so a piece with a scale other than 1 is never flipped.
    bool mirrored = false; // drawn facing right, then flipped
    float scale = 1.0f;    // drawn around the pivot at this size
};

// The limb pictures leave 14 before the pivot and 14 after the bone's end: upper arm 14 + 80 + 14
// = 108, thigh 14 + 90 + 14 = 118. That room holds half the wire plus the outline (8 + 4 for arms,
// 9 + 4 for legs).
constexpr float kLimbPad = 14.0f;
// kHeadAt (86, 78) puts the head top at 24. The pivot is at 78 + kHeadCentre = 132, the circle's
// bottom. The width leaves 86 left of the centre for the bandana tails and 84 right of it for the
// face.
constexpr int kHeadWidth = 170;
constexpr int kHeadHeight = 148;

// A head: its circle at kHeadAt (or mirrored), the neck below it on the pivot.
constexpr PieceArt headArt(std::string_view name, void (*draw)(Painter&, Point), bool mirrored = false) {
    // The draw function still paints at 86 and the flip moves the circle to 170 − 86 = 84, so the
    // pivot's x is given mirrored too.
    const float x = mirrored ? static_cast<float>(kHeadWidth) - kHeadAt.x : kHeadAt.x;
    return {{name, kHeadWidth, kHeadHeight, {x, kHeadAt.y + kHeadCentre}, true}, draw, mirrored};
}
// Guns are drawn larger than life so that they read at the figure's size on screen, hand guns most.
constexpr float kHandGun = 1.35f;
constexpr float kLongGun = 1.15f;

// A gun drawn at width × height around its grip, then scaled.
constexpr PieceArt gunArt(std::string_view name, int width, int height, Point grip, float scale,
                          void (*draw)(Painter&, Point)) {
    // Adding 0.5 before the cast rounds these positive sizes to the nearest pixel, while the pivot
    // stays a float. Pistol: 96 × 1.35 = 129.6 gives 130, 60 × 1.35 = 81 gives 81, and the grip
    // (28, 32) becomes (37.8, 43.2).
    return {{name, static_cast<int>(static_cast<float>(width) * scale + 0.5f),
             static_cast<int>(static_cast<float>(height) * scale + 0.5f), times(grip, scale), false},
            draw,
            false,
            scale};
}

// Listed in the order of Piece.
const std::array<PieceArt, 27> kPieces{{
    {{"upperArm", 108, 28, {kLimbPad, 14.0f}, false}, drawUpperArm},
    {{"forearm", 110, 38, {kLimbPad, 19.0f}, false}, drawForearm},
    {{"thigh", 118, 30, {kLimbPad, 15.0f}, false}, drawThigh},
    {{"shin", 114, 30, {kLimbPad, 15.0f}, false}, drawShin},
    {{"boot", 66, 34, {20.0f, 10.0f}, false}, drawBoot},
    {{"bootAway", 66, 34, {46.0f, 10.0f}, false}, drawBoot, true},
    {{"gunmanTorso", 72, 186, {36.0f, 162.0f}, true}, drawGunmanTorso},
    headArt("gunmanHead", drawGunmanHead),
    headArt("gunmanHeadHit", drawGunmanHeadHit),
    {{"thiefShirt", 68, 186, {34.0f, 162.0f}, true}, drawThiefShirt},
    headArt("thiefHead", drawThiefHead),
    headArt("thiefHeadAway", drawThiefHead, true),
    headArt("thiefHeadHit", drawThiefHeadHit),
    {{"sack", 120, 134, {60.0f, 16.0f}, false}, drawSack},
    {{"coin", 48, 48, {24.0f, 24.0f}, false}, drawCoin},
    {{"giftBox", 84, 100, {42.0f, 56.0f}, false}, drawGiftBox},
    {{"rareBox", 92, 108, {46.0f, 60.0f}, false}, drawRareBox},
    {{"rareGlow", 220, 220, {110.0f, 110.0f}, false}, drawRareGlow},
    {{"splat", 110, 110, {55.0f, 55.0f}, false}, drawSplat},
    {{"muzzleFlash", 96, 72, {6.0f, 36.0f}, false}, drawMuzzleFlash},
    {{"laserFlash", 96, 96, {48.0f, 48.0f}, false}, drawLaserFlash},
    {{"smoke", 64, 64, {32.0f, 36.0f}, false}, drawSmoke},
    gunArt("pistol", 96, 60, {28.0f, 32.0f}, kHandGun, drawPistol),
    gunArt("marker", 162, 96, {56.0f, 70.0f}, kLongGun, drawMarker),
    gunArt("shotgun", 200, 50, {60.0f, 30.0f}, kLongGun, drawShotgun),
    gunArt("laserPistol", 104, 70, {26.0f, 42.0f}, kHandGun, drawLaserPistol),
    gunArt("uzi", 110, 84, {48.0f, 30.0f}, kHandGun, drawUzi),
}};

// Indexes by the enum's value. The table's 27 entries match Piece's 27 members in order, so a new
// Piece must go into kPieces at the same position.
const PieceArt& art(Piece piece) {
    return kPieces[static_cast<std::size_t>(piece)];
}

Bitmap drawPiece(const PieceArt& piece) {
    const PieceInfo& info = piece.info;
    Bitmap bitmap(info.width, info.height);
    Painter painter(bitmap);
    // Scaled pieces: the origin moves to the (scaled) pivot and the drawing is scaled there. The
    // draw function gets (0, 0), so the gun coordinates are relative to the grip and their sizes
    // grow by scale.
    if (piece.scale != 1.0f) {
        painter.translate(info.pivot.x, info.pivot.y);
        painter.scale(piece.scale, piece.scale);
        piece.draw(painter, {0.0f, 0.0f});
        return bitmap;
    }
    if (!piece.mirrored) {
        piece.draw(painter, info.pivot);
        return bitmap;
    }
    // Mirrored pieces are drawn with their pivot reflected, then flipped, so the pivot ends up
    // back at info.pivot. For bootAway, pivot (46, 10) is drawn at (20, 10) like the plain boot.
    piece.draw(painter, {static_cast<float>(info.width) - info.pivot.x, info.pivot.y});
    return bitmap.flippedHorizontally();
}

struct WeaponGun {
    std::string_view weapon;
    GunInfo gun;
};

// Muzzle and support are in the gun's unscaled drawing units, y up from the grip. They are
// multiplied by the same scale as the gun's picture so they match it. One-handed guns keep a zero
// support and false. Pistols is first because gunInfo falls back to the front entry.
const std::array<WeaponGun, 5> kGuns{{
    {"Pistols", {Piece::Pistol, times({64.0f, 17.0f}, kHandGun), {0.0f, 0.0f}, false}},
    {"Paintball", {Piece::Marker, times({102.0f, 12.0f}, kLongGun), times({44.0f, -4.0f}, kLongGun), true}},
    {"Shotgun", {Piece::Shotgun, times({136.0f, 16.0f}, kLongGun), times({72.0f, 6.0f}, kLongGun), true}},
    {"Lazorz", {Piece::LaserPistol, times({78.0f, 14.0f}, kHandGun), {0.0f, 0.0f}, false}},
    {"Uzi", {Piece::Uzi, times({62.0f, 14.0f}, kHandGun), {0.0f, 0.0f}, false}},
}};

} // namespace

const PieceInfo& pieceInfo(Piece piece) {
    return art(piece).info;
}

std::string regionPath(Piece piece) {
    // For example, Piece::Sack gives "enemy/sack".
    return "enemy/" + std::string(pieceInfo(piece).name);
}

RegionDef attachment(Piece piece, const std::string& name, float size) {
    const PieceInfo& info = pieceInfo(piece);
    // Sizes scale with the attachment. Offsets are worked out from the pivot, image y down, and
    // turned y up.
    const float width = static_cast<float>(info.width) * size;
    const float height = static_cast<float>(info.height) * size;
    // The picture's centre from its pivot, y up.
    const float right = width * 0.5f - info.pivot.x * size;
    const float up = info.pivot.y * size - height * 0.5f;
    RegionDef region;
    region.name = name;
    region.path = regionPath(piece);
    region.width = width;
    region.height = height;
    // Gunman torso 72 × 186 at pivot (36, 162): right = 0 and up = 162 − 93 = 69. That gives x =
    // 69 and y = 0, rotated −90 so the picture stands along the bone.
    if (info.upright) {
        // On a bone pointing up: the bone's x is the picture's up, its y the picture's left.
        region.x = up;
        region.y = -right;
        region.rotation = -90.0f;
    } else {
        region.x = right;
        region.y = up;
    }
    return region;
}

const GunInfo& gunInfo(std::string_view weapon) {
    // A linear, exact, case-sensitive match against the five names.
    for (const WeaponGun& entry : kGuns) {
        if (entry.weapon == weapon) {
            return entry.gun;
        }
    }
    // Unknown names get the pistol.
    return kGuns.front().gun;
}

bool addEnemyRegions(RegionSet& atlas) {
    // The pieces are drawn and added in Piece order, each time this is called. The loop stops at
    // the first region the atlas refuses, so the later pieces are not added.
    for (std::size_t i = 0; i < kPieces.size(); ++i) {
        if (!atlas.add(regionPath(static_cast<Piece>(i)), drawPiece(kPieces[i]))) {
            return false;
        }
    }
    return true;
}

} // namespace kovra::assetgen::enemy
