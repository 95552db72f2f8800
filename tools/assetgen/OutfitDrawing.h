// The common ground of the outfit drawings: how one item is drawn, the table entry that names it,
// and the shapes several items share (smooth outlines, tapering strands, scalloped edges).
#pragma once

#include "tools/assetgen/Painter.h"
#include "tools/assetgen/Path.h"
#include "tools/assetgen/Shapes.h"
#include "tools/assetgen/UiStyle.h"

#include <span>
#include <string_view>
#include <vector>

namespace kovra::assetgen::outfit {

// How an item is inked: the outline's width in the drawing's units (it stays the same on screen
// whatever the drawing's scale) and the colour the item's name gives it.
struct Ink {
    float line;
    Rgba colour;
};

// Draws one item in figure units around its slot's anchor (image axes, y down).
using DrawItem = void (*)(Painter& painter, const Ink& ink);

// One row of an item table: the attachment it draws, and in which colour.
struct ItemArt {
    std::string_view attachment;
    DrawItem draw;
    Rgba colour;
};

// The item tables, one per group of slots, each drawn in its own file around the slot's anchor:
// hats, hair and face pieces around the head's centre, glasses around the eyes' centre, torso pieces
// around the chest's centre, shoes around the foot's centre.
std::span<const ItemArt> hatArt();
std::span<const ItemArt> hairArt();
std::span<const ItemArt> faceArt();
std::span<const ItemArt> glassesArt();
std::span<const ItemArt> torsoArt();
std::span<const ItemArt> shoeArt();

// The item in the table, or null.
const ItemArt* findItem(std::span<const ItemArt> items, std::string_view attachment);

// ---- Colours the palette lacks -----------------------------------------------------------------

inline constexpr Rgba kBlonde = Rgba::hex(0xF7D154);
inline constexpr Rgba kSilver = Rgba::hex(0xC9CED9);
inline constexpr Rgba kOlive = Rgba::hex(0x6B7A3C);
inline constexpr Rgba kLeather = Rgba::hex(0x5C3A1E);

// ---- Inking ------------------------------------------------------------------------------------

// Filled, with the item outline growing outwards; overlapping contours read as one shape.
void shape(Painter& painter, const Path& path, const Rgba& fill, const Ink& ink);
void shape(Painter& painter, const Path& path, const Shader& fill, const Ink& ink);
// An inner line (seam, strand, crease) `weight` outlines wide.
void detail(Painter& painter, const Path& path, const Rgba& colour, const Ink& ink, float weight = 0.5f);
// A line of its own colour and width, outlined.
void wire(Painter& painter, const Path& path, float width, const Rgba& colour, const Ink& ink);

// Draws the part as it is and mirrored across x = 0.
template <typename Draw> void mirrored(Painter& painter, Draw draw) {
    draw();
    painter.save();
    painter.scale(-1.0f, 1.0f);
    draw();
    painter.restore();
}

// ---- Shapes ------------------------------------------------------------------------------------

// A closed curve through every point.
Path smoothLoop(const std::vector<Point>& points);
// An open curve through every point.
Path smoothLine(const std::vector<Point>& points);
// The right half of a shape symmetric about x = 0, from the top of the axis round to its bottom,
// closed through its mirror image.
std::vector<Point> mirrorHalf(const std::vector<Point>& rightHalf);
// Points along the smooth curve through the given ones.
std::vector<Point> sampleSmooth(const std::vector<Point>& points, int perSegment = 8);
// A strand following the points, its width going from one end's to the other's.
Path ribbon(const std::vector<Point>& spine, float startWidth, float endWidth);
// Points along an arc of the circle edged with `count` round bumps of the given depth.
std::vector<Point> scallops(Point centre, float radius, float depth, int count, float fromDegrees,
                            float toDegrees);
// Appends lines through the points, starting a new contour at the first when asked.
void lineThrough(Path& path, const std::vector<Point>& points, bool startContour = false);

} // namespace kovra::assetgen::outfit
