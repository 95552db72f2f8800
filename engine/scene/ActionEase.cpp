// The easing wrapper and EaseOut.
#include "engine/scene/ActionEase.h"

#include "engine/core/Log.h"

#include <cassert>
#include <cmath>

namespace kovra {

// A rate of 2 takes the square root: t 0.25 gives 0.5, so the eased progress runs ahead of linear
// progress.
float tweenfunc::easeOut(float time, float rate) {
    return std::pow(time, 1.0f / rate);
}

// ---- ActionEase ----

ActionEase::~ActionEase() {
    if (_inner != nullptr) {
        _inner->release();
    }
}

bool ActionEase::initWithAction(ActionInterval* action) {
    if (action == nullptr) {
        log("ActionEase::initWithAction: refused, the action is null");
        assert(false && "an ease needs an action");
        return false;
    }
    // The ease lasts exactly as long as its inner action.
    initWithDuration(action->getDuration());
    // The new action is retained before the old one is released, so giving the same action again
    // does not free it in between.
    action->retain();
    if (_inner != nullptr) {
        _inner->release();
    }
    _inner = action;
    return true;
}

void ActionEase::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    // The inner action is started on the same target so that its later updates change that node.
    _inner->startWithTarget(target);
}

void ActionEase::stop() {
    _inner->stop();
    ActionInterval::stop();
}

void ActionEase::update(float t) {
    _inner->update(t);
}

// ---- EaseOut ----

EaseOut* EaseOut::create(ActionInterval* action, float rate) {
    auto* ease = new EaseOut();
    if (!ease->initWithAction(action)) {
        // A refused init releases the unfinished ease instead of autoreleasing it, and create
        // returns null.
        ease->release();
        return nullptr;
    }
    ease->_rate = rate;
    return autoreleased(ease);
}

EaseOut* EaseOut::clone() const {
    ActionInterval* inner = _inner->clone();
    return inner != nullptr ? create(inner, _rate) : nullptr;
}

EaseOut* EaseOut::reverse() const {
    ActionInterval* inner = _inner->reverse();
    // Reversing inverts the rate: an ease of rate 2 reverses into one of rate 0.5.
    return inner != nullptr ? create(inner, 1.0f / _rate) : nullptr;
}

void EaseOut::update(float t) {
    _inner->update(tweenfunc::easeOut(t, _rate));
}

} // namespace kovra
