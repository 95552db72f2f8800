// Rotation quaternion, read out of transformation matrices.
#pragma once

#include "engine/math/Vec3.h"

namespace kovra {

class Mat4;

// A plain value; the default is the identity rotation (0, 0, 0, 1).
class Quaternion {
public:
    constexpr Quaternion() = default;
    constexpr Quaternion(float xx, float yy, float zz, float ww) : x(xx), y(yy), z(zz), w(ww) {}

    static constexpr Quaternion identity() { return Quaternion(); }
    // The rotation part of m (Mat4::getRotation); dst is left as it was when m has no rotation.
    static void createFromRotationMatrix(const Mat4& m, Quaternion* dst);
    // Rotation by angle (radians) around axis, which need not be of unit length.
    static void createFromAxisAngle(const Vec3& axis, float angle, Quaternion* dst);

    bool isIdentity() const { return *this == identity(); }

    friend constexpr bool operator==(const Quaternion&, const Quaternion&) = default;

    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
    float w = 1.0f;
};

} // namespace kovra
