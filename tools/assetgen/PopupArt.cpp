// The popup's art. The overlay pieces and the icon border are white and grey because the popup
// tints them; everything else keeps its own colours.
#include "tools/assetgen/PopupArt.h"

#include "tools/assetgen/SeededRandom.h"

#include "game/assets/PaintedWordsRecord.h"

#include <vector>

namespace kovra::assetgen {
namespace {

using namespace ui;

constexpr float kPanelOutline = 8.0f;
constexpr int kButtonWidth = 260;
constexpr int kButtonHeight = 120;
constexpr int kPopupIconSide = 144;

// ---- Panel and overlay -------------------------------------------------------------------------

Bitmap drawBase() {
    Bitmap bitmap(1000, 880);
    Painter painter(bitmap);
    Path lip;
    // The lip is the panel's shape moved 14 pixels lower, made 6 taller and darkened, and painted
    // first, so a 20-pixel band of it shows below the face (the face ends at 850, the lip at 870).
    lip.addRoundRect(10.0f, 24.0f, 980.0f, 846.0f, 56.0f);
    fillWithOutline(painter, lip, kLight.darker(0.35f), kPanelOutline);
    Path panel;
    panel.addRoundRect(10.0f, 10.0f, 980.0f, 840.0f, 56.0f);
    // The face fades from white at its top edge (y 10) to a barely darkened light tone at its
    // bottom edge (y 850).
    fillWithOutline(painter, panel,
                    linearGradient({0.0f, 10.0f}, kWhite, {0.0f, 850.0f}, kLight.darker(0.05f)),
                    kPanelOutline);
    return bitmap;
}

// The header band; the popup turns it over for the footer.
Bitmap drawOverlaySegment() {
    Bitmap bitmap(940, 130);
    Painter painter(bitmap);
    const Box band{4.0f, 4.0f, 936.0f, 126.0f};
    // The outline is stroked before the band is filled, so the grey fill lies over whatever part
    // of the stroke falls inside the band.
    painter.stroke(roundRect(band, 44.0f, 44.0f, 16.0f, 16.0f), 8.0f, kNeutralOutline);
    painter.fill(roundRect(band, 44.0f, 44.0f, 16.0f, 16.0f), Rgba::grey(0.93f));
    // A white highlight across the top of the band, 20 pixels in from each end (x 24 to 916).
    painter.fill(roundRect({24.0f, 14.0f, 916.0f, 50.0f}, 30.0f, 30.0f, 14.0f, 14.0f), kWhite);
    // A darker strip along the bottom 20 pixels (y 106 to 126). Only its bottom corners are
    // rounded, with the band's own 16, so it follows the band's lower edge.
    painter.fill(roundRect({band.left, 106.0f, band.right, band.bottom}, 0.0f, 0.0f, 16.0f, 16.0f),
                 Rgba::grey(0.78f));
    return bitmap;
}

// Stretched vertically by the popup, so it is the same along its whole length.
Bitmap drawOverlayLine() {
    Bitmap bitmap(16, 64);
    Painter painter(bitmap);
    Path edge;
    edge.addRect(0.0f, 0.0f, 16.0f, 64.0f);
    painter.fill(edge, kNeutralOutline);
    Path core;
    // The white core covers all but 3 pixels at each side of the outline-coloured rect (x 3 to
    // 13). Every row is identical, so vertical stretching keeps the look.
    core.addRect(3.0f, 0.0f, 10.0f, 64.0f);
    painter.fill(core, kWhite);
    return bitmap;
}

// ---- Buttons -----------------------------------------------------------------------------------

Bitmap drawButton(const Rgba& colour, std::string_view label) {
    Bitmap bitmap(kButtonWidth, kButtonHeight);
    Painter painter(bitmap);
    Path lip;
    // The lip is the face's shape moved 12 pixels lower and darkened. It shows as a 12-pixel base
    // under the face (the face ends at 102, the lip at 114).
    lip.addRoundRect(6.0f, 18.0f, 248.0f, 96.0f, 36.0f);
    fillWithOutline(painter, lip, colour.darker(0.4f), kIconOutline);
    Path face;
    face.addRoundRect(6.0f, 6.0f, 248.0f, 96.0f, 36.0f);
    // Lighter at the face's top edge (y 6), fading to the plain colour at its bottom edge (y 102).
    fillWithOutline(painter, face,
                    linearGradient({0.0f, 6.0f}, colour.lighter(0.25f), {0.0f, 102.0f}, colour),
                    kIconOutline);
    Path gloss;
    // The radius is half the 26-pixel height, so the gloss is a pill lying 20 pixels in from each
    // side of the face (x 26 to 234 against 6 to 254).
    gloss.addRoundRect(26.0f, 14.0f, 208.0f, 26.0f, 13.0f);
    painter.fill(gloss, kWhite.withAlpha(0.35f));
    // The point (130, 56) is at half the frame's 260-pixel width and near the face's middle
    // height, which is (6 + 102) / 2 = 54.
    drawLettering(painter, label, 48.0f, {130.0f, 56.0f}, kWhite, 7.0f, 200.0f);
    return bitmap;
}

// ---- Icon border and plate ---------------------------------------------------------------------

Bitmap drawIconBorder() {
    Bitmap bitmap(kPopupIconSide, kPopupIconSide);
    Painter painter(bitmap);
    Path ring;
    // Two nested contours filled even-odd. Only the 12-pixel band between them (4 to 16 on each
    // side) is painted, leaving the middle clear.
    ring.addRoundRect(4.0f, 4.0f, 136.0f, 136.0f, 30.0f);
    ring.addRoundRect(16.0f, 16.0f, 112.0f, 112.0f, 20.0f);
    painter.fill(ring, kWhite, FillRule::EvenOdd);
    // Stroking the same two-contour path outlines both the outer and the inner edge of the band.
    painter.stroke(ring, 4.0f, kNeutralOutline);
    Path inner;
    inner.addRoundRect(21.0f, 21.0f, 102.0f, 102.0f, 16.0f);
    painter.stroke(inner, 2.0f, Rgba::grey(0.7f, 0.6f));
    return bitmap;
}

Bitmap drawIconBacking() {
    Bitmap bitmap(kPopupIconSide, kPopupIconSide);
    Painter painter(bitmap);
    Path plate;
    plate.addRoundRect(10.0f, 10.0f, 124.0f, 124.0f, 22.0f);
    // The gradient's centre (72, 60) sits 12 pixels above the frame's middle, so the plate is
    // lightest towards its top.
    painter.fill(plate, radialGradient({72.0f, 60.0f}, 86.0f, kWhite, kLight.darker(0.14f)));
    return bitmap;
}

// ---- Large popup icons -------------------------------------------------------------------------

Bitmap drawBonusRoundIcon() {
    Bitmap bitmap(kPopupIconSide, kPopupIconSide);
    Painter painter(bitmap);
    // The second coin is painted over the first, and the cross and the 2 go over both.
    drawCoin(painter, {66.0f, 46.0f}, 40.0f, kIconOutline);
    drawCoin(painter, {46.0f, 84.0f}, 40.0f, kIconOutline);
    Path times;
    // Each moveTo starts a separate stroke, and the two diagonals cross at (92, 104).
    times.moveTo(84.0f, 96.0f).lineTo(100.0f, 112.0f).moveTo(100.0f, 96.0f).lineTo(84.0f, 112.0f);
    strokeWithOutline(painter, times, 9.0f, kWhite, kIconOutline);
    drawLettering(painter, "2", 46.0f, {120.0f, 104.0f}, kYellow, kIconOutline);
    return bitmap;
}

Bitmap drawAlertsIcon() {
    Bitmap bitmap(kPopupIconSide, kPopupIconSide);
    Painter painter(bitmap);
    Path waveLeft;
    // On an empty path each arcTo starts its own open contour. With y downwards, 270 degrees
    // points up, so these are short curves above the bell's left and right shoulders.
    waveLeft.arcTo(72.0f, 66.0f, 62.0f, 62.0f, 200.0f, 236.0f);
    Path waveRight;
    waveRight.arcTo(72.0f, 66.0f, 62.0f, 62.0f, 304.0f, 340.0f);
    painter.stroke(waveLeft, 7.0f, kOutline);
    painter.stroke(waveRight, 7.0f, kOutline);
    Path clapper;
    // Clapper and knob are painted before the body, so the body covers the top of the clapper and
    // the bottom of the knob.
    clapper.addCircle(72.0f, 114.0f, 12.0f);
    fillWithOutline(painter, clapper, kGold, kIconOutline);
    Path knob;
    knob.addCircle(72.0f, 22.0f, 9.0f);
    fillWithOutline(painter, knob, kGold, kIconOutline);
    Path body;
    // The outline is symmetric about x 72: the right-side x values 100, 106, 108, 112 and 122
    // mirror 44, 38, 36, 32 and 22 on the left.
    body.moveTo(72.0f, 26.0f)
        .cubicTo(100.0f, 26.0f, 106.0f, 50.0f, 106.0f, 72.0f)
        .lineTo(108.0f, 90.0f)
        .quadTo(112.0f, 100.0f, 122.0f, 104.0f)
        .lineTo(22.0f, 104.0f)
        .quadTo(32.0f, 100.0f, 36.0f, 90.0f)
        .lineTo(38.0f, 72.0f)
        .cubicTo(38.0f, 50.0f, 44.0f, 26.0f, 72.0f, 26.0f)
        .close();
    fillWithOutline(painter, body,
                    linearGradient({30.0f, 0.0f}, kYellow.lighter(0.3f), {110.0f, 0.0f}, kGold),
                    kIconOutline);
    Path rim;
    // The rim's radius is half its 14-pixel height, and the rim lies over the body's bottom edge
    // at y 104.
    rim.addRoundRect(18.0f, 98.0f, 108.0f, 14.0f, 7.0f);
    fillWithOutline(painter, rim, kGold.darker(0.05f), kIconOutline);
    Path shine;
    shine.moveTo(54.0f, 40.0f).quadTo(46.0f, 54.0f, 47.0f, 84.0f);
    painter.stroke(shine, 7.0f, kWhite.withAlpha(0.8f));
    return bitmap;
}

Bitmap drawPlayAgainIcon() {
    Bitmap bitmap(kPopupIconSide, kPopupIconSide);
    Painter painter(bitmap);
    const Point centre{72.0f, 74.0f};
    const float radius = 42.0f;
    // Increasing angles turn clockwise on screen. The arc sweeps from -50 to 222 degrees (272 in
    // all), leaving an 88-degree gap at the top.
    const float endDegrees = 222.0f;
    Path arc;
    arc.arcTo(centre.x, centre.y, radius, radius, -50.0f, endDegrees);
    // The head's base sits 6 degrees past the arc's end. At radius 42 around (72, 74), 228 degrees
    // gives about (43.9, 42.8).
    const Point base = polar(centre, radius, endDegrees + 6.0f);
    // Adding 90 degrees turns from the radius to the direction of travel, so the tip lies 30
    // pixels ahead along the arc's clockwise tangent.
    const Point tip = polar(base, 30.0f, endDegrees + 96.0f);
    const Point outer = polar(base, 24.0f, endDegrees + 6.0f);
    // A negative length points back towards the centre, so outer and inner lie 24 pixels either
    // side of the base along the radius: a 48-wide barb across the 22-wide stroke.
    const Point inner = polar(base, -24.0f, endDegrees + 6.0f);
    Path head;
    head.addPolygon({outer, tip, inner});
    // Both dark layers go down first: the wider arc, then the outlined head. The green arc and a
    // second green head fill then cover the outlines where the two overlap, so they read as one
    // shape.
    painter.stroke(arc, 22.0f + 2.0f * kIconOutline, kOutline);
    fillWithOutline(painter, head, kGreen, kIconOutline);
    painter.stroke(arc, 22.0f, kGreen);
    painter.fill(head, kGreen);
    Path shine;
    // The shine runs along the arc's right side, 4 pixels outside its centre line, within the
    // stroke's outer half.
    shine.arcTo(centre.x, centre.y, radius + 4.0f, radius + 4.0f, -30.0f, 40.0f);
    painter.stroke(shine, 5.0f, kWhite.withAlpha(0.6f));
    return bitmap;
}

Bitmap drawShareIcon() {
    Bitmap bitmap(kPopupIconSide, kPopupIconSide);
    Painter painter(bitmap);
    Path glyph;
    // An open box whose top edges stop at x 52 and 92, leaving a gap for the arrow's shaft.
    glyph.moveTo(52.0f, 60.0f).lineTo(32.0f, 60.0f).lineTo(32.0f, 120.0f).lineTo(112.0f, 120.0f);
    glyph.lineTo(112.0f, 60.0f).lineTo(92.0f, 60.0f);
    // Each moveTo starts a new open contour: first the shaft, then the chevron, whose point (72,
    // 20) sits just above the shaft's top (72, 22).
    glyph.moveTo(72.0f, 94.0f).lineTo(72.0f, 22.0f);
    glyph.moveTo(48.0f, 44.0f).lineTo(72.0f, 20.0f).lineTo(96.0f, 44.0f);
    strokeWithOutline(painter, glyph, 16.0f, kBlue, kIconOutline);
    return bitmap;
}

// ---- Badge and decal ---------------------------------------------------------------------------

// The pill fills the frame but for its outline; the word, white without an outline of its own, fills
// the pill's height but for the room a word keeps from its edges. The pill is the red darkened until
// white stands out from it as small text must.
constexpr int kNewTagWidth = 92;
constexpr int kNewTagHeight = 40;
constexpr float kNewTagOutline = 2.5f;
constexpr float kNewTagCapHeight = 21.0f;
constexpr std::string_view kNewTagText = "NEW";
constexpr float kNewTagRedShade = 0.3f;

Box newTagPill() {
    // Insetting by the outline width keeps the pill's outline inside the frame. With a 92 x 40
    // frame and 2.5 that gives (2.5, 2.5) to (89.5, 37.5), a pill 87 by 35.
    const float inset = kNewTagOutline;
    return {inset, inset, kNewTagWidth - inset, kNewTagHeight - inset};
}

Path newTagLetters() {
    // Centred on the frame's middle (46, 20), which is also the pill's middle because the inset is
    // equal on every side.
    return textCentred(kNewTagText, Face::Bold, kNewTagCapHeight,
                       {kNewTagWidth * 0.5f, kNewTagHeight * 0.5f});
}

Bitmap drawNewTag() {
    Bitmap bitmap(kNewTagWidth, kNewTagHeight);
    Painter painter(bitmap);
    const Box pill = newTagPill();
    Path shape;
    // A radius of half the height (17.5) makes both ends half circles.
    shape.addRoundRect(pill.left, pill.top, pill.width(), pill.height(), pill.height() * 0.5f);
    // Uses the same shade as newTagWord's ground, so the record agrees with the pixels.
    fillWithOutline(painter, shape, kRed.darker(kNewTagRedShade), kNewTagOutline);
    painter.fill(newTagLetters(), kWhite);
    return bitmap;
}

// A white impact star with a dark hole; the button tints it with its shot colour.
Bitmap drawButtonShotDecal() {
    Bitmap bitmap(96, 96);
    Painter painter(bitmap);
    const Point centre{48.0f, 48.0f};
    // A fixed seed and a fixed order of draws give the same star every run: an angle, then a
    // radius, for each point. Reordering the calls changes the shape.
    SeededRandom random(0x5407DECA1ULL);
    constexpr int kSpikes = 13;
    std::vector<Point> burst;
    // The 26 points alternate between spikes at radius 30 to 45 and valleys at 12 to 18. They are
    // about 13.8 degrees apart, each jittered by up to 5 degrees.
    for (int i = 0; i < kSpikes * 2; ++i) {
        const float degrees = 360.0f * static_cast<float>(i) / (2.0f * kSpikes) + random.range(-5.0f, 5.0f);
        const float radius = i % 2 == 0 ? random.range(30.0f, 45.0f) : random.range(12.0f, 18.0f);
        burst.push_back(polar(centre, radius, degrees));
    }
    Path star;
    star.addPolygon(burst);
    // The grey stroke goes down first, so the white fill covers the part of it inside the star.
    painter.stroke(star, 3.0f, Rgba::grey(0.55f));
    painter.fill(star, kWhite);
    Path ring;
    // The ring and the hole leave a 5-pixel grey band (13 minus 8) around the dark centre.
    ring.addCircle(centre.x, centre.y, 13.0f);
    painter.fill(ring, Rgba::grey(0.72f));
    Path hole;
    hole.addCircle(centre.x, centre.y, 8.0f);
    painter.fill(hole, Rgba::grey(0.2f));
    return bitmap;
}

} // namespace

// Built from the same constants drawNewTag uses, so these numbers describe the badge's actual
// pixels.
BadgeWord newTagWord() {
    BadgeWord badge;
    badge.frame = kNewBadgeFrame;
    badge.word = kNewTagText;
    badge.sizes.capHeight = kNewTagCapHeight;
    badge.sizes.strokeWidth = boldStrokeWidth(kNewTagCapHeight);
    // The room at each end is what the pill's width leaves beyond the letters' flattened bounds,
    // split evenly: letters w wide in the 87-wide pill give (87 - w) / 2.
    badge.sizes.endRoom = (newTagPill().width() - newTagLetters().bounds().width()) * 0.5f;
    badge.pictureHeight = static_cast<float>(kNewTagHeight);
    badge.face = kWhite;
    badge.ground = kRed.darker(kNewTagRedShade);
    return badge;
}

const std::vector<ui::FrameArt>& popupFrameArt() {
    // A function-local static, built on the first call. Each entry pairs an output file name with
    // the function that draws it, and the button lambdas bind a colour and a label.
    static const std::vector<ui::FrameArt> art{
        {"POPUPbase.png", drawBase},
        {"POPUPokButton.png",
         [] {
             return drawButton(kGreen, "OK");
         }},
        {"POPUPnoButton.png",
         [] {
             return drawButton(kRed, "NO");
         }},
        {"POPUPoption1Button.png",
         [] {
             return drawButton(kBlue, "1");
         }},
        {"POPUPoption2Button.png",
         [] {
             return drawButton(kPurple, "2");
         }},
        {"POPUPoverlaySegment.png", drawOverlaySegment},
        {"POPUPoverlayLine.png", drawOverlayLine},
        {"iconBorder.png", drawIconBorder},
        {"iconBacking.png", drawIconBacking},
        {"bonusRoundIcon.png", drawBonusRoundIcon},
        {"alertsIcon.png", drawAlertsIcon},
        {"playAgainIcon.png", drawPlayAgainIcon},
        {"shareiOSicon.png", drawShareIcon},
        {kNewBadgeFrame, drawNewTag},
        {"buttonShotDecal.png", drawButtonShotDecal},
    };
    return art;
}

} // namespace kovra::assetgen
