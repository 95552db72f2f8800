// Vector outlines for the generator's art: contours of lines and Bezier curves (arcs are kept as
// cubics), flattened into straight segments only when drawn, at the resolution they are drawn at;
// and the 2D affine transforms that place them.
#pragma once

#include <initializer_list>
#include <vector>

namespace kovra::assetgen {

struct Point {
    float x = 0.0f;
    float y = 0.0f;
};

// The point at t (0 to 1) along the cubic Bezier from p0 to p1 with control points c1 and c2.
Point cubicPoint(Point p0, Point c1, Point c2, Point p1, float t);

struct Box {
    float left = 0.0f;
    float top = 0.0f;
    float right = 0.0f;
    float bottom = 0.0f;

    float width() const { return right - left; }
    float height() const { return bottom - top; }
    Point centre() const { return {(left + right) * 0.5f, (top + bottom) * 0.5f}; }
};

// x' = a x + c y + tx, y' = b x + d y + ty. Image space: y grows downwards, so a positive rotation
// turns clockwise on screen.
struct Affine {
    float a = 1.0f;
    float b = 0.0f;
    float c = 0.0f;
    float d = 1.0f;
    float tx = 0.0f;
    float ty = 0.0f;

    static Affine translation(float x, float y) { return {1.0f, 0.0f, 0.0f, 1.0f, x, y}; }
    static Affine scaling(float sx, float sy) { return {sx, 0.0f, 0.0f, sy, 0.0f, 0.0f}; }
    static Affine rotation(float degrees);
    // This transform applied after the other one.
    Affine after(const Affine& other) const;
    Point apply(Point p) const { return {a * p.x + c * p.y + tx, b * p.x + d * p.y + ty}; }
    // The factor by which lengths grow, for choosing how finely to flatten.
    float meanScale() const;
};

class Path {
public:
    Path& moveTo(float x, float y);
    Path& lineTo(float x, float y);
    Path& quadTo(float cx, float cy, float x, float y);
    Path& cubicTo(float c1x, float c1y, float c2x, float c2y, float x, float y);
    // An arc of the ellipse around (cx, cy) from one angle to the other (degrees, 0 = +x, 90 = +y,
    // i.e. down), joined to the current contour by a line, or starting a new one when there is none.
    Path& arcTo(float cx, float cy, float rx, float ry, float fromDegrees, float toDegrees);
    // Marks the current contour closed (filling closes every contour anyway; stroking does not).
    Path& close();

    // Whole closed contours.
    Path& addRect(float x, float y, float width, float height);
    Path& addRoundRect(float x, float y, float width, float height, float radius);
    Path& addCircle(float cx, float cy, float radius);
    Path& addEllipse(float cx, float cy, float rx, float ry);
    Path& addPolygon(std::initializer_list<Point> points);
    Path& addPolygon(const std::vector<Point>& points);
    // The contours of the other path, transformed.
    Path& addPath(const Path& other, const Affine& transform = {});

    struct Contour {
        std::vector<Point> points;
        bool closed = false;
    };
    // The contours transformed and flattened finely enough for their size after the transform.
    std::vector<Contour> flattened(const Affine& transform = {}) const;
    Path transformed(const Affine& transform) const;
    // The box around the flattened outline; all zero for an empty path.
    Box bounds() const;
    bool empty() const { return _elements.empty(); }

private:
    enum class Verb { Move, Line, Quad, Cubic, Close };
    struct Element {
        Verb verb;
        Point points[3]; // the curve's control points, then its end point
    };

    void ensureStarted();
    Point lastPoint() const;

    std::vector<Element> _elements;
    bool _open = false; // a contour is started and takes further segments
};

} // namespace kovra::assetgen
