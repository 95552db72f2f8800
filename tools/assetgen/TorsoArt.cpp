// The torso pieces, drawn around the chest's centre: a garment covers the box from the neck (75
// units up) to the hips (75 down) and 50 to each side; wings spread wider behind the body.
#include "tools/assetgen/OutfitDrawing.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

namespace kovra::assetgen::outfit {
namespace {

// The garment box is measured from the chest's centre, with negative y upwards, so the neck line
// sits 75 above the centre and the hem 75 below.
constexpr float kTop = -75.0f;
constexpr float kHem = 75.0f;
constexpr float kSide = 50.0f;

// The shape of a garment: its neckline, and either shoulders or straps over deep armholes.
struct Cut {
    // Half the width of the neck opening where it meets kTop.
    float neckHalf;
    // How far the neckline dips below kTop at the centre line.
    float neckDepth;
    float strap;  // 0 for a garment with shoulders
    float armpit; // where a strapped garment's armhole meets the side
};

// Builds the right half of the outline, from the bottom of the neckline dip at x = 0 round to the
// centre of the hem at x = 0, so both ends lie on the centre line. With cut {14, 22, 16, -28} it
// starts at (0, -53), reaches the neck edge at (14, -75), and the armhole then runs from (30, -75)
// through (33, -51.5) and (40, -32) to (49, -28).
std::vector<Point> garmentHalf(const Cut& cut) {
    std::vector<Point> half = sampleSmooth({{0.0f, kTop + cut.neckDepth},
                                            {cut.neckHalf * 0.75f, kTop + cut.neckDepth * 0.75f},
                                            {cut.neckHalf, kTop}});
    if (cut.strap > 0.0f) {
        const float outer = cut.neckHalf + cut.strap;
        const std::vector<Point> armhole = sampleSmooth({{outer, kTop},
                                                         {outer + 3.0f, (kTop + cut.armpit) * 0.5f},
                                                         {outer + 10.0f, cut.armpit - 4.0f},
                                                         {kSide - 1.0f, cut.armpit}});
        half.insert(half.end(), armhole.begin(), armhole.end());
    } else {
        // Without straps, three points round the shoulder from just inside the side down to the
        // full side width 16 below kTop.
        half.insert(half.end(),
                    {{kSide - 6.0f, kTop + 3.0f}, {kSide - 1.0f, kTop + 8.0f}, {kSide, kTop + 16.0f}});
    }
    // Both kinds of cut share the same side seam, rounded hem corner and return to the centre.
    half.insert(half.end(), {{kSide - 1.0f, kHem - 8.0f}, {kSide - 6.0f, kHem}, {0.0f, kHem}});
    return half;
}

Path garment(const Cut& cut) {
    Path path;
    path.addPolygon(mirrorHalf(garmentHalf(cut)));
    return path;
}

// The neckline and armholes a little inside the garment's edge, for trim.
Path trimOf(const Cut& cut, float inset) {
    // The neckline trim is pushed down by inset only at its lowest point; its ends stay on the
    // neck edge at kTop.
    Path trim =
        smoothLine({{-cut.neckHalf, kTop}, {0.0f, kTop + cut.neckDepth + inset}, {cut.neckHalf, kTop}});
    // A garment with shoulders has no armholes to trim, so only the neckline is returned.
    if (cut.strap <= 0.0f) {
        return trim;
    }
    // The armhole trim repeats garmentHalf's armhole offsets, with its top moved inward by inset
    // and its lower points moved down by inset, once for each side.
    const float outer = cut.neckHalf + cut.strap - inset;
    for (float sign : {-1.0f, 1.0f}) {
        trim.addPath(smoothLine({{sign * outer, kTop},
                                 {sign * (outer + 3.0f), (kTop + cut.armpit) * 0.5f},
                                 {sign * (outer + 10.0f), cut.armpit - 4.0f + inset},
                                 {sign * (kSide - 1.0f), cut.armpit + inset}}));
    }
    return trim;
}

// A chain of round links along the points.
void chain(Painter& p, const Ink& ink, const std::vector<Point>& points, float width, const Rgba& colour) {
    // The wire is drawn first and the links over it; a link circle is added at every second
    // sampled point, with a radius of 0.32 of the width (1.92 for a width of 6).
    wire(p, smoothLine(points), width, colour, ink);
    const std::vector<Point> along = sampleSmooth(points, 6);
    Path links;
    for (std::size_t i = 0; i < along.size(); i += 2) {
        links.addCircle(along[i].x, along[i].y, width * 0.32f);
    }
    detail(p, links, colour.darker(0.35f), ink, 0.35f);
}

// Both halves of a necklace from the neck down to the pendant's top.
void necklace(Painter& p, const Ink& ink, float bottom, float width, const Rgba& colour) {
    // The points are for the right side; the middle point bows out to x = 22 halfway down, e.g. y
    // = -44.5 when bottom is -14.
    mirrored(p, [&] {
        chain(p, ink, {{16.0f, kTop + 2.0f}, {22.0f, (kTop + bottom) * 0.5f}, {4.0f, bottom}}, width, colour);
    });
}

// Eight-point star: four tips at distance size on the axes and four inner corners at a quarter of
// size on the diagonals, so a size of 8 puts the inner corners at (±2, ±2).
void sparkle(Painter& p, Point at, float size) {
    p.fill(polygon({{at.x, at.y - size},
                    {at.x + size * 0.25f, at.y - size * 0.25f},
                    {at.x + size, at.y},
                    {at.x + size * 0.25f, at.y + size * 0.25f},
                    {at.x, at.y + size},
                    {at.x - size * 0.25f, at.y + size * 0.25f},
                    {at.x - size, at.y},
                    {at.x - size * 0.25f, at.y - size * 0.25f}}),
           ui::kWhite);
}

// ---- Front pieces ------------------------------------------------------------------------------

void bandolierStrap(Painter& p, const Ink& ink, Point from, Point to, const Rgba& colour, bool loaded) {
    // The strap is drawn along the x axis in a frame moved to from and turned by the strap's
    // angle, which is converted to degrees for rotate.
    const float length = std::hypot(to.x - from.x, to.y - from.y);
    const float angle = std::atan2(to.y - from.y, to.x - from.x) * 180.0f / std::numbers::pi_v<float>;
    p.save();
    p.translate(from.x, from.y);
    p.rotate(angle);
    if (loaded) {
        // Rounds start 22 along and stop 20 short of the end, every 17; the front strap is about
        // 149.9 long, which gives seven rounds at 22, 39, …, 124.
        for (float along = 22.0f; along < length - 20.0f; along += 17.0f) {
            Path round;
            round.moveTo(along - 5.5f, 4.0f);
            round.lineTo(along - 5.5f, -20.0f);
            round.quadTo(along, -36.0f, along + 5.5f, -20.0f);
            round.lineTo(along + 5.5f, 4.0f);
            // The rounds are drawn before the strap so that the strap lies over their lower ends.
            shape(p, round.close(), ui::kGold, ink);
            Path tip;
            tip.moveTo(along - 5.0f, -21.0f);
            tip.quadTo(along, -35.0f, along + 5.0f, -21.0f);
            p.fill(tip.close(), Rgba::hex(0xC0662A));
        }
    }
    shape(p, rect(-4.0f, -11.0f, length + 4.0f, 11.0f, 4.0f), colour, ink);
    if (loaded) {
        for (float along = 22.0f; along < length - 20.0f; along += 17.0f) {
            detail(p, rect(along - 7.0f, -10.0f, along + 7.0f, 1.0f, 1.0f), colour.darker(0.35f), ink);
        }
        // A buckle near the far end, only on the loaded strap.
        shape(p, rect(length - 22.0f, -13.0f, length - 6.0f, 13.0f, 2.0f), kSilver, ink);
    }
    // The highlight runs the strap's full length at y = 6, on both loaded and plain straps.
    detail(p, smoothLine({{4.0f, 6.0f}, {length - 4.0f, 6.0f}}), colour.lighter(0.3f), ink, 0.4f);
    p.restore();
}

void bandolierFront(Painter& p, const Ink& ink) {
    // Runs from the upper left down to the lower right; the back piece takes the same line
    // mirrored in x.
    bandolierStrap(p, ink, {-38.0f, -66.0f}, {40.0f, 62.0f}, ink.colour, true);
}

void clockNecklace(Painter& p, const Ink& ink) {
    // The chain ends at y = -14, inside the case top drawn next at y -22 to -12, which hides the
    // join.
    necklace(p, ink, -14.0f, 6.0f, ink.colour);
    shape(p, rect(-7.0f, -22.0f, 7.0f, -12.0f, 3.0f), ink.colour, ink);
    shape(p, circle(0.0f, 14.0f, 30.0f), ink.colour, ink);
    p.fill(circle(0.0f, 14.0f, 23.0f), ui::kWhite);
    Path ticks;
    // Twelve ticks, 30 degrees apart, from radius 20 inwards: every third hour runs in to 14 and
    // the rest stop at 17.
    for (int hour = 0; hour < 12; ++hour) {
        const float angle = static_cast<float>(hour) * 30.0f;
        const Point outer = polar({0.0f, 14.0f}, 20.0f, angle);
        const Point inner = polar({0.0f, 14.0f}, hour % 3 == 0 ? 14.0f : 17.0f, angle);
        ticks.moveTo(outer.x, outer.y).lineTo(inner.x, inner.y);
    }
    detail(p, ticks, ui::kOutline, ink, 0.35f);
    Path hands;
    // Two hands from the dial centre (0, 14): one up to (0, 0) and a shorter one out to (11, 18).
    hands.moveTo(0.0f, 0.0f).lineTo(0.0f, 14.0f).lineTo(11.0f, 18.0f);
    detail(p, hands, ui::kOutline, ink, 0.7f);
    p.fill(circle(0.0f, 14.0f, 2.5f), ui::kRed);
    Path shine;
    shine.arcTo(0.0f, 14.0f, 26.5f, 26.5f, 200.0f, 250.0f);
    detail(p, shine, ui::kYellow.lighter(0.5f), ink, 0.5f);
}

void dogTags(Painter& p, const Ink& ink) {
    mirrored(p, [&] {
        wire(p, smoothLine({{15.0f, kTop + 2.0f}, {16.0f, -50.0f}, {3.0f, -32.0f}}), 2.0f, ink.colour, ink);
    });
    // Each tag is drawn in its own moved and turned frame; the second call is painted over the
    // first where the two overlap.
    const auto tag = [&](Point at, float tilt) {
        p.save();
        p.translate(at.x, at.y);
        p.rotate(tilt);
        shape(p, rect(-11.0f, -16.0f, 11.0f, 16.0f, 5.0f), ink.colour, ink);
        p.stroke(circle(0.0f, -11.0f, 2.0f), ink.line * 0.4f, ui::kMidGrey);
        Path lines;
        for (float y : {-3.0f, 3.0f, 9.0f}) {
            lines.moveTo(-6.0f, y).lineTo(6.0f, y);
        }
        detail(p, lines, ui::kMidGrey, ink, 0.4f);
        p.restore();
    };
    tag({9.0f, -14.0f}, 14.0f);
    tag({-4.0f, -16.0f}, -8.0f);
}

void dollarChain(Painter& p, const Ink& ink) {
    necklace(p, ink, -18.0f, 8.0f, ink.colour);
    // The glyph is centred at (0, 10), below the chain's end at y = -18.
    const Path sign = textCentred("$", Face::Bold, 46.0f, {0.0f, 10.0f});
    shape(p, sign, ink.colour, ink);
    detail(p, smoothLine({{-8.0f, -4.0f}, {-4.0f, -8.0f}}), ui::kYellow.lighter(0.5f), ink, 0.6f);
}

void suit(Painter& p, const Ink& ink) {
    const Rgba jacket = ink.colour;
    shape(p, garment({16.0f, 4.0f, 0.0f, 0.0f}), jacket, ink);
    // The white shirt triangle is painted before the tie and the lapels so that both cover it.
    p.fill(polygon({{-17.0f, kTop}, {17.0f, kTop}, {0.0f, -18.0f}}), ui::kWhite);
    shape(p, polygon({{-6.0f, -72.0f}, {6.0f, -72.0f}, {4.0f, -62.0f}, {-4.0f, -62.0f}}), ui::kRed, ink);
    shape(p, polygon({{-4.0f, -62.0f}, {4.0f, -62.0f}, {8.0f, -32.0f}, {0.0f, -22.0f}, {-8.0f, -32.0f}}),
          ui::kRed, ink);
    mirrored(p, [&] {
        shape(p, polygon({{17.0f, kTop}, {30.0f, -72.0f}, {22.0f, -48.0f}, {28.0f, -42.0f}, {1.0f, -14.0f}}),
              jacket.lighter(0.12f), ink);
    });
    // The pocket square sits only on the left chest, from x -38 to -26.
    shape(p, polygon({{-38.0f, -40.0f}, {-26.0f, -40.0f}, {-30.0f, -48.0f}, {-34.0f, -44.0f}}), ui::kWhite,
          ink);
    for (float y : {2.0f, 24.0f}) {
        shape(p, circle(5.0f, y, 3.5f), ui::kOutline, ink);
    }
    // The front edge of the jacket runs from the lapels' lower tip down and curves off to the left
    // at the hem.
    detail(p, smoothLine({{1.0f, -14.0f}, {1.0f, kHem - 10.0f}, {-8.0f, kHem}}), ui::kOutline, ink, 0.6f);
    mirrored(p, [&] { detail(p, smoothLine({{24.0f, 40.0f}, {42.0f, 40.0f}}), ui::kOutline, ink, 0.6f); });
}

void blinger(Painter& p, const Ink& ink) {
    mirrored(p, [&] {
        // Per side, a thin yellow inner chain and a wider gold outer chain that hangs lower, both
        // reaching towards the medallion.
        chain(p, ink, {{14.0f, kTop + 2.0f}, {18.0f, -48.0f}, {6.0f, -30.0f}}, 6.0f, ui::kYellow);
        chain(p, ink, {{18.0f, kTop + 4.0f}, {28.0f, -30.0f}, {6.0f, -6.0f}}, 9.0f, ui::kGold);
    });
    shape(p, circle(0.0f, 20.0f, 28.0f), ink.colour, ink);
    p.stroke(circle(0.0f, 20.0f, 21.0f), ink.line * 0.5f, ui::kYellow);
    shape(p, polygon({{0.0f, 4.0f}, {14.0f, 16.0f}, {0.0f, 38.0f}, {-14.0f, 16.0f}}), ui::kCyan, ink);
    p.fill(polygon({{0.0f, 8.0f}, {9.0f, 16.0f}, {0.0f, 16.0f}}), ui::kWhite.withAlpha(0.8f));
    sparkle(p, {-22.0f, -2.0f}, 8.0f);
    sparkle(p, {24.0f, 40.0f}, 6.0f);
    sparkle(p, {-26.0f, -44.0f}, 6.0f);
}

// One front panel on the right side (x from 8 to 49), reaching below the hem to y 82. The star
// badge is added only when badge is set.
void sheriffPanel(Painter& p, const Ink& ink, bool badge) {
    const Rgba leather = ink.colour;
    const Path panel = smoothLoop({{8.0f, -34.0f},
                                   {14.0f, kTop},
                                   {32.0f, kTop},
                                   {36.0f, -52.0f},
                                   {49.0f, -30.0f},
                                   {49.0f, 64.0f},
                                   {24.0f, 82.0f},
                                   {8.0f, 68.0f}});
    shape(p, panel, leather, ink);
    detail(p, smoothLine({{14.0f, -30.0f}, {18.0f, -68.0f}}), ui::kTan, ink, 0.4f);
    detail(p, smoothLine({{14.0f, -30.0f}, {14.0f, 62.0f}, {24.0f, 74.0f}}), ui::kTan, ink, 0.4f);
    detail(p, smoothLine({{24.0f, 24.0f}, {42.0f, 24.0f}}), leather.darker(0.35f), ink, 0.6f);
    if (!badge) {
        return;
    }
    const Point centre{30.0f, -24.0f};
    Path tips;
    // Six ball tips, 60 degrees apart, starting straight up; they are drawn before the star so it
    // covers their inner halves.
    for (int i = 0; i < 6; ++i) {
        const Point tip = polar(centre, 16.0f, -90.0f + 60.0f * static_cast<float>(i));
        tips.addCircle(tip.x, tip.y, 3.0f);
    }
    shape(p, tips, ui::kGold, ink);
    shape(p, star(centre, 16.0f, 8.5f, 6), ui::kGold, ink);
    p.fill(circle(centre.x, centre.y, 4.0f), ui::kYellow);
}

void sheriffFront(Painter& p, const Ink& ink) {
    sheriffPanel(p, ink, true);
    p.save();
    // The second panel is drawn through a horizontal flip and without the badge, so the badge
    // shows only on the right (+x) panel; restore undoes the flip.
    p.scale(-1.0f, 1.0f);
    sheriffPanel(p, ink, false);
    p.restore();
}

void singlet(Painter& p, const Ink& ink) {
    // A strapped cut whose neck dips to y -53 and whose armholes meet the side at y -28.
    const Cut cut{14.0f, 22.0f, 16.0f, -28.0f};
    shape(p, garment(cut), ink.colour, ink);
    detail(p, trimOf(cut, 3.0f), ui::kWhite, ink, 0.9f);
    // A white side stripe from y -24 down to just above the hem on each side.
    mirrored(p, [&] { p.fill(rect(38.0f, -24.0f, 44.0f, kHem - 2.0f), ui::kWhite); });
    detail(p, smoothLine({{-46.0f, kHem - 7.0f}, {46.0f, kHem - 7.0f}}), ink.colour.darker(0.25f), ink, 0.5f);
}

void chestPlate(Painter& p, const Ink& ink) {
    const Rgba metal = ink.colour;
    shape(p, garment({15.0f, 8.0f, 0.0f, 0.0f}),
          linearGradient({0.0f, kTop}, metal.lighter(0.3f), {0.0f, kHem}, metal.darker(0.2f)), ink);
    Path plates;
    // Three plate seams, each sagging 5 below its ends at the centre.
    for (float y : {8.0f, 30.0f, 52.0f}) {
        plates.addPath(smoothLine({{-44.0f, y}, {0.0f, y + 5.0f}, {44.0f, y}}));
    }
    detail(p, plates, metal.darker(0.4f), ink, 0.6f);
    mirrored(p, [&] {
        shape(p, ellipse(44.0f, -62.0f, 18.0f, 13.0f), metal.darker(0.15f), ink);
        detail(p, smoothLine({{14.0f, -30.0f}, {30.0f, -30.0f}, {38.0f, -14.0f}}), ui::kCyan, ink, 0.8f);
        p.fill(circle(30.0f, 68.0f, 3.0f), metal.darker(0.4f));
    });
    // The radial fill goes from white at the centre to cyan at radius 15, with a separate ring at
    // radius 20.
    shape(p, circle(0.0f, -30.0f, 15.0f), radialGradient({0.0f, -30.0f}, 15.0f, ui::kWhite, ui::kCyan), ink);
    p.stroke(circle(0.0f, -30.0f, 20.0f), ink.line * 0.6f, metal.darker(0.4f));
}

void tankTop(Painter& p, const Ink& ink) {
    // A deep neck (down to y -41), narrow straps and armholes meeting the side at y -22.
    const Cut cut{14.0f, 34.0f, 8.0f, -22.0f};
    shape(p, garment(cut), ink.colour, ink);
    Path ribs;
    // Nine ribs, 9 apart from x -36 to 36; the five with |x| < 22 start at y -36, just under the
    // neckline, and the outer four start lower, at y -12, below the armholes.
    for (float x = -36.0f; x <= 36.0f; x += 9.0f) {
        const float top = std::abs(x) < 22.0f ? -36.0f : -12.0f;
        ribs.moveTo(x, top).lineTo(x, kHem - 6.0f);
    }
    detail(p, ribs, ui::kLight.darker(0.08f), ink, 0.4f);
    detail(p, trimOf(cut, 2.5f), ui::kLight.darker(0.12f), ink, 0.6f);
}

void tacticalVest(Painter& p, const Ink& ink) {
    const Rgba olive = ink.colour;
    shape(p, garment({17.0f, 10.0f, 0.0f, 0.0f}), olive, ink);
    mirrored(p, [&] {
        shape(p, rect(18.0f, kTop, 36.0f, -50.0f, 3.0f), olive.darker(0.25f), ink);
        shape(p, rect(12.0f, 6.0f, 40.0f, 36.0f, 4.0f), olive.lighter(0.12f), ink);
        detail(p, smoothLine({{12.0f, 16.0f}, {40.0f, 16.0f}}), olive.darker(0.35f), ink, 0.6f);
        shape(p, rect(14.0f, 42.0f, 38.0f, 66.0f, 4.0f), olive.lighter(0.12f), ink);
    });
    Path webbing;
    for (float y : {-8.0f, -20.0f}) {
        webbing.moveTo(-48.0f, y).lineTo(48.0f, y);
    }
    detail(p, webbing, olive.darker(0.4f), ink, 0.8f);
    detail(p, smoothLine({{0.0f, -64.0f}, {0.0f, kHem - 2.0f}}), olive.darker(0.45f), ink, 0.6f);
    // The antenna runs from the radio up to y -78, above kTop.
    wire(p, smoothLine({{-30.0f, -46.0f}, {-30.0f, -78.0f}}), ink.line * 0.4f, ui::kDark, ink);
    shape(p, rect(-38.0f, -50.0f, -22.0f, -28.0f, 2.0f), ui::kDark, ink);
}

// ---- Back pieces -------------------------------------------------------------------------------

// Appends round feather ends from one point to the next, bulging away from the centre.
void featherEdge(Path& path, const std::vector<Point>& points, Point centre, float bulge) {
    // Each control point is the segment's midpoint pushed outwards by bulge along the line from
    // centre. For the mid-point (136, -100), centre (70, -64) and bulge 14, the distance is about
    // 75.2 and the control lands near (148.3, -106.7). The 1e-3 floor keeps a midpoint lying on
    // centre from dividing by zero. The path's current point must already be at points[0].
    for (std::size_t i = 1; i < points.size(); ++i) {
        const Point mid{(points[i - 1].x + points[i].x) * 0.5f, (points[i - 1].y + points[i].y) * 0.5f};
        const float dx = mid.x - centre.x;
        const float dy = mid.y - centre.y;
        const float length = std::max(std::hypot(dx, dy), 1e-3f);
        path.quadTo(mid.x + dx / length * bulge, mid.y + dy / length * bulge, points[i].x, points[i].y);
    }
}

// A layer of a wing: its leading edge from the root over the top to the first feather end, then
// round feather ends back towards the root.
Path featherLayer(Point c1, Point c2, const std::vector<Point>& ends, Point centre, float bulge) {
    // Every layer is rooted at (12, -40), and cubicTo ends on ends.front(), which gives
    // featherEdge the current point it starts from.
    Path layer;
    layer.moveTo(12.0f, -40.0f);
    layer.cubicTo(c1.x, c1.y, c2.x, c2.y, ends.front().x, ends.front().y);
    featherEdge(layer, ends, centre, bulge);
    return layer.close();
}

void angelWing(Painter& p, const Ink& ink) {
    const Point centre{70.0f, -64.0f};
    shape(p,
          featherLayer({30.0f, -90.0f}, {80.0f, -122.0f},
                       {{134.0f, -116.0f},
                        {138.0f, -84.0f},
                        {130.0f, -50.0f},
                        {114.0f, -18.0f},
                        {90.0f, 6.0f},
                        {60.0f, 14.0f},
                        {34.0f, 4.0f},
                        {14.0f, -22.0f}},
                       centre, 14.0f),
          ink.colour, ink);
    Path quills;
    // Each quill ends at the midpoint of two neighbouring feather ends, e.g. (136, -100) between
    // (134, -116) and (138, -84), and starts halfway between that point and centre.
    for (const Point end : {Point{136.0f, -100.0f}, Point{134.0f, -67.0f}, Point{122.0f, -34.0f},
                            Point{102.0f, -6.0f}, Point{75.0f, 10.0f}, Point{47.0f, 9.0f}}) {
        quills.addPath(smoothLine({{(end.x + centre.x) * 0.5f, (end.y + centre.y) * 0.5f}, end}));
    }
    detail(p, quills, ui::kLight.darker(0.12f), ink);
    // The smaller inner layer, with its own centre and a gentler bulge, is drawn last and so lies
    // over the outer layer and the quills.
    shape(p,
          featherLayer({30.0f, -90.0f}, {74.0f, -118.0f},
                       {{120.0f, -112.0f},
                        {116.0f, -84.0f},
                        {98.0f, -62.0f},
                        {74.0f, -48.0f},
                        {48.0f, -40.0f},
                        {22.0f, -30.0f}},
                       {60.0f, -100.0f}, 9.0f),
          ui::kLight, ink);
}

void angelWings(Painter& p, const Ink& ink) {
    mirrored(p, [&] { angelWing(p, ink); });
}

void demonWing(Painter& p, const Ink& ink) {
    const Rgba c = ink.colour;
    const Point wrist{96.0f, -110.0f};
    constexpr std::array<Point, 4> tips{{{134.0f, -84.0f}, {130.0f, -34.0f}, {106.0f, 4.0f}, {70.0f, 16.0f}}};
    Path membrane;
    membrane.moveTo(12.0f, -40.0f);
    membrane.quadTo(44.0f, -104.0f, wrist.x, wrist.y);
    membrane.lineTo(tips[0].x, tips[0].y);
    // Each edge between two tips has its control point pulled 30% of the way from the tips'
    // midpoint towards the wrist, so the edge curves inwards. For the first two tips the midpoint
    // is (132, -59) and the control is (121.2, -74.3).
    for (std::size_t i = 1; i < tips.size(); ++i) {
        const Point mid{(tips[i - 1].x + tips[i].x) * 0.5f, (tips[i - 1].y + tips[i].y) * 0.5f};
        membrane.quadTo(mid.x + (wrist.x - mid.x) * 0.3f, mid.y + (wrist.y - mid.y) * 0.3f, tips[i].x,
                        tips[i].y);
    }
    // The membrane returns to the body at (12, -24), below the root at (12, -40), so the wing's
    // base has some depth.
    membrane.quadTo(36.0f, -2.0f, 12.0f, -24.0f);
    shape(p, membrane.close(), c, ink);
    Path bones;
    for (const Point tip : tips) {
        bones.moveTo(wrist.x, wrist.y).lineTo(tip.x, tip.y);
    }
    // Besides the finger bones from the wrist, an arm bone runs from near the root up to the
    // wrist.
    bones.addPath(smoothLine({{14.0f, -36.0f}, {50.0f, -96.0f}, wrist}));
    detail(p, bones, c.darker(0.45f), ink, 0.9f);
    shape(p,
          polygon({{wrist.x - 5.0f, wrist.y + 2.0f},
                   {wrist.x + 2.0f, wrist.y - 16.0f},
                   {wrist.x + 6.0f, wrist.y + 2.0f}}),
          ui::kLight, ink);
}

void demonWings(Painter& p, const Ink& ink) {
    mirrored(p, [&] { demonWing(p, ink); });
}

void bandolierBack(Painter& p, const Ink& ink) {
    // The front strap's line mirrored in x, darker and without rounds or buckle.
    bandolierStrap(p, ink, {38.0f, -66.0f}, {-40.0f, 62.0f}, ink.colour.darker(0.3f), false);
}

void sheriffBack(Painter& p, const Ink& ink) {
    // A strapped cut in a darker shade of the colour, which reads as the back of the vest.
    shape(p, garment({14.0f, 6.0f, 18.0f, -30.0f}), ink.colour.darker(0.35f), ink);
}

// Some entries share one drawing and differ only in the colour listed beside it, such as the two
// singlets and the two demon wings.
constexpr std::array kTorsos{
    ItemArt{"TORSObandolierFront", bandolierFront, Rgba::hex(0x7A4A26)},
    ItemArt{"TORSOclock", clockNecklace, ui::kGold},
    ItemArt{"TORSOdogTags", dogTags, kSilver},
    ItemArt{"TORSOdollarNecklace", dollarChain, ui::kGold},
    ItemArt{"TORSOformal", suit, Rgba::hex(0x3A3F58)},
    ItemArt{"TORSOblinger", blinger, ui::kGold},
    ItemArt{"TORSOsheriffFront", sheriffFront, ui::kBrown},
    ItemArt{"TORSOsingletBlue", singlet, ui::kBlue},
    ItemArt{"TORSOsingletGrey", singlet, ui::kMidGrey},
    ItemArt{"TORSOchestplate", chestPlate, Rgba::hex(0xB3B8C7)},
    ItemArt{"TORSOwifebeater", tankTop, ui::kWhite},
    ItemArt{"TORSOtactical", tacticalVest, kOlive},
    ItemArt{"TORSOangelWings", angelWings, ui::kWhite},
    ItemArt{"TORSObandolierBack", bandolierBack, Rgba::hex(0x7A4A26)},
    ItemArt{"TORSOdemonWingsPurple", demonWings, ui::kPurple},
    ItemArt{"TORSOdemonWingsRed", demonWings, ui::kRed},
    ItemArt{"TORSOsheriffBack", sheriffBack, ui::kBrown},
};

} // namespace

// The span views a namespace-scope array, so it stays valid for the whole run.
std::span<const ItemArt> torsoArt() {
    return kTorsos;
}

} // namespace kovra::assetgen::outfit
