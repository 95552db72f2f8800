// Width and height of content, textures and windows.
#pragma once

#include "engine/math/Vec2.h"

#include <cfloat>
#include <cmath>

namespace kovra {

// A plain value; negative sizes are kept as they are.
class Size {
public:
    constexpr Size() = default;
    constexpr Size(float w, float h) : width(w), height(h) {}
    constexpr explicit Size(const Vec2& v) : width(v.x), height(v.y) {}

    void setSize(float w, float h) {
        width = w;
        height = h;
    }

    // Both components differ by less than the float epsilon.
    bool equals(const Size& s) const {
        return std::fabs(width - s.width) < FLT_EPSILON && std::fabs(height - s.height) < FLT_EPSILON;
    }
    constexpr explicit operator Vec2() const { return Vec2(width, height); }

    Size operator+(const Size& s) const { return Size(width + s.width, height + s.height); }
    Size operator-(const Size& s) const { return Size(width - s.width, height - s.height); }
    Size operator*(float a) const { return Size(width * a, height * a); }
    Size operator/(float a) const { return Size(width / a, height / a); }
    friend constexpr bool operator==(const Size&, const Size&) = default;

    static const Size ZERO;

    float width = 0.0f;
    float height = 0.0f;
};

inline constexpr Size Size::ZERO{0.0f, 0.0f};

} // namespace kovra
