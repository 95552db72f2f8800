// The keyboard listener.
#include "engine/core/EventListenerKeyboard.h"

#include <new>

namespace kovra {

EventListenerKeyboard* EventListenerKeyboard::create() {
    // Takes no callbacks; they are assigned to the public fields after create.
    return initAndAutorelease(new (std::nothrow) EventListenerKeyboard());
}

EventListenerKeyboard::EventListenerKeyboard() = default;

EventListenerKeyboard::~EventListenerKeyboard() = default;

bool EventListenerKeyboard::init() {
    return EventListener::init(Type::KEYBOARD, LISTENER_ID, [this](Event* event) {
        auto* keyboardEvent = static_cast<EventKeyboard*>(event);
        // isPressed selects the callback; a key-release event on a listener with only onKeyPressed
        // set calls nothing.
        const KeyCallback& callback = keyboardEvent->isPressed() ? onKeyPressed : onKeyReleased;
        if (callback) {
            callback(keyboardEvent->getKeyCode(), event);
        }
    });
}

bool EventListenerKeyboard::checkAvailable() const {
    // Replaces the base check, so a listener with neither callback is not registered even though
    // its generic wrapper is set.
    return onKeyPressed != nullptr || onKeyReleased != nullptr;
}

EventListenerKeyboard* EventListenerKeyboard::clone() {
    // create takes no callbacks, so both are copied onto the new listener afterwards.
    EventListenerKeyboard* copy = create();
    if (copy == nullptr) {
        return nullptr;
    }
    copy->onKeyPressed = onKeyPressed;
    copy->onKeyReleased = onKeyReleased;
    return copy;
}

} // namespace kovra
