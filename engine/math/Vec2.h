// Two-component float vector: points, sizes in motion, anchors and directions of the 2D scene.
#pragma once

#include "engine/math/MathBase.h"

#include <cfloat>
#include <cmath>

namespace kovra {

// A plain value: copied freely, never allocates. Angles are radians, counter-clockwise.
class Vec2 {
public:
    constexpr Vec2() = default;
    constexpr Vec2(float xx, float yy) : x(xx), y(yy) {}

    static Vec2 forAngle(float angle) { return Vec2(std::cos(angle), std::sin(angle)); }

    void set(float xx, float yy) {
        x = xx;
        y = yy;
    }
    void set(const Vec2& v) { *this = v; }
    void setPoint(float xx, float yy) { set(xx, yy); }

    // In-place arithmetic.
    void add(const Vec2& v) {
        x += v.x;
        y += v.y;
    }
    void subtract(const Vec2& v) {
        x -= v.x;
        y -= v.y;
    }
    void scale(float s) {
        x *= s;
        y *= s;
    }
    // Leaves a unit vector bit-for-bit unchanged and a zero vector zero.
    void normalize() { scale(reciprocalLength(lengthSquared())); }
    // Rotates around point by angle.
    void rotate(const Vec2& point, float angle);
    // Keeps each component within [min, max]; where min exceeds max, max wins.
    void clamp(const Vec2& min, const Vec2& max);

    // Measures.
    float lengthSquared() const { return x * x + y * y; }
    float length() const { return std::sqrt(lengthSquared()); }
    float distanceSquared(const Vec2& v) const {
        const float dx = v.x - x;
        const float dy = v.y - y;
        return dx * dx + dy * dy;
    }
    float distance(const Vec2& v) const { return std::sqrt(distanceSquared(v)); }
    float dot(const Vec2& v) const { return x * v.x + y * v.y; }
    float cross(const Vec2& v) const { return x * v.y - y * v.x; }
    // Direction of this vector from the x axis.
    float getAngle() const { return std::atan2(y, x); }
    // Signed angle from this vector to v.
    float getAngle(const Vec2& v) const { return std::atan2(cross(v), dot(v)); }
    bool isZero() const { return x == 0.0f && y == 0.0f; }
    // Both components differ by less than the float epsilon.
    bool equals(const Vec2& v) const {
        return std::fabs(x - v.x) < FLT_EPSILON && std::fabs(y - v.y) < FLT_EPSILON;
    }
    // Both components differ by at most variance.
    bool fuzzyEquals(const Vec2& v, float variance) const {
        return std::fabs(x - v.x) <= variance && std::fabs(y - v.y) <= variance;
    }

    // Derived vectors.
    Vec2 getNormalized() const {
        Vec2 v = *this;
        v.normalize();
        return v;
    }
    Vec2 getPerp() const { return Vec2(-y, x); }
    Vec2 getRPerp() const { return Vec2(y, -x); }
    Vec2 getMidpoint(const Vec2& v) const { return Vec2((x + v.x) * 0.5f, (y + v.y) * 0.5f); }
    Vec2 lerp(const Vec2& to, float alpha) const {
        return Vec2(x * (1.0f - alpha) + to.x * alpha, y * (1.0f - alpha) + to.y * alpha);
    }
    // The projection of this vector onto v.
    Vec2 project(const Vec2& v) const;
    // Complex multiplication: rotates by the angle of v and scales by its length.
    Vec2 rotate(const Vec2& v) const { return Vec2(x * v.x - y * v.y, x * v.y + y * v.x); }
    Vec2 rotateByAngle(const Vec2& pivot, float angle) const {
        Vec2 v = *this;
        v.rotate(pivot, angle);
        return v;
    }
    Vec2 getClampPoint(const Vec2& min, const Vec2& max) const {
        Vec2 v = *this;
        v.clamp(min, max);
        return v;
    }

    Vec2 operator+(const Vec2& v) const { return Vec2(x + v.x, y + v.y); }
    Vec2 operator-(const Vec2& v) const { return Vec2(x - v.x, y - v.y); }
    Vec2 operator-() const { return Vec2(-x, -y); }
    Vec2 operator*(float s) const { return Vec2(x * s, y * s); }
    Vec2 operator/(float s) const { return Vec2(x / s, y / s); }
    Vec2& operator+=(const Vec2& v) {
        add(v);
        return *this;
    }
    Vec2& operator-=(const Vec2& v) {
        subtract(v);
        return *this;
    }
    Vec2& operator*=(float s) {
        scale(s);
        return *this;
    }
    Vec2& operator/=(float s) {
        x /= s;
        y /= s;
        return *this;
    }
    friend constexpr bool operator==(const Vec2&, const Vec2&) = default;
    // Orders by x, then y, so that points can key ordered containers.
    bool operator<(const Vec2& v) const { return x < v.x || (x == v.x && y < v.y); }

    static const Vec2 ZERO;
    static const Vec2 ONE;
    static const Vec2 UNIT_X;
    static const Vec2 UNIT_Y;
    static const Vec2 ANCHOR_MIDDLE;
    static const Vec2 ANCHOR_BOTTOM_LEFT;
    static const Vec2 ANCHOR_TOP_LEFT;
    static const Vec2 ANCHOR_BOTTOM_RIGHT;
    static const Vec2 ANCHOR_TOP_RIGHT;
    static const Vec2 ANCHOR_MIDDLE_RIGHT;
    static const Vec2 ANCHOR_MIDDLE_LEFT;
    static const Vec2 ANCHOR_MIDDLE_TOP;
    static const Vec2 ANCHOR_MIDDLE_BOTTOM;

    float x = 0.0f;
    float y = 0.0f;
};

inline Vec2 operator*(float s, const Vec2& v) {
    return v * s;
}

inline constexpr Vec2 Vec2::ZERO{0.0f, 0.0f};
inline constexpr Vec2 Vec2::ONE{1.0f, 1.0f};
inline constexpr Vec2 Vec2::UNIT_X{1.0f, 0.0f};
inline constexpr Vec2 Vec2::UNIT_Y{0.0f, 1.0f};
inline constexpr Vec2 Vec2::ANCHOR_MIDDLE{0.5f, 0.5f};
inline constexpr Vec2 Vec2::ANCHOR_BOTTOM_LEFT{0.0f, 0.0f};
inline constexpr Vec2 Vec2::ANCHOR_TOP_LEFT{0.0f, 1.0f};
inline constexpr Vec2 Vec2::ANCHOR_BOTTOM_RIGHT{1.0f, 0.0f};
inline constexpr Vec2 Vec2::ANCHOR_TOP_RIGHT{1.0f, 1.0f};
inline constexpr Vec2 Vec2::ANCHOR_MIDDLE_RIGHT{1.0f, 0.5f};
inline constexpr Vec2 Vec2::ANCHOR_MIDDLE_LEFT{0.0f, 0.5f};
inline constexpr Vec2 Vec2::ANCHOR_MIDDLE_TOP{0.5f, 1.0f};
inline constexpr Vec2 Vec2::ANCHOR_MIDDLE_BOTTOM{0.5f, 0.0f};

} // namespace kovra
