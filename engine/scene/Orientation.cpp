// Facing a direction: an orthonormal frame, through a quaternion, into the node's three angles.
#include "engine/scene/Orientation.h"

#include "engine/math/Mat4.h"
#include "engine/math/MathBase.h"
#include "engine/math/Quaternion.h"

#include <algorithm>
#include <cmath>

namespace kovra {
namespace {

// The Euler angles (radians) of a unit quaternion, X then Y then Z.
Vec3 eulerAngles(const Quaternion& q) {
    const float sinX = 2.0f * (q.w * q.x - q.y * q.z);
    const float ax = static_cast<float>(std::asin(std::clamp(static_cast<double>(sinX), -1.0, 1.0)));
    const float ay =
        static_cast<float>(std::atan2(static_cast<double>(2.0f * (q.w * q.y + q.x * q.z)),
                                      static_cast<double>(1.0f - 2.0f * (q.x * q.x + q.y * q.y))));
    const float az =
        static_cast<float>(std::atan2(static_cast<double>(2.0f * (q.w * q.z + q.x * q.y)),
                                      static_cast<double>(1.0f - 2.0f * (q.x * q.x + q.z * q.z))));
    return Vec3(ax, ay, az);
}

} // namespace

Vec3 rotationFacing(const Vec3& forward, const Vec3& up) {
    const Vec3 u = up.getNormalized();
    const Vec3 z = (-forward).getNormalized();
    Vec3 x;
    Vec3::cross(u, z, &x);
    x.normalize();
    Vec3 y;
    Vec3::cross(z, x, &y);
    y.normalize();
    const Mat4 rotation(x.x, y.x, z.x, 0, x.y, y.y, z.y, 0, x.z, y.z, z.z, 0, 0, 0, 0, 1);
    Quaternion q;
    Quaternion::createFromRotationMatrix(rotation, &q);
    return eulerAngles(q) * kRadiansToDegrees;
}

} // namespace kovra
