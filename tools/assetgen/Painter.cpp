// Scanline rasterising with exact horizontal coverage and several sub-rows per pixel, strokes
// built as unions of segment quads and round joins, and lettering from FreeType outlines.
#include "tools/assetgen/Painter.h"

#include "engine/core/Log.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H

#include <algorithm>
#include <array>
#include <cmath>
#include <mutex>
#include <numbers>
#include <optional>

namespace kovra::assetgen {
namespace {

// ---- Rasterising -------------------------------------------------------------------------------

constexpr int kSubRows = 8;

// Each edge is stored top to bottom, with y0 below y1 in value; `direction` keeps which way the
// polygon ran along it, so the winding count can still be computed after the endpoints are
// swapped.
struct Edge {
    float x0;
    float y0;
    float x1;
    float y1;
    int direction; // +1 downwards, -1 upwards
};

// The x at which one sub-row's sample line meets an edge, with that edge's direction; sorted by x,
// the directions are summed left to right into the winding number.
struct Crossing {
    float x;
    int direction;
};

// Each polygon is closed implicitly from its last point back to its first. Horizontal edges are
// dropped because no sample line crosses them and they would divide by zero below. Edges with a
// NaN or infinite coordinate are dropped because their sum is not finite. Sorting by top y lets
// rasterise activate edges with a single forward cursor.
std::vector<Edge> edgesOf(const std::vector<std::vector<Point>>& polygons) {
    std::vector<Edge> edges;
    for (const std::vector<Point>& polygon : polygons) {
        for (std::size_t i = 0; i < polygon.size(); ++i) {
            const Point a = polygon[i];
            const Point b = polygon[(i + 1) % polygon.size()];
            if (a.y == b.y || !std::isfinite(a.x + a.y + b.x + b.y)) {
                continue;
            }
            edges.push_back(a.y < b.y ? Edge{a.x, a.y, b.x, b.y, 1} : Edge{b.x, b.y, a.x, a.y, -1});
        }
    }
    std::sort(edges.begin(), edges.end(), [](const Edge& l, const Edge& r) { return l.y0 < r.y0; });
    return edges;
}

// Adds `weight` times the covered length of [from, to) to each pixel of the row.
void addSpan(std::vector<float>& row, int left, float from, float to, float weight) {
    // `from` and `to` are made relative to `left` and clamped to the row. Example: row size 4,
    // left 10, from 11.25, to 13.5, weight 0.125 gives pixel 1 0.75×0.125, pixel 2 0.125 and pixel
    // 3 0.5×0.125.
    const float limit = static_cast<float>(row.size());
    from = std::clamp(from - static_cast<float>(left), 0.0f, limit);
    to = std::clamp(to - static_cast<float>(left), 0.0f, limit);
    if (to <= from) {
        return;
    }
    const int first = static_cast<int>(from);
    // When `to` equals the row length, its integer part is one past the end. It is pulled back to
    // the last pixel, which then gets a full (to − last) = 1 share.
    const int last = std::min(static_cast<int>(to), static_cast<int>(row.size()) - 1);
    if (first == last) {
        row[static_cast<std::size_t>(first)] += (to - from) * weight;
        return;
    }
    row[static_cast<std::size_t>(first)] += (static_cast<float>(first + 1) - from) * weight;
    for (int x = first + 1; x < last; ++x) {
        row[static_cast<std::size_t>(x)] += weight;
    }
    row[static_cast<std::size_t>(last)] += (to - static_cast<float>(last)) * weight;
}

// NonZero fills any non-zero winding; any other rule fills odd windings only.
bool inside(int winding, FillRule rule) {
    return rule == FillRule::NonZero ? winding != 0 : (winding & 1) != 0;
}

// Calls plot(x, y, coverage) for every pixel the polygons cover.
template <typename Plot>
void rasterise(const std::vector<std::vector<Point>>& polygons, FillRule rule, int width, int height,
               Plot plot) {
    const std::vector<Edge> edges = edgesOf(polygons);
    if (edges.empty()) {
        return;
    }
    // The edges are sorted by y0, so the first edge already holds the topmost y. Only x extent and
    // the lowest y1 need a scan.
    float minX = edges.front().x0;
    float maxX = minX;
    float maxY = edges.front().y1;
    for (const Edge& edge : edges) {
        minX = std::min({minX, edge.x0, edge.x1});
        maxX = std::max({maxX, edge.x0, edge.x1});
        maxY = std::max(maxY, edge.y1);
    }
    // The scanned box is clipped to the target. A shape wholly off the target returns without
    // plotting.
    const int left = std::max(0, static_cast<int>(std::floor(minX)));
    const int right = std::min(width - 1, static_cast<int>(std::ceil(maxX)));
    const int top = std::max(0, static_cast<int>(std::floor(edges.front().y0)));
    const int bottom = std::min(height - 1, static_cast<int>(std::ceil(maxY)));
    if (left > right || top > bottom) {
        return;
    }
    // Coverage is summed over the sub-rows of one pixel row. Each sub-row adds at most 1/kSubRows
    // to a pixel, because spans between successive crossings never overlap.
    std::vector<float> row(static_cast<std::size_t>(right - left + 1));
    std::vector<const Edge*> active;
    std::vector<Crossing> crossings;
    std::size_t nextEdge = 0;
    for (int y = top; y <= bottom; ++y) {
        std::fill(row.begin(), row.end(), 0.0f);
        const float rowBottom = static_cast<float>(y + 1);
        // Edges are activated once their top is above this row's bottom. Edges whose bottom is at
        // or above the row's top are retired, so `active` holds only edges that can cross this
        // row.
        while (nextEdge < edges.size() && edges[nextEdge].y0 < rowBottom) {
            active.push_back(&edges[nextEdge++]);
        }
        std::erase_if(active, [y](const Edge* edge) { return edge->y1 <= static_cast<float>(y); });
        for (int sub = 0; sub < kSubRows; ++sub) {
            // Samples sit at sub-row centres: for y = 5 and kSubRows = 8, they fall at 5.0625,
            // 5.1875, … 5.9375.
            const float sampleY = static_cast<float>(y) + (static_cast<float>(sub) + 0.5f) / kSubRows;
            crossings.clear();
            for (const Edge* edge : active) {
                // The range is half-open, [y0, y1). Where two edges share a vertex, a sample at
                // that vertex's y crosses only one of them, so the winding is not counted twice.
                if (sampleY < edge->y0 || sampleY >= edge->y1) {
                    continue;
                }
                const float t = (sampleY - edge->y0) / (edge->y1 - edge->y0);
                crossings.push_back({edge->x0 + (edge->x1 - edge->x0) * t, edge->direction});
            }
            std::sort(crossings.begin(), crossings.end(),
                      [](const Crossing& l, const Crossing& r) { return l.x < r.x; });
            int winding = 0;
            // The winding after crossing i decides whether the span up to crossing i+1 is inside.
            // The last crossing only closes a span.
            for (std::size_t i = 0; i + 1 < crossings.size(); ++i) {
                winding += crossings[i].direction;
                if (inside(winding, rule)) {
                    addSpan(row, left, crossings[i].x, crossings[i + 1].x, 1.0f / kSubRows);
                }
            }
        }
        for (int x = left; x <= right; ++x) {
            const float coverage = row[static_cast<std::size_t>(x - left)];
            if (coverage > 0.0f) {
                // The clamp to 1 absorbs float rounding in the summed sub-row shares.
                plot(x, y, std::min(coverage, 1.0f));
            }
        }
    }
}

// ---- Geometry helpers --------------------------------------------------------------------------

Affine inverse(const Affine& m) {
    // A singular transform has no inverse. It yields the all-zero map, which sends every point to
    // the origin, rather than dividing by zero.
    const float determinant = m.a * m.d - m.b * m.c;
    if (determinant == 0.0f) {
        return {0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f};
    }
    const float inv = 1.0f / determinant;
    return {m.d * inv,
            -m.b * inv,
            -m.c * inv,
            m.a * inv,
            (m.c * m.ty - m.d * m.tx) * inv,
            (m.b * m.tx - m.a * m.ty) * inv};
}

// This is the shoelace sum over the implicitly closed polygon. Only its sign is used, to tell the
// two orientations apart.
float signedArea(const std::vector<Point>& polygon) {
    float area = 0.0f;
    for (std::size_t i = 0; i < polygon.size(); ++i) {
        const Point a = polygon[i];
        const Point b = polygon[(i + 1) % polygon.size()];
        area += a.x * b.y - b.x * a.y;
    }
    return area * 0.5f;
}

// Every piece of a stroke winds the same way, so that the non-zero rule unites them.
void pushOriented(std::vector<std::vector<Point>>& polygons, std::vector<Point> polygon) {
    // Negative-area polygons are reversed, so every piece has the same orientation. Overlapping
    // quads, joins and discs then add to the winding instead of cancelling to zero.
    if (signedArea(polygon) < 0.0f) {
        std::reverse(polygon.begin(), polygon.end());
    }
    polygons.push_back(std::move(polygon));
}

std::vector<Point> disc(Point centre, float radius) {
    // The segment count is about two per unit of radius, clamped to 8–96. A radius of 3 gives 8
    // segments, 20 gives 40, and 100 gives 96.
    const int segments = std::clamp(static_cast<int>(radius * 2.0f), 8, 96);
    std::vector<Point> points;
    points.reserve(static_cast<std::size_t>(segments));
    for (int i = 0; i < segments; ++i) {
        const float angle =
            2.0f * std::numbers::pi_v<float> * static_cast<float>(i) / static_cast<float>(segments);
        points.push_back({centre.x + radius * std::cos(angle), centre.y + radius * std::sin(angle)});
    }
    return points;
}

// The unit normal of the segment from a to b scaled to the half width; none for a zero length.
std::optional<Point> segmentNormal(Point a, Point b, float halfWidth) {
    // The direction (dx, dy) is turned to (−dy, dx) and scaled. For a = (0,0), b = (4,0) and half
    // width 2, the normal is (0,2).
    const float length = std::hypot(b.x - a.x, b.y - a.y);
    if (length <= 0.0f) {
        return std::nullopt;
    }
    return Point{-(b.y - a.y) / length * halfWidth, (b.x - a.x) / length * halfWidth};
}

// Where two segments meet: a round join at a corner, and for the slight turns of a flattened curve
// just the two thin wedges that close the gap between the segments' quads.
void pushJoin(std::vector<std::vector<Point>>& polygons, Point at, Point before, Point after,
              float halfWidth) {
    // Both normals have length halfWidth, so their dot product is halfWidth² times the cosine of
    // the turn. Comparing it with 0.97·halfWidth² picks the round join for sharper turns. A
    // zero-length neighbouring segment also gets a disc.
    constexpr float kRoundBelowCosine = 0.97f; // turns sharper than about 14 degrees
    const auto in = segmentNormal(before, at, halfWidth);
    const auto out = segmentNormal(at, after, halfWidth);
    if (!in || !out || (in->x * out->x + in->y * out->y) < kRoundBelowCosine * halfWidth * halfWidth) {
        pushOriented(polygons, disc(at, halfWidth));
        return;
    }
    // A triangle is pushed on both sides of the point, because which side leaves the gap depends
    // on the direction of the turn. The wedge on the inner side merely overlaps the quads.
    pushOriented(polygons, {at, {at.x + in->x, at.y + in->y}, {at.x + out->x, at.y + out->y}});
    pushOriented(polygons, {at, {at.x - in->x, at.y - in->y}, {at.x - out->x, at.y - out->y}});
}

// Each segment becomes a quad of the given half width. A closed contour also strokes the segment
// from its last point back to its first. A one-point contour gets no quad, only its disc below.
std::vector<std::vector<Point>> strokePolygons(const std::vector<Path::Contour>& contours, float halfWidth) {
    std::vector<std::vector<Point>> polygons;
    for (const Path::Contour& contour : contours) {
        const std::vector<Point>& points = contour.points;
        const std::size_t count = points.size();
        if (count == 0) {
            continue;
        }
        const std::size_t segments = contour.closed ? count : count - 1;
        for (std::size_t i = 0; i < segments && count > 1; ++i) {
            const Point a = points[i];
            const Point b = points[(i + 1) % count];
            if (const auto n = segmentNormal(a, b, halfWidth)) {
                pushOriented(polygons, {{a.x + n->x, a.y + n->y},
                                        {b.x + n->x, b.y + n->y},
                                        {b.x - n->x, b.y - n->y},
                                        {a.x - n->x, a.y - n->y}});
            }
        }
        for (std::size_t i = 0; i < count; ++i) {
            // The ends of an open contour get disc caps. Contours of one or two points get a disc
            // at every point, because a two-point closed contour's neighbours would be the same
            // point.
            const bool end = !contour.closed && (i == 0 || i + 1 == count);
            if (end || count < 3) {
                pushOriented(polygons, disc(points[i], halfWidth));
                continue;
            }
            pushJoin(polygons, points[i], points[(i + count - 1) % count], points[(i + 1) % count],
                     halfWidth);
        }
    }
    return polygons;
}

// Filling uses the flattened points as they are. edgesOf closes every polygon whether or not the
// contour was marked closed.
std::vector<std::vector<Point>> pointsOf(const std::vector<Path::Contour>& contours) {
    std::vector<std::vector<Point>> polygons;
    polygons.reserve(contours.size());
    for (const Path::Contour& contour : contours) {
        polygons.push_back(contour.points);
    }
    return polygons;
}

// ---- Lettering ---------------------------------------------------------------------------------

// Outlines are read at this em size and scaled, so that hinting never bends them.
constexpr float kOutlineEm = 2048.0f;

// faces[0] is the regular face and faces[1] the bold one, the order textPath indexes them by. A
// face that failed to open stays null.
struct Typeface {
    FT_Library library = nullptr;
    std::array<FT_Face, 2> faces{};
    bool loaded = false;
};

std::mutex& typefaceMutex() {
    static std::mutex mutex;
    return mutex;
}

// Opened once and kept for the life of the program; guarded by typefaceMutex().
Typeface& typeface() {
    static Typeface typeface;
    if (typeface.loaded) {
        return typeface;
    }
    // `loaded` is set before anything is opened, so a failed start is logged once and not retried
    // on later calls.
    typeface.loaded = true;
    constexpr std::array<const char*, 2> kPaths{"/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
                                                "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf"};
    if (FT_Init_FreeType(&typeface.library) != 0) {
        log("assetgen: FreeType cannot start");
        return typeface;
    }
    for (std::size_t i = 0; i < kPaths.size(); ++i) {
        // Each face is sized to kOutlineEm pixels per em. OutlineSink scales the outlines down
        // from that size.
        if (FT_New_Face(typeface.library, kPaths[i], 0, &typeface.faces[i]) != 0 ||
            FT_Set_Pixel_Sizes(typeface.faces[i], 0, static_cast<FT_UInt>(kOutlineEm)) != 0) {
            log("assetgen: cannot open the face %s", kPaths[i]);
            typeface.faces[i] = nullptr;
        }
    }
    return typeface;
}

// `map` turns 26.6 units at the outline em into path units. It multiplies by `scale` and negates
// y, because FreeType's y grows upwards and the path's grows downwards. With pixelSize 32 the
// scale is 1/64, so an x of 1024 em pixels lands at penX + 16.
struct OutlineSink {
    Path* path;
    float scale;
    float penX;
    Point map(const FT_Vector* v) const {
        return {penX + static_cast<float>(v->x) / 64.0f * scale, -static_cast<float>(v->y) / 64.0f * scale};
    }
};

int outlineMove(const FT_Vector* to, void* user) {
    auto* sink = static_cast<OutlineSink*>(user);
    // Closing first ends the previous contour before the new one starts. A move at the very start
    // closes nothing that was drawn.
    sink->path->close();
    const Point p = sink->map(to);
    sink->path->moveTo(p.x, p.y);
    return 0;
}

int outlineLine(const FT_Vector* to, void* user) {
    auto* sink = static_cast<OutlineSink*>(user);
    const Point p = sink->map(to);
    sink->path->lineTo(p.x, p.y);
    return 0;
}

int outlineConic(const FT_Vector* control, const FT_Vector* to, void* user) {
    auto* sink = static_cast<OutlineSink*>(user);
    const Point c = sink->map(control);
    const Point p = sink->map(to);
    sink->path->quadTo(c.x, c.y, p.x, p.y);
    return 0;
}

int outlineCubic(const FT_Vector* c1, const FT_Vector* c2, const FT_Vector* to, void* user) {
    auto* sink = static_cast<OutlineSink*>(user);
    const Point a = sink->map(c1);
    const Point b = sink->map(c2);
    const Point p = sink->map(to);
    sink->path->cubicTo(a.x, a.y, b.x, b.y, p.x, p.y);
    return 0;
}

} // namespace

// ---- Shaders -----------------------------------------------------------------------------------

Shader linearGradient(Point from, const Rgba& fromColour, Point to, const Rgba& toColour) {
    // The clamp keeps the squared length at least 1e-6, so equal endpoints do not divide by zero.
    const float dx = to.x - from.x;
    const float dy = to.y - from.y;
    const float lengthSquared = std::max(dx * dx + dy * dy, 1e-6f);
    return [=](Point p) {
        // t is the projection of p onto the gradient's direction, over its length squared. From
        // (0,0) to (10,0), the point (5,3) gives t = 0.5. Points beyond either end take the end
        // colour.
        const float t = std::clamp(((p.x - from.x) * dx + (p.y - from.y) * dy) / lengthSquared, 0.0f, 1.0f);
        return fromColour.mix(toColour, t);
    };
}

Shader radialGradient(Point centre, float radius, const Rgba& inner, const Rgba& outer) {
    return [=](Point p) {
        // t is the distance from the centre as a fraction of the radius, held at 1 outside the
        // circle.
        const float t =
            std::clamp(std::hypot(p.x - centre.x, p.y - centre.y) / std::max(radius, 1e-6f), 0.0f, 1.0f);
        return inner.mix(outer, t);
    };
}

// ---- Lettering ---------------------------------------------------------------------------------

Path textPath(std::string_view text, Face face, float pixelSize) {
    // The lock covers both the lazy opening of the faces and every FT_Load_Char. Both change the
    // shared faces and their glyph slot.
    std::lock_guard lock(typefaceMutex());
    Path path;
    FT_Face ftFace = typeface().faces[face == Face::Bold ? 1 : 0];
    if (ftFace == nullptr) {
        return path;
    }
    const FT_Outline_Funcs funcs{outlineMove, outlineLine, outlineConic, outlineCubic, 0, 0};
    OutlineSink sink{&path, pixelSize / kOutlineEm, 0.0f};
    // Each byte is loaded as its own character code. A character that fails to load is skipped,
    // and the pen does not advance for it.
    for (const char character : text) {
        if (FT_Load_Char(ftFace, static_cast<unsigned char>(character),
                         FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP) != 0) {
            continue;
        }
        FT_Outline_Decompose(&ftFace->glyph->outline, &funcs, &sink);
        // The glyph's last contour is closed before the pen moves to the next character.
        path.close();
        sink.penX += static_cast<float>(ftFace->glyph->advance.x) / 64.0f * sink.scale;
    }
    return path;
}

Path textCentred(std::string_view text, Face face, float capHeight, Point centre, float maxWidth) {
    constexpr float kMeasureSize = 1000.0f;
    // The faces never change, so their capital height is measured once.
    static const std::array<float, 2> kCapHeights{
        textPath("H", Face::Regular, kMeasureSize).bounds().height(),
        textPath("H", Face::Bold, kMeasureSize).bounds().height()};
    // The box is scaled so that a capital H comes out `capHeight` tall. Example: a measured cap of
    // 700 and a capHeight of 14 give a scale of 0.02.
    const float measuredCap = kCapHeights[face == Face::Bold ? 1 : 0];
    const Path raw = textPath(text, face, kMeasureSize);
    if (raw.empty() || measuredCap <= 0.0f) {
        return raw;
    }
    const Box box = raw.bounds();
    const float scale = capHeight / measuredCap;
    float scaleX = scale;
    // Only the width is squeezed, and only when a positive maxWidth is exceeded. A 3000-wide box
    // at scale 0.02 is 60 wide; with maxWidth 50, scaleX becomes 50/3000.
    if (maxWidth > 0.0f && box.width() * scale > maxWidth) {
        scaleX = maxWidth / box.width();
    }
    const Point middle = box.centre();
    // The raw box's centre is moved to the origin, scaled there, then moved to `centre`. The
    // text's bounding box, not its baseline, is what lands on `centre`.
    return raw.transformed(Affine::translation(centre.x, centre.y)
                               .after(Affine::scaling(scaleX, scale))
                               .after(Affine::translation(-middle.x, -middle.y)));
}

// ---- Painter -----------------------------------------------------------------------------------

void Painter::save() {
    // Only the transform is saved.
    _saved.push_back(_transform);
}

void Painter::restore() {
    // A restore without a matching save is ignored.
    if (_saved.empty()) {
        return;
    }
    _transform = _saved.back();
    _saved.pop_back();
}

void Painter::translate(float x, float y) {
    transform(Affine::translation(x, y));
}

void Painter::rotate(float degrees) {
    transform(Affine::rotation(degrees));
}

void Painter::scale(float sx, float sy) {
    transform(Affine::scaling(sx, sy));
}

void Painter::transform(const Affine& transform) {
    // The new transform is composed on the inside, so it acts on the caller's coordinates before
    // the transforms already in place.
    _transform = _transform.after(transform);
}

void Painter::fill(const Path& path, const Rgba& colour, FillRule rule) {
    fillContours(pointsOf(path.flattened(_transform)), nullptr, colour, rule);
}

void Painter::fill(const Path& path, const Shader& shader, FillRule rule) {
    fillContours(pointsOf(path.flattened(_transform)), &shader, {}, rule);
}

void Painter::stroke(const Path& path, float width, const Rgba& colour) {
    // Paths are flattened in pixel space. The width is scaled by the transform's mean scale, so a
    // non-uniform scale gives one averaged width, not an elliptical pen.
    const float halfWidth = width * 0.5f * _transform.meanScale();
    fillContours(strokePolygons(path.flattened(_transform), halfWidth), nullptr, colour, FillRule::NonZero);
}

void Painter::fillOutlined(const Path& path, const Rgba& fill, const Rgba& outline, float outlineWidth) {
    // The fill is drawn first. The stroke, centred on the path, then covers the fill's edge with
    // half its width.
    this->fill(path, fill);
    stroke(path, outlineWidth, outline);
}

void Painter::fillContours(const std::vector<std::vector<Point>>& contours, const Shader* shader,
                           const Rgba& colour, FillRule rule) {
    // Pixel centres are mapped back through the inverse, so shaders see the coordinates their
    // gradients were defined in.
    const Affine toUser = inverse(_transform);
    rasterise(contours, rule, _target.width(), _target.height(), [&](int x, int y, float coverage) {
        if (shader == nullptr) {
            _target.blend(x, y, colour, coverage);
            return;
        }
        const Point user = toUser.apply({static_cast<float>(x) + 0.5f, static_cast<float>(y) + 0.5f});
        _target.blend(x, y, (*shader)(user), coverage);
    });
}

void Painter::drawBitmap(const Bitmap& bitmap, float x, float y, float opacity) {
    if (bitmap.empty()) {
        return;
    }
    // The bitmap's rectangle is placed through the current transform. Only target pixels inside
    // its transformed bounds are visited.
    const Affine placed = _transform.after(Affine::translation(x, y));
    const Affine toSource = inverse(placed);
    Path outline;
    outline.addRect(0.0f, 0.0f, static_cast<float>(bitmap.width()), static_cast<float>(bitmap.height()));
    const Box box = outline.transformed(placed).bounds();
    const int left = std::max(0, static_cast<int>(std::floor(box.left)));
    const int top = std::max(0, static_cast<int>(std::floor(box.top)));
    const int right = std::min(_target.width() - 1, static_cast<int>(std::ceil(box.right)));
    const int bottom = std::min(_target.height() - 1, static_cast<int>(std::ceil(box.bottom)));
    for (int ty = top; ty <= bottom; ++ty) {
        for (int tx = left; tx <= right; ++tx) {
            const Point s = toSource.apply({static_cast<float>(tx) + 0.5f, static_cast<float>(ty) + 0.5f});
            // Subtracting half a pixel puts the sample grid on source pixel centres, which
            // bilinear weighting needs.
            const float sx = s.x - 0.5f;
            const float sy = s.y - 0.5f;
            const int x0 = static_cast<int>(std::floor(sx));
            const int y0 = static_cast<int>(std::floor(sy));
            // x0 or y0 of −1 is let through. A target pixel half outside the bitmap then blends
            // its inside corners with missing ones counted as zero, which fades the edge.
            if (x0 < -1 || y0 < -1 || x0 >= bitmap.width() || y0 >= bitmap.height()) {
                continue;
            }
            const float fx = sx - static_cast<float>(x0);
            const float fy = sy - static_cast<float>(y0);
            std::array<float, 4> sample{};
            const std::array<std::pair<int, int>, 4> corners{{{0, 0}, {1, 0}, {0, 1}, {1, 1}}};
            for (const auto& [cx, cy] : corners) {
                const int px = x0 + cx;
                const int py = y0 + cy;
                if (px < 0 || py < 0 || px >= bitmap.width() || py >= bitmap.height()) {
                    continue;
                }
                // These are bilinear weights. For fx = 0.25 and fy = 0.5, the four corners get
                // 0.375, 0.125, 0.375 and 0.125.
                const float weight = (cx != 0 ? fx : 1.0f - fx) * (cy != 0 ? fy : 1.0f - fy);
                const float* p = bitmap.pixel(px, py);
                for (std::size_t channel = 0; channel < 4; ++channel) {
                    sample[channel] += p[channel] * weight;
                }
            }
            // All four channels are interpolated alike, so the sample is blended as premultiplied,
            // scaled by the opacity.
            _target.blendPremultiplied(tx, ty, sample.data(), opacity);
        }
    }
}

} // namespace kovra::assetgen
