// The shared shapes of the interface art.
#include "tools/assetgen/UiStyle.h"

#include <cmath>
#include <numbers>

namespace kovra::assetgen::ui {
namespace {

// Turns the radians from atan2 into the degrees that painter.rotate is given below.
constexpr float kDegreesPerRadian = 180.0f / std::numbers::pi_v<float>;

// A small pistol held at the hand, barrel along the forearm, grip below the barrel.
void drawPistolInHand(Painter& painter, Point elbow, Point hand, const Rgba& colour, float wireWidth) {
    const float dx = hand.x - elbow.x;
    const float dy = hand.y - elbow.y;
    const float w = wireWidth;
    Path gun;
    // The gun is built around the hand at the origin, in multiples of the wire width: the barrel
    // runs from -0.4w to 2.8w along +x, and the grip polygon hangs below it at positive y.
    gun.addRoundRect(-0.4f * w, -0.6f * w, 3.2f * w, 1.0f * w, 0.2f * w);
    gun.addPolygon(
        {{-0.4f * w, 0.2f * w}, {0.7f * w, 0.2f * w}, {0.3f * w, 1.7f * w}, {-0.8f * w, 1.6f * w}});
    painter.save();
    painter.translate(hand.x, hand.y);
    // Turning by the forearm's angle lays the barrel's +x along the elbow-to-hand direction.
    painter.rotate(std::atan2(dy, dx) * kDegreesPerRadian);
    // A forearm pointing left turns the gun by about 180 degrees, which would put the grip above
    // the barrel; flipping local y keeps the grip below. For example, dx = -1 and dy = 0 give a
    // 180-degree turn, and the flipped grip ends at positive y again.
    painter.scale(1.0f, dx < 0.0f ? -1.0f : 1.0f);
    painter.fill(sameWinding(gun), colour);
    painter.restore();
}

} // namespace

float boldStrokeWidth(float capHeight) {
    return textCentred("I", Face::Bold, capHeight, {}).bounds().width();
}

void fillWithOutline(Painter& painter, const Path& path, const Rgba& fill, float outlineWidth,
                     const Rgba& outline) {
    const Path shape = sameWinding(path);
    // The stroke is centred on the contour, so of its 2*outlineWidth only the outer half survives
    // the fill; with outlineWidth 5, a stroke 10 wide leaves 5 pixels of outline outside the
    // shape.
    painter.stroke(shape, 2.0f * outlineWidth, outline);
    painter.fill(shape, fill);
}

void fillWithOutline(Painter& painter, const Path& path, const Shader& fill, float outlineWidth,
                     const Rgba& outline) {
    const Path shape = sameWinding(path);
    painter.stroke(shape, 2.0f * outlineWidth, outline);
    painter.fill(shape, fill);
}

void strokeWithOutline(Painter& painter, const Path& path, float width, const Rgba& colour,
                       float outlineWidth, const Rgba& outline) {
    // The outline stroke is wider by outlineWidth on each side: with width 4 and outlineWidth 2.5
    // it is 9 wide, and the colour stroke laid over it leaves 2.5 of outline along both edges.
    painter.stroke(path, width + 2.0f * outlineWidth, outline);
    painter.stroke(path, width, colour);
}

void drawLettering(Painter& painter, std::string_view text, float capHeight, Point centre, const Rgba& fill,
                   float outlineWidth, float maxWidth) {
    // Letters keep their counters, so their contours are filled as the face winds them.
    const Path letters = textCentred(text, Face::Bold, capHeight, centre, maxWidth);
    painter.stroke(letters, 2.0f * outlineWidth, kOutline);
    painter.fill(letters, fill);
}

Bitmap masked(const Bitmap& layer, const Bitmap& mask) {
    Bitmap result = layer;
    for (int y = 0; y < result.height(); ++y) {
        for (int x = 0; x < result.width(); ++x) {
            // Only the mask's alpha is read, and it scales all four channels of the copy, colour
            // as well as alpha.
            const float coverage = mask.pixel(x, y)[3];
            float* pixel = result.pixel(x, y);
            for (int channel = 0; channel < 4; ++channel) {
                pixel[channel] *= coverage;
            }
        }
    }
    return result;
}

void drawCoin(Painter& painter, Point centre, float radius, float outlineWidth) {
    // The disc sits inside the outline so the whole coin stays within radius: radius 40 with
    // outline 5 gives a disc of 35 and a face of 26.6.
    const float disc = radius - outlineWidth;
    Path rim;
    rim.addCircle(centre.x, centre.y, disc);
    fillWithOutline(painter, rim, kGold, outlineWidth);
    Path face;
    face.addCircle(centre.x, centre.y, disc * 0.76f);
    painter.fill(face, linearGradient({centre.x, centre.y - disc}, kYellow.lighter(0.3f),
                                      {centre.x, centre.y + disc}, kYellow.mix(kGold, 0.5f)));
    painter.stroke(face, disc * 0.08f, kGold.darker(0.15f));
    painter.fill(star(centre, disc * 0.46f, disc * 0.2f, 5), kGold.darker(0.08f));
    Path shine;
    shine.arcTo(centre.x, centre.y, disc * 0.88f, disc * 0.88f, 195.0f, 250.0f);
    painter.stroke(shine, disc * 0.1f, kWhite.withAlpha(0.85f));
}

void drawBadge(Painter& painter, Point centre, float radius, const Rgba& colour) {
    // The same inset, using the fixed icon outline: radius 40 gives a disc of 35 and the pale ring
    // at 29.
    const float disc = radius - kIconOutline;
    Path path;
    path.addCircle(centre.x, centre.y, disc);
    fillWithOutline(painter, path,
                    linearGradient({centre.x, centre.y - disc}, colour.lighter(0.3f),
                                   {centre.x, centre.y + disc}, colour.darker(0.12f)),
                    kIconOutline);
    Path ring;
    ring.addCircle(centre.x, centre.y, disc - 6.0f);
    painter.stroke(ring, 3.0f, kWhite.withAlpha(0.4f));
}

void drawWireFigure(Painter& painter, const WirePose& pose, const Rgba& colour, float wireWidth) {
    Path wires;
    // All limbs go into one path as separate moveTo subpaths, so a single stroke draws the whole
    // body at one width.
    wires.moveTo(pose.neck.x, pose.neck.y).lineTo(pose.hip.x, pose.hip.y);
    for (int side = 0; side < 2; ++side) {
        wires.moveTo(pose.neck.x, pose.neck.y)
            .lineTo(pose.elbows[side].x, pose.elbows[side].y)
            .lineTo(pose.hands[side].x, pose.hands[side].y);
        wires.moveTo(pose.hip.x, pose.hip.y)
            .lineTo(pose.knees[side].x, pose.knees[side].y)
            .lineTo(pose.feet[side].x, pose.feet[side].y);
    }
    painter.stroke(wires, wireWidth, colour);
    Path head;
    head.addCircle(pose.head.x, pose.head.y, 2.1f * wireWidth);
    painter.fill(head, colour);
    // Pistols are painted after the wires and the head, so they sit on top of the arms.
    for (int side = 0; side < 2; ++side) {
        if (pose.armed[side]) {
            drawPistolInHand(painter, pose.elbows[side], pose.hands[side], colour, wireWidth);
        }
    }
}

} // namespace kovra::assetgen::ui
