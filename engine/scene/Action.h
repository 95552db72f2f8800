// The root of the action tree: Action, which changes a node when stepped, and FiniteTimeAction, an
// action that knows how long it lasts.
#pragma once

#include "engine/core/Ref.h"

#include <cstdint>
#include <string>

namespace kovra {

class Node;

// Something that can make a fresh copy of itself.
class Clonable {
public:
    virtual ~Clonable() = default;
    virtual Clonable* clone() const = 0;
};

// Changes its target over successive steps. The action manager calls startWithTarget, then step
// once per frame until isDone, then stop. The target is not retained: the action manager keeps it
// alive while the action runs. clone and reverse return new autoreleased actions, or null when the
// action has no copy or no reverse.
class Action : public Ref, public Clonable {
public:
    static constexpr int32_t INVALID_TAG = -1;

    ~Action() override = default;

    virtual std::string description() const;
    Action* clone() const override { return nullptr; }
    virtual Action* reverse() const { return nullptr; }

    virtual bool isDone() const { return true; }
    virtual void startWithTarget(Node* target);
    virtual void stop() { _target = nullptr; }
    virtual void step(float) {}
    // time is the progress, 0 at the start and 1 at the end.
    virtual void update(float) {}

    Node* getTarget() const { return _target; }
    // The node of the last start; kept after stop.
    Node* getStartTarget() const { return _startTarget; }
    int32_t getTag() const { return _tag; }
    void setTag(int32_t tag) { _tag = tag; }

protected:
    Action() = default;

    // Hands a new action to the current pool and returns it with its own type; for create functions.
    template <class T> static T* autoreleased(T* action) {
        action->autorelease();
        return action;
    }

    Node* _startTarget = nullptr;
    Node* _target = nullptr; // null after stop
    int32_t _tag = INVALID_TAG;
};

// An action with a duration in seconds.
class FiniteTimeAction : public Action {
public:
    FiniteTimeAction* clone() const override { return nullptr; }
    FiniteTimeAction* reverse() const override { return nullptr; }

    float getDuration() const { return _duration; }
    void setDuration(float duration) { _duration = duration; }

protected:
    FiniteTimeAction() = default;

    float _duration = 0.0f;
};

} // namespace kovra
