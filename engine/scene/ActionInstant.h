// Instant actions, which do all their work in one step: showing, hiding and calling back.
#pragma once

#include "engine/scene/Action.h"

#include <functional>

namespace kovra {

// Member functions that a CallFunc or CallFuncN calls on its selector target.
using SEL_CallFunc = void (Ref::*)();
using SEL_CallFuncN = void (Ref::*)(Node*);
#define callfunc_selector(selector) static_cast<kovra::SEL_CallFunc>(&selector)
#define callfuncN_selector(selector) static_cast<kovra::SEL_CallFuncN>(&selector)

// An action of duration 0: its first step updates it at 1, and it is done at once.
class ActionInstant : public FiniteTimeAction {
public:
    bool isDone() const override { return true; }
    void step(float dt) override;

protected:
    ActionInstant() = default;
};

// Makes the target visible.
class Show : public ActionInstant {
public:
    static Show* create();

    Show* clone() const override;
    ActionInstant* reverse() const override;
    void update(float time) override;

private:
    Show() = default;
};

// Makes the target invisible.
class Hide : public ActionInstant {
public:
    static Hide* create();

    Hide* clone() const override;
    ActionInstant* reverse() const override;
    void update(float time) override;

private:
    Hide() = default;
};

// Calls a function, or a member function of a retained selector target when one is set. Its
// reverse is a copy of itself.
class CallFunc : public ActionInstant {
public:
    static CallFunc* create(const std::function<void()>& function);
    static CallFunc* create(Ref* selectorTarget, SEL_CallFunc selector);
    ~CallFunc() override;

    // Retains the selector target in place of the previous one.
    bool initWithTarget(Ref* selectorTarget);

    CallFunc* clone() const override;
    CallFunc* reverse() const override { return clone(); }
    void update(float time) override;
    virtual void execute();

    Ref* getSelectorTarget() const { return _selectorTarget; }

protected:
    CallFunc() = default;

    Ref* _selectorTarget = nullptr; // retained

private:
    SEL_CallFunc _selector = nullptr;
    std::function<void()> _function;
};

// A CallFunc whose function or selector is handed the action's target.
class CallFuncN : public CallFunc {
public:
    static CallFuncN* create(const std::function<void(Node*)>& function);
    static CallFuncN* create(Ref* selectorTarget, SEL_CallFuncN selector);

    CallFuncN* clone() const override;
    void execute() override;

private:
    CallFuncN() = default;

    SEL_CallFuncN _selectorN = nullptr;
    std::function<void(Node*)> _nodeFunction;
};

} // namespace kovra
