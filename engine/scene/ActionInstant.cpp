// Show, Hide, CallFunc and CallFuncN.
#include "engine/scene/ActionInstant.h"

#include "engine/scene/Node.h"

namespace kovra {

// Updates at the end of the progress in one go, whatever dt is; as isDone is always true, the
// action manager then stops it.
void ActionInstant::step(float) {
    update(1.0f);
}

// ---- Show and Hide ----

Show* Show::create() {
    return autoreleased(new Show());
}

Show* Show::clone() const {
    return create();
}

// Show and Hide are each other's reverse, each returned as a new autoreleased action.
ActionInstant* Show::reverse() const {
    return Hide::create();
}

void Show::update(float) {
    // The target is null after stop, so an update then does nothing.
    if (_target != nullptr) {
        _target->setVisible(true);
    }
}

Hide* Hide::create() {
    return autoreleased(new Hide());
}

Hide* Hide::clone() const {
    return create();
}

ActionInstant* Hide::reverse() const {
    return Show::create();
}

void Hide::update(float) {
    if (_target != nullptr) {
        _target->setVisible(false);
    }
}

// ---- CallFunc ----

CallFunc* CallFunc::create(const std::function<void()>& function) {
    auto* action = new CallFunc();
    action->_function = function;
    return autoreleased(action);
}

CallFunc* CallFunc::create(Ref* selectorTarget, SEL_CallFunc selector) {
    auto* action = new CallFunc();
    // The selector target is retained through initWithTarget and released in the destructor.
    action->initWithTarget(selectorTarget);
    action->_selector = selector;
    return autoreleased(action);
}

CallFunc::~CallFunc() {
    if (_selectorTarget != nullptr) {
        _selectorTarget->release();
    }
}

bool CallFunc::initWithTarget(Ref* selectorTarget) {
    exchangeRetained(_selectorTarget, selectorTarget);
    return true;
}

CallFunc* CallFunc::clone() const {
    // A copy keeps the selector form when a target is set, else it copies the function.
    if (_selectorTarget != nullptr) {
        return create(_selectorTarget, _selector);
    }
    return create(_function);
}

void CallFunc::update(float) {
    execute();
}

void CallFunc::execute() {
    // The selector is used only when both it and its target are set; with neither and no function,
    // nothing is called.
    if (_selector != nullptr && _selectorTarget != nullptr) {
        (_selectorTarget->*_selector)();
    } else if (_function) {
        _function();
    }
}

// ---- CallFuncN ----

CallFuncN* CallFuncN::create(const std::function<void(Node*)>& function) {
    auto* action = new CallFuncN();
    action->_nodeFunction = function;
    return autoreleased(action);
}

CallFuncN* CallFuncN::create(Ref* selectorTarget, SEL_CallFuncN selector) {
    auto* action = new CallFuncN();
    // Only _selectorN is set, so the inherited plain selector stays null; CallFuncN's own execute
    // reads _selectorN.
    action->initWithTarget(selectorTarget);
    action->_selectorN = selector;
    return autoreleased(action);
}

CallFuncN* CallFuncN::clone() const {
    if (_selectorTarget != nullptr) {
        return create(_selectorTarget, _selectorN);
    }
    return create(_nodeFunction);
}

void CallFuncN::execute() {
    // Locals: g++'s vptr check misreads members used directly in a member-pointer call.
    Node* target = _target;
    Ref* selectorTarget = _selectorTarget;
    if (_selectorN != nullptr && selectorTarget != nullptr) {
        (selectorTarget->*_selectorN)(target);
    } else if (_nodeFunction) {
        // Both forms receive the node the action is running on, which is null after stop.
        _nodeFunction(target);
    }
}

} // namespace kovra
