// The hair cuts, drawn around the head's centre. Each covers the skull and leaves the face open
// below a hairline above the eyes (the eyes sit 10 units above the centre).
#include "tools/assetgen/OutfitDrawing.h"
#include "tools/assetgen/SeededRandom.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

namespace kovra::assetgen::outfit {
namespace {

// Closes a cut along the face: down the right sideburn, across the brow, down the left one.
void faceOpening(Path& hair, float sideburn, float brow) {
    // Continues from the path's current point on the cut's right side. The brow is a quadratic
    // whose peak is a quarter of each end plus half the control: with brow -46 it reaches
    // 0.25·(-18) + 0.5·(-46) + 0.25·(-18) = -32, above the eyes at -10.
    hair.lineTo(48.0f, sideburn);
    hair.lineTo(47.0f, -18.0f);
    hair.quadTo(0.0f, brow, -47.0f, -18.0f);
    hair.lineTo(-48.0f, sideburn);
    hair.close();
}

void afro(Painter& p, const Ink& ink) {
    const Rgba c = ink.colour;
    Path hair;
    // Twelve scallops of radius 70 around a point 30 units above the head's centre, over 244
    // degrees (148 to 392), leaving the bottom open for the face.
    lineThrough(hair, scallops({0.0f, -30.0f}, 70.0f, 9.0f, 12, 148.0f, 392.0f), true);
    faceOpening(hair, 10.0f, -46.0f);
    shape(p, hair, c, ink);
    // Curls scattered over the hair, none on the face.
    SeededRandom random(0xAF20);
    Path curls;
    // The fixed seed gives the same curls on every run. Any point below y -34 and within x ±56
    // would land on the face and is skipped, so fewer than 18 curls may appear.
    for (int i = 0; i < 18; ++i) {
        const Point at = polar({0.0f, -30.0f}, random.range(24.0f, 66.0f), random.range(160.0f, 380.0f));
        if (at.y > -34.0f && at.x > -56.0f && at.x < 56.0f) {
            continue;
        }
        // Each curl is a 200 degree arc of radius 4 with a random start angle; all of them go into
        // one path and are drawn with a single detail call.
        const float start = random.range(0.0f, 360.0f);
        Path curl;
        curl.arcTo(at.x, at.y, 4.0f, 4.0f, start, start + 200.0f);
        curls.addPath(curl);
    }
    detail(p, curls, c.lighter(0.25f), ink);
}

void greaser(Painter& p, const Ink& ink) {
    const Rgba c = ink.colour;
    Path hair;
    hair.moveTo(-54.0f, 14.0f);
    hair.lineTo(-60.0f, -10.0f);
    hair.cubicTo(-66.0f, -50.0f, -58.0f, -88.0f, -30.0f, -104.0f);
    // The right side bulges out to x 68 and comes back in at (56, -70) before it descends, which
    // forms the overhanging front of the quiff.
    hair.cubicTo(-8.0f, -118.0f, 32.0f, -122.0f, 54.0f, -104.0f);
    hair.cubicTo(68.0f, -92.0f, 68.0f, -76.0f, 56.0f, -70.0f);
    hair.cubicTo(64.0f, -46.0f, 64.0f, -16.0f, 56.0f, 14.0f);
    // The sideburns end at y 14, lower than the afro's 10.
    faceOpening(hair, 14.0f, -46.0f);
    shape(p, hair, c, ink);
    detail(p, smoothLine({{-34.0f, -74.0f}, {6.0f, -94.0f}, {54.0f, -80.0f}}), c.darker(0.35f), ink);
    detail(p, smoothLine({{-44.0f, -60.0f}, {-40.0f, -84.0f}, {-10.0f, -104.0f}, {30.0f, -108.0f}}),
           c.lighter(0.6f), ink, 0.9f);
    mirrored(p, [&] {
        detail(p, smoothLine({{-54.0f, -44.0f}, {-54.0f, -20.0f}, {-52.0f, 4.0f}}), c.darker(0.3f), ink);
    });
    // The loose curl runs from y -38 down to -18, below the brow's peak at -32, and is drawn last
    // so it lies over the hair's edge.
    shape(p,
          ribbon(sampleSmooth({{-4.0f, -38.0f}, {-14.0f, -28.0f}, {-8.0f, -18.0f}, {0.0f, -22.0f}}), 8.0f,
                 2.0f),
          c, ink);
}

void highFade(Painter& p, const Ink& ink) {
    const Rgba c = ink.colour;
    mirrored(p, [&] {
        Path side;
        // A band between radii 47 and 58; it is filled directly rather than with shape, so it has
        // no outline, and its gradient runs from opaque at y -26 to transparent at y 8.
        side.arcTo(0.0f, 0.0f, 58.0f, 58.0f, 212.0f, 176.0f);
        side.arcTo(0.0f, 0.0f, 47.0f, 47.0f, 176.0f, 212.0f);
        p.fill(side.close(), linearGradient({0.0f, -26.0f}, c, {0.0f, 8.0f}, c.withAlpha(0.0f)));
    });
    Path top;
    // A flat top at y -110 with rounded corners; its lower edge steps from (±47, -26) up to (±40,
    // -36).
    top.moveTo(-47.0f, -26.0f);
    top.lineTo(-54.0f, -98.0f);
    top.quadTo(-55.0f, -110.0f, -44.0f, -110.0f);
    top.lineTo(44.0f, -110.0f);
    top.quadTo(55.0f, -110.0f, 54.0f, -98.0f);
    top.lineTo(47.0f, -26.0f);
    top.lineTo(40.0f, -36.0f);
    top.lineTo(-40.0f, -36.0f);
    shape(p, top.close(), c, ink);
    Path texture;
    // Rows at y -100, -91, …, -46 make seven rows; the whole part of -y alternates between even
    // and odd, so the rows alternate shifts of 0 and 5 (row -100 starts at x -42, row -91 at x
    // -37).
    for (float y = -100.0f; y < -44.0f; y += 9.0f) {
        const float shift = static_cast<int>(-y) % 2 == 0 ? 0.0f : 5.0f;
        for (float x = -42.0f + shift; x <= 42.0f; x += 10.0f) {
            texture.addCircle(x, y, 2.0f);
        }
    }
    p.fill(texture, c.lighter(0.25f));
    detail(p, smoothLine({{-46.0f, -100.0f}, {20.0f, -100.0f}}), c.lighter(0.4f), ink, 0.8f);
}

void multicolour(Painter& p, const Ink& ink) {
    struct Lock {
        Point root;
        Point tip;
        float bend;
        Rgba colour;
    };
    // The locks come in mirrored pairs, each ending further down than the next pair in.
    const std::array<Lock, 8> locks{{
        {{-40.0f, -90.0f}, {-64.0f, 16.0f}, -10.0f, ui::kRed},
        {{40.0f, -90.0f}, {64.0f, 16.0f}, 10.0f, ui::kPink},
        {{-30.0f, -102.0f}, {-50.0f, -14.0f}, -12.0f, ui::kOrange},
        {{30.0f, -102.0f}, {50.0f, -14.0f}, 12.0f, ui::kPurple},
        {{-16.0f, -108.0f}, {-32.0f, -24.0f}, -10.0f, ui::kYellow},
        {{16.0f, -108.0f}, {32.0f, -24.0f}, 10.0f, ui::kBlue},
        {{-6.0f, -110.0f}, {-12.0f, -28.0f}, -6.0f, ui::kGreen},
        {{6.0f, -110.0f}, {12.0f, -28.0f}, 6.0f, ui::kCyan},
    }};
    for (const Lock& lock : locks) {
        // The midpoint is pushed sideways by bend: the first lock, with root (-40, -90), tip (-64,
        // 16) and bend -10, gets the middle (-62, -37).
        const Point middle{(lock.root.x + lock.tip.x) * 0.5f + lock.bend, (lock.root.y + lock.tip.y) * 0.5f};
        Path strand = ribbon(sampleSmooth({lock.root, middle, lock.tip}), 34.0f, 4.0f);
        // The root circle goes into the same path, so root and strand are drawn by one shape call;
        // the outer pairs come first and the inner locks lie over them.
        strand.addCircle(lock.root.x, lock.root.y, 17.0f);
        shape(p, strand, lock.colour, ink);
        // The highlight runs from 4 units below the root to 0.9 of the middle's x.
        detail(p, smoothLine({{lock.root.x, lock.root.y + 4.0f}, {middle.x * 0.9f, middle.y}}),
               lock.colour.lighter(0.45f), ink);
    }
}

void punk(Painter& p, const Ink& ink) {
    const Rgba c = ink.colour;
    Path band;
    // A band between radii 50 and 61 over 132 degrees, in a darker colour, beneath the spikes.
    band.arcTo(0.0f, 0.0f, 61.0f, 61.0f, 204.0f, 336.0f);
    band.arcTo(0.0f, 0.0f, 50.0f, 50.0f, 336.0f, 204.0f);
    shape(p, band.close(), c.darker(0.35f), ink);
    struct Spike {
        float angle;
        float length;
    };
    // The pairs mirror each other about -90 degrees; the longest spike (132) is last, so it lies
    // on top.
    constexpr std::array<Spike, 5> spikes{
        {{-135.0f, 100.0f}, {-45.0f, 100.0f}, {-113.0f, 118.0f}, {-67.0f, 118.0f}, {-90.0f, 132.0f}}};
    const Point centre{0.0f, -8.0f};
    for (const Spike& spike : spikes) {
        // Each base spans 30 degrees on a circle of radius 44 around (0, -8); the sides bend
        // through waists at 0.6 of the length and ±7 degrees, so a spike of length 100 has its
        // waists 60 units out.
        const Point left = polar(centre, 44.0f, spike.angle - 15.0f);
        const Point right = polar(centre, 44.0f, spike.angle + 15.0f);
        const Point tip = polar(centre, spike.length, spike.angle);
        const Point leftWaist = polar(centre, spike.length * 0.6f, spike.angle - 7.0f);
        const Point rightWaist = polar(centre, spike.length * 0.6f, spike.angle + 7.0f);
        Path body;
        body.moveTo(left.x, left.y);
        body.quadTo(leftWaist.x, leftWaist.y, tip.x, tip.y);
        body.quadTo(rightWaist.x, rightWaist.y, right.x, right.y);
        shape(p, body.close(), c, ink);
        // The shine runs from radius 52 out to 0.55 of the length, a few degrees to one side of
        // the spike's axis.
        const Point shine = polar(centre, spike.length * 0.55f, spike.angle - 4.0f);
        detail(p, smoothLine({polar(centre, 52.0f, spike.angle - 6.0f), shine}), c.lighter(0.5f), ink, 0.8f);
    }
}

void shaggy(Painter& p, const Ink& ink) {
    const Rgba c = ink.colour;
    Path hair;
    lineThrough(hair, scallops({0.0f, -24.0f}, 64.0f, 8.0f, 9, 165.0f, 375.0f), true);
    // The fringe zigzags between y -30 and -16 across the forehead; at the sides it flicks out to
    // x ±66 and down to y 28.
    lineThrough(hair, {{66.0f, 10.0f},
                       {58.0f, 28.0f},
                       {50.0f, 12.0f},
                       {47.0f, -14.0f},
                       {36.0f, -28.0f},
                       {30.0f, -16.0f},
                       {20.0f, -30.0f},
                       {12.0f, -16.0f},
                       {2.0f, -30.0f},
                       {-8.0f, -16.0f},
                       {-18.0f, -30.0f},
                       {-28.0f, -16.0f},
                       {-36.0f, -28.0f},
                       {-47.0f, -14.0f},
                       {-50.0f, 12.0f},
                       {-58.0f, 28.0f},
                       {-66.0f, 10.0f}});
    shape(p, hair.close(), c, ink);
    Path strands;
    // Each strand fans out from 0.6 of its x at y -78 to its full x at y -40.
    for (float x : {-40.0f, -16.0f, 10.0f, 34.0f}) {
        strands.addPath(smoothLine({{x * 0.6f, -78.0f}, {x * 0.9f, -58.0f}, {x, -40.0f}}));
    }
    detail(p, strands, c.darker(0.3f), ink);
    detail(p, smoothLine({{-40.0f, -62.0f}, {-20.0f, -76.0f}, {4.0f, -80.0f}}), c.lighter(0.45f), ink, 0.9f);
}

void skirtedEgg(Painter& p, const Ink& ink) {
    const Rgba c = ink.colour;
    mirrored(p, [&] {
        Path tuft;
        // Scallops from 222 down to 150 degrees, then an arc of radius 52 back to 222, make a
        // crescent tuft on each side; the crown between them stays bare.
        lineThrough(tuft, scallops({0.0f, -4.0f}, 62.0f, 7.0f, 4, 222.0f, 150.0f), true);
        tuft.arcTo(0.0f, 0.0f, 52.0f, 52.0f, 150.0f, 222.0f);
        shape(p, tuft.close(), c, ink);
        detail(p, smoothLine({{-58.0f, -20.0f}, {-60.0f, 0.0f}, {-56.0f, 16.0f}}), c.darker(0.25f), ink);
    });
    Path shine;
    // A 38 degree arc of radius 44 across the bare crown, stroked wide in translucent white.
    shine.arcTo(0.0f, 0.0f, 44.0f, 44.0f, 218.0f, 256.0f);
    p.stroke(shine, ink.line * 1.6f, ui::kWhite.withAlpha(0.45f));
}

void vampire(Painter& p, const Ink& ink) {
    const Rgba c = ink.colour;
    Path hair;
    // A 220 degree arc of radius 60 is followed by a hairline that dips to a point at (0, -14)
    // between curves that reach y -34.
    hair.arcTo(0.0f, 0.0f, 60.0f, 60.0f, 160.0f, 380.0f);
    hair.lineTo(50.0f, 8.0f);
    hair.lineTo(50.0f, -12.0f);
    hair.quadTo(44.0f, -30.0f, 24.0f, -34.0f);
    hair.lineTo(0.0f, -14.0f);
    hair.lineTo(-24.0f, -34.0f);
    hair.quadTo(-44.0f, -30.0f, -50.0f, -12.0f);
    hair.lineTo(-50.0f, 8.0f);
    shape(p, hair.close(), c, ink);
    const Rgba sheen = c.lighter(0.35f);
    detail(p, smoothLine({{-36.0f, -34.0f}, {-30.0f, -50.0f}, {-10.0f, -58.0f}}), sheen, ink, 0.8f);
    detail(p, smoothLine({{36.0f, -34.0f}, {30.0f, -50.0f}, {10.0f, -58.0f}}), sheen, ink, 0.8f);
    detail(p, smoothLine({{-24.0f, -48.0f}, {0.0f, -42.0f}, {0.0f, -26.0f}}), sheen, ink, 0.6f);
}

void militaryCut(Painter& p, const Ink& ink) {
    const Rgba c = ink.colour;
    Path crown;
    // The crown is a 184 degree arc of radius 59; hair copies it and then adds the hairline.
    crown.arcTo(0.0f, 0.0f, 59.0f, 59.0f, 178.0f, 362.0f);
    Path hair = crown;
    std::vector<Point> hairline{{52.0f, 0.0f}, {50.0f, -20.0f}, {44.0f, -26.0f}};
    // Nineteen points from x 36 to -36 in steps of 4. y is -30 where x divides by 8 and -27.5
    // otherwise, which gives a jagged edge, and a recess of up to 10 deepens it near |x| = 30
    // (none for |x| ≤ 18). At x 32: -30 − 8.33 = -38.33; at x 0: -30.
    for (float x = 36.0f; x >= -36.0f; x -= 4.0f) {
        const float recess = 10.0f * std::max(0.0f, 1.0f - std::abs(std::abs(x) - 30.0f) / 12.0f);
        hairline.push_back({x, (static_cast<int>(x) % 8 == 0 ? -30.0f : -27.5f) - recess});
    }
    hairline.insert(hairline.end(), {{-44.0f, -26.0f}, {-50.0f, -20.0f}, {-52.0f, 0.0f}});
    lineThrough(hair, hairline);
    hair.close();
    // Outlined along the skull only: a buzz cut has no edge of its own on the forehead.
    p.stroke(crown, 2.0f * ink.line, ui::kOutline);
    p.fill(hair, c);
    Path stubble;
    // Rows at y -52, -46 and -40; the dots are kept inside radius 55, so in row -52 only x -16,
    // -8, 0, 8 and 16 remain.
    for (float y = -52.0f; y <= -36.0f; y += 6.0f) {
        const float shift = static_cast<int>(-y) % 12 == 0 ? 0.0f : 4.0f;
        for (float x = -44.0f + shift; x <= 44.0f; x += 8.0f) {
            if (x * x + y * y < 55.0f * 55.0f) {
                stubble.addCircle(x, y, 1.5f);
            }
        }
    }
    p.fill(stubble, c.darker(0.3f));
    detail(p, smoothLine({{-34.0f, -48.0f}, {-14.0f, -55.0f}}), c.lighter(0.4f), ink, 0.8f);
}

// greaser, punk and shaggy each appear twice with different colours.
constexpr std::array kHair{
    ItemArt{"HAIRafro", afro, Rgba::hex(0x6E4424)},    ItemArt{"HAIRgreaserBlonde", greaser, kBlonde},
    ItemArt{"HAIRgreaserGreen", greaser, ui::kGreen},  ItemArt{"HAIRhighfade", highFade, Rgba::hex(0x3A2618)},
    ItemArt{"HAIRmulti", multicolour, ui::kWhite},     ItemArt{"HAIRpunkGreen", punk, ui::kGreen},
    ItemArt{"HAIRpunkPink", punk, ui::kPink},          ItemArt{"HAIRshaggyBlue", shaggy, ui::kBlue},
    ItemArt{"HAIRshaggyPurple", shaggy, ui::kPurple},  ItemArt{"HAIRskirtedEgg", skirtedEgg, kSilver},
    ItemArt{"HAIRvamp", vampire, Rgba::hex(0x3B2E5A)}, ItemArt{"HAIRmilitaryGrey", militaryCut, ui::kMidGrey},
};

} // namespace

// The span views the constant table, so it stays valid for the whole program.
std::span<const ItemArt> hairArt() {
    return kHair;
}

} // namespace kovra::assetgen::outfit
