// Path building and flattening.
#include "tools/assetgen/Path.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace kovra::assetgen {
namespace {

constexpr float kDegrees = std::numbers::pi_v<float> / 180.0f;

float distance(Point a, Point b) {
    return std::hypot(b.x - a.x, b.y - a.y);
}

// Enough segments that each spans about one pixel of the curve's control polygon.
int segmentsFor(float polygonLength) {
    // The polygon length is measured after the transform, so the count follows the drawn size. For
    // example, a length of 37.2 gives 38 segments, 0.5 is raised to 2, and 5000 is capped at 1024.
    return std::clamp(static_cast<int>(std::ceil(polygonLength)), 2, 1024);
}

// These are quadratic Bezier weights u², 2ut and t². At t = 0 the result is p0 and at t = 1 it is
// p1; at t = 0.5 the weights are 1/4, 1/2 and 1/4.
Point quadPoint(Point p0, Point c, Point p1, float t) {
    const float u = 1.0f - t;
    return {u * u * p0.x + 2 * u * t * c.x + t * t * p1.x, u * u * p0.y + 2 * u * t * c.y + t * t * p1.y};
}

} // namespace

// The four Bernstein weights always sum to 1. At t = 0.5 they are 1/8, 3/8, 3/8 and 1/8, so the
// controls pull the midpoint but the curve still ends exactly on p1.
Point cubicPoint(Point p0, Point c1, Point c2, Point p1, float t) {
    const float u = 1.0f - t;
    const float w0 = u * u * u;
    const float w1 = 3 * u * u * t;
    const float w2 = 3 * u * t * t;
    const float w3 = t * t * t;
    return {w0 * p0.x + w1 * c1.x + w2 * c2.x + w3 * p1.x, w0 * p0.y + w1 * c1.y + w2 * c2.y + w3 * p1.y};
}

// After's formula assumes x' = a·x + c·y + tx and y' = b·x + d·y + ty. So this turns positive
// degrees from +x toward +y, which is clockwise on a y-down bitmap.
Affine Affine::rotation(float degrees) {
    const float c = std::cos(degrees * kDegrees);
    const float s = std::sin(degrees * kDegrees);
    return {c, s, -s, c, 0.0f, 0.0f};
}

// Order matters: A.after(B) runs B first. The translation column is B's offset mapped through A,
// plus A's own offset.
Affine Affine::after(const Affine& other) const {
    // (this after other)(p) = this(other(p))
    return {a * other.a + c * other.b, b * other.a + d * other.b,        a * other.c + c * other.d,
            b * other.c + d * other.d, a * other.tx + c * other.ty + tx, b * other.tx + d * other.ty + ty};
}

// This is the square root of the absolute determinant, so mirroring still gives a positive value.
// A scale of (2, 8) gives 4, and any rotation gives 1.
float Affine::meanScale() const {
    return std::sqrt(std::abs(a * d - b * c));
}

// A drawing verb after close(), or on an empty path, needs a Move. This starts the new contour
// where the last one ended; an empty path starts at the default point.
void Path::ensureStarted() {
    if (!_open) {
        moveTo(lastPoint().x, lastPoint().y);
    }
}

// The endpoint sits in the last used slot of each verb. Close stores no point, so the search walks
// past it to the element before.
Point Path::lastPoint() const {
    for (auto element = _elements.rbegin(); element != _elements.rend(); ++element) {
        switch (element->verb) {
        case Verb::Move:
        case Verb::Line:
            return element->points[0];
        case Verb::Quad:
            return element->points[1];
        case Verb::Cubic:
            return element->points[2];
        case Verb::Close:
            break;
        }
    }
    return {};
}

Path& Path::moveTo(float x, float y) {
    _elements.push_back({Verb::Move, {{x, y}}});
    _open = true;
    return *this;
}

Path& Path::lineTo(float x, float y) {
    ensureStarted();
    _elements.push_back({Verb::Line, {{x, y}}});
    return *this;
}

Path& Path::quadTo(float cx, float cy, float x, float y) {
    ensureStarted();
    _elements.push_back({Verb::Quad, {{cx, cy}, {x, y}}});
    return *this;
}

Path& Path::cubicTo(float c1x, float c1y, float c2x, float c2y, float x, float y) {
    ensureStarted();
    _elements.push_back({Verb::Cubic, {{c1x, c1y}, {c2x, c2y}, {x, y}}});
    return *this;
}

// Each piece is one cubic with the usual tangent length 4/3·tan(step/4). For example, 0 to 360
// degrees gives 4 pieces with a handle of about 0.5523. A zero sweep still yields one degenerate
// cubic.
Path& Path::arcTo(float cx, float cy, float rx, float ry, float fromDegrees, float toDegrees) {
    // Pieces of at most 90 degrees, each a cubic; exact enough for art (under 0.03 % of the radius).
    const int pieces = std::max(1, static_cast<int>(std::ceil(std::abs(toDegrees - fromDegrees) / 90.0f)));
    const float step = (toDegrees - fromDegrees) / static_cast<float>(pieces) * kDegrees;
    const float handle = 4.0f / 3.0f * std::tan(step / 4.0f);
    float angle = fromDegrees * kDegrees;
    const Point start{cx + rx * std::cos(angle), cy + ry * std::sin(angle)};
    // An open contour is joined to the arc by a straight line, so consecutive arcs form one
    // outline.
    if (_open) {
        lineTo(start.x, start.y);
    } else {
        moveTo(start.x, start.y);
    }
    for (int piece = 0; piece < pieces; ++piece) {
        const float next = angle + step;
        const float c0 = std::cos(angle);
        const float s0 = std::sin(angle);
        const float c1 = std::cos(next);
        const float s1 = std::sin(next);
        // The first control steps forward along the tangent (−sin, cos) at the start angle, and
        // the second steps back along the tangent at the end angle.
        cubicTo(cx + rx * (c0 - handle * s0), cy + ry * (s0 + handle * c0), cx + rx * (c1 + handle * s1),
                cy + ry * (s1 - handle * c1), cx + rx * c1, cy + ry * s1);
        angle = next;
    }
    return *this;
}

