// The physics hook: what a node needs of a physics body. This engine has no physics world; an
// extension that adds one implements PhysicsWorld and tells its bodies where they belong.
#pragma once

#include "engine/core/Ref.h"

namespace kovra {

class PhysicsBody;

class PhysicsWorld {
public:
    virtual ~PhysicsWorld() = default;

    virtual void removeBody(PhysicsBody* body) = 0;
};

// A body attached to a node. Without a world, removing it is a no-op.
class PhysicsBody : public Ref {
public:
    PhysicsBody() = default;

    // Asks the body's world to let it go; nothing when it belongs to none.
    void removeFromWorld();

    PhysicsWorld* getWorld() const { return _world; }
    // Set by the world that takes the body in, cleared when it lets go.
    void setWorld(PhysicsWorld* world) { _world = world; }

private:
    PhysicsWorld* _world = nullptr; // not owned
};

} // namespace kovra
