// The hats, drawn around the head's centre: the head is a circle of radius 56, so a hat's rim sits
// about 30 units above the centre, clear of the eyes.
#include "tools/assetgen/OutfitDrawing.h"

#include <array>

namespace kovra::assetgen::outfit {
namespace {

// The rounded crown shared by the caps.
Path capCrown(float height) {
    // The arc spans half an ellipse about (0, -26), 60 to each side and height tall. The quadratic
    // through (0, -18) closes it with a lower edge that sags slightly. With height 60 the top lies
    // at -26 - 60 = -86, which is the value baseballCap passes as the seams' top. truckerCap's 66
    // puts the top at -92, just under its button at -93.
    Path crown;
    crown.arcTo(0.0f, -26.0f, 60.0f, height, 180.0f, 360.0f);
    crown.quadTo(0.0f, -18.0f, -60.0f, -26.0f);
    return crown.close();
}

// A cap's peak, worn turned to the side so that it reads face-on.
void capPeak(Painter& p, const Ink& ink, const Rgba& colour) {
    // The peak runs left from x -34 to -100, well past the crown's edge at -60, so it juts out on
    // one side. Both caps draw it last so it lies over the crown.
    Path peak;
    peak.moveTo(-34.0f, -38.0f);
    peak.quadTo(-84.0f, -48.0f, -100.0f, -30.0f);
    peak.quadTo(-92.0f, -15.0f, -34.0f, -22.0f);
    shape(p, peak.close(), colour, ink);
    detail(p, smoothLine({{-40.0f, -27.0f}, {-70.0f, -27.0f}, {-92.0f, -25.0f}}), colour.darker(0.3f), ink);
}

// All three seams start at top, which the caller sets to the crown's apex so that they meet under
// the button. The centre seam drops straight to the rim at -22; the side seams bow out through x
// ±30.
void capSeams(Painter& p, const Ink& ink, const Rgba& colour, float top) {
    detail(p, smoothLine({{0.0f, top}, {0.0f, -22.0f}}), colour, ink);
    detail(p, smoothLine({{0.0f, top}, {-30.0f, -60.0f}, {-40.0f, -24.0f}}), colour, ink);
    detail(p, smoothLine({{0.0f, top}, {30.0f, -60.0f}, {40.0f, -24.0f}}), colour, ink);
}

void baseballCap(Painter& p, const Ink& ink) {
    const Rgba c = ink.colour;
    shape(p, capCrown(60.0f), c, ink);
    p.fill(ellipse(-24.0f, -62.0f, 14.0f, 9.0f), c.lighter(0.35f));
    capSeams(p, ink, c.darker(0.3f), -86.0f);
    // The button at -87 is drawn after the seams so it covers the point at -86 where they meet.
    shape(p, ellipse(0.0f, -87.0f, 9.0f, 5.0f), c.darker(0.2f), ink);
    capPeak(p, ink, c.darker(0.12f));
}

void truckerCap(Painter& p, const Ink& ink) {
    const Rgba mesh = ink.colour;
    shape(p, capCrown(66.0f), mesh, ink);
    // The mesh: a grid of holes on the side panels only.
    Path holes;
    // Each grid point is tested against two ellipses about (0, -26): the crown's own 60 × 66 and
    // the front panel's 40 × 66. A hole is kept only well inside the crown (below 0.8) and clearly
    // outside the panel (above 1.15), so holes stay clear of both edges. For x 48, y -36: dome =
    // 0.64 + 0.02 = 0.66 and front = 1.44 + 0.02 = 1.46, so the hole is kept. At x 0 the front
    // value is 0.02, so the hole is dropped.
    for (float y = -84.0f; y < -28.0f; y += 8.0f) {
        for (float x = -56.0f; x <= 56.0f; x += 8.0f) {
            const float dome = (x / 60.0f) * (x / 60.0f) + ((y + 26.0f) / 66.0f) * ((y + 26.0f) / 66.0f);
            const float front = (x / 40.0f) * (x / 40.0f) + ((y + 26.0f) / 66.0f) * ((y + 26.0f) / 66.0f);
            if (dome < 0.8f && front > 1.15f) {
                holes.addCircle(x, y, 2.2f);
            }
        }
    }
    p.fill(holes, mesh.darker(0.35f));
    Path front;
    // The white panel has capCrown's shape with a 40 half-width, the same ellipse the mesh test
    // keeps holes out of.
    front.arcTo(0.0f, -26.0f, 40.0f, 66.0f, 180.0f, 360.0f);
    front.quadTo(0.0f, -20.0f, -40.0f, -26.0f);
    shape(p, front.close(), ui::kWhite, ink);
    p.fill(rect(-26.0f, -62.0f, 26.0f, -50.0f, 3.0f), mesh);
    p.fill(rect(-20.0f, -46.0f, 20.0f, -40.0f, 2.0f), mesh);
    shape(p, ellipse(0.0f, -93.0f, 9.0f, 5.0f), mesh, ink);
    capPeak(p, ink, mesh.darker(0.1f));
}

void policeCap(Painter& p, const Ink& ink) {
    const Rgba navy = ink.colour;
    // The crown widens upward, from x ±54 at the rim to ±76 at y -92, and its top bows towards the
    // control point at -120.
    Path crown;
    crown.moveTo(-54.0f, -50.0f);
    crown.lineTo(-76.0f, -92.0f);
    crown.quadTo(0.0f, -120.0f, 76.0f, -92.0f);
    crown.lineTo(54.0f, -50.0f);
    shape(p, crown.close(), navy, ink);
    detail(p, smoothLine({{-64.0f, -90.0f}, {0.0f, -104.0f}, {64.0f, -90.0f}}), navy.lighter(0.3f), ink);
    shape(p,
          polygon({{0.0f, -100.0f},
                   {13.0f, -95.0f},
                   {12.0f, -82.0f},
                   {0.0f, -72.0f},
                   {-12.0f, -82.0f},
                   {-13.0f, -95.0f}}),
          ui::kGold, ink);
    p.fill(star({0.0f, -87.0f}, 7.0f, 3.0f, 5), ui::kGold.darker(0.3f));
    // The dark band is drawn after the crown so it covers the crown's lower edge, and before the
    // visor and the lettering at -55 that lie over it.
    shape(p, rect(-57.0f, -68.0f, 57.0f, -40.0f), ui::kDark, ink);
    Path visor;
    visor.moveTo(-58.0f, -42.0f);
    visor.lineTo(58.0f, -42.0f);
    // Closing through (0, -8) gives a straight top edge at -42 and a curved lower edge hanging
    // below the band.
    visor.quadTo(0.0f, -8.0f, -58.0f, -42.0f);
    shape(p, visor.close(), ui::kOutline, ink);
    detail(p, smoothLine({{-36.0f, -35.0f}, {0.0f, -30.0f}, {30.0f, -34.0f}}), ui::kMidGrey, ink);
    p.fill(textCentred("P.D.", Face::Bold, 15.0f, {0.0f, -55.0f}), ui::kGold);
}

void bunnyEars(Painter& p, const Ink& ink) {
    const Rgba pink = ui::kPink.lighter(0.55f);
    mirrored(p, [&] {
        // save and restore keep each ear's translate and rotate from reaching the other pass or
        // the band. The ear is drawn about its own origin, so after the move to (30, -98) and the
        // 14° turn it stands above the head, off centre.
        p.save();
        p.translate(30.0f, -98.0f);
        p.rotate(14.0f);
        shape(p, ellipse(0.0f, 0.0f, 19.0f, 56.0f), ink.colour, ink);
        p.fill(ellipse(0.0f, 6.0f, 9.0f, 40.0f), pink);
        p.restore();
    });
    Path band;
    // The outer arc at radius 63 runs one way and the inner arc at 53 runs back, so the closed
    // path is a 10-unit band straddling the head's radius of 56. It is drawn after the ears so it
    // covers their bases.
    band.arcTo(0.0f, 0.0f, 63.0f, 63.0f, 198.0f, 342.0f);
    band.arcTo(0.0f, 0.0f, 53.0f, 53.0f, 342.0f, 198.0f);
    shape(p, band.close(), ui::kPink, ink);
}

void crown(Painter& p, const Ink& ink) {
    const Rgba gold = ink.colour;
    const std::array<Point, 5> tips{
        {{-62.0f, -96.0f}, {-31.0f, -106.0f}, {0.0f, -116.0f}, {31.0f, -106.0f}, {62.0f, -96.0f}}};
    Path body;
    body.moveTo(-58.0f, -28.0f);
    // Each tip except the last is followed by a valley point halfway to the next tip, at y -64.
    // For example, between x -62 and -31 the valley is at x -46.5. The five tips therefore give
    // four valleys.
    for (std::size_t i = 0; i < tips.size(); ++i) {
        body.lineTo(tips[i].x, tips[i].y);
        if (i + 1 < tips.size()) {
            body.lineTo((tips[i].x + tips[i + 1].x) * 0.5f, -64.0f);
        }
    }
    body.lineTo(58.0f, -28.0f);
    body.quadTo(0.0f, -20.0f, -58.0f, -28.0f);
    Path balls;
    for (const Point tip : tips) {
        balls.addCircle(tip.x, tip.y, 7.0f);
    }
    // The balls are drawn before the body so the body covers the part of each ball below its tip.
    shape(p, balls, ui::kYellow, ink);
    shape(p, body.close(), gold, ink);
    p.fill(polygon({{-50.0f, -70.0f}, {-46.0f, -64.0f}, {-52.0f, -60.0f}}), ui::kYellow);
    Path band;
    band.moveTo(-59.0f, -50.0f);
    band.quadTo(0.0f, -44.0f, 59.0f, -50.0f);
    band.lineTo(58.0f, -29.0f);
    band.quadTo(0.0f, -21.0f, -58.0f, -29.0f);
    shape(p, band.close(), gold.darker(0.15f), ink);
    shape(p, ellipse(0.0f, -37.0f, 10.0f, 8.0f), ui::kRed, ink);
    shape(p, circle(-34.0f, -39.0f, 6.0f), ui::kBlue, ink);
    shape(p, circle(34.0f, -39.0f, 6.0f), ui::kGreen, ink);
    p.fill(ellipse(-3.0f, -40.0f, 3.5f, 2.5f), ui::kWhite.withAlpha(0.8f));
}

void demonHorns(Painter& p, const Ink& ink) {
    const Rgba red = ink.colour;
    mirrored(p, [&] {
        Path horn;
        horn.moveTo(18.0f, -53.0f);
        horn.cubicTo(22.0f, -88.0f, 50.0f, -112.0f, 80.0f, -124.0f);
        horn.cubicTo(70.0f, -98.0f, 64.0f, -66.0f, 46.0f, -33.0f);
        // The angles are where the horn's end points lie on the head's radius-56 circle:
        // atan2(-33, 46) ≈ -35.7° and atan2(-53, 18) ≈ -71.2°. The base therefore follows the
        // head's outline back to the start.
        horn.arcTo(0.0f, 0.0f, 56.0f, 56.0f, -35.7f, -71.2f);
        shape(p, horn.close(), red, ink);
        p.fill(ribbon(sampleSmooth({{28.0f, -56.0f}, {36.0f, -86.0f}, {62.0f, -110.0f}}), 6.0f, 1.0f),
               red.lighter(0.4f));
        detail(p, smoothLine({{24.0f, -70.0f}, {34.0f, -66.0f}, {52.0f, -56.0f}}), red.darker(0.35f), ink);
        detail(p, smoothLine({{32.0f, -90.0f}, {44.0f, -88.0f}, {58.0f, -80.0f}}), red.darker(0.35f), ink);
    });
}

void doRag(Painter& p, const Ink& ink) {
    const Rgba c = ink.colour;
    // Both tails leave the knot at (60, -20) and are drawn before the cap, which covers their
    // roots. The knot circle is drawn last over them.
    shape(p, ribbon(sampleSmooth({{60.0f, -20.0f}, {78.0f, -2.0f}, {92.0f, 22.0f}}), 16.0f, 8.0f),
          c.darker(0.15f), ink);
    shape(p, ribbon(sampleSmooth({{60.0f, -20.0f}, {70.0f, 6.0f}, {72.0f, 32.0f}}), 16.0f, 8.0f),
          c.darker(0.1f), ink);
    Path cap;
    cap.arcTo(0.0f, -4.0f, 62.0f, 58.0f, 190.0f, 350.0f);
    cap.quadTo(0.0f, -40.0f, -61.0f, -14.0f);
    shape(p, cap.close(), c, ink);
    detail(p, smoothLine({{-50.0f, -24.0f}, {0.0f, -36.0f}, {50.0f, -24.0f}}), c.darker(0.3f), ink);
    detail(p, smoothLine({{-20.0f, -58.0f}, {6.0f, -72.0f}, {36.0f, -62.0f}}), c.darker(0.3f), ink);
    Path dots;
    const std::array<Point, 9> spots{{{-40.0f, -36.0f},
                                      {-16.0f, -44.0f},
                                      {10.0f, -46.0f},
                                      {36.0f, -38.0f},
                                      {-26.0f, -50.0f},
                                      {0.0f, -54.0f},
                                      {26.0f, -50.0f},
                                      {-50.0f, -24.0f},
                                      {50.0f, -24.0f}}};
    for (const Point spot : spots) {
        dots.addCircle(spot.x, spot.y, 4.0f);
    }
    p.fill(dots, ui::kWhite);
    shape(p, circle(60.0f, -20.0f, 11.0f), c.darker(0.1f), ink);
}

void fedora(Painter& p, const Ink& ink) {
    const Rgba c = ink.colour;
    Path top;
    top.moveTo(-54.0f, -40.0f);
    top.lineTo(-46.0f, -96.0f);
    // The two top curves meet at (0, -102) while their control points rise to -116, so the top
    // dips in the middle.
    top.quadTo(-26.0f, -116.0f, 0.0f, -102.0f);
    top.quadTo(26.0f, -116.0f, 46.0f, -96.0f);
    top.lineTo(54.0f, -40.0f);
    shape(p, top.close(), c, ink);
    detail(p, smoothLine({{-14.0f, -100.0f}, {-10.0f, -84.0f}, {-12.0f, -70.0f}}), c.darker(0.3f), ink);
    detail(p, smoothLine({{14.0f, -100.0f}, {10.0f, -84.0f}, {12.0f, -70.0f}}), c.darker(0.3f), ink);
    shape(p, polygon({{-53.0f, -42.0f}, {-51.0f, -60.0f}, {51.0f, -60.0f}, {53.0f, -42.0f}}), c.darker(0.6f),
          ink);
    Path brim;
    // Both curves start and end at (±78, -50). The upper one bows to -34 and the lower one to -2,
    // giving a lens-shaped brim drawn last over the crown's base.
    brim.moveTo(-78.0f, -50.0f);
    brim.quadTo(0.0f, -34.0f, 78.0f, -50.0f);
    brim.quadTo(0.0f, -2.0f, -78.0f, -50.0f);
    shape(p, brim.close(), c.darker(0.12f), ink);
}

void topHat(Painter& p, const Ink& ink) {
    const Rgba black = ink.colour;
    shape(p, polygon({{-44.0f, -38.0f}, {-48.0f, -150.0f}, {48.0f, -150.0f}, {44.0f, -38.0f}}), black, ink);
    p.fill(polygon({{-36.0f, -70.0f}, {-38.0f, -144.0f}, {-28.0f, -144.0f}, {-27.0f, -70.0f}}),
           black.lighter(0.2f));
    shape(p, ellipse(0.0f, -150.0f, 48.0f, 10.0f), black.lighter(0.12f), ink);
    shape(p, polygon({{-45.0f, -70.0f}, {45.0f, -70.0f}, {44.0f, -46.0f}, {-44.0f, -46.0f}}), ui::kRed, ink);
    Path brim;
    brim.moveTo(-74.0f, -50.0f);
    brim.quadTo(0.0f, -36.0f, 74.0f, -50.0f);
    brim.quadTo(0.0f, -2.0f, -74.0f, -50.0f);
    shape(p, brim.close(), black, ink);
}

void cowboyHat(Painter& p, const Ink& ink) {
    const Rgba c = ink.colour;
    Path top;
    top.moveTo(-44.0f, -48.0f);
    top.cubicTo(-48.0f, -84.0f, -40.0f, -110.0f, -22.0f, -112.0f);
    top.quadTo(0.0f, -96.0f, 22.0f, -112.0f);
    top.cubicTo(40.0f, -110.0f, 48.0f, -84.0f, 44.0f, -48.0f);
    shape(p, top.close(), c, ink);
    detail(p, smoothLine({{0.0f, -100.0f}, {0.0f, -70.0f}}), c.darker(0.3f), ink);
    shape(p, polygon({{-46.0f, -64.0f}, {46.0f, -64.0f}, {45.0f, -48.0f}, {-45.0f, -48.0f}}), kLeather, ink);
    Path brim;
    // The brim's ends sit at (±78, -82), far above its middle, so it curls up at the sides. Its
    // upper edge meets the crown's base at -48, and its lower edge drops to -26.
    brim.moveTo(-78.0f, -82.0f);
    brim.cubicTo(-70.0f, -50.0f, -40.0f, -48.0f, 0.0f, -48.0f);
    brim.cubicTo(40.0f, -48.0f, 70.0f, -50.0f, 78.0f, -82.0f);
    brim.cubicTo(84.0f, -40.0f, 50.0f, -24.0f, 0.0f, -26.0f);
    brim.cubicTo(-50.0f, -24.0f, -84.0f, -40.0f, -78.0f, -82.0f);
    shape(p, brim.close(), c.darker(0.1f), ink);
    detail(p, smoothLine({{-60.0f, -44.0f}, {0.0f, -34.0f}, {60.0f, -44.0f}}), c.darker(0.35f), ink);
}

void robotAntennae(Painter& p, const Ink& ink) {
    mirrored(p, [&] {
        // The stalk bases at (22, -58) are drawn in this pass, before the band, so the band lies
        // over them.
        wire(p, smoothLine({{22.0f, -56.0f}, {40.0f, -122.0f}}), 6.0f, ui::kMidGrey, ink);
        shape(p, circle(42.0f, -128.0f, 12.0f), ink.colour, ink);
        p.fill(circle(38.0f, -132.0f, 4.0f), ui::kWhite.withAlpha(0.85f));
        shape(p, ellipse(22.0f, -58.0f, 11.0f, 7.0f), kSilver, ink);
    });
    Path band;
    band.arcTo(0.0f, 0.0f, 63.0f, 63.0f, 196.0f, 344.0f);
    band.arcTo(0.0f, 0.0f, 53.0f, 53.0f, 344.0f, 196.0f);
    shape(p, band.close(), kSilver, ink);
    // This second pass comes after the band, so the bolts and rivets sit on top of it.
    mirrored(p, [&] {
        shape(p, circle(60.0f, -14.0f, 14.0f), kSilver, ink);
        shape(p, circle(60.0f, -14.0f, 6.0f), ui::kDark, ink);
        p.fill(circle(40.0f, -48.0f, 2.5f), ui::kDark);
    });
}

// Entries that share a drawing function differ only in their colour, as with the two baseball caps
// and the three fedoras.
constexpr std::array kHats{
    ItemArt{"HATbaseballGreen", baseballCap, ui::kGreen},
    ItemArt{"HATbaseballPurple", baseballCap, ui::kPurple},
    ItemArt{"HATbunnyEars", bunnyEars, ui::kWhite},
    ItemArt{"HATcrown", crown, ui::kGold},
    ItemArt{"HATdemonHorns", demonHorns, ui::kRed},
    ItemArt{"HATdoRagBlue", doRag, ui::kBlue},
    ItemArt{"HATdoRagRed", doRag, ui::kRed},
    ItemArt{"HATfedoraBlue", fedora, ui::kBlue},
    ItemArt{"HATfedoraOrange", fedora, ui::kOrange},
    ItemArt{"HATfedoraPurple", fedora, ui::kPurple},
    ItemArt{"HATtopHat", topHat, ui::kDark},
    ItemArt{"HATtrucker", truckerCap, ui::kRed},
    ItemArt{"HATpd", policeCap, Rgba::hex(0x2B3C9E)},
    ItemArt{"HATcowboy", cowboyHat, Rgba::hex(0xB5763A)},
    ItemArt{"HATrobotAntenae", robotAntennae, ui::kRed},
};

} // namespace

// kHats is a namespace-scope constexpr array, so the returned span stays valid for the whole
// program.
std::span<const ItemArt> hatArt() {
    return kHats;
}

} // namespace kovra::assetgen::outfit