// Nothing is added unless a contour is open, so closing twice records a single Close.
Path& Path::close() {
    if (_open) {
        _elements.push_back({Verb::Close, {}});
        _open = false;
    }
    return *this;
}

Path& Path::addRect(float x, float y, float width, float height) {
    return addPolygon({{x, y}, {x + width, y}, {x + width, y + height}, {x, y + height}});
}

Path& Path::addRoundRect(float x, float y, float width, float height, float radius) {
    // The radius cannot exceed half the shorter side; a 10 by 4 box asked for radius 5 gets radius
    // 2.
    const float r = std::clamp(radius, 0.0f, std::min(width, height) * 0.5f);
    if (r <= 0.0f) {
        return addRect(x, y, width, height);
    }
    // Clearing the flag makes the first arc begin with a Move. Each later arc is then linked by a
    // line that forms one straight side.
    _open = false;
    arcTo(x + width - r, y + r, r, r, -90.0f, 0.0f);
    arcTo(x + width - r, y + height - r, r, r, 0.0f, 90.0f);
    arcTo(x + r, y + height - r, r, r, 90.0f, 180.0f);
    arcTo(x + r, y + r, r, r, 180.0f, 270.0f);
    return close();
}

Path& Path::addCircle(float cx, float cy, float radius) {
    return addEllipse(cx, cy, radius, radius);
}

Path& Path::addEllipse(float cx, float cy, float rx, float ry) {
    // The flag is cleared so the ellipse never joins an open contour that came before it.
    _open = false;
    arcTo(cx, cy, rx, ry, 0.0f, 360.0f);
    return close();
}

Path& Path::addPolygon(std::initializer_list<Point> points) {
    return addPolygon(std::vector<Point>(points));
}

Path& Path::addPolygon(const std::vector<Point>& points) {
    // A single point yields just a Move and a Close.
    if (points.empty()) {
        return *this;
    }
    moveTo(points.front().x, points.front().y);
    for (std::size_t i = 1; i < points.size(); ++i) {
        lineTo(points[i].x, points[i].y);
    }
    return close();
}

Path& Path::addPath(const Path& other, const Affine& transform) {
    // Affine maps carry Bezier control points exactly.
    for (Element element : other._elements) {
        for (Point& point : element.points) {
            point = transform.apply(point);
        }
        _elements.push_back(element);
    }
    _open = false;
    return *this;
}

Path Path::transformed(const Affine& transform) const {
    Path result;
    result.addPath(*this, transform);
    return result;
}

// Points are transformed before subdividing, so curves are split at output resolution. Every curve
// starts from the previous element's endpoint, held in last.
std::vector<Path::Contour> Path::flattened(const Affine& transform) const {
    std::vector<Contour> contours;
    Point last{};
    for (const Element& element : _elements) {
        Point p[3];
        for (int i = 0; i < 3; ++i) {
            p[i] = transform.apply(element.points[i]);
        }
        switch (element.verb) {
        case Verb::Move:
            contours.push_back({{p[0]}, false});
            last = p[0];
            break;
        case Verb::Line:
            contours.back().points.push_back(p[0]);
            last = p[0];
            break;
        case Verb::Quad: {
            const int segments = segmentsFor(distance(last, p[0]) + distance(p[0], p[1]));
            // Sampling starts at i = 1 because the start point is already in the contour. The
            // final sample at t = 1 lands exactly on the endpoint.
            for (int i = 1; i <= segments; ++i) {
                contours.back().points.push_back(
                    quadPoint(last, p[0], p[1], static_cast<float>(i) / static_cast<float>(segments)));
            }
            last = p[1];
            break;
        }
        case Verb::Cubic: {
            const int segments =
                segmentsFor(distance(last, p[0]) + distance(p[0], p[1]) + distance(p[1], p[2]));
            for (int i = 1; i <= segments; ++i) {
                contours.back().points.push_back(
                    cubicPoint(last, p[0], p[1], p[2], static_cast<float>(i) / static_cast<float>(segments)));
            }
            last = p[2];
            break;
        }
        case Verb::Close:
            // Close only marks the contour; it adds no point back to the start.
            contours.back().closed = true;
            break;
        }
    }
    return contours;
}

// Curves count by their flattened samples, not their control points. A path with no points returns
// a default Box.
Box Path::bounds() const {
    bool any = false;
    Box box;
    for (const Contour& contour : flattened()) {
        for (Point p : contour.points) {
            // The first point seeds the box, so Box's initial values never enter the result.
            if (!any) {
                box = {p.x, p.y, p.x, p.y};
                any = true;
                continue;
            }
            box.left = std::min(box.left, p.x);
            box.top = std::min(box.top, p.y);
            box.right = std::max(box.right, p.x);
            box.bottom = std::max(box.bottom, p.y);
        }
    }
    return box;
}

} // namespace kovra::assetgen
