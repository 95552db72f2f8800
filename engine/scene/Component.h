// Components: named parts that a node carries and updates each frame, and the node's container of
// them.
#pragma once

#include "engine/core/Map.h"
#include "engine/core/Ref.h"

#include <memory>
#include <string>

namespace kovra {

class Node;

// The base of a part attached to a node by name. The engine defines no kind of component; an
// application derives one and overrides the three hooks.
class Component : public Ref {
public:
    const std::string& getName() const { return _name; }
    void setName(const std::string& name) { _name = name; }
    // Not retained; null while the component belongs to no node.
    Node* getOwner() const { return _owner; }
    void setOwner(Node* owner) { _owner = owner; }

    // Called by the container when the component joins a node and when it leaves it.
    virtual void onAdd() {}
    virtual void onRemove() {}
    // Called by the owner's update with the frame time in seconds.
    virtual void update(float) {}

protected:
    Component() = default;

private:
    Node* _owner = nullptr;
    std::string _name;
};

// The components of one node by name, owned by that node. A name holds at most one component; the
// container retains what it holds. Main thread only.
class ComponentContainer {
public:
    explicit ComponentContainer(Node* owner) : _owner(owner) {}
    // Releases the components without calling their leaving hooks.
    virtual ~ComponentContainer();
    ComponentContainer(const ComponentContainer&) = delete;
    ComponentContainer& operator=(const ComponentContainer&) = delete;

    // Null when no component has the name.
    virtual Component* get(const std::string& name) const;
    // False (and the component is left alone) for null or when the name is taken.
    virtual bool add(Component* component);
    // False when nothing is stored under the name.
    virtual bool remove(const std::string& name);
    // False when the component is not in this container.
    virtual bool remove(Component* component);
    // Leaves the owner's own per-frame update scheduled.
    virtual void removeAll();
    // Updates every component; one that an update removes or adds is safe to meet.
    virtual void visit(float dt);
    bool isEmpty() const;

private:
    void detach(Component* component);

    std::unique_ptr<Map<std::string, Component*>> _components; // made on the first add
    Node* _owner;                                              // not retained
};

} // namespace kovra
