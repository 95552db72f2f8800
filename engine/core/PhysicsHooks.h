// The physics hook: what a node needs of a physics body. This engine has no physics world; an
// extension that adds one implements PhysicsWorld and tells its bodies where they belong.
#pragma once

#include "engine/core/Ref.h"

#include <unordered_map>

namespace kovra {

class PhysicsBody;

// A scene owns its world (Scene::setPhysicsWorld) and deletes it with itself.
class PhysicsWorld {
public:
    virtual ~PhysicsWorld() = default;

    virtual void addBody(PhysicsBody* body) = 0;
    virtual void removeBody(PhysicsBody* body) = 0;
    // Whether the scene steps the world with every update of its own.
    virtual bool isAutoStep() const = 0;
    virtual void step(float delta) = 0;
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

// The records of a physics library's joints and shapes, found from the library's own pointers. No
// world exists in this engine, so both maps stay empty; an extension that brings one fills them.
class PhysicsJointInfo {
public:
    static std::unordered_map<void*, PhysicsJointInfo*> _map;
};

class PhysicsShapeInfo {
public:
    static std::unordered_map<void*, PhysicsShapeInfo*> _map;
};

} // namespace kovra
