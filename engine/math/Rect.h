// Axis-aligned rectangle: texture regions, bounding boxes and hit areas.
#pragma once

#include "engine/math/Size.h"
#include "engine/math/Vec2.h"

namespace kovra {

// origin is the corner with the smallest coordinates for a positive size; sizes are not normalised,
// so with a negative width getMaxX is below getMinX.
class Rect {
public:
    constexpr Rect() = default;
    constexpr Rect(float x, float y, float width, float height) : origin(x, y), size(width, height) {}
    constexpr Rect(const Vec2& o, const Size& s) : origin(o), size(s) {}

    void setRect(float x, float y, float width, float height) {
        origin.set(x, y);
        size.setSize(width, height);
    }

    float getMinX() const { return origin.x; }
    float getMidX() const { return origin.x + size.width / 2.0f; }
    float getMaxX() const { return origin.x + size.width; }
    float getMinY() const { return origin.y; }
    float getMidY() const { return origin.y + size.height / 2.0f; }
    float getMaxY() const { return origin.y + size.height; }

    // Origins equal by Vec2::equals and sizes by Size::equals.
    bool equals(const Rect& r) const { return origin.equals(r.origin) && size.equals(r.size); }
    // All four edges belong to the rectangle.
    bool containsPoint(const Vec2& p) const {
        return p.x >= getMinX() && p.x <= getMaxX() && p.y >= getMinY() && p.y <= getMaxY();
    }
    // Rectangles that only touch along an edge intersect.
    bool intersectsRect(const Rect& r) const;
    // The smallest rectangle, with a positive size, that covers both.
    Rect unionWithRect(const Rect& r) const;

    friend constexpr bool operator==(const Rect&, const Rect&) = default;

    static const Rect ZERO;

    Vec2 origin;
    Size size;
};

inline constexpr Rect Rect::ZERO{0.0f, 0.0f, 0.0f, 0.0f};

} // namespace kovra
