// The face pieces, drawn around the head's centre: the mouth is 24 units below it and the chin at
// 56; nothing reaches above the cheeks, so the eyes stay clear.
#include "tools/assetgen/OutfitDrawing.h"

#include <array>

namespace kovra::assetgen::outfit {
namespace {

// A moustache half from under the nose outwards along the spine, drawn on both sides.
void moustache(Painter& p, const Ink& ink, const std::vector<Point>& spine, float rootWidth, float tipWidth) {
    // The ribbon follows the smoothed spine, tapering from rootWidth to tipWidth. The spine gives
    // one half, out from the centre line, and mirrored draws both. A lighter stroke runs from x 4,
    // just above the first spine point, to just above the second.
    const Path half = ribbon(sampleSmooth(spine), rootWidth, tipWidth);
    mirrored(p, [&] { shape(p, half, ink.colour, ink); });
    mirrored(p, [&] {
        detail(p, smoothLine({{4.0f, spine.front().y - 1.0f}, {spine[1].x, spine[1].y - 2.0f}}),
               ink.colour.lighter(0.45f), ink);
    });
}

// Positive y runs down from the head's centre. The mouth is closed by two curves meeting at x ±24:
// the upper bows to y 22 and the lower to y 46. It is filled dark red.
void fangs(Painter& p, const Ink& ink) {
    Path mouth;
    mouth.moveTo(-24.0f, 16.0f);
    mouth.quadTo(0.0f, 22.0f, 24.0f, 16.0f);
    mouth.quadTo(0.0f, 46.0f, -24.0f, 16.0f);
    shape(p, mouth.close(), Rgba::hex(0x8E1020), ink);
    // Two mirrored triangular fangs in the ink colour hang from the upper lip down to y 44.
    mirrored(p, [&] { shape(p, polygon({{5.0f, 18.5f}, {20.0f, 17.5f}, {13.0f, 44.0f}}), ink.colour, ink); });
    // A small red drop below the mouth, from y 47 to 57, drawn over the chin.
    shape(p, smoothLoop({{-13.0f, 47.0f}, {-10.0f, 53.0f}, {-13.0f, 57.0f}, {-16.0f, 53.0f}}), ui::kRed, ink);
}

// The spine runs down past the chin to y 80 and tapers to a 2-unit tip.
void fuManchu(Painter& p, const Ink& ink) {
    moustache(p, ink,
              {{0.0f, 17.0f}, {14.0f, 16.0f}, {22.0f, 22.0f}, {25.0f, 42.0f}, {24.0f, 64.0f}, {20.0f, 80.0f}},
              10.0f, 2.0f);
}

// mirrorHalf turns one side's points into a whole outline, reaching from under the nose down to y
// 124.
void longBeard(Painter& p, const Ink& ink) {
    const Rgba c = ink.colour;
    shape(p,
          smoothLoop(mirrorHalf({{0.0f, 20.0f},
                                 {22.0f, 18.0f},
                                 {40.0f, 8.0f},
                                 {48.0f, 0.0f},
                                 {56.0f, 2.0f},
                                 {58.0f, 24.0f},
                                 {52.0f, 52.0f},
                                 {40.0f, 82.0f},
                                 {22.0f, 108.0f},
                                 {0.0f, 124.0f}})),
          c, ink);
    Path strands;
    strands.addPath(smoothLine({{-24.0f, 48.0f}, {-22.0f, 78.0f}, {-12.0f, 100.0f}}));
    strands.addPath(smoothLine({{24.0f, 48.0f}, {22.0f, 78.0f}, {12.0f, 100.0f}}));
    strands.addPath(smoothLine({{0.0f, 50.0f}, {0.0f, 112.0f}}));
    strands.addPath(smoothLine({{-42.0f, 20.0f}, {-40.0f, 48.0f}}));
    strands.addPath(smoothLine({{42.0f, 20.0f}, {40.0f, 48.0f}}));
    // Strands are drawn darker over the beard, then the dark mouth ellipse at y 33, then the
    // moustache on top.
    detail(p, strands, c.darker(0.25f), ink);
    p.fill(ellipse(0.0f, 33.0f, 13.0f, 5.5f), ui::kOutline);
    moustache(p, ink, {{0.0f, 19.0f}, {16.0f, 17.0f}, {30.0f, 24.0f}, {36.0f, 34.0f}}, 13.0f, 5.0f);
}

// The outline climbs past the cheeks to y −9 at the sides. Its centre edge runs from y 18 to 30
// under the mouth.
void muttonChops(Painter& p, const Ink& ink) {
    const Rgba c = ink.colour;
    shape(p,
          smoothLoop(mirrorHalf({{0.0f, 18.0f},
                                 {14.0f, 14.0f},
                                 {28.0f, 16.0f},
                                 {38.0f, 6.0f},
                                 {46.0f, -8.0f},
                                 {55.0f, -9.0f},
                                 {58.0f, 8.0f},
                                 {58.0f, 30.0f},
                                 {52.0f, 48.0f},
                                 {38.0f, 54.0f},
                                 {28.0f, 44.0f},
                                 {22.0f, 32.0f},
                                 {0.0f, 30.0f}})),
          c, ink);
    // Both sides get two darker strands and one lighter stroke near the middle.
    mirrored(p, [&] {
        detail(p, smoothLine({{51.0f, -2.0f}, {52.0f, 24.0f}, {44.0f, 44.0f}}), c.darker(0.25f), ink);
        detail(p, smoothLine({{40.0f, 20.0f}, {36.0f, 40.0f}}), c.darker(0.25f), ink);
        detail(p, smoothLine({{6.0f, 18.0f}, {20.0f, 17.0f}}), c.lighter(0.45f), ink);
    });
}

// The scalloped edge and a smooth inner curve, from (−46, −2) through (0, 34) to (46, −2), are
// joined into one path and closed.
void shortBeard(Painter& p, const Ink& ink) {
    const Rgba c = ink.colour;
    Path beard;
    lineThrough(beard, scallops({0.0f, 0.0f}, 56.0f, 5.0f, 9, -4.0f, 184.0f), true);
    lineThrough(beard, sampleSmooth({{-46.0f, -2.0f},
                                     {-36.0f, 18.0f},
                                     {-16.0f, 32.0f},
                                     {0.0f, 34.0f},
                                     {16.0f, 32.0f},
                                     {36.0f, 18.0f},
                                     {46.0f, -2.0f}}));
    shape(p, beard.close(), c, ink);
    mirrored(p, [&] {
        detail(p, smoothLine({{30.0f, 48.0f}, {42.0f, 36.0f}, {50.0f, 16.0f}}), c.darker(0.25f), ink);
    });
    // The moustache is drawn last, over the beard.
    moustache(p, ink, {{0.0f, 19.0f}, {16.0f, 17.0f}, {28.0f, 23.0f}, {36.0f, 30.0f}}, 12.0f, 5.0f);
}

// The spine adds 11 points of a spiral around (40, 12). The radius shrinks from 10 by 0.65 a step,
// down to 3.5. The angle steps −36° from 90° to −270°, so the tip curls one full turn.
void twirly(Painter& p, const Ink& ink) {
    std::vector<Point> spine{{0.0f, 19.0f}, {14.0f, 17.0f}, {26.0f, 22.0f}, {36.0f, 22.0f}};
    for (int step = 0; step <= 10; ++step) {
        const float s = static_cast<float>(step);
        spine.push_back(polar({40.0f, 12.0f}, 10.0f - 0.65f * s, 90.0f - 36.0f * s));
    }
    moustache(p, ink, spine, 13.0f, 3.0f);
}

// The lower edge alternates between y 36–37 and y 42–44, giving a row of bristle tips.
void walrus(Painter& p, const Ink& ink) {
    const Rgba c = ink.colour;
    shape(p,
          smoothLoop(mirrorHalf({{0.0f, 13.0f},
                                 {18.0f, 6.0f},
                                 {34.0f, 10.0f},
                                 {44.0f, 24.0f},
                                 {46.0f, 42.0f},
                                 {38.0f, 36.0f},
                                 {33.0f, 44.0f},
                                 {27.0f, 36.0f},
                                 {21.0f, 44.0f},
                                 {15.0f, 36.0f},
                                 {9.0f, 44.0f},
                                 {4.0f, 37.0f},
                                 {0.0f, 42.0f}})),
          c, ink);
    // Darker strokes mark the bristles. A lighter stroke sits along the top.
    mirrored(p, [&] {
        detail(p, smoothLine({{12.0f, 14.0f}, {14.0f, 30.0f}}), c.darker(0.3f), ink);
        detail(p, smoothLine({{28.0f, 14.0f}, {32.0f, 30.0f}}), c.darker(0.3f), ink);
        detail(p, smoothLine({{8.0f, 10.0f}, {22.0f, 10.0f}}), c.lighter(0.45f), ink);
    });
}

// The tips rise to y −4, above the root of the spine, and taper to 1 unit.
void handlebar(Painter& p, const Ink& ink) {
    moustache(p, ink,
              {{0.0f, 19.0f}, {14.0f, 17.0f}, {26.0f, 21.0f}, {40.0f, 18.0f}, {50.0f, 8.0f}, {56.0f, -4.0f}},
              13.0f, 1.0f);
}

// A thin moustache plus a small loop under the mouth, from y 35 to 52, in the same ink.
void dapper(Painter& p, const Ink& ink) {
    moustache(p, ink, {{1.0f, 19.0f}, {12.0f, 16.0f}, {24.0f, 18.0f}, {32.0f, 15.0f}}, 8.0f, 2.0f);
    shape(p, smoothLoop({{0.0f, 35.0f}, {7.0f, 38.0f}, {0.0f, 52.0f}, {-7.0f, 38.0f}}), ink.colour, ink);
}

// Each entry pairs an item name with the function that draws it and its ink colour. Several
// functions are reused with different colours.
constexpr std::array kFaces{
    ItemArt{"FACEfangs", fangs, ui::kWhite},
    ItemArt{"FACEfumanchuGreen", fuManchu, ui::kGreen},
    ItemArt{"FACEfumanchuRed", fuManchu, ui::kRed},
    ItemArt{"FACElongBlonde", longBeard, kBlonde},
    ItemArt{"FACElongGreen", longBeard, ui::kGreen},
    ItemArt{"FACEmuttonBlonde", muttonChops, kBlonde},
    ItemArt{"FACEmuttonPurple", muttonChops, ui::kPurple},
    ItemArt{"FACEshortBlue", shortBeard, ui::kBlue},
    ItemArt{"FACEshortOrange", shortBeard, ui::kOrange},
    ItemArt{"FACEtwirlyBlonde", twirly, kBlonde},
    ItemArt{"FACEtwirlyBlue", twirly, ui::kBlue},
    ItemArt{"FACEtwirlyGrey", twirly, Rgba::hex(0xA9AEBD)},
    ItemArt{"FACEwalrusBlue", walrus, ui::kBlue},
    ItemArt{"FACEwalrusBrown", walrus, ui::kBrown},
    ItemArt{"FACEhandlebarBlonde", handlebar, kBlonde},
    ItemArt{"FACEhandlebarGrey", handlebar, Rgba::hex(0xA9AEBD)},
    ItemArt{"FACEdapper", dapper, ui::kBrown},
};

} // namespace

// The span views a namespace-scope array, so it stays valid for the whole run.
std::span<const ItemArt> faceArt() {
    return kFaces;
}

} // namespace kovra::assetgen::outfit
