// The feet and shoes, drawn around the foot's centre with the toe towards -x and the sole on the
// ground 14 units below; the foot itself is 64 units long and 28 high, boots climb the leg.
#include "tools/assetgen/OutfitDrawing.h"

#include <array>

namespace kovra::assetgen::outfit {
namespace {

// Ground line in drawing units, with y growing downwards. Soles end on it, and the bare foot's
// sole rests on it, so shoes and the bare foot line up.
constexpr float kGround = 14.0f;

// A bare foot whose sole rests at the given height.
Path bareFoot(float sole) {
    Path foot;
    foot.moveTo(30.0f, sole);
    foot.lineTo(-26.0f, sole);
    foot.quadTo(-34.0f, sole, -33.0f, sole - 10.0f);
    foot.cubicTo(-32.0f, sole - 20.0f, -16.0f, sole - 26.0f, -2.0f, sole - 27.0f);
    foot.lineTo(24.0f, sole - 28.0f);
    foot.quadTo(32.0f, sole - 28.0f, 32.0f, sole - 18.0f);
    foot.lineTo(32.0f, sole - 6.0f);
    foot.quadTo(32.0f, sole, 26.0f, sole);
    return foot.close();
}

void drawBareFoot(Painter& p, const Ink& ink, float sole) {
    // The outline fill comes first, then a single crease across the instep. The crease is drawn
    // after the fill so the fill cannot cover it.
    shape(p, bareFoot(sole), ui::kOutline, ink);
    detail(p, smoothLine({{-26.0f, sole - 14.0f}, {-14.0f, sole - 21.0f}, {0.0f, sole - 23.0f}}),
           ui::kDark.lighter(0.15f), ink, 0.9f);
}

// A sole along the ground from toe to heel, with its tread.
void sole(Painter& p, const Ink& ink, float top, const Rgba& colour, bool tread) {
    shape(p, rect(-38.0f, top, 36.0f, kGround, 4.0f), colour, ink);
    if (!tread) {
        return;
    }
    Path lugs;
    // The lugs start at x = -30 and step by 9: -30, -21, -12, -3, 6, 15 and 24. The next value,
    // 33, passes 28, so there are seven lugs.
    for (float x = -30.0f; x <= 28.0f; x += 9.0f) {
        lugs.addRect(x, kGround - 3.0f, 4.0f, 3.0f);
    }
    p.fill(lugs, ui::kOutline);
}

// The outline of a high-top from the toe over the instep to the collar at `collar`.
Path highTop(float collar) {
    Path upper;
    upper.moveTo(-35.0f, 6.0f);
    upper.cubicTo(-37.0f, -6.0f, -24.0f, -12.0f, -10.0f, -14.0f);
    upper.lineTo(-6.0f, collar + 2.0f);
    upper.quadTo(12.0f, collar - 4.0f, 28.0f, collar);
    upper.quadTo(35.0f, collar + 2.0f, 34.0f, collar + 12.0f);
    upper.lineTo(34.0f, 6.0f);
    return upper.close();
}

void laces(Painter& p, const Ink& ink, float collar, const Rgba& colour) {
    Path ties;
    // The loop makes four crosses, at t = 0.15, 0.37, 0.59 and 0.81; the next value, 1.03, stops
    // it. x drifts from -10 by 4·t. y goes from -14 towards collar + 6, which it would reach at t
    // = 1. With collar -46 the first cross sits at (-9.4, -17.9).
    for (float t = 0.15f; t < 0.95f; t += 0.22f) {
        const float x = -10.0f + 4.0f * t;
        const float y = -14.0f + (collar + 6.0f + 14.0f) * t;
        // Each cross is two separate open segments, 11 units wide and 6 high.
        ties.moveTo(x - 5.0f, y - 3.0f).lineTo(x + 6.0f, y + 3.0f);
        ties.moveTo(x - 5.0f, y + 3.0f).lineTo(x + 6.0f, y - 3.0f);
    }
    detail(p, ties, colour, ink, 0.6f);
}

void leftFoot(Painter& p, const Ink& ink) {
    drawBareFoot(p, ink, kGround);
}

// The colour comes from the ink, so this one drawing serves both flip-flop entries. The foot
// stands on the sandal's top at y = 7 rather than on the ground. The two straps are drawn after
// the foot so they lie over it.
void flipFlop(Painter& p, const Ink& ink) {
    const Rgba c = ink.colour;
    shape(p, rect(-38.0f, 7.0f, 36.0f, kGround, 4.0f), c, ink);
    detail(p, smoothLine({{-34.0f, 11.0f}, {32.0f, 11.0f}}), c.darker(0.3f), ink, 0.5f);
    drawBareFoot(p, ink, 7.0f);
    wire(p, smoothLine({{-24.0f, 6.0f}, {-12.0f, -8.0f}, {2.0f, -15.0f}}), 6.0f, c, ink);
    wire(p, smoothLine({{-24.0f, 6.0f}, {-10.0f, -2.0f}, {6.0f, 2.0f}, {10.0f, 7.0f}}), 6.0f, c.darker(0.15f),
         ink);
}

// The colours of a basketball shoe.
struct HoopsColours {
    Rgba upper;
    Rgba toe;
    Rgba heel;
    Rgba strap;
    Rgba sole;
};

// The layers go from bottom to top: sole, upper, toe cap, heel patch, ankle strap, collar lining,
// then laces. Each later shape hides the part of the earlier ones it overlaps. The collar lining
// reuses the heel colour.
void hoops(Painter& p, const Ink& ink, const HoopsColours& colours) {
    constexpr float kCollar = -46.0f;
    sole(p, ink, 0.0f, colours.sole, false);
    detail(p, smoothLine({{-34.0f, 8.0f}, {32.0f, 8.0f}}), colours.sole.darker(0.25f), ink, 0.5f);
    shape(p, highTop(kCollar), colours.upper, ink);
    Path toe;
    toe.moveTo(-35.0f, 4.0f);
    toe.cubicTo(-37.0f, -6.0f, -24.0f, -12.0f, -12.0f, -12.0f);
    toe.quadTo(-4.0f, -2.0f, -8.0f, 4.0f);
    shape(p, toe.close(), colours.toe, ink);
    shape(p, polygon({{20.0f, -22.0f}, {34.0f, -24.0f}, {34.0f, 4.0f}, {14.0f, 4.0f}}), colours.heel, ink);
    shape(p, polygon({{-6.0f, -34.0f}, {32.0f, -36.0f}, {33.0f, -26.0f}, {-5.0f, -24.0f}}), colours.strap,
          ink);
    shape(p, ellipse(12.0f, kCollar + 2.0f, 17.0f, 5.0f), colours.heel, ink);
    laces(p, ink, kCollar, ui::kWhite);
}

void hoopsBlack(Painter& p, const Ink& ink) {
    hoops(p, ink, {ui::kDark, ui::kRed, ui::kRed, ui::kDark.lighter(0.2f), ui::kWhite});
}

void hoopsMulti(Painter& p, const Ink& ink) {
    hoops(p, ink, {ui::kTeal, ui::kYellow, ui::kPink, ui::kPurple, ui::kOrange});
}

void hoopsWhite(Painter& p, const Ink& ink) {
    hoops(p, ink, {ui::kWhite, ui::kLight, ui::kMidGrey, ui::kLight, ui::kLight});
}

// Three claws are drawn first, at y = -9, 0 and 9, so the body drawn after covers their roots. The
// body colour comes from the ink, so this drawing serves both monster entries. The three darker
// spots are filled without an outline.
void monsterFoot(Painter& p, const Ink& ink) {
    const Rgba c = ink.colour;
    for (float y : {-9.0f, 0.0f, 9.0f}) {
        Path claw;
        claw.moveTo(-26.0f, y - 6.0f);
        claw.quadTo(-44.0f, y - 5.0f, -52.0f, y + 3.0f);
        claw.quadTo(-40.0f, y + 1.0f, -26.0f, y + 5.0f);
        shape(p, claw.close(), ui::kWhite, ink);
    }
    Path body;
    // The scalloped edge becomes the body's top. The two lines below close it down to the ground
    // at x = 36 and x = -36.
    lineThrough(body, scallops({0.0f, 6.0f}, 36.0f, 6.0f, 9, 180.0f, 360.0f), true);
    body.lineTo(36.0f, kGround);
    body.lineTo(-36.0f, kGround);
    shape(p, body.close(), c, ink);
    p.fill(ellipse(-8.0f, -12.0f, 7.0f, 5.0f), c.darker(0.25f));
    p.fill(ellipse(14.0f, -4.0f, 5.0f, 4.0f), c.darker(0.25f));
    p.fill(ellipse(20.0f, -20.0f, 4.0f, 3.0f), c.darker(0.25f));
    detail(p, smoothLine({{-26.0f, -10.0f}, {-14.0f, -24.0f}}), c.lighter(0.4f), ink, 0.7f);
}

// The body colour comes from the ink, while the sole, toe cap, laces and collar trim stay white in
// every colour.
void proverse(Painter& p, const Ink& ink) {
    constexpr float kCollar = -44.0f;
    const Rgba c = ink.colour;
    sole(p, ink, 0.0f, ui::kWhite, false);
    detail(p, smoothLine({{-34.0f, 6.0f}, {32.0f, 6.0f}}), c, ink, 0.6f);
    shape(p, highTop(kCollar), c, ink);
    Path cap;
    cap.moveTo(-37.0f, 4.0f);
    cap.cubicTo(-38.0f, -8.0f, -28.0f, -12.0f, -18.0f, -11.0f);
    cap.quadTo(-12.0f, -2.0f, -16.0f, 4.0f);
    shape(p, cap.close(), ui::kWhite, ink);
    detail(p, smoothLine({{-32.0f, -4.0f}, {-22.0f, -6.0f}}), ui::kLight.darker(0.15f), ink, 0.5f);
    Path eyelets;
    // This places five eyelets, at t = 0.1, 0.3, 0.5, 0.7 and 0.9. They run from (-6, -16) towards
    // the collar along the same slope the laces follow.
    for (float t = 0.1f; t < 1.0f; t += 0.2f) {
        eyelets.addCircle(-6.0f + 3.0f * t, -16.0f + (kCollar + 20.0f) * t, 2.2f);
    }
    p.fill(eyelets, kSilver);
    laces(p, ink, kCollar, ui::kWhite);
    detail(p, smoothLine({{-4.0f, kCollar + 4.0f}, {14.0f, kCollar}, {30.0f, kCollar + 3.0f}}), ui::kWhite,
           ink, 0.7f);
}

void timberworld(Painter& p, const Ink& ink) {
    constexpr float kCollar = -44.0f;
    const Rgba c = ink.colour;
    // The sole is a dark tread sole whose top is at 2. A tan welt band over y from -3 to 3 sits
    // above it, and both come before the upper so the upper's bottom edge overlaps them.
    sole(p, ink, 2.0f, Rgba::hex(0x3B2A1E), true);
    shape(p, rect(-37.0f, -3.0f, 35.0f, 3.0f, 2.0f), Rgba::hex(0xC8A070), ink);
    Path boot;
    boot.moveTo(-36.0f, -2.0f);
    boot.cubicTo(-39.0f, -14.0f, -26.0f, -18.0f, -10.0f, -18.0f);
    boot.lineTo(-8.0f, kCollar);
    boot.lineTo(30.0f, kCollar - 2.0f);
    boot.quadTo(35.0f, kCollar + 4.0f, 34.0f, kCollar + 14.0f);
    boot.lineTo(34.0f, -2.0f);
    shape(p, boot.close(), c, ink);
    detail(p, smoothLine({{-30.0f, -12.0f}, {-20.0f, -6.0f}, {-16.0f, -2.0f}}), c.darker(0.35f), ink, 0.6f);
    detail(p, smoothLine({{14.0f, -2.0f}, {18.0f, -24.0f}, {32.0f, -28.0f}}), c.darker(0.35f), ink, 0.6f);
    // A padded collar band, ten units tall, straddles the collar line at -44.
    shape(p, rect(-10.0f, kCollar - 8.0f, 34.0f, kCollar + 2.0f, 5.0f), c.darker(0.4f), ink);
    Path hooks;
    // Hooks go every 7 units from -20 upwards while still below the collar, so at -20, -27, -34
    // and -41. The value -48 fails the test.
    for (float y = -20.0f; y > kCollar; y -= 7.0f) {
        hooks.addCircle(-5.0f, y, 2.2f);
    }
    p.fill(hooks, ui::kGold);
    laces(p, ink, kCollar, ui::kTan.lighter(0.3f));
}

void cowboyBoot(Painter& p, const Ink& ink) {
    const Rgba c = ink.colour;
    // The spur star is placed at the heel through a translation. The save and restore keep the
    // translation from shifting any later shape. It is drawn first so the heel and boot cover its
    // inner part.
    p.save();
    p.translate(38.0f, -4.0f);
    shape(p, star({0.0f, 0.0f}, 8.0f, 3.5f, 6), ui::kGold, ink);
    p.restore();
    shape(p, rect(16.0f, 0.0f, 32.0f, kGround, 1.5f), kLeather, ink);
    // The sole polygon reaches x = -46, past the -38 of the other soles, to give the pointed toe.
    // The boot outline below starts at the same point (-46, 10).
    shape(p, polygon({{-46.0f, 10.0f}, {4.0f, 9.0f}, {4.0f, kGround}, {-40.0f, kGround}}), kLeather, ink);
    Path boot;
    boot.moveTo(-46.0f, 10.0f);
    boot.cubicTo(-34.0f, -4.0f, -20.0f, -10.0f, -8.0f, -14.0f);
    boot.lineTo(-10.0f, -54.0f);
    boot.quadTo(11.0f, -42.0f, 32.0f, -54.0f);
    boot.lineTo(30.0f, -18.0f);
    boot.cubicTo(34.0f, -8.0f, 34.0f, 0.0f, 32.0f, 2.0f);
    boot.lineTo(4.0f, 5.0f);
    shape(p, boot.close(), c, ink);
    const Rgba stitch = ui::kTan.lighter(0.2f);
    detail(p,
           smoothLine({{-2.0f, -42.0f},
                       {10.0f, -36.0f},
                       {4.0f, -28.0f},
                       {14.0f, -20.0f},
                       {24.0f, -30.0f},
                       {20.0f, -42.0f}}),
           stitch, ink, 0.5f);
    detail(p, smoothLine({{-36.0f, 4.0f}, {-24.0f, -4.0f}, {-12.0f, -6.0f}}), stitch, ink, 0.5f);
    // This is the pull tab above the shaft, whose top is near -54. It is drawn last so it overlaps
    // the shaft.
    shape(p, rect(-4.0f, -60.0f, 4.0f, -47.0f, 3.0f), c.darker(0.3f), ink);
}

void assaultBoot(Painter& p, const Ink& ink) {
    constexpr float kCollar = -54.0f;
    const Rgba c = ink.colour;
    sole(p, ink, 0.0f, ui::kOutline.lighter(0.1f), true);
    Path boot;
    boot.moveTo(-36.0f, 2.0f);
    boot.cubicTo(-38.0f, -12.0f, -24.0f, -16.0f, -10.0f, -16.0f);
    boot.lineTo(-8.0f, kCollar);
    boot.lineTo(30.0f, kCollar);
    boot.lineTo(33.0f, 2.0f);
    shape(p, boot.close(), c, ink);
    Path ties;
    // Five crossed ties are drawn, at y = -20, -27, -34, -41 and -48. The loop stops once y is no
    // longer above kCollar + 4 = -50.
    for (float y = -20.0f; y > kCollar + 4.0f; y -= 7.0f) {
        ties.moveTo(-9.0f, y).lineTo(3.0f, y - 5.0f);
        ties.moveTo(-9.0f, y - 5.0f).lineTo(3.0f, y);
    }
    detail(p, ties, ui::kMidGrey, ink, 0.5f);
    // An olive strap runs across the upper shaft with a silver buckle on it. The buckle is drawn
    // after the strap so it sits on top.
    shape(p, rect(-9.0f, kCollar + 6.0f, 33.0f, kCollar + 14.0f, 2.0f), kOlive, ink);
    shape(p, rect(18.0f, kCollar + 5.0f, 26.0f, kCollar + 15.0f, 1.5f), kSilver, ink);
    detail(p, smoothLine({{-30.0f, -8.0f}, {-18.0f, -12.0f}}), c.lighter(0.3f), ink, 0.7f);
}

// Each entry holds an item name, its drawing and a colour. The drawings that take their main
// colour from ink.colour are the ones shared by several entries, so they differ only in that
// colour. The hoops variants instead use one function each with fixed colours.
constexpr std::array kShoes{
    ItemArt{"leftFoot", leftFoot, ui::kOutline},
    ItemArt{"SHOESflipflopGreen", flipFlop, ui::kGreen},
    ItemArt{"SHOESflipflopOrange", flipFlop, ui::kOrange},
    ItemArt{"SHOEShoopsBlack", hoopsBlack, ui::kDark},
    ItemArt{"SHOEShoopsMulti", hoopsMulti, ui::kTeal},
    ItemArt{"SHOEShoopsWhite", hoopsWhite, ui::kWhite},
    ItemArt{"SHOESmonsterGreen", monsterFoot, ui::kGreen},
    ItemArt{"SHOESmonsterPurple", monsterFoot, ui::kPurple},
    ItemArt{"SHOESproverseBlue", proverse, ui::kBlue},
    ItemArt{"SHOESproverseGreen", proverse, ui::kGreen},
    ItemArt{"SHOESproverseRed", proverse, ui::kRed},
    ItemArt{"SHOEStimberworldBrown", timberworld, ui::kBrown},
    ItemArt{"SHOEStimberworldGreen", timberworld, Rgba::hex(0x55743A)},
    ItemArt{"SHOEStimberworldTan", timberworld, Rgba::hex(0xD9A45B)},
    ItemArt{"SHOEScowboy", cowboyBoot, ui::kBrown},
    ItemArt{"SHOESassaultBoot", assaultBoot, Rgba::hex(0x35354A)},
};

} // namespace

// The span points into a static array, so it stays valid for the whole run.
std::span<const ItemArt> shoeArt() {
    return kShoes;
}

} // namespace kovra::assetgen::outfit
