// Components and the container that a node keeps them in.
#include "engine/scene/Component.h"

#include "engine/core/Log.h"
#include "engine/core/Vector.h"
#include "engine/scene/Node.h"

namespace kovra {

ComponentContainer::~ComponentContainer() = default;

Component* ComponentContainer::get(const std::string& name) const {
    // The map is made on the first add, so any lookup before then returns null.
    return _components != nullptr ? _components->at(name) : nullptr;
}

bool ComponentContainer::add(Component* component) {
    if (component == nullptr) {
        log("ComponentContainer::add: refused a null component");
        return false;
    }
    if (_components == nullptr) {
        _components = std::make_unique<Map<std::string, Component*>>();
    }
    // When the name is taken, the call refuses without touching the owner or the component already
    // stored.
    if (_components->at(component->getName()) != nullptr) {
        return false;
    }
    // The owner is set before the insert and before onAdd, so the hook already sees its node.
    component->setOwner(_owner);
    _components->insert(component->getName(), component);
    component->onAdd();
    return true;
}

// The component is held until its hook has run and it is out of the map.
void ComponentContainer::detach(Component* component) {
    // Holding the component keeps it alive through onRemove and through the erase, which drops the
    // map's reference.
    component->retain();
    component->onRemove();
    component->setOwner(nullptr);
    // keys(component) lists every name that maps to this component, and all of them are erased.
    _components->erase(_components->keys(component));
    component->release();
}

bool ComponentContainer::remove(const std::string& name) {
    Component* component = get(name);
    if (component == nullptr) {
        return false;
    }
    detach(component);
    return true;
}

bool ComponentContainer::remove(Component* component) {
    // No name maps to the component, so it is not in this container.
    if (_components == nullptr || component == nullptr || _components->keys(component).empty()) {
        return false;
    }
    detach(component);
    return true;
}

void ComponentContainer::removeAll() {
    if (_components == nullptr) {
        return;
    }
    // The map is moved out first, so the container reads as empty while the hooks run. A component
    // added by a hook goes into a fresh map. The old map is destroyed when the function returns.
    const std::unique_ptr<Map<std::string, Component*>> leaving = std::move(_components);
    for (auto& [name, component] : *leaving) {
        component->onRemove();
        component->setOwner(nullptr);
    }
}

// A snapshot: an update may add or remove components of this node.
void ComponentContainer::visit(float dt) {
    if (_components == nullptr) {
        return;
    }
    // The loop walks a copy of the pointers, so an update that changes the map doesn't disturb it.
    Vector<Component*> components;
    for (auto& entry : *_components) {
        components.pushBack(entry.second);
    }
    // The owner is held so an update that detaches it from its parent can't destroy it mid-loop.
    _owner->retain();
    for (Component* component : components) {
        // Skips a component that an earlier update removed or moved to another node.
        if (component->getOwner() == _owner) {
            component->update(dt);
        }
    }
    _owner->release();
}

bool ComponentContainer::isEmpty() const {
    return _components == nullptr || _components->empty();
}

} // namespace kovra
