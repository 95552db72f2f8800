// The button icons, each a few flat shapes with the shared dark outline.
#include "tools/assetgen/ButtonIcons.h"

#include "tools/assetgen/Shapes.h"
#include "tools/assetgen/UiStyle.h"

#include <vector>

namespace kovra::assetgen {
namespace {

using namespace ui;

// Doubled where an outline stroke is laid under a fill, because the fill covers the inner half of
// the stroke; `strokeWithOutline` takes it as is, so the bars' outline matches the shapes'.
constexpr float kLine = 5.0f; // outline showing outside each shape

// The shape with one outline around the union of its contours, so overlapping parts show no seams.
void solid(Painter& p, const Path& shape, const Rgba& colour, FillRule rule = FillRule::NonZero) {
    // The stroke goes down before the fill so the fill covers its inner half and, where contours
    // overlap, the outline segments that fall inside another contour, leaving only the union's
    // edge dark.
    p.stroke(shape, kLine * 2.0f, kOutline);
    // The rule reaches the fill only; with `EvenOdd` an inner contour becomes a hole, as the cog's
    // centre does, and the stroke above still rings that hole.
    p.fill(shape, colour, rule);
}

// A thick line with the outline along both sides.
void bar(Painter& p, const Path& line, float width, const Rgba& colour) {
    strokeWithOutline(p, line, width, colour, kLine);
}

// A letter or figure in bold lettering, without outline.
void letter(Painter& p, std::string_view text, Point centre, float capHeight, const Rgba& colour) {
    // Drawn over shapes that already carry their outline, so the letter needs none of its own.
    p.fill(textCentred(text, Face::Bold, capHeight, centre), colour);
}

// Painted in layers: the outlined gold disc, a darker ring at 0.74 of the radius, the "C" and a
// white glint on part of the ring. With radius 42 the ring sits at about 31.1 with a stroke of
// 4.2, and the letter's capitals are 37.8 tall.
void coinFace(Painter& p, Point centre, float radius) {
    solid(p, Path().addCircle(centre.x, centre.y, radius), kGold);
    p.stroke(Path().addCircle(centre.x, centre.y, radius * 0.74f), radius * 0.1f, kGold.darker(0.2f));
    letter(p, "C", centre, radius * 0.9f, kGold.darker(0.45f));
    p.stroke(Path().arcTo(centre.x, centre.y, radius * 0.74f, radius * 0.74f, 200.0f, 250.0f), radius * 0.1f,
             kWhite.withAlpha(0.8f));
}

// A red bar across the icon: the setting is off.
void slash(Painter& p) {
    // Runs from the top left to the bottom right (y down); musicOff, speakerOff and bellOff call
    // it after their picture so it lies on top.
    bar(p, line({-44.0f, -44.0f}, {44.0f, 44.0f}), 11.0f, kRed);
}

// ---- Navigation and actions ---------------------------------------------------------------------

void play(Painter& p, const Rgba& accent) {
    // The triangle spans x -22 to 40, but its centroid is at x = (-22 + 40 - 22) / 3, about -1.3,
    // so it sits visually centred on the origin.
    solid(p, Path().addPolygon({{-22.0f, -38.0f}, {40.0f, 0.0f}, {-22.0f, 38.0f}}), accent);
}

void arrowRight(Painter& p, const Rgba& accent) {
    // A shaft 30 tall from x -44 to 4, then a head 80 tall whose tip is at x 46, outlined as one
    // shape.
    solid(p,
          Path().addPolygon({{-44.0f, -15.0f},
                             {4.0f, -15.0f},
                             {4.0f, -40.0f},
                             {46.0f, 0.0f},
                             {4.0f, 40.0f},
                             {4.0f, 15.0f},
                             {-44.0f, 15.0f}}),
          accent);
}

void arrowLeft(Painter& p, const Rgba& accent) {
    // The mirror is wrapped in save and restore so it does not carry over to anything the caller
    // draws next with this painter.
    p.save();
    p.scale(-1.0f, 1.0f);
    arrowRight(p, accent);
    p.restore();
}

// Ignores the accent and is always mid grey.
void cog(Painter& p, const Rgba&) {
    std::vector<Point> teeth;
    // Each of the eight teeth adds four points: two at the root radius 37, 15 degrees either side
    // of its centre, and two at the tip radius 49, 9 degrees either side, so it tapers. For i = 0
    // the angles are 7.5, 13.5, 31.5 and 37.5; the next tooth starts at 52.5, and the polygon's
    // straight edge between them forms the gap.
    for (int i = 0; i < 8; ++i) {
        const float angle = 22.5f + 45.0f * static_cast<float>(i);
        teeth.insert(teeth.end(), {polar({}, 37.0f, angle - 15.0f), polar({}, 49.0f, angle - 9.0f),
                                   polar({}, 49.0f, angle + 9.0f), polar({}, 37.0f, angle + 15.0f)});
    }
    // Even-odd turns the radius-15 circle into a hole through the 32-point polygon.
    solid(p, Path().addPolygon(teeth).addCircle(0.0f, 0.0f, 15.0f), kMidGrey, FillRule::EvenOdd);
    // A darker ring between the hole and the teeth's roots at 37.
    p.stroke(Path().addCircle(0.0f, 0.0f, 26.0f), 4.0f, kMidGrey.darker(0.25f));
}

// A player's silhouette standing on y = 40.
void person(Painter& p, Point at, float size, const Rgba& colour) {
    p.save();
    // Translating before scaling keeps `at` in the caller's units while the silhouette's own
    // numbers are scaled around it.
    p.translate(at.x, at.y);
    p.scale(size, size);
    solid(p,
          Path()
              .moveTo(-30.0f, 40.0f)
              .lineTo(-30.0f, 22.0f)
              .cubicTo(-30.0f, 2.0f, -16.0f, -2.0f, 0.0f, -2.0f)
              .cubicTo(16.0f, -2.0f, 30.0f, 2.0f, 30.0f, 22.0f)
              .lineTo(30.0f, 40.0f)
              .close(),
          colour);
    // The head reaches down to y -7 and the shoulders up to -2; each outline extends 5 beyond its
    // shape, so the two outlines overlap into one dark band between head and body.
    solid(p, Path().addCircle(0.0f, -24.0f, 17.0f), colour);
    p.restore();
}

void onePerson(Painter& p, const Rgba& accent) {
    // At 1.05 the feet rest at y 42.
    person(p, {0.0f, 0.0f}, 1.05f, accent);
}

void twoPeople(Painter& p, const Rgba&) {
    // Both ignore the accent. The left figure spans x -47.5 to 3.5 and the right -3.5 to 47.5;
    // blue is painted second, so it covers red where they overlap. Feet rest at 4 + 40 * 0.85 =
    // 38.
    person(p, {-22.0f, 4.0f}, 0.85f, kRed);
    person(p, {22.0f, 4.0f}, 0.85f, kBlue);
}

void restart(Painter& p, const Rgba& accent) {
    constexpr float kRadius = 32.0f;
    constexpr float kEnd = 235.0f;
    // The arc is centred at (0, 4), so every point computed below from the origin is moved down by
    // 4.
    bar(p, Path().arcTo(0.0f, 4.0f, kRadius, kRadius, -45.0f, kEnd), 14.0f, accent);
    // The head points along the arc's direction of travel at its end.
    const Point end = polar({}, kRadius, kEnd);
    const Point normal = polar({}, 1.0f, kEnd);
    // The normal turned a quarter turn gives the direction along the arc.
    const Point tangent{-normal.y, normal.x};
    // The head's base is pulled back 6 along the tangent so that it overlaps the bar's end rather
    // than leaving a gap.
    const Point base{end.x - tangent.x * 6.0f, end.y + 4.0f - tangent.y * 6.0f};
    // The two base corners lie 19 either side along the normal, and the tip 24 ahead along the
    // tangent.
    solid(p,
          Path().addPolygon({{base.x + normal.x * 19.0f, base.y + normal.y * 19.0f},
                             {base.x + tangent.x * 24.0f, base.y + tangent.y * 24.0f},
                             {base.x - normal.x * 19.0f, base.y - normal.y * 19.0f}}),
          accent);
}

void share(Painter& p, const Rgba& accent) {
    // An open tray whose top stops at x -15 and 15, leaving room for the arrow's shaft.
    bar(p,
        Path()
            .moveTo(-15.0f, -6.0f)
            .lineTo(-36.0f, -6.0f)
            .lineTo(-36.0f, 40.0f)
            .lineTo(36.0f, 40.0f)
            .lineTo(36.0f, -6.0f)
            .lineTo(15.0f, -6.0f),
        9.0f, accent);
    // The shaft, from y 20 up to -26, overlaps the head's base at -24 by 2.
    Path arrow = line({0.0f, 20.0f}, {0.0f, -26.0f});
    // Shaft outline first, then the outlined head, then the shaft's colour last, so the shaft
    // covers the head's outline where they join and the two read as one arrow.
    p.stroke(arrow, 12.0f + kLine * 2.0f, kOutline);
    solid(p, Path().addPolygon({{0.0f, -50.0f}, {-22.0f, -24.0f}, {22.0f, -24.0f}}), accent);
    p.stroke(arrow, 12.0f, accent);
}

void tick(Painter& p, const Rgba& accent) {
    // A short leg down to (-10, 26), then a longer one up to (34, -26).
    bar(p, Path().moveTo(-34.0f, 2.0f).lineTo(-10.0f, 26.0f).lineTo(34.0f, -26.0f), 18.0f, accent);
}

void cross(Painter& p, const Rgba& accent) {
    Path lines = line({-28.0f, -28.0f}, {28.0f, 28.0f});
    // Both diagonals go into one path so a single bar draws them in one pass.
    lines.addPath(line({28.0f, -28.0f}, {-28.0f, 28.0f}));
    bar(p, lines, 18.0f, accent);
}

// ---- Coins and shopping -------------------------------------------------------------------------

void coin(Painter& p, const Rgba&) {
    coinFace(p, {0.0f, 0.0f}, 42.0f);
}

void coinStack(Painter& p, const Rgba&) {
    // Coins are painted bottom first at y 34, 21, 8 and -5. Each is 18 tall with a step of 13, so
    // every coin overlaps the one below by 5, and x alternates -14 and -11 to make the stack
    // uneven.
    for (int i = 0; i < 4; ++i) {
        const float y = 34.0f - 13.0f * static_cast<float>(i);
        const float x = -14.0f + (i % 2 == 0 ? 0.0f : 3.0f);
        // A corner radius of half the height makes the ends fully round.
        solid(p, Path().addRoundRect(x - 34.0f, y - 9.0f, 68.0f, 18.0f, 9.0f), kGold);
        p.fill(Path().addEllipse(x, y - 2.0f, 28.0f, 4.0f), kYellow);
    }
    // The large face goes last, over the stack's right side.
    coinFace(p, {26.0f, 10.0f}, 28.0f);
}

void bag(Painter& p, const Rgba&) {
    // The handle's ends lie at y -12, the bag's top edge, so the body painted next hides them.
    bar(p, Path().arcTo(0.0f, -12.0f, 18.0f, 24.0f, 180.0f, 360.0f), 7.0f, kBrown);
    // A trapezoid 68 wide at the top and 84 at the bottom.
    solid(p, Path().addPolygon({{-34.0f, -12.0f}, {34.0f, -12.0f}, {42.0f, 40.0f}, {-42.0f, 40.0f}}),
          kOrange);
    // A darker band down from the opening.
    p.fill(Path().addRect(-35.0f, -12.0f, 70.0f, 8.0f), kOrange.darker(0.2f));
    coinFace(p, {0.0f, 16.0f}, 16.0f);
}

// ---- Outfit categories --------------------------------------------------------------------------

Path shirtShape() {
    return Path()
        .moveTo(-14.0f, -42.0f)
        .quadTo(0.0f, -28.0f, 14.0f, -42.0f)
        .lineTo(40.0f, -34.0f)
        .lineTo(56.0f, -6.0f)
        .lineTo(38.0f, 4.0f)
        .lineTo(31.0f, -8.0f)
        .lineTo(31.0f, 42.0f)
        .lineTo(-31.0f, 42.0f)
        .lineTo(-31.0f, -8.0f)
        .lineTo(-38.0f, 4.0f)
        .lineTo(-56.0f, -6.0f)
        .lineTo(-40.0f, -34.0f)
        .close();
}

void shirt(Painter& p, const Rgba&) {
    solid(p, shirtShape(), kRed);
    // The stripe has the body's exact width, 62, and no outline, so the shirt's own outline stays
    // around it.
    p.fill(Path().addRect(-31.0f, 6.0f, 62.0f, 10.0f), kWhite);
    // Retraces the neck curve, which already carries solid's outline, thickening the dark line by
    // 2 into the shirt.
    p.stroke(Path().moveTo(-14.0f, -42.0f).quadTo(0.0f, -28.0f, 14.0f, -42.0f), 4.0f, kOutline);
}

void hat(Painter& p, const Rgba&) {
    // The brim goes first so the crown covers its middle.
    solid(p, Path().addEllipse(0.0f, 24.0f, 56.0f, 13.0f), kBlue.darker(0.2f));
    solid(p,
          Path()
              .moveTo(-32.0f, 26.0f)
              .lineTo(-28.0f, -18.0f)
              .quadTo(-26.0f, -34.0f, -8.0f, -32.0f)
              .quadTo(0.0f, -26.0f, 8.0f, -32.0f)
              .quadTo(26.0f, -34.0f, 28.0f, -18.0f)
              .lineTo(32.0f, 26.0f)
              .close(),
          kBlue);
    // The band runs from y 6 to 18. At y 6 the crown's sides are at about x ±30.2 (they slope from
    // 32 at y 26 to 28 at y -18), so a half-width of 29.5 keeps it inside them.
    p.fill(Path().addRect(-29.5f, 6.0f, 59.0f, 12.0f), kDark);
}

void shoe(Painter& p, const Rgba&) {
    solid(p,
          Path()
              .moveTo(-48.0f, -26.0f)
              .lineTo(-22.0f, -26.0f)
              .quadTo(-10.0f, -8.0f, 14.0f, -10.0f)
              .quadTo(44.0f, -8.0f, 54.0f, 16.0f)
              .lineTo(54.0f, 24.0f)
              .lineTo(-50.0f, 24.0f)
              .quadTo(-56.0f, 0.0f, -48.0f, -26.0f)
              .close(),
          kGreen);
    // The sole overlaps the upper's bottom edge at y 24 and reaches 2 beyond it on each side.
    solid(p, Path().addRoundRect(-56.0f, 18.0f, 114.0f, 16.0f, 8.0f), kWhite);
    for (int i = 0; i < 3; ++i) {
        // Laces at x -14, -3 and 8, each a short diagonal 8 across and 10 down, each set 2 lower
        // than the one before.
        const float x = -14.0f + 11.0f * static_cast<float>(i);
        p.stroke(line({x, -16.0f + 2.0f * static_cast<float>(i)},
                      {x + 8.0f, -6.0f + 2.0f * static_cast<float>(i)}),
                 4.0f, kWhite);
    }
    p.fill(Path().addCircle(-34.0f, 2.0f, 7.0f), kWhite);
}

void moustache(Painter& p, const Rgba&) {
    // The right half only: from the centre out to a tip at (54, -12) curling upwards, then back
    // along the bottom to (0, 14).
    const Path half = Path()
                          .moveTo(0.0f, -4.0f)
                          .cubicTo(10.0f, -16.0f, 28.0f, -18.0f, 38.0f, -6.0f)
                          .cubicTo(44.0f, 2.0f, 52.0f, 0.0f, 54.0f, -12.0f)
                          .cubicTo(62.0f, 6.0f, 48.0f, 18.0f, 34.0f, 14.0f)
                          .cubicTo(20.0f, 10.0f, 8.0f, 10.0f, 0.0f, 14.0f)
                          .close();
    Path both = half;
    // Mirrored into the same path so solid outlines the union, and the fill hides the seam at x 0.
    both.addPath(half, Affine::scaling(-1.0f, 1.0f));
    solid(p, both, kBrown);
    // A short dark line at y -4 marks where the halves meet.
    p.stroke(line({-6.0f, -4.0f}, {6.0f, -4.0f}), 3.0f, kBrown.darker(0.3f));
}

void comb(Painter& p, const Rgba&) {
    Path teeth;
    for (int i = 0; i < 7; ++i) {
        // Seven teeth at x -44, -30 and so on up to 40, each 6 wide from y -10 to 30; their
        // outline is 3 rather than kLine so that narrow teeth keep some colour.
        teeth.addRoundRect(-44.0f + 14.0f * static_cast<float>(i), -10.0f, 6.0f, 40.0f, 3.0f);
    }
    p.fillOutlined(teeth, kPink, kOutline, 3.0f);
    // The spine goes down last, covering the teeth's tops from y -10 to -6.
    solid(p, Path().addRoundRect(-52.0f, -28.0f, 104.0f, 22.0f, 8.0f), kPink);
    p.stroke(line({-40.0f, -21.0f}, {30.0f, -21.0f}), 3.0f, kWhite.withAlpha(0.7f));
}

void glasses(Painter& p, const Rgba&) {
    // Two lenses 44 wide, with a gap of 16 between them for the bridge.
    const Path lenses = Path()
                            .addRoundRect(-52.0f, -18.0f, 44.0f, 36.0f, 14.0f)
                            .addRoundRect(8.0f, -18.0f, 44.0f, 36.0f, 14.0f);
    // The lenses are filled first; the frame drawn next traces the same contours plus the bridge
    // curve, so it lies along their edges.
    p.fill(lenses, kCyan.lighter(0.45f));
    Path frame = lenses;
    frame.addPath(Path().moveTo(-8.0f, -4.0f).quadTo(0.0f, -12.0f, 8.0f, -4.0f));
    bar(p, frame, 6.0f, kRed);
    for (float x : {-38.0f, 22.0f}) {
        p.stroke(line({x, 8.0f}, {x + 14.0f, -6.0f}), 4.0f, kWhite);
    }
}

// ---- Settings -----------------------------------------------------------------------------------

void musicNotes(Painter& p) {
    Path notes;
    // Both heads are the same 15 by 11 ellipse, tilted by -20 degrees and placed at (-24, 32) and
    // (26, 22).
    notes.addPath(Path().addEllipse(0.0f, 0.0f, 15.0f, 11.0f),
                  Affine::translation(-24.0f, 32.0f).after(Affine::rotation(-20.0f)));
    notes.addPath(Path().addEllipse(0.0f, 0.0f, 15.0f, 11.0f),
                  Affine::translation(26.0f, 22.0f).after(Affine::rotation(-20.0f)));
    // The stems end at y 30 and 20, reaching into the heads placed at 32 and 22.
    notes.addRect(-14.0f, -30.0f, 7.0f, 60.0f);
    notes.addRect(36.0f, -42.0f, 7.0f, 62.0f);
    // The beam joins the stems' tops with a slant, 14 thick at each end; heads, stems and beam
    // share one path so solid outlines them as one shape.
    notes.addPolygon({{-14.0f, -30.0f}, {43.0f, -46.0f}, {43.0f, -32.0f}, {-14.0f, -16.0f}});
    solid(p, notes, kBlue);
}

void musicOn(Painter& p, const Rgba&) {
    musicNotes(p);
}

void musicOff(Painter& p, const Rgba&) {
    musicNotes(p);
    slash(p);
}

void speaker(Painter& p) {
    // A box from x -46 to -26 and a cone widening to ±38 at x 0.
    solid(p,
          Path().addPolygon({{-46.0f, -14.0f},
                             {-26.0f, -14.0f},
                             {0.0f, -38.0f},
                             {0.0f, 38.0f},
                             {-26.0f, 14.0f},
                             {-46.0f, 14.0f}}),
          kTeal);
}

void speakerOn(Painter& p, const Rgba&) {
    speaker(p);
    for (float radius : {18.0f, 34.0f}) {
        // Sound waves right of the cone, centred near its mouth at x 2 and reaching out to 34,
        // drawn as dark lines with no fill.
        p.stroke(Path().arcTo(2.0f, 0.0f, radius, radius, -45.0f, 45.0f), 7.0f, kOutline);
    }
}

void speakerOff(Painter& p, const Rgba&) {
    speaker(p);
    slash(p);
}

void bell(Painter& p) {
    // Both knobs are painted before the body: it covers the top knob's lower part and the
    // clapper's top, from y 21 to the rim at 24.
    solid(p, Path().addCircle(0.0f, -38.0f, 7.0f), kGold);
    solid(p, Path().addCircle(0.0f, 30.0f, 9.0f), kGold.darker(0.2f));
    solid(p,
          Path()
              .moveTo(-38.0f, 24.0f)
              .quadTo(-28.0f, 16.0f, -28.0f, -6.0f)
              .cubicTo(-28.0f, -40.0f, 28.0f, -40.0f, 28.0f, -6.0f)
              .quadTo(28.0f, 16.0f, 38.0f, 24.0f)
              .close(),
          kGold);
    // A white glint inside the body.
    p.stroke(Path().arcTo(0.0f, -6.0f, 18.0f, 22.0f, 200.0f, 250.0f), 5.0f, kWhite.withAlpha(0.8f));
}

void bellOn(Painter& p, const Rgba&) {
    bell(p);
    for (float from : {-35.0f, 145.0f}) {
        // The arcs run from -35 to 5 and from 145 to 185 degrees, the same span mirrored about the
        // vertical axis.
        p.stroke(Path().arcTo(0.0f, -4.0f, 48.0f, 48.0f, from, from + 40.0f), 5.0f, kOutline);
    }
}

void bellOff(Painter& p, const Rgba&) {
    bell(p);
    slash(p);
}

void trophy(Painter& p, const Rgba&) {
    // Outward half circles at x ±30; the cup's rim reaches x ±32, so the cup painted later hides
    // their inner ends.
    Path handles = Path().arcTo(-30.0f, -22.0f, 16.0f, 16.0f, 90.0f, 270.0f);
    handles.addPath(Path().arcTo(30.0f, -22.0f, 16.0f, 16.0f, -90.0f, 90.0f));
    bar(p, handles, 7.0f, kGold);
    solid(p, Path().addRoundRect(-28.0f, 22.0f, 56.0f, 16.0f, 4.0f), kBrown);
    // The stem runs from the cup's bottom to the base and is painted before the cup, so the cup
    // covers its top.
    solid(p, Path().addRect(-7.0f, 2.0f, 14.0f, 22.0f), kGold.darker(0.15f));
    solid(p,
          Path()
              .moveTo(-32.0f, -42.0f)
              .lineTo(32.0f, -42.0f)
              .lineTo(30.0f, -14.0f)
              .cubicTo(28.0f, 8.0f, -28.0f, 8.0f, -30.0f, -14.0f)
              .close(),
          kGold);
    p.fill(star({0.0f, -18.0f}, 13.0f, 5.5f), kWhite);
}

void barChart(Painter& p, const Rgba&) {
    struct Column {
        float height;
        Rgba colour;
    };
    constexpr Column kColumns[] = {{30.0f, kRed}, {58.0f, kYellow}, {42.0f, kGreen}, {76.0f, kBlue}};
    // Columns 18 wide with a gap of 6, from x -46 to 44, all standing on y 38; the heights 30, 58,
    // 42 and 76 put their tops at 8, -20, -4 and -38.
    float x = -46.0f;
    for (const Column& column : kColumns) {
        solid(p, Path().addRect(x, 38.0f - column.height, 18.0f, column.height), column.colour);
        x += 24.0f;
    }
    // The baseline is drawn last, over the columns' bottom outlines.
    bar(p, line({-54.0f, 40.0f}, {54.0f, 40.0f}), 4.0f, kDark);
}

void podium(Painter& p, const Rgba&) {
    struct Step {
        float x;
        float top;
        Rgba colour;
        std::string_view place;
    };
    // The steps abut across x -51 to 51. The tallest, first place, is listed last, so it is
    // painted over its neighbours' outlines.
    constexpr Step kSteps[] = {
        {-51.0f, 4.0f, kLight, "2"}, {17.0f, 14.0f, kOrange, "3"}, {-17.0f, -12.0f, kGold, "1"}};
    for (const Step& step : kSteps) {
        solid(p, Path().addRect(step.x, step.top, 34.0f, 40.0f - step.top), step.colour);
        // The place number is centred 14 below each step's top.
        letter(p, step.place, {step.x + 17.0f, step.top + 14.0f}, 15.0f, kDark);
    }
    solid(p, star({0.0f, -34.0f}, 16.0f, 7.0f), kYellow);
}

void scroll(Painter& p, const Rgba&) {
    // The rolls are painted after the paper and lines, each covering 3 of the paper's height at
    // the top and at the bottom.
    solid(p, Path().addRect(-30.0f, -34.0f, 60.0f, 68.0f), kTan.lighter(0.55f));
    for (int i = 0; i < 4; ++i) {
        const float y = -17.0f + 12.0f * static_cast<float>(i);
        // The last line stops at x 4 instead of 18.
        const float right = i == 3 ? 4.0f : 18.0f;
        p.stroke(line({-18.0f, y}, {right, y}), 4.0f, kDark);
    }
    solid(p, Path().addRoundRect(-40.0f, -46.0f, 80.0f, 15.0f, 7.5f), kTan);
    solid(p, Path().addRoundRect(-40.0f, 31.0f, 80.0f, 15.0f, 7.5f), kTan);
}

void controller(Painter& p, const Rgba&) {
    Path body = Path().addRoundRect(-52.0f, -14.0f, 104.0f, 40.0f, 20.0f);
    // Grips and body share one path so solid outlines their union.
    body.addCircle(-34.0f, 22.0f, 16.0f).addCircle(34.0f, 22.0f, 16.0f);
    solid(p, body, kMidGrey);
    // Both bars of the pad are centred at (-30, 5).
    p.fill(Path().addRect(-40.0f, 2.0f, 20.0f, 6.0f).addRect(-33.0f, -5.0f, 6.0f, 20.0f), kDark);
    solid(p, Path().addCircle(26.0f, 0.0f, 5.0f), kRed);
    solid(p, Path().addCircle(38.0f, 10.0f, 5.0f), kGreen);
    solid(p, Path().addCircle(30.0f, -34.0f, 17.0f), kGreen);
    // A green disc with a white plus, both centred at (30, -34).
    p.fill(Path().addRect(20.0f, -37.0f, 20.0f, 6.0f).addRect(27.0f, -44.0f, 6.0f, 20.0f), kWhite);
}

} // namespace

// Draws around the origin in whatever transform the caller has set on the painter. Only the play,
// arrow, person, restart, share, tick and cross drawings use the accent; the others keep their own
// colours.
void drawButtonIcon(Painter& painter, ButtonIcon icon, const Rgba& accent) {
    using Drawing = void (*)(Painter&, const Rgba&);
    Drawing drawing = nullptr;
    switch (icon) {
    case ButtonIcon::Play:
        drawing = play;
        break;
    case ButtonIcon::ArrowLeft:
        drawing = arrowLeft;
        break;
    case ButtonIcon::ArrowRight:
        drawing = arrowRight;
        break;
    case ButtonIcon::Cog:
        drawing = cog;
        break;
    case ButtonIcon::Person:
        drawing = onePerson;
        break;
    case ButtonIcon::TwoPeople:
        drawing = twoPeople;
        break;
    case ButtonIcon::Restart:
        drawing = restart;
        break;
    case ButtonIcon::Share:
        drawing = share;
        break;
    case ButtonIcon::Coin:
        drawing = coin;
        break;
    case ButtonIcon::CoinStack:
        drawing = coinStack;
        break;
    case ButtonIcon::Bag:
        drawing = bag;
        break;
    case ButtonIcon::Tick:
        drawing = tick;
        break;
    case ButtonIcon::Cross:
        drawing = cross;
        break;
    case ButtonIcon::Shirt:
        drawing = shirt;
        break;
    case ButtonIcon::Hat:
        drawing = hat;
        break;
    case ButtonIcon::Shoe:
        drawing = shoe;
        break;
    case ButtonIcon::Moustache:
        drawing = moustache;
        break;
    case ButtonIcon::Comb:
        drawing = comb;
        break;
    case ButtonIcon::Glasses:
        drawing = glasses;
        break;
    case ButtonIcon::MusicOn:
        drawing = musicOn;
        break;
    case ButtonIcon::MusicOff:
        drawing = musicOff;
        break;
    case ButtonIcon::SpeakerOn:
        drawing = speakerOn;
        break;
    case ButtonIcon::SpeakerOff:
        drawing = speakerOff;
        break;
    case ButtonIcon::BellOn:
        drawing = bellOn;
        break;
    case ButtonIcon::BellOff:
        drawing = bellOff;
        break;
    case ButtonIcon::Trophy:
        drawing = trophy;
        break;
    case ButtonIcon::BarChart:
        drawing = barChart;
        break;
    case ButtonIcon::Podium:
        drawing = podium;
        break;
    case ButtonIcon::Scroll:
        drawing = scroll;
        break;
    case ButtonIcon::Controller:
        drawing = controller;
        break;
    }
    // Stays null for a value that matches no case; then nothing is drawn and nothing is logged.
    if (drawing != nullptr) {
        drawing(painter, accent);
    }
}

} // namespace kovra::assetgen
