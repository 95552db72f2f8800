// Rectangle operations that combine two rectangles.
#include "engine/math/Rect.h"

#include <algorithm>

namespace kovra {

// The comparisons are strict, so rectangles that only touch along an edge or at a corner count as
// intersecting.
bool Rect::intersectsRect(const Rect& r) const {
    return !(getMaxX() < r.getMinX() || r.getMaxX() < getMinX() || getMaxY() < r.getMinY() ||
             r.getMaxY() < getMinY());
}

Rect Rect::unionWithRect(const Rect& r) const {
    // Taking the extremes of all four edges does not rely on getMinX being below getMaxX.
    const float minX = std::min({getMinX(), getMaxX(), r.getMinX(), r.getMaxX()});
    const float maxX = std::max({getMinX(), getMaxX(), r.getMinX(), r.getMaxX()});
    const float minY = std::min({getMinY(), getMaxY(), r.getMinY(), r.getMaxY()});
    const float maxY = std::max({getMinY(), getMaxY(), r.getMinY(), r.getMaxY()});
    return Rect(minX, minY, maxX - minX, maxY - minY);
}

} // namespace kovra
