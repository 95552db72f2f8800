// The eyes and glasses, drawn around the point between the eyes: each eye sits about 24 units to its
// side, and the head's edge is 55 units out at this height. Every piece replaces the figure's eyes.
#include "tools/assetgen/OutfitDrawing.h"

#include <array>

namespace kovra::assetgen::outfit {
namespace {

// Fills a white ball with the ink, then a dark pupil of 0.45 of the radius moved by look, then a
// small white highlight up and right of the pupil. With radius 14 the pupil has radius 6.3 and the
// highlight radius 1.96, set 2.1 units right of and 2.52 units above the pupil's centre.
void eye(Painter& p, const Ink& ink, Point centre, float radius, Point look) {
    shape(p, circle(centre.x, centre.y, radius), ui::kWhite, ink);
    const Point pupil{centre.x + look.x, centre.y + look.y};
    p.fill(circle(pupil.x, pupil.y, radius * 0.45f), ui::kOutline);
    p.fill(circle(pupil.x + radius * 0.15f, pupil.y - radius * 0.18f, radius * 0.14f), ui::kWhite);
}

// The arm runs from x = from out to x = 56, one unit past the head's edge at 55, and drops 2 units
// on the way. Every caller starts it at or just inside its lens's outer edge and draws it before
// the lenses, so the lenses lie over its inner end.
void temples(Painter& p, const Ink& ink, float from, float height, const Rgba& colour) {
    mirrored(p, [&] {
        wire(p, smoothLine({{from, height}, {56.0f, height + 2.0f}}), ink.line * 0.8f, colour, ink);
    });
}

void wirebodyEyes(Painter& p, const Ink& ink) {
    // Inside mirrored only the positive-x side is written; here each eye has radius 14 and looks 1
    // unit down.
    mirrored(p, [&] { eye(p, ink, {22.0f, 0.0f}, 14.0f, {0.0f, 1.0f}); });
}

void aviators(Painter& p, const Ink& ink) {
    // The lens is widest at the top, spanning x 8 to 48 at y about -15, and narrows to x 20 to 36
    // at its bottom, y 17.
    const Path lens = smoothLoop({{8.0f, -14.0f},
                                  {28.0f, -17.0f},
                                  {48.0f, -15.0f},
                                  {48.0f, 2.0f},
                                  {36.0f, 17.0f},
                                  {20.0f, 17.0f},
                                  {10.0f, 6.0f}});
    // The arms start at x 46, two units inside the lens rim at 48.
    temples(p, ink, 46.0f, -12.0f, ink.colour);
    mirrored(p, [&] {
        // The gradient runs from dark at the lens top to a lighter blue at its bottom; the two
        // white streaks drawn on it differ in opacity, 0.7 and 0.5.
        shape(p, lens,
              linearGradient({0.0f, -16.0f}, Rgba::hex(0x2C3557), {0.0f, 18.0f}, Rgba::hex(0x6C80C0)), ink);
        p.stroke(lens, ink.line * 0.7f, ink.colour);
        detail(p, smoothLine({{18.0f, -6.0f}, {30.0f, -12.0f}}), ui::kWhite.withAlpha(0.7f), ink, 0.6f);
        detail(p, smoothLine({{22.0f, 4.0f}, {38.0f, -6.0f}}), ui::kWhite.withAlpha(0.5f), ink, 0.4f);
    });
    // Drawn once, outside mirrored: the bridge joins the lens tops near x ±8 and bows 3 units
    // upward to y -17 in the middle.
    wire(p, smoothLine({{-10.0f, -14.0f}, {0.0f, -17.0f}, {10.0f, -14.0f}}), ink.line * 0.7f, ink.colour,
         ink);
}

void demonEyes(Painter& p, const Ink& ink) {
    mirrored(p, [&] {
        // The almond rises outward from y 2 at x 8 to y -13 at x 44 and shades from yellow at (26,
        // 0) to the ink colour 20 units out.
        shape(p, smoothLoop({{8.0f, 2.0f}, {22.0f, -6.0f}, {44.0f, -13.0f}, {38.0f, 5.0f}, {22.0f, 10.0f}}),
              radialGradient({26.0f, 0.0f}, 20.0f, ui::kYellow, ink.colour), ink);
        // A narrow upright slit for the pupil, taller than it is wide.
        p.fill(ellipse(26.0f, 0.0f, 2.5f, 7.0f), ui::kOutline);
        // The brow ribbon climbs outward from y -12 at x 6 to y -28 at x 48 and is a darker ink
        // colour, so it reads as a slanted brow.
        shape(p, ribbon(sampleSmooth({{6.0f, -12.0f}, {26.0f, -20.0f}, {48.0f, -28.0f}}), 8.0f, 3.0f),
              ink.colour.darker(0.2f), ink);
    });
}

// Paints its own pupils on the lenses at (±27, 1) instead of calling eye, so these glasses need no
// eye beneath them.
void geekGlasses(Painter& p, const Ink& ink) {
    temples(p, ink, 48.0f, -8.0f, ink.colour);
    mirrored(p, [&] {
        shape(p, rect(6.0f, -17.0f, 48.0f, 17.0f, 8.0f), ink.colour, ink);
        p.fill(rect(12.0f, -11.0f, 42.0f, 11.0f, 4.0f), Rgba::hex(0xDDEEFF));
        p.fill(circle(27.0f, 1.0f, 7.0f), ui::kOutline);
        p.fill(circle(29.0f, -1.0f, 2.0f), ui::kWhite);
        detail(p, smoothLine({{14.0f, -6.0f}, {20.0f, -9.0f}}), ui::kWhite, ink, 0.6f);
    });
    // A white band over the bridge from x -10 to 10, crossed by two grey lines at x ±4 drawn after
    // it.
    shape(p, rect(-10.0f, -9.0f, 10.0f, 3.0f, 2.0f), ui::kWhite, ink);
    detail(p, smoothLine({{-4.0f, -8.0f}, {-4.0f, 2.0f}}), ui::kMidGrey, ink, 0.4f);
    detail(p, smoothLine({{4.0f, -8.0f}, {4.0f, 2.0f}}), ui::kMidGrey, ink, 0.4f);
}

void googlyEyes(Painter& p, const Ink& ink) {
    mirrored(p, [&] {
        // Each eye is a ball of radius 21 centred 25 units out, with a light ring at radius 16
        // inside it.
        shape(p, circle(25.0f, 0.0f, 21.0f), ink.colour, ink);
        p.stroke(circle(25.0f, 0.0f, 16.0f), ink.line * 0.35f, ui::kLight);
    });
    // The pupils are placed outside mirrored so that they differ: the left one sits 6 units
    // outward and 7 below its centre, the right one 6 outward and 8 above, so the eyes look
    // different ways.
    p.fill(circle(-31.0f, 7.0f, 10.0f), ui::kOutline);
    p.fill(circle(31.0f, -8.0f, 10.0f), ui::kOutline);
    p.fill(circle(-13.0f, -10.0f, 3.5f), ui::kLight);
    p.fill(circle(37.0f, -12.0f, 2.5f), ui::kWhite.withAlpha(0.8f));
}

void monocle(Painter& p, const Ink& ink) {
    // One plain eye of radius 13 at x -22, with a brow line above it reaching y -20.
    eye(p, ink, {-22.0f, 0.0f}, 13.0f, {0.0f, 1.0f});
    detail(p, smoothLine({{-36.0f, -16.0f}, {-22.0f, -20.0f}, {-9.0f, -16.0f}}), ui::kOutline, ink, 0.8f);
    // The chain hangs from the lens's right side at (40, 12) down to (28, 68), well below the
    // lens.
    wire(p, smoothLine({{40.0f, 12.0f}, {47.0f, 34.0f}, {40.0f, 56.0f}, {28.0f, 68.0f}}), ink.line * 0.5f,
         ink.colour, ink);
    eye(p, ink, {24.0f, 0.0f}, 14.0f, {0.0f, 1.0f});
    // Filled after the eye, so the translucent cyan tints the eye beneath it; the ring drawn next
    // uses the same circle of radius 20.
    p.fill(circle(24.0f, 0.0f, 20.0f), ui::kCyan.withAlpha(0.3f));
    wire(p, circle(24.0f, 0.0f, 20.0f), ink.line * 0.9f, ink.colour, ink);
    Path shine;
    // A 50 degree arc of radius 15, inside the lens ring.
    shine.arcTo(24.0f, 0.0f, 15.0f, 15.0f, 200.0f, 250.0f);
    detail(p, shine, ui::kWhite, ink, 0.6f);
}

void reflectors(Painter& p, const Ink& ink) {
    temples(p, ink, 50.0f, -12.0f, ui::kMidGrey);
    // mirrorHalf gives one closed visor across both eyes rather than a lens per eye; its top runs
    // between y -14 and -17.
    const Path visor = smoothLoop(mirrorHalf({{0.0f, -14.0f},
                                              {24.0f, -17.0f},
                                              {50.0f, -16.0f},
                                              {54.0f, -8.0f},
                                              {50.0f, 6.0f},
                                              {38.0f, 16.0f},
                                              {22.0f, 17.0f},
                                              {10.0f, 10.0f},
                                              {0.0f, 4.0f}}));
    shape(p, visor,
          linearGradient({0.0f, -16.0f}, ink.colour.lighter(0.3f), {0.0f, 17.0f},
                         ui::kBlue.mix(ui::kPurple, 0.3f)),
          ink);
    mirrored(p, [&] {
        // Two slanted glare strips per side; the first is wider and more opaque (0.55 against
        // 0.45).
        p.fill(polygon({{14.0f, 12.0f}, {30.0f, -14.0f}, {38.0f, -14.0f}, {22.0f, 14.0f}}),
               ui::kWhite.withAlpha(0.55f));
        p.fill(polygon({{28.0f, 16.0f}, {44.0f, -12.0f}, {47.0f, -12.0f}, {32.0f, 16.0f}}),
               ui::kWhite.withAlpha(0.45f));
    });
    // The grey wire at y -15 runs along the visor's top edge from x -50 to 50.
    wire(p, smoothLine({{-50.0f, -15.0f}, {0.0f, -15.0f}, {50.0f, -15.0f}}), ink.line * 0.5f, ui::kMidGrey,
         ink);
}

void retroShades(Painter& p, const Ink& ink) {
    // Lens centres at ±25 with radius 17 put their outer edge at 42, where the gold arms start.
    temples(p, ink, 42.0f, -4.0f, ui::kGold);
    mirrored(p, [&] {
        const Path lens = circle(25.0f, 0.0f, 17.0f);
        shape(p, lens, linearGradient({0.0f, -17.0f}, ink.colour, {0.0f, 17.0f}, ui::kPink.darker(0.15f)),
              ink);
        p.stroke(lens, ink.line * 0.7f, ui::kGold);
        Path shine;
        shine.arcTo(25.0f, 0.0f, 11.0f, 11.0f, 200.0f, 250.0f);
        detail(p, shine, ui::kWhite.withAlpha(0.8f), ink, 0.6f);
    });
    // The bridge joins the lens inner edges at x ±8 (25 − 17) and peaks at y -9.
    wire(p, smoothLine({{-9.0f, -3.0f}, {0.0f, -9.0f}, {9.0f, -3.0f}}), ink.line * 0.6f, ui::kGold, ink);
}

void shutterShades(Painter& p, const Ink& ink) {
    // Both shutter rows in the table share this drawing and differ only by their colour.
    const Rgba c = ink.colour;
    temples(p, ink, 48.0f, -10.0f, c);
    mirrored(p, [&] {
        // Frame from x 6 to 48 and y -16 to 16, with a dark inset from x 11 to 43 and y -11 to 11.
        shape(p, rect(6.0f, -16.0f, 48.0f, 16.0f, 7.0f), c, ink);
        p.fill(rect(11.0f, -11.0f, 43.0f, 11.0f, 4.0f), ui::kOutline);
        // Three bars 4.4 units tall at y -6.5, 0 and 6.5 span x 10 to 44, past the inset's sides;
        // the bar at -6.5 covers -8.7 to -4.3, leaving dark slits 2.1 units high between bars and
        // 2.3 above the top bar.
        for (float y : {-6.5f, 0.0f, 6.5f}) {
            p.fill(rect(10.0f, y - 2.2f, 44.0f, y + 2.2f), c);
        }
    });
    // A short bridge block between the frames, from x -8 to 8 in the upper half.
    shape(p, rect(-8.0f, -11.0f, 8.0f, -4.0f, 2.0f), c, ink);
}

void starShades(Painter& p, const Ink& ink) {
    mirrored(p, [&] {
        shape(p, star({26.0f, 0.0f}, 25.0f, 12.0f, 5), ink.colour, ink);
        // The smaller gradient-filled star sits 1.5 units lower, leaving a band of frame colour
        // around it.
        p.fill(star({26.0f, 1.5f}, 16.0f, 7.5f, 5),
               linearGradient({0.0f, -14.0f}, ui::kPink, {0.0f, 14.0f}, ui::kPurple.darker(0.3f)));
    });
    wire(p, smoothLine({{-10.0f, -2.0f}, {0.0f, -6.0f}, {10.0f, -2.0f}}), ink.line * 0.7f, ink.colour, ink);
}

void celebrityShades(Painter& p, const Ink& ink) {
    mirrored(p, [&] {
        // The frame runs out to x 56, past the head's edge at 55, and its top lies at y -22.
        shape(p, rect(4.0f, -22.0f, 56.0f, 20.0f, 16.0f), ink.colour, ink);
        p.fill(rect(10.0f, -16.0f, 50.0f, 14.0f, 11.0f),
               linearGradient({0.0f, -16.0f}, ui::kOutline, {0.0f, 14.0f}, ui::kPurple.darker(0.35f)));
        p.fill(polygon({{18.0f, 8.0f}, {30.0f, -12.0f}, {36.0f, -12.0f}, {24.0f, 8.0f}}),
               ui::kWhite.withAlpha(0.35f));
        // Four cyan studs at y -19, along the frame's top edge.
        for (float x : {16.0f, 26.0f, 36.0f, 46.0f}) {
            p.fill(circle(x, -19.0f, 2.2f), ui::kCyan);
        }
    });
    // A small bridge block between the two frames.
    shape(p, rect(-7.0f, -14.0f, 7.0f, -6.0f, 3.0f), ink.colour, ink);
}

void sharpshooter(Painter& p, const Ink& ink) {
    const Path lens = smoothLoop({{6.0f, -14.0f},
                                  {28.0f, -16.0f},
                                  {48.0f, -12.0f},
                                  {46.0f, 6.0f},
                                  {32.0f, 16.0f},
                                  {14.0f, 14.0f},
                                  {6.0f, 2.0f}});
    // The arms start at x 46, two units inside the lens rim at 48.
    temples(p, ink, 46.0f, -14.0f, kSilver);
    mirrored(p, [&] {
        shape(p, lens, linearGradient({0.0f, -16.0f}, ink.colour, {0.0f, 16.0f}, ui::kOrange), ink);
        p.stroke(lens, ink.line * 0.5f, ui::kMidGrey);
    });
    // Drawn once, outside mirrored, so only the lens at x 27 gets the sight: a ring of radius 8
    // with cross lines reaching 13 units from its centre, past the ring.
    Path sight = circle(27.0f, 0.0f, 8.0f);
    sight.moveTo(27.0f, -13.0f).lineTo(27.0f, 13.0f);
    sight.moveTo(13.0f, 0.0f).lineTo(41.0f, 0.0f);
    detail(p, sight, ui::kRed, ink, 0.45f);
    // A silver brow bar from x -46 to 46, bowing up to y -19 in the middle.
    wire(p, smoothLine({{-46.0f, -16.0f}, {0.0f, -19.0f}, {46.0f, -16.0f}}), ink.line * 0.7f, kSilver, ink);
}

void paintballGoggles(Painter& p, const Ink& ink) {
    const Rgba c = ink.colour;
    // The strap spans x -58 to 58, past both sides of the head, and is drawn first so the frame
    // covers its middle.
    shape(p, rect(-58.0f, -8.0f, 58.0f, 8.0f, 3.0f), ui::kDark, ink);
    // The frame and the lens filled next are each one mirrored loop across both eyes; the lens
    // sits about 6 units inside the frame.
    shape(p,
          smoothLoop(mirrorHalf({{0.0f, -20.0f},
                                 {30.0f, -22.0f},
                                 {52.0f, -16.0f},
                                 {56.0f, 0.0f},
                                 {50.0f, 16.0f},
                                 {30.0f, 20.0f},
                                 {12.0f, 18.0f},
                                 {0.0f, 10.0f}})),
          c, ink);
    p.fill(smoothLoop(mirrorHalf({{0.0f, -14.0f},
                                  {28.0f, -16.0f},
                                  {46.0f, -11.0f},
                                  {49.0f, 0.0f},
                                  {44.0f, 11.0f},
                                  {28.0f, 14.0f},
                                  {12.0f, 12.0f},
                                  {0.0f, 5.0f}})),
           linearGradient({0.0f, -16.0f}, ui::kCyan.lighter(0.4f), {0.0f, 14.0f}, ui::kTeal));
    // The glare, the pink splat and its droplet are drawn only on the negative-x side, so these
    // goggles are not symmetric.
    p.fill(polygon({{-30.0f, 10.0f}, {-18.0f, -12.0f}, {-10.0f, -12.0f}, {-22.0f, 10.0f}}),
           ui::kWhite.withAlpha(0.55f));
    shape(p,
          smoothLoop({{-40.0f, -26.0f},
                      {-30.0f, -24.0f},
                      {-22.0f, -28.0f},
                      {-20.0f, -18.0f},
                      {-26.0f, -12.0f},
                      {-36.0f, -14.0f},
                      {-44.0f, -18.0f}}),
          ui::kPink, ink);
    shape(p, circle(-16.0f, -30.0f, 3.0f), ui::kPink, ink);
}

void bionicGlasses(Painter& p, const Ink& ink) {
    const Rgba metal = Rgba::hex(0x6B7088);
    // A metal band from x -54 to 54 across both eyes, with a lighter line near its top edge.
    shape(p, rect(-54.0f, -14.0f, 54.0f, 14.0f, 12.0f), metal, ink);
    detail(p, smoothLine({{-44.0f, -9.0f}, {44.0f, -9.0f}}), metal.lighter(0.35f), ink, 0.5f);
    mirrored(p, [&] {
        // Each side gets a silver ring of radius 13 around a lens of radius 10 that shades from
        // white at its centre to the ink colour, plus two rivets at x 46.
        p.stroke(circle(24.0f, 0.0f, 13.0f), ink.line * 0.6f, kSilver);
        shape(p, circle(24.0f, 0.0f, 10.0f), radialGradient({24.0f, 0.0f}, 10.0f, ui::kWhite, ink.colour),
              ink);
        p.fill(circle(46.0f, -5.0f, 2.0f), kSilver);
        p.fill(circle(46.0f, 5.0f, 2.0f), kSilver);
    });
    // Drawn outside mirrored, so the plate sticks out only on the positive-x side, 6 units past
    // the band.
    shape(p, rect(48.0f, -6.0f, 60.0f, 6.0f, 2.0f), kSilver, ink);
}

// Each row gives an item name, its drawing and a colour; several rows reuse one drawing with a
// different colour.
constexpr std::array kGlasses{
    ItemArt{"GLASSESwirebody", wirebodyEyes, ui::kWhite},
    ItemArt{"GLASSESaviators", aviators, ui::kGold},
    ItemArt{"GLASSESdemon", demonEyes, ui::kRed},
    ItemArt{"GLASSESgeek", geekGlasses, ui::kDark},
    ItemArt{"GLASSESgoogly", googlyEyes, ui::kWhite},
    ItemArt{"GLASSESmonocle", monocle, ui::kGold},
    ItemArt{"GLASSESreflectors", reflectors, ui::kCyan},
    ItemArt{"GLASSESretro", retroShades, ui::kOrange},
    ItemArt{"GLASSESshutterBlue", shutterShades, ui::kBlue},
    ItemArt{"GLASSESshutterRed", shutterShades, ui::kRed},
    ItemArt{"GLASSESstar", starShades, ui::kYellow},
    ItemArt{"GLASSESsuperstar", celebrityShades, ui::kWhite},
    ItemArt{"GLASSESsharpshooter", sharpshooter, ui::kYellow},
    ItemArt{"GLASSESpaintball", paintballGoggles, ui::kOrange},
    ItemArt{"GLASSESlazorz", bionicGlasses, ui::kRed},
};

} // namespace

// The span views the constant table, so it stays valid for the whole program.
std::span<const ItemArt> glassesArt() {
    return kGlasses;
}

} // namespace kovra::assetgen::outfit
