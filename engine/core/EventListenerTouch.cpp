// Touch listeners.
#include "engine/core/EventListenerTouch.h"

#include <algorithm>
#include <new>

namespace kovra {

// ---- EventListenerTouchOneByOne ----

EventListenerTouchOneByOne* EventListenerTouchOneByOne::create() {
    return initAndAutorelease(new (std::nothrow) EventListenerTouchOneByOne());
}

EventListenerTouchOneByOne::EventListenerTouchOneByOne() = default;

EventListenerTouchOneByOne::~EventListenerTouchOneByOne() = default;

// The dispatcher calls the touch callbacks itself, so there is no generic callback.
bool EventListenerTouchOneByOne::init() {
    // Passing null makes the base checkAvailable false, which the override below replaces.
    return EventListener::init(Type::TOUCH_ONE_BY_ONE, LISTENER_ID, nullptr);
}

bool EventListenerTouchOneByOne::checkAvailable() const {
    // Only onTouchBegan decides availability; a listener with just moved or ended callbacks is not
    // registered.
    return onTouchBegan != nullptr;
}

EventListenerTouchOneByOne* EventListenerTouchOneByOne::clone() {
    EventListenerTouchOneByOne* copy = create();
    if (copy == nullptr) {
        return nullptr;
    }
    copy->onTouchBegan = onTouchBegan;
    copy->onTouchMoved = onTouchMoved;
    copy->onTouchEnded = onTouchEnded;
    copy->onTouchCancelled = onTouchCancelled;
    // The swallow flag is copied, but _claimedTouches is not, so the clone starts with no claims.
    copy->_needSwallow = _needSwallow;
    return copy;
}

// A linear search that compares touch pointers only.
bool EventListenerTouchOneByOne::hasClaimed(const Touch* touch) const {
    return std::find(_claimedTouches.begin(), _claimedTouches.end(), touch) != _claimedTouches.end();
}

void EventListenerTouchOneByOne::releaseTouch(const Touch* touch) {
    // std::erase removes every entry equal to the pointer, so a duplicate claim goes too;
    // releasing an unclaimed touch does nothing.
    std::erase(_claimedTouches, touch);
}

// ---- EventListenerTouchAllAtOnce ----

EventListenerTouchAllAtOnce* EventListenerTouchAllAtOnce::create() {
    return initAndAutorelease(new (std::nothrow) EventListenerTouchAllAtOnce());
}

EventListenerTouchAllAtOnce::EventListenerTouchAllAtOnce() = default;

EventListenerTouchAllAtOnce::~EventListenerTouchAllAtOnce() = default;

bool EventListenerTouchAllAtOnce::init() {
    // Like the one-by-one listener, it has no generic callback; the dispatcher calls the touches
    // callbacks directly.
    return EventListener::init(Type::TOUCH_ALL_AT_ONCE, LISTENER_ID, nullptr);
}

bool EventListenerTouchAllAtOnce::checkAvailable() const {
    // Any one of the four callbacks is enough, unlike the one-by-one listener, which needs
    // onTouchBegan.
    return onTouchesBegan != nullptr || onTouchesMoved != nullptr || onTouchesEnded != nullptr ||
           onTouchesCancelled != nullptr;
}

// This kind has no swallow flag and no claimed touches, so only the four callbacks are copied.
EventListenerTouchAllAtOnce* EventListenerTouchAllAtOnce::clone() {
    EventListenerTouchAllAtOnce* copy = create();
    if (copy == nullptr) {
        return nullptr;
    }
    copy->onTouchesBegan = onTouchesBegan;
    copy->onTouchesMoved = onTouchesMoved;
    copy->onTouchesEnded = onTouchesEnded;
    copy->onTouchesCancelled = onTouchesCancelled;
    return copy;
}

} // namespace kovra
