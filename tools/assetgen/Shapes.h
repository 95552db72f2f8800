// The shapes the drawings share, each made in one call (circles, boxes, polygons, lines, stars), and
// the few operations on points that placing them needs.
#pragma once

#include "tools/assetgen/Path.h"

#include <initializer_list>
#include <vector>

namespace kovra::assetgen {

// ---- Points ------------------------------------------------------------------------------------

constexpr Point plus(Point a, Point b) {
    return {a.x + b.x, a.y + b.y};
}
constexpr Point minus(Point a, Point b) {
    return {a.x - b.x, a.y - b.y};
}
constexpr Point times(Point a, float factor) {
    return {a.x * factor, a.y * factor};
}

// The point at the angle (degrees, 0 = +x, 90 = down) on the circle around the centre.
Point polar(Point centre, float radius, float degrees);

// ---- Paths -------------------------------------------------------------------------------------

Path circle(float cx, float cy, float radius);
Path circle(Point centre, float radius);
Path ellipse(float cx, float cy, float rx, float ry);
// A box given by its edges, its corners rounded when the radius is above zero.
Path rect(float left, float top, float right, float bottom, float radius = 0.0f);
// A box with its own radius per corner: top-left, top-right, bottom-right, bottom-left.
Path roundRect(const Box& box, float topLeft, float topRight, float bottomRight, float bottomLeft);
Path polygon(std::initializer_list<Point> points);
Path polygon(const std::vector<Point>& points);
// One open straight segment, for stroking.
Path line(Point from, Point to);
// A star of `points` tips, the first pointing up.
Path star(Point centre, float outerRadius, float innerRadius, int points = 5);

// Every contour turned the same way round, so that a non-zero fill shows the union of overlapping
// shapes (circles and polygons are not all wound alike) and never cuts one out of another.
Path sameWinding(const Path& path);

} // namespace kovra::assetgen
