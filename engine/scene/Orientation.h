// The 3D rotation that turns a node to face a direction, shared by cameras and lights.
#pragma once

#include "engine/math/Vec3.h"

namespace kovra {

// The rotation, in degrees as Node::setRotation3D takes it, under which the node's -Z axis points
// along `forward` and its Y axis leans towards `up`. Both must be non-zero and not parallel.
Vec3 rotationFacing(const Vec3& forward, const Vec3& up);

} // namespace kovra
