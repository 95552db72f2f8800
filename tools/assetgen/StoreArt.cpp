// The store window's pieces and tile marks. The window tints its corner, edge and backing pieces
// with the page colour, so their borders are white and every fill is black at half alpha: tinted
// and untinted fills then come out the same.
#include "tools/assetgen/StoreArt.h"

namespace kovra::assetgen {
namespace {

using namespace ui;

// ---- Window pieces -----------------------------------------------------------------------------

// Every piece is one grid cell. Unturned, the corner is the window's top-left corner and the edge
// its left side; the window turns them for the others.
constexpr float kPiece = 96.0f;
constexpr float kCornerRadius = 40.0f;
// Across the border from the outside in: a dark line, the white band, a thin dark line.
constexpr float kOuterLine = 4.0f;
constexpr float kBandEnd = 16.0f;
constexpr float kBorderEnd = 19.0f;
constexpr Rgba kHalfBlack = Rgba::grey(0.0f, 0.5f);

Bitmap pieceBitmap() {
    return Bitmap(static_cast<int>(kPiece), static_cast<int>(kPiece));
}

// The window's outline inset by `inset`, seen from its top-left cell; it runs on past the cell.
Path cornerOutline(float inset) {
    const float radius = kCornerRadius - inset;
    return roundRect({inset, inset, 2.0f * kPiece, 2.0f * kPiece}, radius, 0.0f, 0.0f, 0.0f);
}

// The part of the border between two insets.
Path cornerBand(float from, float to) {
    Path band = cornerOutline(from);
    band.addPath(cornerOutline(to));
    return band;
}

Path edgeBand(float from, float to) {
    Path band;
    band.addRect(from, 0.0f, to - from, kPiece);
    return band;
}

Bitmap drawBorder(const Path& outerBand, const Path& whiteBand) {
    Bitmap bitmap = pieceBitmap();
    Painter painter(bitmap);
    painter.fill(outerBand, kNeutralOutline, FillRule::EvenOdd);
    painter.fill(whiteBand, kWhite, FillRule::EvenOdd);
    return bitmap;
}

Bitmap drawHalfBlack(const Path& area) {
    Bitmap bitmap = pieceBitmap();
    Painter(bitmap).fill(area, kHalfBlack);
    return bitmap;
}

Bitmap drawCorner() {
    return drawBorder(cornerBand(0.0f, kBorderEnd), cornerBand(kOuterLine, kBandEnd));
}

Bitmap drawStraight() {
    return drawBorder(edgeBand(0.0f, kBorderEnd), edgeBand(kOuterLine, kBandEnd));
}

// The fills reach under the border so that no seam shows along its inner edge.
Bitmap drawCornerBacking() {
    return drawHalfBlack(cornerOutline(0.0f));
}

Bitmap drawCellBacking() {
    return drawHalfBlack(edgeBand(0.0f, kPiece));
}

// ---- Tile marks --------------------------------------------------------------------------------

constexpr int kStoreTileSide = 144;

// A ring the tile tints with the window colour.
Bitmap drawItemSelected() {
    Bitmap bitmap(kStoreTileSide, kStoreTileSide);
    Painter painter(bitmap);
    Path ring;
    ring.addRoundRect(9.0f, 9.0f, 126.0f, 126.0f, 26.0f);
    painter.stroke(ring, 16.0f, kWhite.withAlpha(0.35f));
    painter.stroke(ring, 8.0f, kWhite);
    return bitmap;
}

// A green tick badge in the top-right corner.
Bitmap drawItemEquipped() {
    Bitmap bitmap(kStoreTileSide, kStoreTileSide);
    Painter painter(bitmap);
    Path badge;
    badge.addCircle(114.0f, 30.0f, 23.0f);
    fillWithOutline(painter, badge, linearGradient({0.0f, 7.0f}, kGreen.lighter(0.3f), {0.0f, 53.0f}, kGreen),
                    kIconOutline);
    Path tick;
    tick.moveTo(102.0f, 31.0f).lineTo(111.0f, 40.0f).lineTo(126.0f, 21.0f);
    strokeWithOutline(painter, tick, 7.0f, kWhite, 2.5f);
    return bitmap;
}

} // namespace

const std::vector<ui::FrameArt>& storeFrameArt() {
    static const std::vector<ui::FrameArt> art{
        {"itemEquipped.png", drawItemEquipped}, {"itemSelected.png", drawItemSelected},
        {"panel/corner.png", drawCorner},       {"panel/cornerWithBacking.png", drawCornerBacking},
        {"panel/straight.png", drawStraight},   {"panel/straightWithBacking.png", drawCellBacking},
        {"panel/backing.png", drawCellBacking},
    };
    return art;
}

} // namespace kovra::assetgen
