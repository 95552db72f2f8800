// The action manager's table of targets, its removals with salvage, and the frame walk.
#include "engine/scene/ActionManager.h"

#include "engine/core/Log.h"
#include "engine/scene/Action.h"
#include "engine/scene/Node.h"

#include <cassert>

namespace kovra {
namespace {

// Room for a node's usual handful of actions; the array doubles when full.
constexpr ssize_t kActionCapacity = 4;

Action* actionAt(const _hashElement* element, ssize_t index) {
    return static_cast<Action*>(element->actions->objects[index]);
}

ssize_t indexOfTag(const _hashElement* element, int32_t tag) {
    for (ssize_t i = 0; i < element->actions->count; ++i) {
        if (actionAt(element, i)->getTag() == tag) {
            return i;
        }
    }
    return -1;
}

} // namespace

ActionManager::~ActionManager() {
    // Each call deletes the first entry, whatever the releases it causes do to the others.
    while (_first != nullptr) {
        removeAllActionsFromTarget(_first->target);
    }
}

void ActionManager::addAction(Action* action, Node* target, bool paused) {
    if (action == nullptr || target == nullptr) {
        log("ActionManager::addAction: refused, the %s is null", action == nullptr ? "action" : "target");
        assert(false && "addAction needs an action and a target");
        return;
    }
    _hashElement* element = find(target);
    if (element == nullptr) {
        element = insertElement(target, paused);
    }
    kvArrayAppendObject(element->actions, action);
    action->startWithTarget(target);
}

void ActionManager::removeAction(Action* action) {
    if (action == nullptr) {
        return;
    }
    _hashElement* element = find(action->getStartTarget());
    if (element != nullptr) {
        removeFromElement(action, element);
    }
}

void ActionManager::removeAllActionsFromTarget(Node* target) {
    _hashElement* element = find(target);
    if (element == nullptr) {
        return;
    }
    if (element != _currentTarget) {
        deleteHashElement(element);
        return;
    }
    Action* current = element->currentAction;
    if (current != nullptr && !element->currentActionSalvaged &&
        kvArrayContainsObject(element->actions, current)) {
        current->retain();
        element->currentActionSalvaged = true;
    }
    _currentTargetSalvaged = true;
    // Actions added later in this walk start again from the front of the emptied array.
    element->actionIndex = -1;
    kvArrayRemoveAllObjects(element->actions);
}

void ActionManager::removeActionByTag(int32_t tag, Node* target) {
    _hashElement* element = find(target);
    const ssize_t index = element != nullptr ? indexOfTag(element, tag) : -1;
    if (index >= 0) {
        removeActionAtIndex(index, element);
    }
}

Action* ActionManager::getActionByTag(int32_t tag, const Node* target) const {
    const _hashElement* element = find(target);
    const ssize_t index = element != nullptr ? indexOfTag(element, tag) : -1;
    return index >= 0 ? actionAt(element, index) : nullptr;
}

void ActionManager::pauseTarget(Node* target) {
    if (_hashElement* element = find(target)) {
        element->paused = true;
    }
}

void ActionManager::resumeTarget(Node* target) {
    if (_hashElement* element = find(target)) {
        element->paused = false;
    }
}

ssize_t ActionManager::getNumberOfRunningActionsInTarget(const Node* target) const {
    const _hashElement* element = find(target);
    return element != nullptr ? element->actions->count : 0;
}

void ActionManager::update(float dt) {
    for (_hashElement* element = _first; element != nullptr; element = _nextElement) {
        _currentTarget = element;
        _currentTargetSalvaged = false;
        if (!element->paused) {
            stepActionsOf(element, dt);
        }
        _nextElement = element->next;
        _currentTarget = nullptr;
        if (_currentTargetSalvaged && element->actions->count == 0) {
            deleteHashElement(element);
        }
    }
    _nextElement = nullptr;
}

// ---- private ----

_hashElement* ActionManager::find(const Node* target) const {
    if (target == nullptr) {
        return nullptr;
    }
    auto found = _targets.find(target);
    return found != _targets.end() ? found->second : nullptr;
}

_hashElement* ActionManager::insertElement(Node* target, bool paused) {
    auto* element = new _hashElement{};
    element->actions = kvArrayNew(kActionCapacity);
    element->target = target;
    element->paused = paused;
    element->prev = _last;
    if (_last != nullptr) {
        _last->next = element;
    } else {
        _first = element;
    }
    _last = element;
    _targets.emplace(target, element);
    target->retain();
    return element;
}

void ActionManager::deleteHashElement(_hashElement* element) {
    // Unlinked before anything is released, so that what the releases run finds a consistent table.
    (element->prev != nullptr ? element->prev->next : _first) = element->next;
    (element->next != nullptr ? element->next->prev : _last) = element->prev;
    if (element == _nextElement) {
        _nextElement = element->next;
    }
    _targets.erase(element->target);
    Node* target = element->target;
    _kvArray* actions = element->actions;
    delete element;
    kvArrayFree(actions);
    // Last: the node may hold the final reference on this manager.
    target->release();
}

void ActionManager::removeActionAtIndex(ssize_t index, _hashElement* element) {
    Action* action = actionAt(element, index);
    if (action == element->currentAction && !element->currentActionSalvaged) {
        action->retain();
        element->currentActionSalvaged = true;
    }
    kvArrayRemoveObjectAtIndex(element->actions, index, false);
    if (element->actionIndex >= index) {
        --element->actionIndex;
    }
    if (element->actions->count == 0) {
        if (element == _currentTarget) {
            _currentTargetSalvaged = true;
        } else {
            deleteHashElement(element);
        }
    }
    // Released once the table is consistent again: its destructor may run anything.
    action->release();
}

void ActionManager::removeFromElement(Action* action, _hashElement* element) {
    const ssize_t index = kvArrayGetIndexOfObject(element->actions, action);
    if (index >= 0) {
        removeActionAtIndex(index, element);
    }
}

void ActionManager::stepActionsOf(_hashElement* element, float dt) {
    // Removals during a step move actionIndex back, so no action is skipped or stepped twice.
    for (element->actionIndex = 0; element->actionIndex < element->actions->count; ++element->actionIndex) {
        element->currentAction = actionAt(element, element->actionIndex);
        element->currentActionSalvaged = false;
        element->currentAction->step(dt);
        finishCurrentAction(element);
        element->currentAction = nullptr;
    }
}

void ActionManager::finishCurrentAction(_hashElement* element) {
    Action* action = element->currentAction;
    if (!element->currentActionSalvaged) {
        if (!action->isDone()) {
            return;
        }
        action->stop();
    }
    // Removed during its step or its stop: only the salvage reference is left to drop.
    if (element->currentActionSalvaged) {
        action->release();
        return;
    }
    element->currentAction = nullptr;
    // The entry being walked, not the action's start target: the same action object may have been
    // started on another node since.
    removeFromElement(action, element);
}

} // namespace kovra
