// The physics body's side of the physics hook, and the lookup maps.
#include "engine/core/PhysicsHooks.h"

namespace kovra {

std::unordered_map<void*, PhysicsJointInfo*> PhysicsJointInfo::_map;
std::unordered_map<void*, PhysicsShapeInfo*> PhysicsShapeInfo::_map;

void PhysicsBody::removeFromWorld() {
    if (_world != nullptr) {
        _world->removeBody(this);
    }
}

} // namespace kovra
