// The backdrops. The tile and the pose strip repeat edge to edge, so nothing crosses their edges
// except what repeats exactly.
#include "tools/assetgen/BackdropArt.h"

#include <array>

namespace kovra::assetgen {
namespace {

using namespace ui;

// ---- Background tile ---------------------------------------------------------------------------

constexpr int kTileSide = 256;
// Stripes and dots repeat every kPatternStep pixels; the tile side is a multiple of it.
constexpr float kPatternStep = 64.0f;

// ---- Lobby backdrop ----------------------------------------------------------------------------

constexpr int kLobbyWidth = 1040;
constexpr int kLobbyHeight = 800;

// Inset 8 px on every side, so on the 1040 × 800 canvas it spans 8 to 1032 by 8 to 792 with 48 px
// corners. Both the backdrop fill and the decoration mask use this path.
Path lobbyPanel() {
    Path panel;
    panel.addRoundRect(8.0f, 8.0f, static_cast<float>(kLobbyWidth) - 16.0f,
                       static_cast<float>(kLobbyHeight) - 16.0f, 48.0f);
    return panel;
}

// Rays from behind the players and the floor they stand on, cut to the panel.
Bitmap lobbyDecoration() {
    Bitmap layer(kLobbyWidth, kLobbyHeight);
    Painter painter(layer);
    const Point centre{520.0f, 360.0f};
    constexpr int kRays = 18;
    Path rays;
    // Stepping by two fills every other 20° sector: 9 wedges (0–20°, 40–60°, …) with gaps between
    // them. The radius of 700 exceeds the farthest corner's distance from the centre (520, 440
    // away, about 681), so each wedge runs past the canvas edge before the mask cuts it.
    for (int i = 0; i < kRays; i += 2) {
        const float from = 360.0f * static_cast<float>(i) / kRays;
        const float to = 360.0f * static_cast<float>(i + 1) / kRays;
        rays.addPolygon({centre, polar(centre, 700.0f, from), polar(centre, 700.0f, to)});
    }
    painter.fill(rays, kWhite.withAlpha(0.07f));
    Path glow;
    glow.addCircle(centre.x, centre.y, 300.0f);
    painter.fill(glow, radialGradient(centre, 300.0f, kCyan.withAlpha(0.35f), kCyan.withAlpha(0.0f)));
    // The quadratic runs from (0, 600) through control (520, 540) to (1040, 600); its midpoint
    // sits at (600 + 2·540 + 600) / 4 = 570, so the floor bulges up 30 px at the centre. The edge
    // stroke below retraces the same curve.
    Path floor;
    floor.moveTo(0.0f, 600.0f)
        .quadTo(520.0f, 540.0f, 1040.0f, 600.0f)
        .lineTo(1040.0f, 800.0f)
        .lineTo(0.0f, 800.0f);
    painter.fill(floor, linearGradient({0.0f, 560.0f}, kOutline.withAlpha(0.55f), {0.0f, 800.0f},
                                       kOutline.withAlpha(0.85f)));
    Path edge;
    edge.moveTo(0.0f, 600.0f).quadTo(520.0f, 540.0f, 1040.0f, 600.0f);
    painter.stroke(edge, 6.0f, kCyan.withAlpha(0.7f));
    // The decoration is drawn on its own layer first, so that masking it cannot cut into the
    // panel's outline, which is already on the backdrop.
    Bitmap mask(kLobbyWidth, kLobbyHeight);
    Painter(mask).fill(lobbyPanel(), kWhite);
    return masked(layer, mask);
}

Bitmap drawLobbyBackdrop() {
    Bitmap bitmap(kLobbyWidth, kLobbyHeight);
    Painter painter(bitmap);
    fillWithOutline(painter, lobbyPanel(),
                    linearGradient({0.0f, 0.0f}, kBlue.darker(0.15f), {0.0f, 800.0f}, kPurple.darker(0.35f)),
                    8.0f);
    // Drawn after the panel, so the rays, glow and floor lie over the gradient fill.
    bitmap.draw(lobbyDecoration(), 0, 0);
    return bitmap;
}

// ---- Share picture border ----------------------------------------------------------------------

// 1200 × 740 keeps the picture's 1 : 0.61666667 exact in every resolution folder.
Bitmap drawSharePictureBorder() {
    Bitmap bitmap(1200, 740);
    Painter painter(bitmap);
    Path frame;
    // With the even-odd rule the two rectangles leave a 40 px ring (outer edge at 6, inner edge at
    // 46). The cyan stripe at 26 runs down the middle of that ring, and the corner stars sit on
    // its corners.
    frame.addRoundRect(6.0f, 6.0f, 1188.0f, 728.0f, 44.0f);
    frame.addRoundRect(46.0f, 46.0f, 1108.0f, 648.0f, 18.0f);
    painter.fill(frame, kWhite, FillRule::EvenOdd);
    painter.stroke(frame, 8.0f, kOutline);
    Path stripe;
    stripe.addRoundRect(26.0f, 26.0f, 1148.0f, 688.0f, 30.0f);
    painter.stroke(stripe, 8.0f, kCyan);
    for (const Point corner :
         {Point{28.0f, 28.0f}, Point{1172.0f, 28.0f}, Point{1172.0f, 712.0f}, Point{28.0f, 712.0f}}) {
        fillWithOutline(painter, star(corner, 21.0f, 9.0f, 5), kYellow, 4.0f);
    }
    return bitmap;
}

// ---- Pose strips -------------------------------------------------------------------------------

constexpr float kPoseCell = 160.0f;
constexpr float kStripWire = 9.0f;

// Each pose in its own 160 × 200 cell, feet on y = 192.
constexpr std::array<WirePose, 5> kStripPoses{{
    // Both guns out to the sides.
    {{80, 34},
     {80, 58},
     {80, 120},
     {{{56, 64}, {104, 64}}},
     {{{30, 60}, {130, 60}}},
     {{{68, 156}, {92, 156}}},
     {{{54, 192}, {106, 192}}},
     {{true, true}}},
    // Aiming right and up-right.
    {{72, 36},
     {74, 60},
     {76, 122},
     {{{100, 70}, {96, 48}}},
     {{{132, 66}, {118, 22}}},
     {{{62, 158}, {98, 156}}},
     {{{44, 192}, {112, 192}}},
     {{true, true}}},
    // Kneeling, both guns to the left.
    {{70, 72},
     {76, 96},
     {94, 142},
     {{{50, 100}, {54, 110}}},
     {{{20, 92}, {24, 106}}},
     {{{66, 152}, {114, 188}}},
     {{{60, 192}, {142, 192}}},
     {{true, true}}},
    // Up-left and down-right.
    {{80, 36},
     {80, 60},
     {82, 122},
     {{{60, 46}, {102, 80}}},
     {{{38, 20}, {124, 102}}},
     {{{70, 158}, {96, 158}}},
     {{{58, 192}, {108, 192}}},
     {{true, true}}},
    // Leaning, one gun left, one down.
    {{88, 36},
     {84, 60},
     {82, 122},
     {{{58, 66}, {104, 84}}},
     {{{28, 62}, {100, 112}}},
     {{{66, 158}, {98, 156}}},
     {{{50, 192}, {110, 192}}},
     {{true, true}}},
}};

Bitmap drawPoseStrip() {
    // 160 × 5 poses gives an 800 px strip, so each pose fills exactly one cell.
    const int width = static_cast<int>(kPoseCell) * static_cast<int>(kStripPoses.size());
    Bitmap bitmap(width, 200);
    Painter painter(bitmap);
    Path ground;
    // A 4 px band from y = 194 to 198, just below the feet on y = 192. It spans the full width, so
    // it lines up when the strip repeats.
    ground.addRect(0.0f, 194.0f, static_cast<float>(width), 4.0f);
    painter.fill(ground, kMidGrey.withAlpha(0.5f));
    for (std::size_t i = 0; i < kStripPoses.size(); ++i) {
        // Save and restore keep each translation from adding to the next one, so pose i is drawn
        // at x = 160·i in its own cell coordinates.
        painter.save();
        painter.translate(kPoseCell * static_cast<float>(i), 0.0f);
        drawWireFigure(painter, kStripPoses[i], kMidGrey, kStripWire);
        painter.restore();
    }
    return bitmap;
}

// The top band; the front end turns it over for the bottom one, so its bright edge faces inwards.
Bitmap drawPoseStripBacking() {
    // The gradient darkens downwards, and the cyan accent at y = 182–190 is the bright edge near
    // the bottom. Only vertical detail is drawn, so the 64 px band can repeat sideways without a
    // seam.
    Bitmap bitmap(64, 200);
    Painter painter(bitmap);
    Path band;
    band.addRect(0.0f, 0.0f, 64.0f, 200.0f);
    painter.fill(band, linearGradient({0.0f, 0.0f}, kOutline, {0.0f, 200.0f}, kDark));
    Path accent;
    accent.addRect(0.0f, 182.0f, 64.0f, 8.0f);
    painter.fill(accent, kCyan);
    return bitmap;
}

} // namespace

const std::vector<ui::FrameArt>& backdropFrameArt() {
    // Built once on the first call. Each entry pairs the frame name with the function that draws
    // it.
    static const std::vector<ui::FrameArt> art{
        {"sharePicBorder.png", drawSharePictureBorder},
        {"multiBG.png", drawLobbyBackdrop},
        {"poseStripBacking.png", drawPoseStripBacking},
        {"poseStrip.png", drawPoseStrip},
    };
    return art;
}

Bitmap drawBackgroundTile() {
    Bitmap bitmap(kTileSide, kTileSide);
    bitmap.clear(Rgba::hex(0x262A40));
    Painter painter(bitmap);
    const float side = static_cast<float>(kTileSide);
    // Each stripe is a 22 px parallelogram that shifts one tile width left over the tile height. A
    // stripe at offset o covers x from o − y to o + 22 − y, so at y = 256 stripe 0 covers −256 to
    // −234, which is 0 to 22 one tile over. That is why the top and bottom match. Offsets run to
    // 448 so that stripes starting right of the tile still sweep into its lower part.
    for (float offset = 0.0f; offset < 2.0f * side; offset += kPatternStep) {
        Path stripe;
        stripe.addPolygon(
            {{offset, 0.0f}, {offset + 22.0f, 0.0f}, {offset + 22.0f - side, side}, {offset - side, side}});
        painter.fill(stripe, Rgba::hex(0x2C3049));
    }
    // Dots at x = 11, 75, 139, 203 and y = 32, 96, 160, 224: 16 in all, repeating every 64 px.
    // None of them reaches an edge.
    for (float y = kPatternStep * 0.5f; y < side; y += kPatternStep) {
        // Halfway between two stripes.
        for (float x = 11.0f; x < side; x += kPatternStep) {
            Path dot;
            dot.addCircle(x, y, 3.5f);
            painter.fill(dot, Rgba::hex(0x343955));
        }
    }
    return bitmap;
}

Bitmap drawTouchAreaImage() {
    Bitmap bitmap(64, 64);
    Painter painter(bitmap);
    Path square;
    square.addRoundRect(4.0f, 4.0f, 56.0f, 56.0f, 8.0f);
    // 64 × 64 to match the size the round reads.
    fillWithOutline(painter, square, kLight, 4.0f);
    return bitmap;
}

} // namespace kovra::assetgen
