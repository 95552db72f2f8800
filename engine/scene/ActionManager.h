// The action manager: the running actions of every node, advanced once per frame.
#pragma once

#include "engine/core/KvArray.h"
#include "engine/core/Ref.h"

#include <cstdint>
#include <unordered_map>

namespace kovra {

class Action;
class Node;

// The actions of one node, with the state that lets an action or the whole entry be removed while
// it is being stepped.
struct _hashElement {
    _kvArray* actions; // retains its actions, in the order they were added
    Node* target;      // retained by the entry
    int32_t actionIndex;
    Action* currentAction;
    bool currentActionSalvaged; // removed during its step; retained until the step returns
    bool paused;
    _hashElement* prev; // the table's order of insertion
    _hashElement* next;
};

// Keeps the actions of every node and steps them once per frame: nodes in the order in which they
// first got an action, each node's actions in the order they were added. Any change made from
// inside a step is safe: an action that removes itself, its node's other actions or its whole
// node, or that starts new ones. The director owns one and updates it before every other per-frame
// callback. Main thread only.
class ActionManager : public Ref {
public:
    ActionManager() = default;
    ~ActionManager() override;

    // Registers the action for the target and starts it. A target that already has actions keeps
    // its paused state; the argument then counts only for a new target.
    void addAction(Action* action, Node* target, bool paused);
    // Removes the action from the node it was last started on, without calling its stop.
    void removeAction(Action* action);
    void removeAllActionsFromTarget(Node* target);
    // The first action of the target with the tag; its stop is not called.
    void removeActionByTag(int32_t tag, Node* target);
    // The first action of the target with the tag, or null.
    Action* getActionByTag(int32_t tag, const Node* target) const;
    void pauseTarget(Node* target);
    void resumeTarget(Node* target);
    // Actions registered for the target, finished ones not yet removed included.
    ssize_t getNumberOfRunningActionsInTarget(const Node* target) const;

    // Steps every action of every target that is not paused, then removes the finished ones.
    void update(float dt);

private:
    _hashElement* find(const Node* target) const;
    _hashElement* insertElement(Node* target, bool paused);
    void deleteHashElement(_hashElement* element);
    void removeActionAtIndex(ssize_t index, _hashElement* element);
    void removeFromElement(Action* action, _hashElement* element);
    void stepActionsOf(_hashElement* element, float dt);
    void finishCurrentAction(_hashElement* element);

    std::unordered_map<const Node*, _hashElement*> _targets; // lookup by the node's address
    _hashElement* _first = nullptr;                          // order of insertion
    _hashElement* _last = nullptr;
    _hashElement* _currentTarget = nullptr;
    _hashElement* _nextElement = nullptr; // the walk's next entry; moved on when that entry is deleted
    bool _currentTargetSalvaged = false;  // lost its actions during its own walk; deleted after it
};

} // namespace kovra
