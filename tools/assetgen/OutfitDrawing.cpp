// The shapes and inking shared by the outfit drawings.
#include "tools/assetgen/OutfitDrawing.h"

#include <algorithm>
#include <cmath>

namespace kovra::assetgen::outfit {
namespace {

// The Catmull-Rom handles of the segment from b to c, with a before and d after.
void handles(Point a, Point b, Point c, Point d, Point& h1, Point& h2) {
    // Converts the Catmull-Rom segment from b to c into cubic Bézier handles: b plus a sixth of (c
    // − a), and c minus a sixth of (d − b). For evenly spaced a=(0,0), b=(1,0), c=(2,0), d=(3,0)
    // this gives (1.33,0) and (1.67,0), a straight line.
    h1 = plus(b, times(minus(c, a), 1.0f / 6.0f));
    h2 = minus(c, times(minus(d, b), 1.0f / 6.0f));
}

// The point i of an open run, the ends repeated beyond it.
Point clampedAt(const std::vector<Point>& points, std::ptrdiff_t i) {
    // Indices before the start or past the end repeat the first or last point, so the end segments
    // of an open run still get handles; points must not be empty.
    const auto last = static_cast<std::ptrdiff_t>(points.size()) - 1;
    return points[static_cast<std::size_t>(std::clamp<std::ptrdiff_t>(i, 0, last))];
}

} // namespace

// Linear search that returns the first item with the attachment, or null when none matches.
const ItemArt* findItem(std::span<const ItemArt> items, std::string_view attachment) {
    const auto found = std::find_if(items.begin(), items.end(), [attachment](const ItemArt& item) {
        return item.attachment == attachment;
    });
    return found == items.end() ? nullptr : &*found;
}

void shape(Painter& painter, const Path& path, const Rgba& fill, const Ink& ink) {
    ui::fillWithOutline(painter, path, fill, ink.line);
}

void shape(Painter& painter, const Path& path, const Shader& fill, const Ink& ink) {
    ui::fillWithOutline(painter, path, fill, ink.line);
}

// A plain stroke with no outline, weighted against the ink line: weight 0.5 on a 4-unit line draws
// 2 units.
void detail(Painter& painter, const Path& path, const Rgba& colour, const Ink& ink, float weight) {
    painter.stroke(path, ink.line * weight, colour);
}

void wire(Painter& painter, const Path& path, float width, const Rgba& colour, const Ink& ink) {
    ui::strokeWithOutline(painter, path, width, colour, ink.line);
}

// Indices wrap, so segment n−1 curves from the last point back to the first and the loop closes
// smoothly with no corner; fewer than three points give an empty path.
Path smoothLoop(const std::vector<Point>& points) {
    Path path;
    const std::size_t n = points.size();
    if (n < 3) {
        return path;
    }
    path.moveTo(points[0].x, points[0].y);
    for (std::size_t i = 0; i < n; ++i) {
        Point h1;
        Point h2;
        handles(points[(i + n - 1) % n], points[i], points[(i + 1) % n], points[(i + 2) % n], h1, h2);
        const Point end = points[(i + 1) % n];
        path.cubicTo(h1.x, h1.y, h2.x, h2.y, end.x, end.y);
    }
    return path.close();
}

// Open curve through every point; the clamped neighbours make each end handle aim at its own
// neighbour.
Path smoothLine(const std::vector<Point>& points) {
    Path path;
    if (points.size() < 2) {
        return path;
    }
    path.moveTo(points[0].x, points[0].y);
    for (std::size_t i = 0; i + 1 < points.size(); ++i) {
        const auto at = static_cast<std::ptrdiff_t>(i);
        Point h1;
        Point h2;
        handles(clampedAt(points, at - 1), points[i], points[i + 1], clampedAt(points, at + 2), h1, h2);
        path.cubicTo(h1.x, h1.y, h2.x, h2.y, points[i + 1].x, points[i + 1].y);
    }
    return path;
}

// Appends the right half in reverse with x negated, skipping points on the axis so they are not
// doubled: {(0,-10),(5,0),(0,10)} becomes {(0,-10),(5,0),(0,10),(-5,0)}, a loop for smoothLoop.
std::vector<Point> mirrorHalf(const std::vector<Point>& rightHalf) {
    std::vector<Point> loop = rightHalf;
    for (auto point = rightHalf.rbegin(); point != rightHalf.rend(); ++point) {
        if (point->x != 0.0f) {
            loop.push_back({-point->x, point->y});
        }
    }
    return loop;
}

// Follows the same curve as smoothLine and returns (n−1)·perSegment+1 points: each segment starts
// at t=0 and stops short of 1, then the last point is added. Three points at 4 per segment give 9
// samples.
std::vector<Point> sampleSmooth(const std::vector<Point>& points, int perSegment) {
    std::vector<Point> samples;
    if (points.size() < 2) {
        return points;
    }
    for (std::size_t i = 0; i + 1 < points.size(); ++i) {
        const auto at = static_cast<std::ptrdiff_t>(i);
        Point h1;
        Point h2;
        handles(clampedAt(points, at - 1), points[i], points[i + 1], clampedAt(points, at + 2), h1, h2);
        for (int step = 0; step < perSegment; ++step) {
            const float t = static_cast<float>(step) / static_cast<float>(perSegment);
            samples.push_back(cubicPoint(points[i], h1, h2, points[i + 1], t));
        }
    }
    samples.push_back(points.back());
    return samples;
}

// Outline of a strip around the spine: the left side forward, then the right side backward. The
// width changes linearly with distance along the spine, and each normal comes from the point's two
// neighbours. The 1e-3 floors keep a zero-length spine or repeated points from dividing by zero.
Path ribbon(const std::vector<Point>& spine, float startWidth, float endWidth) {
    Path path;
    const std::size_t n = spine.size();
    if (n < 2) {
        return path;
    }
    std::vector<float> along(n, 0.0f);
    for (std::size_t i = 1; i < n; ++i) {
        const Point step = minus(spine[i], spine[i - 1]);
        along[i] = along[i - 1] + std::hypot(step.x, step.y);
    }
    const float total = std::max(along.back(), 1e-3f);
    std::vector<Point> left;
    std::vector<Point> right;
    for (std::size_t i = 0; i < n; ++i) {
        const Point tangent = minus(spine[std::min(i + 1, n - 1)], spine[i == 0 ? 0 : i - 1]);
        const float length = std::max(std::hypot(tangent.x, tangent.y), 1e-3f);
        const Point normal{-tangent.y / length, tangent.x / length};
        const float half = 0.5f * (startWidth + (endWidth - startWidth) * along[i] / total);
        left.push_back(plus(spine[i], times(normal, half)));
        right.push_back(minus(spine[i], times(normal, half)));
    }
    std::vector<Point> outline = left;
    outline.insert(outline.end(), right.rbegin(), right.rend());
    path.addPolygon(outline);
    return path;
}

// Each bump takes 8 steps along the arc and rises in a half-circle profile to radius + depth at
// its middle. Count 3 gives 24 steps and 25 points, and the final point is held at the plain
// radius. A count below 1 counts as 1.
std::vector<Point> scallops(Point centre, float radius, float depth, int count, float fromDegrees,
                            float toDegrees) {
    constexpr int kStepsPerBump = 8;
    std::vector<Point> points;
    const int steps = std::max(1, count) * kStepsPerBump;
    for (int step = 0; step <= steps; ++step) {
        const float u = static_cast<float>(step % kStepsPerBump) / static_cast<float>(kStepsPerBump);
        const float bump =
            step == steps ? 0.0f : std::sqrt(std::max(0.0f, 1.0f - (2.0f * u - 1.0f) * (2.0f * u - 1.0f)));
        const float angle =
            fromDegrees + (toDegrees - fromDegrees) * static_cast<float>(step) / static_cast<float>(steps);
        points.push_back(polar(centre, radius + depth * bump, angle));
    }
    return points;
}

// With startContour false, the first point joins the path's current contour by a line instead of
// starting a new one.
void lineThrough(Path& path, const std::vector<Point>& points, bool startContour) {
    for (std::size_t i = 0; i < points.size(); ++i) {
        if (i == 0 && startContour) {
            path.moveTo(points[i].x, points[i].y);
        } else {
            path.lineTo(points[i].x, points[i].y);
        }
    }
}

} // namespace kovra::assetgen::outfit
