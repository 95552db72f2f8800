// Three-component float vector: positions in vertices, camera and projection maths.
#pragma once

#include "engine/math/MathBase.h"
#include "engine/math/MathUtil.h"

#include <cmath>

namespace kovra {

// A plain value: copied freely, never allocates.
class Vec3 {
public:
    constexpr Vec3() = default;
    constexpr Vec3(float xx, float yy, float zz) : x(xx), y(yy), z(zz) {}

    void set(float xx, float yy, float zz) {
        x = xx;
        y = yy;
        z = zz;
    }

    // In-place arithmetic.
    void add(const Vec3& v) {
        x += v.x;
        y += v.y;
        z += v.z;
    }
    void subtract(const Vec3& v) {
        x -= v.x;
        y -= v.y;
        z -= v.z;
    }
    void scale(float s) {
        x *= s;
        y *= s;
        z *= s;
    }
    // Leaves a unit vector bit-for-bit unchanged and a zero vector zero.
    void normalize() { scale(reciprocalLength(lengthSquared())); }

    float lengthSquared() const { return x * x + y * y + z * z; }
    float length() const { return std::sqrt(lengthSquared()); }
    float dot(const Vec3& v) const { return x * v.x + y * v.y + z * v.z; }
    bool isZero() const { return x == 0.0f && y == 0.0f && z == 0.0f; }
    Vec3 getNormalized() const {
        Vec3 v = *this;
        v.normalize();
        return v;
    }

    // The arguments are all computed before set writes anything, so dst may be a or b.
    static void subtract(const Vec3& a, const Vec3& b, Vec3* dst) {
        dst->set(a.x - b.x, a.y - b.y, a.z - b.z);
    }
    static float dot(const Vec3& a, const Vec3& b) { return a.dot(b); }
    // dst = a × b; dst may be a or b.
    static void cross(const Vec3& a, const Vec3& b, Vec3* dst) {
        // The cross product is built in local arrays and written to dst only at the end, which is
        // why dst may alias a or b.
        const float fa[3] = {a.x, a.y, a.z};
        const float fb[3] = {b.x, b.y, b.z};
        float product[3];
        MathUtil::crossVec3(fa, fb, product);
        dst->set(product[0], product[1], product[2]);
    }

    Vec3 operator+(const Vec3& v) const { return Vec3(x + v.x, y + v.y, z + v.z); }
    Vec3 operator-(const Vec3& v) const { return Vec3(x - v.x, y - v.y, z - v.z); }
    Vec3 operator-() const { return Vec3(-x, -y, -z); }
    Vec3 operator*(float s) const { return Vec3(x * s, y * s, z * s); }
    Vec3 operator/(float s) const { return Vec3(x / s, y / s, z / s); }
    Vec3& operator+=(const Vec3& v) {
        add(v);
        return *this;
    }
    Vec3& operator-=(const Vec3& v) {
        subtract(v);
        return *this;
    }
    Vec3& operator*=(float s) {
        scale(s);
        return *this;
    }
    // Divides each component instead of scaling by 1/s, so the result can differ in the last bit
    // from operator*=(1.0f / s).
    Vec3& operator/=(float s) {
        x /= s;
        y /= s;
        z /= s;
        return *this;
    }
    // Compares exactly, member by member, unlike the tolerance in Vec2::equals: 0.0f equals -0.0f,
    // and a vector holding NaN never equals anything, itself included.
    friend constexpr bool operator==(const Vec3&, const Vec3&) = default;

    static const Vec3 ZERO;
    static const Vec3 ONE;
    static const Vec3 UNIT_X;
    static const Vec3 UNIT_Y;
    static const Vec3 UNIT_Z;

    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
};

// Lets the scalar come first, so 2.0f * v gives the same as v * 2.0f.
inline Vec3 operator*(float s, const Vec3& v) {
    return v * s;
}

// Inline constexpr definitions give one object across all translation units and can be used in
// constant expressions.
inline constexpr Vec3 Vec3::ZERO{0.0f, 0.0f, 0.0f};
inline constexpr Vec3 Vec3::ONE{1.0f, 1.0f, 1.0f};
inline constexpr Vec3 Vec3::UNIT_X{1.0f, 0.0f, 0.0f};
inline constexpr Vec3 Vec3::UNIT_Y{0.0f, 1.0f, 0.0f};
inline constexpr Vec3 Vec3::UNIT_Z{0.0f, 0.0f, 1.0f};

} // namespace kovra
