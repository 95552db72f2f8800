// Vec2 operations that are not on the per-frame path.
#include "engine/math/Vec2.h"

#include <algorithm>

namespace kovra {

void Vec2::rotate(const Vec2& point, float angle) {
    const float s = std::sin(angle);
    const float c = std::cos(angle);
    const float dx = x - point.x;
    const float dy = y - point.y;
    x = dx * c - dy * s + point.x;
    y = dx * s + dy * c + point.y;
}

void Vec2::clamp(const Vec2& min, const Vec2& max) {
    // Not std::clamp: its result is undefined when the bounds are reversed.
    x = std::min(std::max(x, min.x), max.x);
    y = std::min(std::max(y, min.y), max.y);
}

Vec2 Vec2::project(const Vec2& v) const {
    return v * (dot(v) / v.dot(v));
}

} // namespace kovra
