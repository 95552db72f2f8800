// Quaternion builders.
#include "engine/math/Quaternion.h"

#include "engine/math/Mat4.h"

namespace kovra {

// The result of getRotation is ignored, so dst keeps its value when an axis of m has zero length.
void Quaternion::createFromRotationMatrix(const Mat4& m, Quaternion* dst) {
    m.getRotation(dst);
}

void Quaternion::createFromAxisAngle(const Vec3& axis, float angle, Quaternion* dst) {
    const float halfAngle = angle * 0.5f;
    const float sinHalf = std::sin(halfAngle);
    // Normalising makes the axis length irrelevant.
    const Vec3 unit = axis.getNormalized();
    *dst = Quaternion(unit.x * sinHalf, unit.y * sinHalf, unit.z * sinHalf, std::cos(halfAngle));
}

} // namespace kovra
