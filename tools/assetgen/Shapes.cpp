// The shared shapes.
#include "tools/assetgen/Shapes.h"

#include <cmath>
#include <numbers>

namespace kovra::assetgen {
namespace {

constexpr float kDegreesPerRadian = 180.0f / std::numbers::pi_v<float>;

// A corner arc, or the corner point itself when the radius is zero.
void addCorner(Path& path, Point corner, float radius, float fromDegrees, float dx, float dy) {
    // A zero or negative radius gives a sharp corner at the point itself.
    if (radius <= 0.0f) {
        path.lineTo(corner.x, corner.y);
        return;
    }
    // The arc's centre lies one radius inward from the corner along dx, dy, and the arc sweeps 90
    // degrees. For corner (0, 0) with radius 10 the centre is (10, 10), and the arc runs from (0,
    // 10) at 180 degrees to (10, 0) at 270.
    path.arcTo(corner.x + dx * radius, corner.y + dy * radius, radius, radius, fromDegrees,
               fromDegrees + 90.0f);
}

} // namespace

Point polar(Point centre, float radius, float degrees) {
    // 0 degrees is +x and 90 degrees is +y, which points down in image space.
    const float radians = degrees / kDegreesPerRadian;
    return {centre.x + radius * std::cos(radians), centre.y + radius * std::sin(radians)};
}

Path circle(float cx, float cy, float radius) {
    Path path;
    path.addCircle(cx, cy, radius);
    return path;
}

Path circle(Point centre, float radius) {
    return circle(centre.x, centre.y, radius);
}

Path ellipse(float cx, float cy, float rx, float ry) {
    Path path;
    path.addEllipse(cx, cy, rx, ry);
    return path;
}

Path rect(float left, float top, float right, float bottom, float radius) {
    Path path;
    path.addRoundRect(left, top, right - left, bottom - top, radius);
    return path;
}

Path roundRect(const Box& box, float topLeft, float topRight, float bottomRight, float bottomLeft) {
    Path path;
    // Starts where the top-left arc begins. Each later arcTo joins the previous point with a line,
    // which draws the straight edges, going round top-left, top-right, bottom-right, then
    // bottom-left.
    path.moveTo(box.left, box.top + topLeft);
    addCorner(path, {box.left, box.top}, topLeft, 180.0f, 1.0f, 1.0f);
    addCorner(path, {box.right, box.top}, topRight, 270.0f, -1.0f, 1.0f);
    addCorner(path, {box.right, box.bottom}, bottomRight, 0.0f, -1.0f, -1.0f);
    addCorner(path, {box.left, box.bottom}, bottomLeft, 90.0f, 1.0f, -1.0f);
    path.close();
    return path;
}

Path polygon(std::initializer_list<Point> points) {
    Path path;
    path.addPolygon(points);
    return path;
}

Path polygon(const std::vector<Point>& points) {
    Path path;
    path.addPolygon(points);
    return path;
}

Path line(Point from, Point to) {
    Path path;
    path.moveTo(from.x, from.y).lineTo(to.x, to.y);
    return path;
}

Path star(Point centre, float outerRadius, float innerRadius, int points) {
    std::vector<Point> corners;
    // Corners alternate outer and inner every 180 / points degrees, starting at -90 (straight up).
    // For 5 points the outer corners sit at -90, -18, 54, 126 and 198.
    const float step = 180.0f / static_cast<float>(points);
    for (int i = 0; i < points * 2; ++i) {
        const float radius = i % 2 == 0 ? outerRadius : innerRadius;
        corners.push_back(polar(centre, radius, -90.0f + step * static_cast<float>(i)));
    }
    return polygon(corners);
}

Path sameWinding(const Path& path) {
    Path result;
    for (const Path::Contour& contour : path.flattened()) {
        // The shoelace sum over the flattened contour, twice its signed area. With y downwards a
        // positive sum means clockwise on screen: (0,0), (10,0), (10,10), (0,10) gives 200.
        float twiceArea = 0.0f;
        for (std::size_t i = 0; i < contour.points.size(); ++i) {
            const Point& a = contour.points[i];
            const Point& b = contour.points[(i + 1) % contour.points.size()];
            twiceArea += a.x * b.y - b.x * a.y;
        }
        if (twiceArea >= 0.0f) {
            result.addPolygon(contour.points);
        } else {
            result.addPolygon(std::vector<Point>(contour.points.rbegin(), contour.points.rend()));
        }
    }
    return result;
}

} // namespace kovra::assetgen
