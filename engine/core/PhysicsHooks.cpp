// The physics body's side of the physics hook.
#include "engine/core/PhysicsHooks.h"

namespace kovra {

void PhysicsBody::removeFromWorld() {
    if (_world != nullptr) {
        _world->removeBody(this);
    }
}

} // namespace kovra
